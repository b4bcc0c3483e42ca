#include "ctl/CtlCommands.h"

#include "DemoInstallation.h"
#include "booking/DataFileLock.h"
#include "booking/DomainData.h"
#include "booking/Export.h"
#include "erp/ExchangeFiles.h"
#include "persist/Processes.h"
#include "persist/Streams.h"
#include "scanner/ScannerReadout.h"

#include <cstdio>

namespace fs = std::filesystem;

namespace {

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
// command, then the shutdown that saves the lists and releases the lock in
// one step. A held lock changes nothing: the command ends at once with
// ctlLocked (it does not wait), naming the holder. When the lists cannot be
// loaded (a damaged file) nothing is saved, so the file is never
// overwritten, and the lock is released. What was read from scanners or
// taken from exchange files is only in memory: it is saved even after a
// later error of the command, and taken files go into Archiv only after
// Scanlist.bin is written.
int WithLockedLists(TContext& ctx, bool masterData, const std::function<int(TzeSession&)>& command)
{
    TzeSession session(ctx.Dir, ctx.Ui, ctx.Clock);
    TzeSession::TStartOptions options =
        StartOptions(true, masterData, TzeSession::TDocumentLoad::None);
    // The tool writes Scanlist.bin itself; a recovery copy of the window is
    // taken over only when the user says so.
    options.RecoveryCopies = false;
    options.AskRecovery = ctx.Options.Yes;
    try {
        session.StartUp(options);
    } catch (const ERecoveryPending&) {
        std::fprintf(stderr, "%s\n", RecoveryPendingText);
        return ctlError;
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
        return ctlError;
    }
    if (session.RunMode() == rmReadOnly) {
        if (!session.LockError().empty()) {
            ctx.Ui.Message(TMsgType::Error,
                           "Die Daten können nicht gesperrt werden: " + session.LockError(),
                           TMsgButtons::Ok);
            return ctlError;
        }
        std::fprintf(stderr, "%s %s\n", LockHeldText, LockHolderText(session.LockHolder()).c_str());
        if (session.LockHolder().Stale())
            std::fprintf(stderr, "%s\n", StaleLockHint);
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

} // namespace

int CmdReadScanners(TContext& ctx)
{
    ApplyDemoEnvironment(ctx.Dir);
    return WithLockedLists(ctx, false, [&](TzeSession& session) {
        bool ok = false;
        std::vector<fs::path> taken;
        session.ChangeScansAndBookings([&](TzeScanList& scans, TzeProjektBuchungslist& bookings) {
            ok = ReadScanners(scans, ctx.Ui, ctx.Clock, WalkOptions());
            ReadManualBookings(ctx.Dir, bookings, ctx.Ui, ReportedExchangeFiles(), &taken);
            ReadAutoScanFiles(ctx.Dir, scans, ctx.Ui);
        });
        session.ArchiveWhenSecured(std::move(taken));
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
        session.PickUpExchangeFiles();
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
        int lines = session.ExportBookings(
            file, [&](long long done, long long total) { ctx.Ui.Progress("Export", done, total); });
        std::printf("%d\n", lines);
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
    if (state.Holder && state.Holder->ThisComputer() && IsProcessRunning(state.Holder->Pid)) {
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
