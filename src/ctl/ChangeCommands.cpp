#include "ctl/CtlCommands.h"

#include "booking/DataFileLock.h"
#include "booking/DomainData.h"
#include "booking/Export.h"
#include "booking/WorkingTime.h"
#include "erp/ExchangeFiles.h"
#include "persist/Processes.h"
#include "persist/Streams.h"
#include "persist/Text.h"
#include "scanner/ScannerData.h"
#include "scanner/ScannerReadout.h"
#include "session/Commands.h"
#include "session/ScannerWork.h"
#include "session/SignalWatcher.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

TScannerWalkOptions WalkOptions()
{
    TScannerWalkOptions options;
    // The tool answers the summary itself; a Cancel button would not help.
    options.ConfirmWithCancel = false;
    return options;
}

// The replay works in memory: a stop between two progress reports leaves
// half-rebuilt bookings, which WithLockedLists then does not save.
void Rebuild(TContext& ctx, TzeSession& session)
{
    TzeSession::TJournalScope scope(session, "Buchungen neu aufbauen");
    session.ChangeBookings([&](TzeProjektBuchungslist& bookings) {
        bookings.RebuildFromScans(session.Scans(), session.PersonalScanners(),
                                  [&](long long done, long long total) {
                                      TSignalWatcher::ThrowIfStopRequested();
                                      ctx.Ui.Progress("Buchungen aus den Scans", done, total);
                                  });
    });
}

// A stop requested by SIGTERM, SIGINT or SIGHUP, said on standard error and
// in the log; answers the exit code of that signal. saved: the command had
// passed its last safe point and ran to its end (saving, unless it failed).
int ReportStop(TContext& ctx, int signal, bool saved)
{
    const std::string text =
        "Abgebrochen: Signal " + TSignalWatcher::SignalName(signal) +
        (saved ? "; der Befehl konnte an keiner sicheren Stelle mehr anhalten und ist zu Ende "
                 "gelaufen."
               : "; es wurde nichts gespeichert, die Daten sind unverändert.");
    std::fprintf(stderr, "%s\n", text.c_str());
    ctx.Note(text);
    return TSignalWatcher::ExitCodeFor(signal);
}

// Runs a command that changes the lists in a session of the normal run
// mode, as the main window does: start-up with the data-file lock, the
// command, then the shutdown that saves the lists and releases the lock in
// one step. A held lock changes nothing: the command ends at once with
// ctlLocked (it does not wait), naming the holder. When the lists cannot be
// loaded (a damaged file) nothing is saved, so the file is never
// overwritten, and the lock is released. What was read from scanners or
// taken from exchange files is only in memory: it is saved even after a
// later error of the command, and taken files go into Archiv only after
// Scanlist.bin is written. Once the command sets done, its result is
// complete on disk: a failure after it (saving PersScanner.bin) is a
// warning and the exit code stays.
//
// SIGTERM, SIGINT and SIGHUP are caught meanwhile. The command stops at the
// next safe point (after the start-up, between the progress reports of a
// rebuild or of the export's lines: all before anything is written); then
// nothing is saved and the lock is released. A signal after the last safe
// point lets the command and its save run to the end. Either way the answer
// is the signal's exit code; a second signal ends the process at once.
int WithLockedLists(TContext& ctx, bool masterData, const bool* done,
                    const std::function<int(TzeSession&)>& command)
{
    TSignalWatcher watcher;
    TzeSession session(ctx.Dir, ctx.Ui, ctx.Clock);
    TzeSession::TStartOptions options =
        StartOptions(true, masterData, TzeSession::TDocumentLoad::None);
    // The tool writes Scanlist.bin itself; a recovery copy of the window is
    // taken over only when the user says so.
    options.RecoveryCopies = false;
    options.AskRecovery = ctx.Options.Yes;
    // Ended before the command: nothing was saved.
    auto notStarted = [&](int rc) {
        const int signal = TSignalWatcher::CaughtSignal();
        return signal ? ReportStop(ctx, signal, false) : rc;
    };
    try {
        session.StartUp(options);
    } catch (const ERecoveryPending&) {
        std::fprintf(stderr, "%s\n", RecoveryPendingText);
        return notStarted(ctlError);
    } catch (const std::exception& e) {
        ReportStartUpError(ctx, e);
        return notStarted(ctlError);
    }
    if (session.RunMode() == rmReadOnly) {
        if (!session.LockError().empty()) {
            ctx.Ui.Message(TMsgType::Error,
                           "Die Daten können nicht gesperrt werden: " + session.LockError(),
                           TMsgButtons::Ok);
            return notStarted(ctlError);
        }
        std::fprintf(stderr, "Fehler: %s\n", LockedText(session.LockHolder()).c_str());
        return notStarted(ctlLocked);
    }
    int rc = ctlOk;
    bool stopped = false;
    try {
        TSignalWatcher::ThrowIfStopRequested();
        rc = command(session);
    } catch (const EStopRequested&) {
        stopped = true;
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
        rc = ctlError;
    }
    TzeSession::TShutdownOptions shutdown;
    shutdown.SaveSettings = false;
    shutdown.SaveLists = !ctx.Ui.Declined() && !stopped;
    try {
        session.ShutDown(shutdown);
    } catch (const std::exception& e) {
        if (done && *done) {
            ShowWarning(ctx.Ui, e.what());
        } else {
            ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
            rc = ctlError;
        }
    }
    if (const int signal = TSignalWatcher::CaughtSignal())
        return ReportStop(ctx, signal, !stopped);
    if (ctx.Ui.Declined()) {
        std::fprintf(stderr, "%s\n", DeclinedText);
        rc = ctlError;
    }
    return rc;
}

int WithLockedLists(TContext& ctx, bool masterData, const std::function<int(TzeSession&)>& command)
{
    return WithLockedLists(ctx, masterData, nullptr, command);
}

void PrintCounts(const TContext& ctx, const TzeSession& session)
{
    int current = 0, archived = 0;
    for (int i = 0; i < session.Bookings().Count(); ++i)
        ++(session.Bookings()[i]->ExportedAt == 0 ? current : archived);
    const std::string counts = "Scans: " + std::to_string(session.Scans().Count()) +
                               ", Projektbuchungen: " + std::to_string(current) +
                               ", Archiv: " + std::to_string(archived);
    ctx.Say(counts);
    ctx.Note(counts);
}

} // namespace

int CmdReadScanners(TContext& ctx)
{
    std::vector<TScannerRead> reads;
    int rc = WithLockedLists(ctx, false, [&](TzeSession& session) {
        ReadScannersAndPickUp(session,
                              [&](TzeScanList& scans, IUserDialogs& ui, const TStopQuery& stop) {
                                  TScannerWalkOptions options = WalkOptions();
                                  options.Stop = stop;
                                  return ReadScanners(scans, ui, options, nullptr, &reads);
                              });
        PrintCounts(ctx, session);
        return ctlOk;
    });
    int doubtful = 0;
    for (const TScannerRead& read : reads) {
        doubtful += read.Failed ? 0 : read.DoubtfulTimes;
        ctx.Note(ScannerName(read.Id, read.Port) + ": " +
                 CountOf(read.NewScans, "neuer Scan", "neue Scans") +
                 (read.Failed       ? ", nichts übernommen"
                  : read.Complete() ? ""
                                    : ", nicht vollständig gelesen"));
    }
    // Only once the scans are saved may the scanners forget them.
    if (ctx.Options.Clear && rc == ctlOk) {
        std::set<std::string> complete;
        for (const TScannerRead& read : reads)
            if (read.Complete())
                complete.insert(read.Id);
        std::unique_ptr<TzeScanList> saved = LoadScanList(ctx.Dir / ScanListFileName).Scans;
        ClearSavedScanners(
            *saved, ctx.Ui, WalkOptions(),
            [&](const std::string& id) { return complete.count(id) > 0; },
            [&](const std::string& line) { ctx.Note(line); });
    }
    // Scans without a trustworthy time are kept but never booked: a run from
    // cron must not end as if all was well.
    if (doubtful > 0 && rc == ctlOk) {
        if (ctx.Options.Quiet)
            for (const TScannerRead& read : reads)
                if (!read.Failed && read.DoubtfulTimes > 0)
                    std::fprintf(stderr, "Warnung: %s\n",
                                 ScannerTexts::DoubtfulTimes(read.Id, read.DoubtfulTimes).c_str());
        rc = ctlError;
    }
    return rc;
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
    return WithLockedLists(ctx, false, [&](TzeSession& session) {
        session.PickUpExchangeFiles();
        PrintCounts(ctx, session);
        return ctlOk;
    });
}

int CmdRebuild(TContext& ctx)
{
    return WithLockedLists(ctx, false, [&](TzeSession& session) {
        Rebuild(ctx, session);
        PrintCounts(ctx, session);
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
        ReorganizeBookings(session);
        PrintCounts(ctx, session);
        return ctlOk;
    });
}

namespace {

const char* HoldName(TExportHold hold)
{
    switch (hold) {
    case TExportHold::Incomplete:
        return "unvollständig";
    case TExportHold::NotValid:
        return "nicht gültig";
    case TExportHold::Today:
        return "von heute oder später";
    default:
        return "anderer Grund";
    }
}

// Says how many bookings the export left out, and why in short.
void ReportHeldBack(TContext& ctx, const TzeSession& session, int heldBack, TDateTime now)
{
    if (heldBack == 0)
        return;
    std::map<TExportHold, int> byHold;
    const TzeSettings& settings = session.Settings();
    const TDateTime today = TDayTime::FromDateTime(now).Date;
    for (int i = 0; i < session.Bookings().Count(); ++i) {
        TExportDecision d =
            DecideExport(*session.Bookings()[i], settings, settings.ProjectNumberFormat, today);
        if (d.HeldBack())
            ++byHold[d.Hold];
    }
    std::string reasons;
    for (const auto& [hold, count] : byHold)
        reasons += (reasons.empty() ? "" : ", ") + std::to_string(count) + " " + HoldName(hold);
    ShowInformation(ctx.Ui, CountOf(heldBack, "Buchung", "Buchungen") + " zurückgehalten (" +
                                reasons + "); die Gründe zeigt \"quarnelctl list bookings\".");
}

// The export writes for the ERP what it cannot check later: without the
// cost centres it would write raw names into their field and mark the
// bookings exported anyway. Refuses before the lock is taken or a file is
// touched.
bool ExportMayRun(TContext& ctx)
{
    const TzeSettings settings = ReadToolSettings(ctx.Dir);
    std::vector<std::string> problems = ExportSettingsProblems(settings);
    for (const std::string& problem : problems)
        ShowError(ctx.Ui, problem);
    const std::vector<std::string> erp = ErpTableProblems(settings, ctx.Dir);
    for (const std::string& problem : erp)
        ShowError(ctx.Ui, problem);
    if (problems.empty() && erp.empty())
        return true;
    const bool allMissing = std::all_of(erp.begin(), erp.end(), [](const std::string& p) {
        return p.rfind("Kann Datei ", 0) == 0;
    });
    ShowError(ctx.Ui, std::string("Export abgebrochen") +
                          (erp.empty()  ? ""
                           : allMissing ? ": die ERP-Stammdaten fehlen"
                                        : ": die ERP-Stammdaten fehlen oder sind beschädigt") +
                          "; es wurde nichts exportiert und nichts markiert.");
    return false;
}

} // namespace

int CmdExport(TContext& ctx)
{
    if (ctx.Options.DryRun)
        return CmdExportPreview(ctx);
    if (ctx.Options.Positional.size() != 1)
        UsageError("export braucht die Exportdatei (oder --dry-run)", "export");
    if (ctx.Options.FormatGiven)
        UsageError("--format gilt nur mit --dry-run", "export");
    fs::path file = ctx.Options.Positional.at(0);
    if (ctx.Options.Append && ctx.Options.Replace)
        UsageError("--append und --replace schließen sich aus", "export");
    if (!ExportMayRun(ctx))
        return ctlError;
    bool exported = false;
    return WithLockedLists(ctx, true, &exported, [&](TzeSession& session) {
        // The master data were there a moment ago; should they have gone
        // since, nothing is written either.
        if (ctx.Ui.ErrorCount() > 0) {
            ShowError(ctx.Ui, "Export abgebrochen: die ERP-Stammdaten konnten nicht geladen "
                              "werden; es wurde nichts exportiert und nichts markiert.");
            return ctlError;
        }
        // A file still there has not been fetched by the ERP: replacing it
        // would lose bookings already marked exported. Looked at under the
        // lock, so that two exports to one file cannot both pass.
        const bool stillThere = TzeSession::ExportFileStillThere(file);
        if (stillThere && !ctx.Options.Append && !ctx.Options.Replace) {
            ShowError(ctx.Ui, "Die Exportdatei " + fs::absolute(file).string() +
                                  " gibt es noch (das ERP hat sie noch nicht abgeholt); es "
                                  "wurde nichts exportiert und nichts markiert. Mit --append "
                                  "werden die neuen Zeilen angehängt, mit --replace wird sie "
                                  "ersetzt.");
            return ctlError;
        }
        int heldBack = 0;
        const TDateTime now = ctx.Clock.Now();
        fs::path kept;
        const int lines = session.ExportBookings(
            file,
            [&](long long done, long long total) {
                // Before the marks are saved: the export is rolled back.
                TSignalWatcher::ThrowIfStopRequested();
                ctx.Ui.Progress("Export", done, total);
            },
            &heldBack, ctx.Options.Append, &kept);
        if (lines > 0 && stillThere && ctx.Options.Replace && !kept.empty())
            ShowInformation(ctx.Ui, "Die bisherige Exportdatei " + fs::absolute(file).string() +
                                        " wurde ersetzt; sie liegt jetzt in " + kept.string() +
                                        ".");
        else if (lines > 0 && stillThere && ctx.Options.Append)
            ShowInformation(ctx.Ui, "Die neuen Zeilen wurden an die Exportdatei " +
                                        fs::absolute(file).string() + " angehängt.");
        // File and marks are on disk.
        exported = lines > 0;
        ctx.Say(std::to_string(lines));
        // Nothing to export: the session has said so and left the file alone.
        ctx.Note("Export nach " + fs::absolute(file).string() + ": " +
                 (lines == 0 ? std::string("nichts zu exportieren, Datei unverändert")
                             : CountOf(lines, "Zeile", "Zeilen")) +
                 ", " + CountOf(heldBack, "Buchung", "Buchungen") + " zurückgehalten");
        ReportHeldBack(ctx, session, heldBack, now);
        return ctlOk;
    });
}

int CmdUnlock(TContext& ctx)
{
    TLockState state = ProbeDataFileLock(ctx.Dir);
    if (!state.Held()) {
        std::printf("Die Daten sind nicht gesperrt.\n");
        return ctlOk;
    }
    std::printf("%s\n", LockHolderText(state).c_str());
    if (state.Holder && state.Holder->Running()) {
        std::fprintf(stderr,
                     "Fehler: Das Programm, das die Sperre hält, läuft noch (Prozess %lld). "
                     "Die Sperre bleibt.\n",
                     state.Holder->Pid);
        return ctlLocked;
    }
    if (ctx.Ui.Message(TMsgType::Confirmation, "Sperre aufheben?", TMsgButtons::YesNo) !=
        TMsgResult::Yes) {
        std::fprintf(stderr, "%s\n", DeclinedText);
        return ctlError;
    }
    try {
        LiftDataFileLock(ctx.Dir);
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
        return ctlError;
    }
    std::printf("Sperre aufgehoben.\n");
    return ctlOk;
}
