#include "ctl/QuarnelCtl.h"

#include "DemoInstallation.h"
#include "booking/DomainData.h"
#include "booking/Export.h"
#include "booking/MasterData.h"
#include "booking/RunMode.h"
#include "booking/SettingsFile.h"
#include "ctl/ConsoleDialogs.h"
#include "ctl/TableOutput.h"
#include "erp/BookingTexts.h"
#include "erp/ExchangeFiles.h"
#include "erp/VordaData.h"
#include "erp/VordaDocs.h"
#include "erp/VordaLoader.h"
#include "models/BookingTableModel.h"
#include "models/PersonalScannerTableModel.h"
#include "models/ScanTableModel.h"
#include "persist/Errors.h"
#include "persist/InstallDir.h"
#include "persist/Log.h"
#include "persist/Text.h"
#include "scanner/ScannerReadout.h"
#include "session/Session.h"

#include <QDateTime>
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
    std::string Format = "text";
    std::vector<std::string> Positional;
};

struct TContext
{
    fs::path Dir;
    TOptions Options;
    TConsoleDialogs Ui{false};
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

// The start-up every command shares with the main window. The tool reads
// Quarnel.ini as it stands: it neither takes an older INI file over nor
// rewrites the settings.
TzeSession::TStartOptions StartOptions(bool takeLock, bool masterData,
                                       TzeSession::TDocumentLoad documents)
{
    TzeSession::TStartOptions options;
    options.TakeOverOldSettings = false;
    options.TakeLock = takeLock;
    options.LoadMasterData = masterData;
    options.Documents = documents;
    return options;
}

TScannerWalkOptions WalkOptions()
{
    TScannerWalkOptions options;
    // The tool answers the summary itself; a Cancel button would not help.
    options.ConfirmWithCancel = false;
    return options;
}

void Rebuild(TzeSession& session)
{
    session.ChangeBookings([&](TzeProjektBuchungslist& bookings) {
        bookings.RebuildFromScans(session.Scans(), session.PersonalScanners());
    });
}

// Runs a command that changes the lists in a session of the normal run
// mode, as the main window does: start-up with the data-file lock, the
// command, then the shutdown that releases the lock and saves the lists. A
// held lock changes nothing. When the lists cannot be loaded (a damaged
// file) nothing is saved, so the file is never overwritten, and the lock
// is released. What was read from scanners or taken from exchange files is
// only in memory: it is saved even after a later error of the command.
int WithLockedLists(TContext& ctx, bool masterData, const std::function<int(TzeSession&)>& command)
{
    TzeSession session(ctx.Dir, ctx.Ui, ctx.Clock);
    try {
        session.StartUp(StartOptions(true, masterData, TzeSession::TDocumentLoad::None));
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
        return ctlError;
    }
    if (session.RunMode() == rmReadOnly) {
        std::fprintf(stderr, "%s\n", LockHeldText);
        return ctlLocked;
    }
    int rc = ctlOk;
    try {
        rc = command(session);
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
        rc = ctlError;
    }
    TzeSession::TShutdownOptions shutdown;
    shutdown.SaveSettings = false;
    shutdown.SaveLists = !ctx.Ui.Declined();
    try {
        session.ShutDown(shutdown);
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
        rc = ctlError;
    }
    if (ctx.Ui.Declined()) {
        std::fprintf(stderr, "%s\n", DeclinedText);
        rc = ctlError;
    }
    return rc;
}

void PrintCounts(const TzeSession& session)
{
    int current = 0, archived = 0;
    for (int i = 0; i < session.Bookings().Count(); ++i)
        ++(session.Bookings()[i]->ExportedAt == 0 ? current : archived);
    std::printf("Scans: %d, Projektbuchungen: %d, Archiv: %d\n", session.Scans().Count(), current,
                archived);
}

int CmdReadScanners(TContext& ctx)
{
    ApplyDemoEnvironment(ctx.Dir);
    return WithLockedLists(ctx, false, [&](TzeSession& session) {
        bool ok = false;
        session.ChangeScansAndBookings([&](TzeScanList& scans, TzeProjektBuchungslist& bookings) {
            ok = ReadScanners(scans, ctx.Ui, ctx.Clock, WalkOptions());
            ReadManualBookings(ctx.Dir, bookings, ctx.Ui);
            ReadAutoScanFiles(ctx.Dir, scans, ctx.Ui);
        });
        if (ok)
            Rebuild(session);
        PrintCounts(session);
        return ctlOk;
    });
}

int CmdClearScanners(TContext& ctx)
{
    ApplyDemoEnvironment(ctx.Dir);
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
    ApplyDemoEnvironment(ctx.Dir);
    SetScannersTime(ctx.Ui, ctx.Clock, WalkOptions());
    return ctx.Ui.ErrorCount() ? ctlError : ctlOk;
}

int CmdPickup(TContext& ctx)
{
    return WithLockedLists(ctx, false, [&](TzeSession& session) {
        bool picked = false;
        session.ChangeScansAndBookings([&](TzeScanList& scans, TzeProjektBuchungslist& bookings) {
            picked = PickUpExchangeFiles(ctx.Dir, scans, bookings, ctx.Ui);
        });
        if (picked)
            Rebuild(session);
        PrintCounts(session);
        return ctlOk;
    });
}

int CmdRebuild(TContext& ctx)
{
    return WithLockedLists(ctx, false, [&](TzeSession& session) {
        Rebuild(session);
        PrintCounts(session);
        return ctlOk;
    });
}

int CmdReorganize(TContext& ctx)
{
    return WithLockedLists(ctx, false, [&](TzeSession& session) {
        if (ctx.Ui.Message(TMsgType::Warning,
                           "Achtung!\rDiese Funktion überschreibt manuell korrigierte "
                           "Zeiten!\rFortsetzen?",
                           TMsgButtons::YesNoCancel) != TMsgResult::Yes)
            return ctlError;
        session.ChangeScansAndBookings([&](TzeScanList& scans, TzeProjektBuchungslist& bookings) {
            bookings.DeleteWhere([](TNoxPersistent* entry, int) {
                return static_cast<TzeProjektBuchung*>(entry)->ExportedAt == 0;
            });
            scans.Resort();
        });
        Rebuild(session);
        PrintCounts(session);
        return ctlOk;
    });
}

int CmdExport(TContext& ctx)
{
    fs::path file = ctx.Options.Positional.at(0);
    return WithLockedLists(ctx, true, [&](TzeSession& session) {
        TFileStream stream(file, TFileStream::TMode::Create);
        int lines = 0;
        try {
            session.ChangeBookings([&](TzeProjektBuchungslist& bookings) {
                lines = ExportTo(bookings, stream, session.Settings().ProjectNumberFormat,
                                 session.Settings(), session.MasterData().KostenstellenList.get(),
                                 ctx.Clock, [&](long long done, long long total) {
                                     ctx.Ui.Progress("Export", done, total);
                                 });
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

QJsonValue JsonValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime) {
        QDateTime time = value.toDateTime();
        if (!time.isValid())
            return QJsonValue(QJsonValue::Null);
        return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    return QJsonValue::fromVariant(value);
}

// The rows of a model as the view shows them: the visible columns in
// screen order with their headers and texts, plus the record's fields.
TTable TableOfModel(const TRecordTableModel& model)
{
    TTable table;
    const std::vector<int> columns = model.ViewColumnOrder();
    for (int column : columns)
        table.Headers.push_back(FromQ(model.headerData(column, Qt::Horizontal).toString()));
    table.Rows.reserve(static_cast<size_t>(model.rowCount()));
    for (int row = 0; row < model.rowCount(); ++row) {
        TTable::TRow line;
        for (int column : columns)
            line.Texts.push_back(FromQ(model.index(row, column).data().toString()));
        for (const auto& [name, value] : model.RecordFields(row))
            line.Raw.emplace_back(name, JsonValue(value));
        table.Rows.push_back(std::move(line));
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
    const bool bookings = what == "bookings" || what == "archive";
    try {
        TzeSession session(ctx.Dir, ctx.Ui, ctx.Clock);
        session.StartUp(StartOptions(false, what != "scans",
                                     bookings ? TzeSession::TDocumentLoad::Now
                                              : TzeSession::TDocumentLoad::None));
        if (bookings && !session.DocumentsError().empty())
            ctx.Ui.Message(TMsgType::Warning, session.DocumentsError(), TMsgButtons::Ok);
        TTable table;
        if (what == "scans") {
            TScanTableModel model(session);
            if (ctx.Options.All)
                model.SetValidScansOnly(false);
            table = TableOfModel(model);
        } else if (what == "personal-scanners") {
            table = TableOfModel(TPersonalScannerTableModel(session));
        } else {
            table = TableOfModel(TBookingTableModel(
                session, what == "archive" ? TBookingTableModel::TView::Archive
                                           : TBookingTableModel::TView::Current));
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
    TzeSettings settings;
    try {
        if (fs::exists(ctx.Dir / SettingsFileName)) {
            std::printf("%s: gelesen\n", SettingsFileName);
            LoadSettings(settings, ctx.Dir, ctx.Ui);
        } else {
            std::printf("%s: fehlt, es gelten die Voreinstellungen\n", SettingsFileName);
        }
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
        TzeMasterData data = LoadVordaData(settings.VordaDataPath, settings.ProjectNumberFormat,
                                           nullptr, ctx.Ui, ctx.Dir);
        std::printf("ERP-Daten \"%s\": %d Mitarbeiter, %d Kostenstellen, %d Kostenarten\n",
                    settings.VordaDataPath.c_str(), data.PersonalList->Count(),
                    data.KostenstellenList->Count(), data.KostenartenList->Count());
        TVordaDocsHolder docs;
        std::string error =
            docs.LoadNow(settings.VordaDataPath, settings.ProjectNumberFormat, ctx.Dir);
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
        for (const auto& [name, value] : demo.Environment)
            std::printf("export %s='%s'\n", name.c_str(), value.c_str());
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
        return ctlError;
    }
    return ctlOk;
}

const std::vector<TCommand>& Commands()
{
    static const std::vector<TCommand> commands = {
        {"demo", "demo DIR", "legt eine Demo-Installation an",
         "Legt in DIR eine vollständige Demo-Installation an: Quarnel.ini, ERP-Daten in DIR/erp,\n"
         "PersScanner.bin und drei simulierte Scanner mit einer Arbeitswoche von Scans.\n"
         "Gibt die Umgebungsvariablen für den Scanner-Simulator aus; sie stehen auch in\n"
         "DIR/demo.env, von wo die anderen Befehle sie übernehmen.",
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
