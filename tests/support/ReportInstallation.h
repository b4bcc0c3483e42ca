#pragma once

// The installation the report tests of quarnelctl and of the window share;
// header-only like ErpInstallation.h.

#include "ErpInstallation.h"
#include "booking/DomainData.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "persist/DateTime.h"
#include "persist/Text.h"

#include <filesystem>
#include <utility>

inline TDateTime ReportAt(int y, int mo, int d, int h, int mi, int s = 0)
{
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s);
}

// Four employees, two named Anna; breaks 09:00-09:15 and 12:00-12:30 from
// Monday to Friday; bookings of December 2025 that show the rules: a lunch
// break over a project change, an archived and a current booking of one
// day, an overlap, a booking held back, a night shift past midnight with
// too short a rest, a Saturday without a break, and a week across the turn
// of the year. settings are completed by the breaks and the ERP path.
inline void WriteReportInstallation(const std::filesystem::path& dir, TzeSettings settings = {})
{
    TErpFixture erp;
    for (auto [nr, name] : {std::pair("1001", "Jürgen Müller"),
                            {"1002", "Anna Schröder"},
                            {"1003", "Anna Schmidt"},
                            {"1004", "Käthe Bäcker"}})
        erp.Personal.push_back({nr, Utf8ToLatin1(name), false});
    erp.CostCentres = {{"100", "Werkstatt", false}, {"200", "Montage", false}};
    erp.CostTypes = {"Lohn"};
    erp.Documents = {{"PZ01201", "", "Dachsanierung Lindenstr. 1", Utf8ToLatin1("Müller"), false},
                     {"PZ01202", "", "Heizungstausch", "Schmidt", false},
                     {"UZ00301", "", "Reparatur Garagentor", Utf8ToLatin1("Jäger"), false}};
    for (int d = 1; d <= 5; ++d) {
        settings.Pausen[d][1] = {true, EncodeTime(9, 0, 0), EncodeTime(9, 15, 0)};
        settings.Pausen[d][2] = {true, EncodeTime(12, 0, 0), EncodeTime(12, 30, 0)};
    }
    WriteErpInstallation(dir, erp, settings);

    TzeScanList scans;
    TzeProjektBuchungslist bookings;
    struct TB
    {
        int32_t Employee;
        const char* Project;
        TDateTime Begin, End;
        const char* CostCentre;
        bool Exported;
    } list[] = {
        // Anna Schröder
        {1002, "P1201/25", ReportAt(2025, 12, 1, 7, 6, 30), ReportAt(2025, 12, 1, 12, 0, 40),
         "Montage", true},
        {1002, "A0301/25", ReportAt(2025, 12, 1, 12, 0, 40), ReportAt(2025, 12, 1, 16, 12, 20),
         "Montage", false},
        {1002, "P1201/25", ReportAt(2025, 12, 2, 7, 0), ReportAt(2025, 12, 2, 10, 0), "", false},
        {1002, "P1202/25$2", ReportAt(2025, 12, 2, 9, 30), ReportAt(2025, 12, 2, 13, 0), "", false},
        {1002, "P1202/25", ReportAt(2025, 12, 2, 13, 0), 0, "", false},
        {1002, "P1201/25", ReportAt(2025, 12, 31, 7, 0), ReportAt(2025, 12, 31, 15, 0), "", false},
        {1002, "P1201/25", ReportAt(2026, 1, 2, 8, 0), ReportAt(2026, 1, 2, 12, 0), "", false},
        // Jürgen Müller: a night shift, then the day shift
        {1001, "P1202/25", ReportAt(2025, 12, 1, 22, 0), ReportAt(2025, 12, 2, 2, 0), "Werkstatt",
         true},
        {1001, "P1202/25", ReportAt(2025, 12, 2, 8, 0), ReportAt(2025, 12, 2, 18, 0), "Werkstatt",
         false},
        // Käthe Bäcker on a Saturday
        {1004, "A0301/25", ReportAt(2025, 12, 6, 7, 0), ReportAt(2025, 12, 6, 14, 0), "", false},
    };
    for (const TB& b : list) {
        TzeProjektBuchung* booking = bookings[bookings.AddBooking(
            b.Employee, "S1", b.Project, b.Begin, b.Begin, b.End, "", b.CostCentre)];
        if (b.Exported)
            booking->SetExportedAt(ReportAt(2025, 12, 5, 18, 0));
    }
    SaveScanList(dir / "Scanlist.bin", scans, bookings);
}
