#pragma once

#include "persist/DateTime.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

// The one settings record of the process, one field per key of Quarnel.ini.
// Weekdays index 1 = Monday ... 7 = Sunday, breaks 1 = Frühstückspause,
// 2 = Mittagspause, 3 = Kaffeepause; index 0 is unused.
struct TzeSettings
{
    // [config]
    std::string VordaDataPath = "..\\";
    std::string ProjectNumberFormat = "nnnn/jj";
    std::string LastExportName;
    bool AutoReadManual = true;
    int AutoReadInterval = 10; // seconds, 1 to 999999
    bool LohnartErfassen = true;
    bool KostenstelleErfassen = true;
    bool BuchungstextErfassen = true;
    bool KostenartErfassen = true;
    bool TreeDropDown = true;
    bool TimeScanStart = false;
    bool DontExportToday = false;
    std::string KommenScan;
    int OldItems = 30; // days, 1 to 99999999
    // The federal state whose public holidays the time account knows
    // ("BY"); empty: the nationwide ones only.
    std::string Bundesland;
    // The default target minutes per weekday, Monday to Sunday, as the file
    // holds them ("8:00,8:00,8:00,8:00,8:00,0,0"); empty: no account.
    std::string Sollzeit;

    // [Betriebstage]: the company's own days off as key and value in file
    // order ("24.12." = "halb", "2026-12-28" = "frei").
    std::vector<std::pair<std::string, std::string>> Betriebstage;
    // Years the records and backups are kept (the law asks for two), 2 to
    // 100.
    int Aufbewahrung = 2;

    // [Pausen]
    struct TPause
    {
        bool Enable = false;
        TDateTime S_Time = 0; // time of day
        TDateTime E_Time = 0;

        bool operator==(const TPause&) const = default;
    };
    std::array<std::array<TPause, 4>, 8> Pausen{};
    // "Pausen anteilig abziehen": the export deducts from each booking the
    // break minutes inside it, in part too. Off: only breaks a booking
    // holds whole.
    bool PausenAnteilig = false;

    // [Kernarbeitszeit]
    struct TKernarbeitszeit
    {
        bool Enabled = false;
        std::array<TDateTime, 8> Beginn{};
        std::array<TDateTime, 8> Ende{};
        int Karenz = 5; // minutes
        bool Runden = false;

        bool operator==(const TKernarbeitszeit&) const = default;
    } Kernarbeitszeit;

    // [RoundFirstAndLast]
    struct TRoundFirstAndLast
    {
        bool Enabled = false;
        int RoundToStart = 2; // 0 "Volle Stunde" ... 4 "5 Minuten"
        int KarenzzeitStart = 5;
        int RoundToStop = 2;
        int KarenzzeitStop = 5;

        bool operator==(const TRoundFirstAndLast&) const = default;
    } RoundFirstAndLast;

    bool operator==(const TzeSettings&) const = default;
};
