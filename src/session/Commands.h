#pragma once

#include "booking/WorkReports.h"
#include "persist/DateTime.h"

#include <functional>
#include <memory>
#include <vector>

class IUserDialogs;
class TzeProjektBuchung;
class TzeScan;
class TzeScanList;
class TzeSession;

// The work behind the main window's commands, shared with quarnelctl. Every
// change goes through the session, so the views follow by themselves; what
// the window adds is its confirmations, its busy pointer and its views'
// selections.

// The scanners' read-out as ReadScannersAndPickUp runs it on its worker
// thread: it reads into fresh (a list of its own), speaks through ui (whose
// messages reach the user on the caller's thread once it has ended, in
// their order) and asks stop between two exchanges with a scanner. Answers
// false when the scanner library could not be loaded or its summary was
// cancelled.
using TScannerReadOut =
    std::function<bool(TzeScanList& fresh, IUserDialogs& ui, const std::function<bool()>& stop)>;

// Reads the scanners and takes the terminals' files over. The read-out runs
// first, on a worker thread this command owns, while the session's dialogs
// wait for it (the windows keep painting and offer Cancel; a Cancel or a
// signal stops it at the next safe point). Its messages follow; an
// OK/Cancel question among them answered Cancel makes the answer false.
// Then the session's lists change once: the scans read, the manual bookings
// files and the automatic scan files. The bookings are rebuilt only when the
// read-out answered true. Taken files go into Archiv once the lists holding
// them are written. Answers the read-out's answer. After a signal nothing
// is taken: EStopRequested is raised with the lists unchanged. newScans,
// when given, receives the number of scans the read-out added to the list.
bool ReadScannersAndPickUp(TzeSession& session, const TScannerReadOut& readOut,
                           int* newScans = nullptr);

// Brings the scan list into its order again: ScanTime, then ScannerId
// without regard to letter case (the order its duplicate search relies on).
void ResortScans(TzeSession& session);

// Rebuilds every current booking from the scans: the current bookings are
// destroyed (hand corrections with them), the scans re-sorted and the
// bookings replayed. Exported bookings stay as they are.
void ReorganizeBookings(TzeSession& session);

// Whole days from the date of reference to the date of now (negative for a
// reference after today).
int AgeInDays(TDateTime now, TDateTime reference);
// Deletes those of the given records whose age (scans by ScanTime, bookings
// by ScanBegin) is more than the setting OldItems; only the records given
// are looked at (the rows of one view); scans without a trustworthy time
// (a raw scanner stamp) have no age and stay. Answers how many were deleted.
int DeleteOldScans(TzeSession& session, const std::vector<const TzeScan*>& scans);
int DeleteOldBookings(TzeSession& session, const std::vector<const TzeProjektBuchung*>& bookings);

// Takes the export back for the given bookings: they are current again and
// the next export writes them. Answers how many were archived.
int UndoExport(TzeSession& session, const std::vector<const TzeProjektBuchung*>& bookings);

// A booking typed in by hand, before anything was typed: no employee (-1),
// scanner "manual", no project, begun now, open.
std::unique_ptr<TzeProjektBuchung> NewManualBooking(TDateTime now);

// "Betreff" and "Kunde" of a project's ERP document for the orders report:
// from the document list the session holds when asked (empty texts while
// none is loaded), through the session's document cache. The session must
// outlive it.
TDocumentTexts ReportDocumentTexts(TzeSession& session);
