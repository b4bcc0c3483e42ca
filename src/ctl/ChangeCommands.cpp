#include "ctl/CtlCommands.h"

#include "booking/DomainData.h"
#include "booking/Export.h"
#include "erp/ExchangeFiles.h"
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

} // namespace

int CmdReadScanners(TContext& ctx)
{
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
