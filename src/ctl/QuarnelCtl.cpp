#include "ctl/QuarnelCtl.h"

#include "DemoInstallation.h"
#include "booking/DomainData.h"
#include "booking/Export.h"
#include "booking/MasterData.h"
#include "booking/RunMode.h"
#include "booking/Settings.h"
#include "booking/SettingsFile.h"
#include "ctl/ConsoleDialogs.h"
#include "ctl/TableOutput.h"
#include "erp/BookingTexts.h"
#include "erp/ExchangeFiles.h"
#include "erp/VordaData.h"
#include "erp/VordaDocs.h"
#include "erp/VordaLoader.h"
#include "persist/Errors.h"
#include "persist/InstallDir.h"
#include "persist/Log.h"
#include "scanner/ScannerReadout.h"

#include <QJsonValue>

#include <cstdio>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace {

const char* const LockHeldText = "Das Programm wurde bereits früher an einem anderen PC gestartet!";
const char* const DeclinedText =
    "Abgebrochen: die Rückfrage wurde nicht bestätigt (mit --yes bestätigen).";

struct TOptions
{
    bool Yes = false;
    bool All = false;
    bool Help = false;
    bool Force = false;
    std::string Format = "text";
    std::vector<std::string> Positional;
};

struct TContext
{
    fs::path Dir;
    TOptions Options;
    TConsoleDialogs Ui{false};
    TzeSettings Settings;
    const IClock& Clock = SystemClock();
};

struct TCommand
{
    const char* Name;
    const char* Usage;
    const char* Summary;
    const char* Help;
    int MinArgs, MaxArgs;
    std::function<int(TContext&)> Run;
};

[[noreturn]] void UsageError(const std::string& text)
{
    std::fprintf(stderr, "quarnelctl: %s\nAufruf: quarnelctl --help\n", text.c_str());
    std::exit(ctlUsage);
}

// Quarnel.ini as it stands; the tool neither takes over older files nor
// rewrites the settings.
void ReadSettings(TContext& ctx)
{
    if (fs::exists(ctx.Dir / SettingsFileName))
        LoadSettings(ctx.Settings, ctx.Dir, ctx.Ui);
    GlobalSettings() = ctx.Settings;
}

void LoadMasterData(TContext& ctx)
{
    LoadVordaData(ctx.Settings.VordaDataPath, ctx.Settings.ProjectNumberFormat, nullptr, ctx.Ui,
                  ctx.Dir);
}

TScannerWalkOptions WalkOptions()
{
    TScannerWalkOptions options;
    // The tool answers the summary itself; a Cancel button would not help.
    options.ConfirmWithCancel = false;
    return options;
}

void Rebuild()
{
    Bookings->RebuildFromScans(*Scans, *PersonalScanners);
}

// Runs a command that changes the lists: takes the data-file lock as the
// main window's normal run mode does, loads the lists, runs the command,
// then releases the lock and saves the lists as the main window's close
// does. A held lock changes nothing. When the lists cannot be loaded (a
// damaged file) nothing is saved, so the file is never overwritten; the
// lock is released in every case.
int WithLockedLists(TContext& ctx, const std::function<int()>& command)
{
    if (DetermineRunMode({}, ctx.Dir) == rmReadOnly) {
        std::fprintf(stderr, "%s\n", LockHeldText);
        return ctlLocked;
    }
    int rc = ctlOk;
    bool loaded = false;
    try {
        ReadSettings(ctx);
        LoadScanList();
        LoadPersonalScanners();
        loaded = true;
        rc = command();
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
        rc = ctlError;
    }
    try {
        ReleaseDataFileLock(ctx.Dir);
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
        rc = ctlError;
    }
    // What was read from scanners or taken from exchange files is only in
    // memory now: it is saved even after a later error.
    if (loaded && !ctx.Ui.Declined()) {
        try {
            SaveScanList();
            SavePersonalScanners();
        } catch (const std::exception& e) {
            ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
            rc = ctlError;
        }
    }
    if (ctx.Ui.Declined()) {
        std::fprintf(stderr, "%s\n", DeclinedText);
        rc = ctlError;
    }
    return rc;
}

void PrintCounts()
{
    int current = 0, archived = 0;
    for (int i = 0; i < Bookings->Count(); ++i)
        ++((*Bookings)[i]->ExportedAt == 0 ? current : archived);
    std::printf("Scans: %d, Projektbuchungen: %d, Archiv: %d\n", Scans->Count(), current, archived);
}

int CmdReadScanners(TContext& ctx)
{
    return WithLockedLists(ctx, [&] {
        bool ok = ReadScanners(*Scans, ctx.Ui, ctx.Clock, WalkOptions());
        ReadManualBookings(ctx.Dir, *Bookings, ctx.Ui);
        ReadAutoScanFiles(ctx.Dir, *Scans, ctx.Ui);
        if (ok)
            Rebuild();
        PrintCounts();
        return ctlOk;
    });
}

int CmdClearScanners(TContext& ctx)
{
    if (ctx.Ui.Message(TMsgType::Confirmation,
                       "Wirklich die Scandaten aller angeschlossener Barcode Scanner löschen?",
                       TMsgButtons::YesNo) != TMsgResult::Yes) {
        std::fprintf(stderr, "%s\n", DeclinedText);
        return ctlError;
    }
    ClearScanners(ctx.Ui, WalkOptions());
    return ctx.Ui.ErrorCount() ? ctlError : ctlOk;
}

int CmdSetScannerTime(TContext& ctx)
{
    SetScannersTime(ctx.Ui, ctx.Clock, WalkOptions());
    return ctx.Ui.ErrorCount() ? ctlError : ctlOk;
}

int CmdPickup(TContext& ctx)
{
    return WithLockedLists(ctx, [&] {
        if (PickUpExchangeFiles(ctx.Dir, *Scans, *Bookings, ctx.Ui))
            Rebuild();
        PrintCounts();
        return ctlOk;
    });
}

int CmdRebuild(TContext& ctx)
{
    return WithLockedLists(ctx, [&] {
        Rebuild();
        PrintCounts();
        return ctlOk;
    });
}

int CmdReorganize(TContext& ctx)
{
    return WithLockedLists(ctx, [&] {
        if (ctx.Ui.Message(TMsgType::Warning,
                           "Achtung!\rDiese Funktion überschreibt manuell korrigierte "
                           "Zeiten!\rFortsetzen?",
                           TMsgButtons::YesNoCancel) != TMsgResult::Yes)
            return ctlError;
        Bookings->DeleteWhere([](TNoxPersistent* entry, int) {
            return static_cast<TzeProjektBuchung*>(entry)->ExportedAt == 0;
        });
        Scans->Resort();
        Rebuild();
        PrintCounts();
        return ctlOk;
    });
}

int CmdExport(TContext& ctx)
{
    fs::path file = ctx.Options.Positional.at(0);
    return WithLockedLists(ctx, [&] {
        LoadMasterData(ctx);
        TFileStream stream(file, TFileStream::TMode::Create);
        int lines = 0;
        try {
            lines =
                ExportTo(*Bookings, stream, ctx.Settings.ProjectNumberFormat, ctx.Settings,
                         KostenstellenList.get(), ctx.Clock, [&](long long done, long long total) {
                             ctx.Ui.Progress("Export", done, total);
                         });
        } catch (...) {
            stream.Close();
            throw;
        }
        stream.Close();
        std::printf("%d\n", lines);
        return ctlOk;
    });
}

// --- list ---

QJsonValue IsoTime(TDateTime value)
{
    if (value == 0)
        return QJsonValue(QJsonValue::Null);
    return QString::fromStdString(FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", value));
}

TTable ScanTable(const TzeScanList& scans, bool all)
{
    TTable table;
    table.Headers = {"Scanner", "Scantyp", "Zeit", "Scan", "Buchungstext"};
    for (int i = 0; i < scans.Count(); ++i) {
        const TzeScan* scan = scans[i];
        if (!all && scan->CodeType != "Code 128")
            continue;
        TTable::TRow row;
        for (int c = 0; c < 5; ++c)
            row.Texts.push_back(scan->GetColumnText(c));
        row.Raw = {{"ScannerId", QString::fromStdString(scan->ScannerId)},
                   {"CodeType", QString::fromStdString(scan->CodeType)},
                   {"ScanTime", IsoTime(scan->ScanTime)},
                   {"Barcode", QString::fromStdString(scan->Barcode)},
                   {"BookingText", QString::fromStdString(scan->BookingText)}};
        table.Rows.push_back(std::move(row));
    }
    return table;
}

TTable BookingTable(const TzeProjektBuchungslist& bookings, bool archive, const TVordaDocList* docs,
                    const std::string& format)
{
    // The columns in the order the views show them.
    static const std::vector<std::pair<int, const char*>> current = {
        {0, "Mitarbeiter"},  {1, "Projekt"},    {8, "Betreff"}, {9, "Kunde"},
        {2, "Datum"},        {3, "Beginn"},     {4, "Ende"},    {6, "Buchungstext"},
        {7, "Kostenstelle"}, {10, "Kostenart"}, {11, "Lohnart"}};
    static const std::vector<std::pair<int, const char*>> archived = {
        {0, "Mitarbeiter"}, {1, "Projekt"}, {2, "Datum"},
        {3, "Beginn"},      {4, "Ende"},    {5, "exportiert am"}};
    const auto& columns = archive ? archived : current;
    TTable table;
    for (const auto& [index, header] : columns)
        table.Headers.push_back(header);
    for (int i = 0; i < bookings.Count(); ++i) {
        const TzeProjektBuchung* b = bookings[i];
        if ((b->ExportedAt != 0) != archive)
            continue;
        TTable::TRow row;
        for (const auto& [index, header] : columns)
            row.Texts.push_back(BuchTreeGetText(b, index, docs, format));
        row.Raw = {{"Employee", b->Employee},
                   {"Project", QString::fromStdString(b->Project)},
                   {"ScanBegin", IsoTime(b->ScanBegin)},
                   {"Begin", IsoTime(b->Begin)},
                   {"End", IsoTime(b->End)},
                   {"ExportedAt", IsoTime(b->ExportedAt)},
                   {"BookingText", QString::fromStdString(b->BookingText)},
                   {"CostCentre", QString::fromStdString(b->CostCentre)},
                   {"ScannerId", QString::fromStdString(b->ScannerId)},
                   {"ManuallyValid", b->ManuallyValid},
                   {"Incomplete", b->IsIncomplete()}};
        table.Rows.push_back(std::move(row));
    }
    return table;
}

TTable PersonalScannerTable(const TzePersonalScannerList& list)
{
    TTable table;
    table.Headers = {"Scanner ID", "Mitarbeiter"};
    for (int i = 0; i < list.Count(); ++i) {
        const TzePersonalScanner* p = list[i];
        TTable::TRow row;
        row.Texts = {p->GetColumnText(0), p->GetColumnText(1)};
        row.Raw = {{"ScannerId", QString::fromStdString(p->ScannerId)}, {"Employee", p->Employee}};
        table.Rows.push_back(std::move(row));
    }
    return table;
}

int CmdList(TContext& ctx)
{
    const std::string what = ctx.Options.Positional.at(0);
    TTableFormat format;
    if (!ParseTableFormat(ctx.Options.Format, format))
        UsageError("unbekanntes Format: " + ctx.Options.Format);
    if (what != "scans" && what != "bookings" && what != "archive" && what != "personal-scanners")
        UsageError("unbekannte Liste: " + what);
    try {
        ReadSettings(ctx);
        TTable table;
        if (what == "personal-scanners") {
            LoadMasterData(ctx);
            LoadPersonalScanners();
            table = PersonalScannerTable(*PersonalScanners);
        } else {
            LoadScanList();
            if (what == "scans") {
                table = ScanTable(*Scans, ctx.Options.All);
            } else {
                LoadMasterData(ctx);
                TVordaDocsHolder docs;
                std::string error = docs.LoadNow(ctx.Settings.VordaDataPath,
                                                 ctx.Settings.ProjectNumberFormat, ctx.Dir);
                if (!error.empty())
                    ctx.Ui.Message(TMsgType::Warning, error, TMsgButtons::Ok);
                table = BookingTable(*Bookings, what == "archive", docs.Docs(),
                                     ctx.Settings.ProjectNumberFormat);
            }
        }
        WriteTable(table, format, stdout);
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
        return ctlError;
    }
    return ctlOk;
}

// --- check ---

void CheckExchangeFile(TContext& ctx, const fs::path& file)
{
    std::string name = file.filename().string();
    try {
        VerifyExchangeFile(file);
        std::printf("%s: lesbar\n", name.c_str());
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, name + ": " + e.what(), TMsgButtons::Ok);
    }
}

int CmdCheck(TContext& ctx)
{
    // Reports on standard output what loads, on standard error each problem.
    try {
        if (fs::exists(ctx.Dir / SettingsFileName))
            std::printf("%s: gelesen\n", SettingsFileName);
        else
            std::printf("%s: fehlt, es gelten die Voreinstellungen\n", SettingsFileName);
        ReadSettings(ctx);
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, std::string(SettingsFileName) + ": " + e.what(),
                       TMsgButtons::Ok);
    }

    fs::path scanList = ctx.Dir / ScanListFileName;
    if (!fs::exists(scanList)) {
        std::printf("%s: fehlt (leere Listen)\n", ScanListFileName);
    } else {
        try {
            TScanListContent content = ReadScanListFile(scanList);
            int scans = content.Scans ? content.Scans->Count() : 0;
            int bookings = content.Bookings ? content.Bookings->Count() : 0;
            std::printf("%s: %d Scans, %d Buchungen%s\n", ScanListFileName, scans, bookings,
                        IsDataFileLocked(ctx.Dir) ? " (gesperrt)" : "");
        } catch (const std::exception& e) {
            ctx.Ui.Message(TMsgType::Error, std::string(ScanListFileName) + ": " + e.what(),
                           TMsgButtons::Ok);
        }
    }
    fs::path personal = ctx.Dir / PersonalScannerFileName;
    if (!fs::exists(personal)) {
        std::printf("%s: fehlt (keine personalisierten Scanner)\n", PersonalScannerFileName);
    } else {
        try {
            auto list = ReadPersonalScannerFile(personal);
            std::printf("%s: %d Scanner\n", PersonalScannerFileName, list ? list->Count() : 0);
        } catch (const std::exception& e) {
            ctx.Ui.Message(TMsgType::Error, std::string(PersonalScannerFileName) + ": " + e.what(),
                           TMsgButtons::Ok);
        }
    }

    for (const auto& file : WaitingExchangeFiles(ctx.Dir))
        CheckExchangeFile(ctx, file);

    try {
        LoadMasterData(ctx);
        std::printf("ERP-Daten \"%s\": %d Mitarbeiter, %d Kostenstellen, %d Kostenarten\n",
                    ctx.Settings.VordaDataPath.c_str(), PersonalList ? PersonalList->Count() : 0,
                    KostenstellenList ? KostenstellenList->Count() : 0,
                    KostenartenList ? KostenartenList->Count() : 0);
        TVordaDocsHolder docs;
        std::string error =
            docs.LoadNow(ctx.Settings.VordaDataPath, ctx.Settings.ProjectNumberFormat, ctx.Dir);
        if (!error.empty())
            ctx.Ui.Message(TMsgType::Error, error, TMsgButtons::Ok);
        else
            std::printf("ERP-Dokumente: %d Projekte und Aufträge\n",
                        docs.Docs() ? docs.Docs()->Count() : 0);
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
    }
    return ctx.Ui.ErrorCount() ? ctlError : ctlOk;
}

int CmdDemo(TContext& ctx)
{
    fs::path dir = ctx.Options.Positional.at(0);
    try {
        TDemoInstallation demo = CreateDemoInstallation(
            dir, ExecutablePath().parent_path() / "libcsp2sim.so", ctx.Clock);
        std::fprintf(stderr, "Info: Demo-Installation in %s angelegt (%d Scans in 3 Scannern)\n",
                     demo.Dir.c_str(), demo.ScanCount);
        std::fputs(DemoEnvironmentScript(demo).c_str(), stdout);
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
        return ctlError;
    }
    return ctlOk;
}

const std::vector<TCommand>& Commands()
{
    static const std::vector<TCommand> commands = {
        {"demo", "demo DIR [--force]", "legt eine Demo-Installation an",
         "Legt in DIR eine vollständige Demo-Installation an: Quarnel.ini, ERP-Daten in DIR/erp,\n"
         "PersScanner.bin und drei simulierte Scanner mit einer Arbeitswoche von Scans.\n"
         "DIR muss leer sein oder fehlen; --force legt sie trotzdem an.\n"
         "Gibt die Umgebungsvariablen für den Scanner-Simulator als export-Zeilen aus\n"
         "(auch in DIR/demo.env, zum Einlesen in eine Shell); die Befehle lesen diese\n"
         "Datei nie, die Variablen müssen in ihrer Umgebung gesetzt sein.",
         1, 1, CmdDemo},
        {"read-scanners", "read-scanners", "liest alle Scanner aus",
         "Liest alle angeschlossenen Scanner aus, übernimmt manuelle Buchungen und\n"
         "autoscan*.bin-Dateien und bildet die Buchungen neu, wenn die Scanner gelesen wurden.",
         0, 0, CmdReadScanners},
        {"clear-scanners", "clear-scanners --yes", "löscht die Daten in allen Scannern",
         "Löscht die gespeicherten Barcodes in allen angeschlossenen Scannern (nur mit --yes).", 0,
         0, CmdClearScanners},
        {"set-scanner-time", "set-scanner-time", "stellt die Uhr aller Scanner",
         "Überträgt das aktuelle Datum und die Uhrzeit an alle angeschlossenen Scanner.", 0, 0,
         CmdSetScannerTime},
        {"pickup", "pickup", "übernimmt die Dateien der Terminals",
         "Ein Schritt der automatischen Übernahme: manuelle Scans, sonst manuelle Buchungen;\n"
         "danach werden die Buchungen neu gebildet, wenn etwas übernommen wurde.",
         0, 0, CmdPickup},
        {"rebuild", "rebuild", "bildet die Buchungen aus den Scans neu",
         "Bildet die Buchungen aus allen Scans neu; korrigierte abgeschlossene Buchungen\n"
         "bleiben erhalten.",
         0, 0, CmdRebuild},
        {"reorganize", "reorganize --yes", "reorganisiert die Daten",
         "Löscht alle nicht exportierten Buchungen, sortiert die Scans neu und bildet die\n"
         "Buchungen neu (nur mit --yes). Manuelle Korrekturen gehen dabei verloren.",
         0, 0, CmdReorganize},
        {"export", "export FILE", "exportiert die Buchungen für das ERP",
         "Schreibt alle fehlerfreien, noch nicht exportierten Buchungen nach FILE und markiert\n"
         "sie als exportiert. Gibt die Zahl der geschriebenen Zeilen aus.",
         1, 1, CmdExport},
        {"list", "list scans|bookings|archive|personal-scanners [--format text|csv|json] [--all]",
         "zeigt eine Liste",
         "Zeigt die Zeilen einer Ansicht mit ihren Spaltentexten in Listenreihenfolge.\n"
         "json gibt je Zeile ein Objekt mit den Spaltenüberschriften und den Rohwerten aus.\n"
         "Scans: nur \"Code 128\" wie in der Ansicht, mit --all alle.",
         1, 1, CmdList},
        {"check", "check", "prüft die Dateien der Installation",
         "Lädt alle Dateien der Installation und des ERP-Verzeichnisses und meldet jedes\n"
         "Problem. Rückgabewert 0, wenn alles geladen werden kann.",
         0, 0, CmdCheck},
    };
    return commands;
}

void PrintToolHelp()
{
    std::printf("Aufruf: quarnelctl [--dir DIR] BEFEHL [OPTIONEN]\n\n"
                "DIR ist das Installationsverzeichnis (Standard: QUARNEL_DIR, sonst das\n"
                "Verzeichnis des Programms).\n\nBefehle:\n");
    for (const auto& c : Commands())
        std::printf("  %-18s %s\n", c.Name, c.Summary);
    std::printf("\n\"quarnelctl BEFEHL --help\" beschreibt einen Befehl.\n"
                "Rückgabewerte: 0 Erfolg, 1 Fehler, 2 Aufruffehler, 3 Datei gesperrt.\n");
}

} // namespace

int RunQuarnelCtl(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    TContext ctx;
    size_t i = 0;
    fs::path dir;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--dir") {
            if (++i >= args.size())
                UsageError("--dir braucht ein Verzeichnis");
            dir = args[i];
        } else if (a == "--help" || a == "-h") {
            PrintToolHelp();
            return ctlOk;
        } else if (a == "--version") {
            std::printf("quarnelctl %s\n", QUARNEL_VERSION);
            return ctlOk;
        } else if (!a.empty() && a[0] == '-') {
            UsageError("unbekannte Option: " + a);
        } else {
            break;
        }
    }
    if (i >= args.size())
        UsageError("kein Befehl angegeben");
    const std::string name = args[i++];
    auto command = std::find_if(Commands().begin(), Commands().end(),
                                [&](const TCommand& c) { return name == c.Name; });
    if (command == Commands().end())
        UsageError("unbekannter Befehl: " + name);

    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--yes")
            ctx.Options.Yes = true;
        else if (a == "--all")
            ctx.Options.All = true;
        else if (a == "--force")
            ctx.Options.Force = true;
        else if (a == "--help" || a == "-h")
            ctx.Options.Help = true;
        else if (a == "--format") {
            if (++i >= args.size())
                UsageError("--format braucht text, csv oder json");
            ctx.Options.Format = args[i];
        } else if (a.rfind("--format=", 0) == 0)
            ctx.Options.Format = a.substr(9);
        else if (!a.empty() && a[0] == '-' && a != "-")
            UsageError("unbekannte Option: " + a);
        else
            ctx.Options.Positional.push_back(a);
    }
    if (ctx.Options.Help) {
        std::printf("Aufruf: quarnelctl [--dir DIR] %s\n\n%s\n", command->Usage, command->Help);
        return ctlOk;
    }
    int n = static_cast<int>(ctx.Options.Positional.size());
    if (n < command->MinArgs || n > command->MaxArgs)
        UsageError(std::string("Aufruf: quarnelctl [--dir DIR] ") + command->Usage);

    ctx.Dir = dir.empty() ? InstallationDir() : dir;
    if (name == "demo")
        ctx.Dir = fs::absolute(ctx.Options.Positional[0]);
    ctx.Dir = fs::absolute(ctx.Dir);
    if (name != "demo" && !fs::is_directory(ctx.Dir)) {
        std::fprintf(stderr, "Fehler: Das Installationsverzeichnis %s gibt es nicht.\n",
                     ctx.Dir.c_str());
        return ctlError;
    }
    // The demo writes its own settings, ERP data and scanners: never into a
    // folder that holds anything else, such as a real installation.
    std::error_code ec;
    if (name == "demo" && !ctx.Options.Force && fs::exists(ctx.Dir, ec) &&
        !(fs::is_directory(ctx.Dir, ec) && fs::is_empty(ctx.Dir, ec))) {
        std::fprintf(stderr,
                     "Fehler: Der Ordner %s ist nicht leer; die Demo-Installation wird nur in "
                     "einem leeren Ordner angelegt (mit --force trotzdem).\n",
                     ctx.Dir.c_str());
        return ctlError;
    }
    SetInstallationDirOverride(ctx.Dir);
    ctx.Ui = TConsoleDialogs(ctx.Options.Yes);

    // The tool keeps its own log beside the data; where it cannot (a
    // read-only share) it goes without one rather than fail.
    if (name == "demo")
        ForceDirectories(ctx.Dir);
    SetLogFilePath(ctx.Dir / "quarnelctl.log");
    try {
        NoxStreamsInitialize();
    } catch (const std::exception&) {
        SetLogFilePath("/dev/null");
    }
    RegisterDomainClasses();
    Log("quarnelctl " + name, ltInfo);
    int rc = command->Run(ctx);
    Log("quarnelctl " + name + " done (" + std::to_string(rc) + ")", ltInfo);
    NoxStreamsFinalize();
    return rc;
}
