#pragma once

#include "booking/WorkReports.h"
#include "persist/DateTime.h"

#include <functional>
#include <memory>
#include <vector>

class TzeProjektBuchung;
class TzeScan;
class TzeScanList;
class TzeSession;

// The work behind the main window's commands, shared with quarnelctl. Every
// change goes through the session, so the views follow by themselves; what
// the window adds is its confirmations, its busy pointer and its views'
// selections.

// Reads the scanners and takes the terminals' files over: walk reads into
// the scan list (answering false when the scanner library could not be
// loaded or the user cancelled its summary), then the manual bookings files
// and the automatic scan files are read, whatever the walk answered. The
// bookings are rebuilt only when the walk answered true. Taken files go into
// Archiv once the lists holding them are written. Answers the walk's answer.
bool ReadScannersAndPickUp(TzeSession& session, const std::function<bool(TzeScanList&)>& walk);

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
// are looked at (the rows of one view). Answers how many were deleted.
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
