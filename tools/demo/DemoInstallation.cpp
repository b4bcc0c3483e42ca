/*
 * Builds a complete demo installation in a directory: an ERP fixture with eight employees, cost
 * centres, cost types and documents, a settings file pointing at the ERP data by a relative path,
 * simulator files for three scanners filled with scans of the five weekdays of the week before the
 * clock's, a personal scanner list, and a shell script exporting the environment the programs need
 * to find the simulator. DemoScannerDescription collects each scanner's lines and writes them as
 * one description, which ParseSimDescription reads back for WriteSimSetup. CreateDemoInstallation
 * returns the paths, the number of scans and the environment.
 */
#include "DemoInstallation.h"

#include "ErpFixture.h"
#include "SimFolder.h"
#include "booking/DomainData.h"
#include "booking/Settings.h"
#include "booking/SettingsFile.h"
#include "persist/Streams.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A document name: prefix and the number with leading zeros to five digits.
std::string DocumentName(const char* prefix, int number)
{
    std::string digits = std::to_string(number);
    // Pads only below five digits: prefix "PZ" and 1201 give "PZ01201", while a six-digit number
    // stays as it is.
    return prefix + std::string(digits.size() < 5 ? 5 - digits.size() : 0, '0') + digits;
}

struct TDemoPerson
{
    int Nr;
    const char* Name;
};

const TDemoPerson People[] = {
    {1001, "Jürgen Müller"}, {1002, "Anna Schröder"}, {1003, "Björn Weiß"}, {1004, "Käthe Bäcker"},
    {1005, "Günter Groß"},   {1006, "Sönke Hübner"},  {1007, "Lena Fuchs"}, {1008, "Özlem Demir"},
};

TErpFixture DemoErpData()
{
    TErpFixture erp;
    for (const auto& p : People)
        erp.Personal.push_back({std::to_string(p.Nr), Utf8ToLatin1(p.Name), false});
    const std::pair<const char*, const char*> costCentres[] = {{"100", "Werkstatt"},
                                                               {"200", "Montage"},
                                                               {"300", "Büro"},
                                                               {"400", "Lager"},
                                                               {"4711", "Baustelle Süd"}};
    for (auto [nr, bez] : costCentres)
        erp.CostCentres.push_back({nr, Utf8ToLatin1(bez), false});
    for (const char* type : {"Lohn", "Material", "Fahrtkosten", "Fremdleistung", "Überstunden"})
        erp.CostTypes.push_back(Utf8ToLatin1(type));

    const char* subjects[] = {
        "Dachsanierung", "Heizungstausch", "Badumbau",      "Fassade",     "Elektroinstallation",
        "Fenstertausch", "Wärmedämmung",   "Küchenmontage", "Treppenhaus", "Garagentor"};
    const char* streets[] = {"Lindenstraße", "Am Markt",    "Gartenweg",  "Bahnhofstraße",
                             "Mühlenweg",    "Schloßallee", "Königsplatz"};
    const char* customers[] = {"Müller",   "Schröder", "Weiß",  "Bäcker", "Krämer",
                               "Hoffmann", "Öztürk",   "Jäger", "Groß",   "Fischer"};
    // Projects of 2025 (year letter Z) and 2024 (Y), orders of 2025, a few
    // posted documents and a few of other kinds the ERP keeps as well.
    for (int i = 0; i < 30; ++i) {
        // Projects PZ01201 to PZ01230 follow the numbers 1201 to 1230 that the scans use.
        std::string name = DocumentName("PZ", 1201 + i);
        // Indices cycle through the three lists: i = 12 gives "Badumbau Schloßallee 13" (12 % 10 =
        // 2, 12 % 7 = 5, 12 % 23 + 1 = 13).
        std::string subject =
            std::string(subjects[i % 10]) + " " + streets[i % 7] + " " + std::to_string(i % 23 + 1);
        // i % 11 == 10 holds only for i = 10 and 21, so two of the 30 projects carry the date.
        erp.Documents.push_back({name, i % 11 == 10 ? "20250630" : "", Utf8ToLatin1(subject),
                                 Utf8ToLatin1(customers[i % 10]), false});
    }
    for (int i = 0; i < 6; ++i) {
        std::string name = DocumentName("PY", 950 + i);
        erp.Documents.push_back({name, "",
                                 Utf8ToLatin1(std::string("Wartungsvertrag ") + customers[i]),
                                 Utf8ToLatin1(customers[i]), false});
    }
    for (int i = 0; i < 12; ++i) {
        std::string name = DocumentName("UZ", 301 + i);
        erp.Documents.push_back({name, "", Utf8ToLatin1(std::string("Reparatur ") + streets[i % 7]),
                                 Utf8ToLatin1(customers[(i + 3) % 10]), false});
    }
    erp.Documents.push_back({"AZ04711", "", Utf8ToLatin1("Angebot Carport"), "Klein", false});
    erp.Documents.push_back({"RZ00815", "", "Rechnung 815", "Klein", false});
    return erp;
}

// One scanner of the demo and the scans it holds.
struct TDemoScanner
{
    int Port;
    const char* DeviceId; // 16 hex digits
    std::vector<std::string> Lines;
};

std::string TimeText(int minutesOfDay, int seconds = 0)
{
    char text[40];
    // Minutes of the day split into hours and minutes: 427 and 0 seconds give "07:07:00".
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", minutesOfDay / 60, minutesOfDay % 60,
                  seconds);
    return text;
}

void Scan(TDemoScanner& scanner, const std::string& date, int minutes, int seconds,
          const std::string& code, const std::string& codeType = "code128")
{
    // One simulator line: "barcode", date, time, code type and code.
    scanner.Lines.push_back("barcode " + date + " " + TimeText(minutes, seconds) + " " + codeType +
                            " " + code);
}

std::string DemoScannerDescription(TDateTime monday, int& scanCount)
{
    TDemoScanner shared{3, "000000012A0B0001", {}};
    TDemoScanner personal{4, "000000012A0B0002", {}};
    TDemoScanner team{5, "000000012A0B0003", {}};
    for (int day = 0; day < 5; ++day) {
        std::string date = FormatDateTime("yyyy-mm-dd", monday + day);
        // Days 0 to 4 start 0, 7, 3, 10 and 6 minutes late, so the weekdays differ.
        int shift = (day * 7) % 11; // minutes the day starts later
        // Two employees share a scanner: each badges before each scan.
        Scan(shared, date, 7 * 60 + shift, 0, "M1001");
        Scan(shared, date, 7 * 60 + shift + 2, 10, "P" + std::to_string(1201 + day) + "/25");
        Scan(shared, date, 7 * 60 + shift + 5, 0, "M1002");
        Scan(shared, date, 7 * 60 + shift + 6, 30, "P1210/25");
        // Only on Tuesday does employee 1001 switch the cost centre at 09:30, and only on
        // Wednesday is an EAN-13 code scanned at 10:03.
        if (day == 1) {
            Scan(shared, date, 9 * 60 + 30, 0, "M1001");
            Scan(shared, date, 9 * 60 + 30, 20, "K200");
        }
        if (day == 2)
            Scan(shared, date, 10 * 60 + 3, 0, "4006381333931", "ean13");
        Scan(shared, date, 12 * 60 + shift, 0, "M1002");
        Scan(shared, date, 12 * 60 + shift, 40, "A0301/25");
        Scan(shared, date, 16 * 60 + shift, 0, "M1001");
        Scan(shared, date, 16 * 60 + shift, 15, "E");
        Scan(shared, date, 16 * 60 + 12 + shift, 0, "M1002");
        Scan(shared, date, 16 * 60 + 12 + shift, 20, "E");

        // A personal scanner needs no badge.
        Scan(personal, date, 6 * 60 + 45 + shift, 0, "P1215/25");
        if (day == 3)
            Scan(personal, date, 8 * 60, 0, "KWerkstatt");
        // Odd days book the 2024 project, even days a 2025 one.
        Scan(personal, date, 10 * 60 + 15, 0, day % 2 ? "P0952/24" : "P1216/25");
        Scan(personal, date, 15 * 60 + 30 + shift, 0, "E");

        // A team scanner; one employee's badge carries a wage type, and on
        // Friday one forgets the end scan.
        Scan(team, date, 7 * 60 + 15, 0, day == 0 ? "M1004$2" : "M1004");
        Scan(team, date, 7 * 60 + 16, 0, "P1220/25");
        Scan(team, date, 7 * 60 + 20, 0, "M1005");
        Scan(team, date, 7 * 60 + 21, 0, "P1220/25");
        Scan(team, date, 13 * 60 + shift, 0, "M1004");
        Scan(team, date, 13 * 60 + shift, 30, "A0305/25");
        Scan(team, date, 15 * 60 + 45, 0, "M1004");
        Scan(team, date, 15 * 60 + 45, 10, "E");
        // Employee 1005's end scan is left out on Friday (day 4).
        if (day != 4) {
            Scan(team, date, 16 * 60 + 30, 0, "M1005");
            Scan(team, date, 16 * 60 + 30, 5, "E");
        }
    }
    std::ostringstream text;
    text << "# Demo scanners: a shared one, a personal one and a team scanner.\n";
    for (const TDemoScanner* s : {&shared, &personal, &team}) {
        text << "scanner " << s->Port << " " << s->DeviceId << "\n";
        // Each scanner's clock stands at Friday 18:00 of the demo week, after the last scan.
        text << "clock " << FormatDateTime("yyyy-mm-dd", monday + 4) << " 18:00:00\n";
        for (const auto& line : s->Lines)
            text << line << "\n";
        // The count is added to, not set, so the caller's starting value carries over.
        scanCount += static_cast<int>(s->Lines.size());
    }
    return text.str();
}

} // namespace

TDemoInstallation CreateDemoInstallation(const fs::path& dir, const fs::path& simulatorLibrary,
                                         const IClock& clock)
{
    TDemoInstallation demo;
    demo.Dir = fs::absolute(dir);
    demo.ErpDir = demo.Dir / "erp";
    demo.ScannerFolder = demo.Dir / "scanners";
    demo.RegistryFile = demo.ScannerFolder / "registry.txt";
    // The installation directory must exist before the ERP data and settings are written into it.
    ForceDirectories(demo.Dir);

    WriteErpFixture(demo.ErpDir, DemoErpData());

    TzeSettings settings;
    // Relative to the installation: it moves with it.
    settings.VordaDataPath = "erp/";
    // As every new installation: record and payroll export agree.
    settings.PausenAnteilig = true;
    SaveSettings(settings, demo.Dir);

    // The Monday of the week before the clock's week.
    TDateTime today = DateOf(clock.Now());
    // Going back DayOfTheWeek(today) - 1 days reaches this week's Monday when Monday counts as 1;
    // seven more days give the week before, so all demo scans lie in the past.
    TDateTime monday = today - (DayOfTheWeek(today) - 1) - 7;
    ScanSim::TSimSetup setup =
        ScanSim::ParseSimDescription(DemoScannerDescription(monday, demo.ScanCount));
    ScanSim::WriteSimSetup(setup, demo.ScannerFolder, demo.RegistryFile);

    TzePersonalScannerList personal;
    // Employee 1003 is given the personal scanner; the personal demo scanner's device id ends in
    // the same digits.
    personal.Add(std::make_unique<TzePersonalScanner>("12A0B0002", 1003));
    SavePersonalScanners(demo.Dir / PersonalScannerFileName, personal);

    // Absolute paths, so the variables work from any working directory.
    demo.Environment = {{"QUARNEL_CSP2_LIBRARY", fs::absolute(simulatorLibrary).string()},
                        {"QUARNEL_SCANNER_SIM", demo.ScannerFolder.string()},
                        {"QUARNEL_SCANNER_REGISTRY", demo.RegistryFile.string()}};
    std::ofstream env(demo.Dir / DemoEnvFileName, std::ios::binary | std::ios::trunc);
    env << DemoEnvironmentScript(demo);
    // A failed write shows in the stream state after flush and is reported instead of leaving a
    // partial script.
    if (!env.flush())
        throw std::runtime_error("cannot write " + (demo.Dir / DemoEnvFileName).string());
    return demo;
}

std::string DemoEnvironmentScript(const TDemoInstallation& demo)
{
    std::string script;
    for (const auto& [name, value] : demo.Environment) {
        script += "export " + name + "='";
        // A quote ends the quoted text, is written escaped and opens it again.
        for (char c : value)
            script += c == '\'' ? std::string("'\\''") : std::string(1, c);
        script += "'\n";
    }
    return script;
}
