#pragma once

#include "persist/UserDialogs.h"
#include "scanner/ScannerReadout.h"

#include <functional>
#include <string>

class TzeScan;
class TzeScanList;
class TzeSession;

// Scanner work off the caller's thread, and the clear that forgets only what
// is saved. The serial exchanges can take seconds each: they run on a worker
// thread the command owns while the caller's dialogs wait (the windows keep
// painting in their progress window, which offers Cancel), so nothing below
// the windows ever spins their event loop.

// Asked by the work at its safe points: true once the user cancelled or a
// signal (SIGTERM, SIGINT, SIGHUP) was caught.
using TStopQuery = std::function<bool()>;

// Runs work on a worker thread and waits for it through ui.WaitForWork. The
// work speaks through the dialogs it is given: their progress shows while it
// runs, their messages reach ui afterwards in their order, and an OK/Cancel
// question among them answered Cancel makes the answer false. A fault of the
// work is raised again here. Answers the work's answer.
bool RunScannerWork(IUserDialogs& ui,
                    const std::function<bool(IUserDialogs& ui, const TStopQuery& stop)>& work);

// Whether saved holds the scan: an equal scan (IndexOfScan), or for a badge
// with a wage type ("M1004$2") the shortened form older versions booked
// ("M1004").
bool HoldsScan(const TzeScanList& saved, const TzeScan& scan);

// "Scanner <id> an COM<port>".
std::string ScannerName(const std::string& id, int port);

// What a safe clear did.
struct TSafeClearReport
{
    bool LibraryLoaded = false;
    int Scanners = 0; // scanners that answered
    int Cleared = 0;  // scanners cleared, and those that held nothing
    int Kept = 0;     // scanners left as they were, each named in a warning
};

// Clears the scanners whose records are all in saved: each is read once more
// (the check read) and every record looked up (HoldsScan); a scanner with a
// record missing, one that cannot be read whole, or one mayClear refuses
// (a scanner the read-out did not read completely) keeps everything, with a
// warning that says why. Just before the clear the scanner's records are
// counted again: a barcode scanned since the check read keeps the scanner
// as it is for the next read-out. Ends with "Die Daten wurden aus einem
// Scanner gelöscht" or "Es wurden die Daten aus %d Scannern gelöscht".
// Cleared scanners are named through note. Call it on a worker
// (RunScannerWork) where the caller's thread must stay free.
TSafeClearReport ClearSavedScanners(const TzeScanList& saved, IUserDialogs& ui,
                                    const TScannerWalkOptions& options,
                                    const std::function<bool(const std::string& id)>& mayClear = {},
                                    const std::function<void(const std::string&)>& note = {});

// The window's "Scanner löschen": the session's lists are saved first
// (Scanlist.bin, the lock kept; errors raise before anything is cleared),
// then the scanners are cleared against that file on a worker thread.
TSafeClearReport ClearSavedScanners(TzeSession& session, const TScannerWalkOptions& options);

namespace ScannerTexts {
std::string NotClearedIncomplete(const std::string& scannerName);
std::string NotClearedUnreadable(const std::string& scannerName);
std::string NotClearedUnsaved(const std::string& scannerName, int missing);
std::string NotClearedNewScans(const std::string& scannerName);
std::string SafeClearSummary(int cleared);
} // namespace ScannerTexts
