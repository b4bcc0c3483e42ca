/*
 * Runs scanner work on a worker thread while the caller's dialogs wait, and clears scanners only
 * when everything they hold is already in the saved scan list. RunScannerWork hands the work a
 * TWorkerDialogs that queues messages and keeps the latest progress. The caller's WaitForWork
 * polls that progress, and after the join the queued messages are replayed to the real dialogs in
 * order. ClearSavedScanners handles each scanner ForEachScanner finds: a silent check read, a
 * comparison with the saved list through HoldsScan, a recount right before the clear, and counts
 * of cleared and kept scanners.
 */
#include "session/ScannerWork.h"

#include "booking/DomainData.h"
#include "booking/ZeScan.h"
#include "persist/Text.h"
#include "scanner/ScannerData.h"
#include "session/Session.h"
#include "session/SignalWatcher.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// The dialogs of a worker thread: messages wait for the caller's thread,
// progress is kept for it to fetch. A question is answered as its first
// button would be (OK, Yes) and asked again when the messages are
// delivered.
class TWorkerDialogs final : public IUserDialogs
{
public:
    struct TMessage
    {
        TMsgType Type;
        std::string Text;
        TMsgButtons Buttons;
    };

    TMsgResult Message(TMsgType type, const std::string& text, TMsgButtons buttons) override
    {
        std::lock_guard lock(FMutex);
        FMessages.push_back({type, text, buttons});
        // The worker cannot ask the user, so yes/no questions answer Yes and all others Ok; an
        // OkCancel question answered Cancel on replay makes RunScannerWork answer false.
        return buttons == TMsgButtons::YesNo || buttons == TMsgButtons::YesNoCancel
                   ? TMsgResult::Yes
                   : TMsgResult::Ok;
    }
    int Choose(const std::string&, const std::string&, const std::string&,
               const std::vector<std::string>&) override
    {
        // -1: no choice can be made on the worker thread.
        return -1;
    }
    void Progress(const std::string& what, long long done, long long total) override
    {
        // Only the latest progress is kept; the waiting dialog fetches it through LastProgress.
        std::lock_guard lock(FMutex);
        FWhat = what;
        FDone = done;
        FTotal = total;
    }
    void LastProgress(std::string& what, long long& done, long long& total) const
    {
        std::lock_guard lock(FMutex);
        what = FWhat;
        done = FDone;
        total = FTotal;
    }
    // Read once the worker has ended.
    const std::vector<TMessage>& Messages() const { return FMessages; }

private:
    // Guards messages and progress, which the worker writes while the caller's thread reads the
    // progress.
    mutable std::mutex FMutex;
    std::vector<TMessage> FMessages;
    std::string FWhat;
    long long FDone = 0, FTotal = 0;
};

// Counts the problems of the check read without showing them.
class TSilentDialogs final : public IUserDialogs
{
public:
    TMsgResult Message(TMsgType type, const std::string&, TMsgButtons buttons) override
    {
        if (type == TMsgType::Error)
            ++Errors;
        // Questions answer No, so nothing the check read asks is agreed to; only Error messages
        // are counted, and one is enough to keep the scanner.
        return buttons == TMsgButtons::YesNo || buttons == TMsgButtons::YesNoCancel
                   ? TMsgResult::No
                   : TMsgResult::Ok;
    }
    int Choose(const std::string&, const std::string&, const std::string&,
               const std::vector<std::string>&) override
    {
        return -1;
    }
    int Errors = 0;
};

std::string DeviceIdOf(TCsp2Library& library)
{
    std::array<uint8_t, DeviceIdBufferSize> id{};
    // A negative answer from the library gives an empty id, and ClearSavedScanners keeps a scanner
    // without an id.
    if (library.csp2GetDeviceId(id.data(), DeviceIdBufferSize) < 0)
        return {};
    return Latin1ToUtf8(DeviceIdText(std::span(id).first(8)));
}

std::string CountOf(int n, const char* one, const char* many)
{
    // Zero takes the plural: CountOf(0, "Scan", "Scans") gives "0 Scans", CountOf(1, ...) gives "1
    // Scan".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

namespace ScannerTexts {

std::string NotClearedIncomplete(const std::string& scannerName)
{
    return scannerName + " wurde nicht gelöscht: er wurde nicht vollständig gelesen.";
}

std::string NotClearedUnreadable(const std::string& scannerName)
{
    return scannerName + " wurde nicht gelöscht: er ließ sich nicht noch einmal vollständig lesen.";
}

std::string NotClearedUnsaved(const std::string& scannerName, int missing)
{
    return scannerName +
           " wurde nicht gelöscht: " + CountOf(missing, "Scan steht", "Scans stehen") +
           " nicht in der gespeicherten Scanlist.bin.";
}

std::string NotClearedNewScans(const std::string& scannerName)
{
    return scannerName + " wurde nicht gelöscht: seit der Prüfung wurde mit ihm gescannt. Die "
                         "neuen Scans bleiben für das nächste Auslesen im Scanner.";
}

std::string SafeClearSummary(int cleared)
{
    // Only 1 takes the singular sentence; 0 and larger numbers use the plural with the number.
    return cleared == 1
               ? "Die Daten wurden aus einem Scanner gelöscht"
               : "Es wurden die Daten aus " + std::to_string(cleared) + " Scannern gelöscht";
}

} // namespace ScannerTexts

bool RunScannerWork(IUserDialogs& ui,
                    const std::function<bool(IUserDialogs& ui, const TStopQuery& stop)>& work)
{
    TWorkerDialogs workerUi;
    workerUi.SetCommand(ui.Command());
    std::atomic<bool> finished{false}, cancelled{false};
    bool ok = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            // The stop query turns true after a Cancel in the waiting dialog or once a signal
            // asked to stop.
            ok =
                work(workerUi, [&] { return cancelled.load() || TSignalWatcher::StopRequested(); });
        } catch (...) {
            // Kept and rethrown on the caller's thread only after the messages have been shown.
            failure = std::current_exception();
        }
        // Set after the work returns or throws, so Finished never ends the wait while the work
        // still runs.
        finished = true;
    });
    try {
        IUserDialogs::TWork wait;
        wait.Finished = [&] { return finished.load(); };
        wait.Progress = [&](std::string& what, long long& done, long long& total) {
            workerUi.LastProgress(what, done, total);
        };
        wait.Cancel = [&] { cancelled = true; };
        ui.WaitForWork(wait);
    } catch (...) {
        // If waiting throws, the worker is told to stop and joined first; a std::thread destroyed
        // while joinable ends the program.
        cancelled = true;
        worker.join();
        throw;
    }
    worker.join();
    // After the join the worker's writes to the message list are visible without the mutex.
    for (const TWorkerDialogs::TMessage& message : workerUi.Messages())
        if (ui.Message(message.Type, message.Text, message.Buttons) == TMsgResult::Cancel &&
            message.Buttons == TMsgButtons::OkCancel)
            ok = false;
    if (failure)
        std::rethrow_exception(failure);
    return ok;
}

bool HoldsScan(const TzeScanList& saved, const TzeScan& scan)
{
    if (saved.IndexOfScan(scan) >= 0)
        return true;
    const size_t dollar = scan.Barcode.find('$');
    const bool badge = !scan.Barcode.empty() && (scan.Barcode[0] == 'M' || scan.Barcode[0] == 'm');
    // Only a badge barcode (first letter M or m) containing '$' and without a raw timestamp gets a
    // second try: for "M123$x" the saved list is searched for the same scan with barcode "M123".
    if (!badge || dollar == std::string::npos || scan.RawTimeStamp())
        return false;
    const TzeScan cut(scan.ScannerId, scan.Barcode.substr(0, dollar), scan.CodeType, scan.ScanTime,
                      scan.BookingText);
    return saved.IndexOfScan(cut) >= 0;
}

std::string ScannerName(const std::string& id, int port)
{
    return "Scanner " + id + " an COM" + std::to_string(port);
}

TSafeClearReport ClearSavedScanners(const TzeScanList& saved, IUserDialogs& ui,
                                    const TScannerWalkOptions& options,
                                    const std::function<bool(const std::string& id)>& mayClear,
                                    const std::function<void(const std::string&)>& note)
{
    TSafeClearReport result;
    TScannerWalkOptions walk = options;
    // The walk leaves its summary to this function, which shows its own after the walk.
    walk.SummaryToCaller = true;
    walk.ConfirmWithCancel = false;
    TScannerWalkReport report;
    ForEachScanner(
        [&](TCsp2Library& library, int port) {
            const std::string id = DeviceIdOf(library);
            const std::string name = ScannerName(id, port);
            // Counts the scanner as kept and shows why as a warning; "return keep(...)" both
            // counts and leaves the callback.
            auto keep = [&](const std::string& why) {
                ++result.Kept;
                ShowWarning(ui, why);
            };
            if (id.empty() || (mayClear && !mayClear(id)))
                return keep(ScannerTexts::NotClearedIncomplete(name));
            TzeScanList now;
            TSilentDialogs silent;
            // The check read goes into a list of its own with silent dialogs, so nothing is shown
            // and the session's scans are untouched.
            const TScannerRead read = ReadScannerAction(library, now, silent, walk.Stop);
            if (read.Failed || !read.Complete() || silent.Errors > 0)
                return keep(ScannerTexts::NotClearedUnreadable(name));
            if (read.Records == 0) {
                ++result.Cleared; // nothing stored: as a clear leaves it
                return;
            }
            int missing = 0;
            // Counts each scan of the check read that the saved list lacks; one is enough to keep
            // the scanner.
            for (int i = 0; i < now.Count(); ++i)
                missing += !HoldsScan(saved, *now[i]);
            if (missing > 0)
                return keep(ScannerTexts::NotClearedUnsaved(name, missing));
            // The protocol clears everything: the records are counted once
            // more right before, so that a barcode scanned since the check
            // read is not lost with them.
            if (walk.Stop && walk.Stop())
                return keep(ScannerTexts::ReadStopped(id));
            if (library.csp2ReadData() != read.Records)
                return keep(ScannerTexts::NotClearedNewScans(name));
            // Any nonzero code from the clear is shown as an error with the library's text, and
            // the scanner counts as kept.
            if (int code = library.csp2ClearData(); code != 0) {
                ++result.Kept;
                ShowError(ui, name + ": Löschen fehlgeschlagen (" + Csp2ErrorText(code) + ")");
                return;
            }
            ++result.Cleared;
            if (note)
                note(name + " gelöscht (" + CountOf(read.Records, "Scan", "Scans") +
                     " gespeichert)");
        },
        ui, "", "", walk, &report);
    result.Scanners = report.Scanners;
    result.LibraryLoaded = report.LibraryLoaded;
    // Without the library nothing more is shown; the caller learns it through LibraryLoaded.
    if (!report.LibraryLoaded)
        return result;
    if (report.Scanners == 0)
        ShowError(ui, ScannerTexts::NoScannerFound);
    else
        ShowInformation(ui, ScannerTexts::SafeClearSummary(result.Cleared));
    return result;
}

TSafeClearReport ClearSavedScanners(TzeSession& session, const TScannerWalkOptions& options)
{
    // The list compared against is read from Scanlist.bin after SaveKeepingLock, so only scans the
    // file holds count as saved.
    session.SaveKeepingLock(false);
    const std::unique_ptr<TzeScanList> saved = LoadScanList(session.Dir() / ScanListFileName).Scans;
    TSafeClearReport report;
    // The work answers true; the outcome travels in report.
    RunScannerWork(session.Ui(), [&](IUserDialogs& ui, const TStopQuery& stop) {
        TScannerWalkOptions walk = options;
        walk.Stop = stop;
        report = ClearSavedScanners(*saved, ui, walk);
        return true;
    });
    return report;
}
