/*
 * Carries out the main window's commands on a TzeSession. Each command opens a TJournalScope that
 * names it, and each list change goes through the session's Change methods. Reading the scanners
 * runs the read-out on a worker thread through RunScannerWork. It then takes the fresh scans and
 * the terminals' files into the lists in one change, journals one line per scanner and archives
 * the taken files. The deletions by age share one filter, OlderThan, which compares whole days
 * against the OldItems setting.
 */
#include "session/Commands.h"

#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "erp/BookingTexts.h"
#include "erp/ExchangeFiles.h"
#include "erp/VordaDocs.h"
#include "persist/UserDialogs.h"
#include "session/ScannerWork.h"
#include "session/Session.h"
#include "session/SignalWatcher.h"

#include <QCryptographicHash>

#include <cmath>
#include <map>
#include <unordered_set>

namespace fs = std::filesystem;

bool ReadScannersAndPickUp(TzeSession& session, const TScannerReadOut& readOut, int* newScans)
{
    TzeScanList fresh;
    // The read-out fills fresh, a list of its own; the session's lists stay untouched until
    // ChangeScansAndBookings below.
    const bool ok = RunScannerWork(session.Ui(), [&](IUserDialogs& ui, const TStopQuery& stop) {
        return readOut(fresh, ui, stop);
    });
    // A signal: nothing is taken, the scanners keep everything for the next
    // read-out.
    TSignalWatcher::ThrowIfStopRequested();

    // Files the manual bookings read takes; they go to ArchiveWhenSecured only after the change.
    std::vector<fs::path> taken;
    TzeSession::TJournalScope scope(session, "Scanner auslesen");
    // The scans there before, to tell the new ones apart by scanner.
    std::unordered_set<const TzeScan*> before;
    // Built only when journaling. Scans are told apart by pointer, so anything added by TakeOver
    // or by ReadAutoScanFiles counts as new.
    if (session.Journaling()) {
        before.reserve(static_cast<size_t>(session.Scans().Count()));
        for (int i = 0; i < session.Scans().Count(); ++i)
            before.insert(session.Scans()[i]);
    }
    session.ChangeScansAndBookings([&](TzeScanList& scans, TzeProjektBuchungslist& bookings) {
        const int countBefore = scans.Count();
        scans.TakeOver(fresh);
        // Counted right after TakeOver, so scans from the automatic scan files are not included.
        if (newScans)
            *newScans = scans.Count() - countBefore;
        session.Ui().Progress("Dateien der Terminals", 0, 2);
        ReadManualBookings(session.Dir(), bookings, session.Ui(), ReportedExchangeFiles(), &taken);
        session.Ui().Progress("Dateien der Terminals", 1, 2);
        ReadAutoScanFiles(session.Dir(), scans, session.Ui());
        session.Ui().Progress("Dateien der Terminals", 2, 2);
    });
    if (session.Journaling()) {
        struct TRead
        {
            int Count = 0;
            QCryptographicHash Hash{QCryptographicHash::Sha256};
        };
        // A std::map orders the scanners by id, so the journal lines come out in a fixed order.
        std::map<std::string, TRead> read;
        for (int i = 0; i < session.Scans().Count(); ++i) {
            const TzeScan* scan = session.Scans()[i];
            if (before.count(scan))
                continue;
            TRead& r = read[scan->ScannerId];
            ++r.Count;
            // Each new scan's whole record plus a newline feeds its scanner's SHA-256 in list
            // order; three new scans from one scanner give one change reading "3 Scans, SHA-256 "
            // and 64 hex digits.
            const std::string line = TzeSession::JournalWholeRecord(*scan) + "\n";
            r.Hash.addData(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
        }
        std::vector<TJournalChange> changes;
        for (auto& [scanner, r] : read)
            changes.push_back({"", "Scanner " + scanner, "Scans", "",
                               std::to_string(r.Count) + " Scans, SHA-256 " +
                                   r.Hash.result().toHex().toStdString(),
                               ""});
        session.Journal(std::move(changes));
    }
    session.ArchiveWhenSecured(std::move(taken));
    // The scans and files are taken either way; only the rebuild depends on the read-out's answer.
    if (ok)
        session.RebuildBookings();
    return ok;
}

void ResortScans(TzeSession& session)
{
    TzeSession::TJournalScope scope(session, "Scanliste neu sortieren");
    session.ChangeScans([](TzeScanList& scans) { scans.Resort(); });
}

void ReorganizeBookings(TzeSession& session)
{
    TzeSession::TJournalScope scope(session, "Reorganisieren");
    session.ChangeScansAndBookings([](TzeScanList& scans, TzeProjektBuchungslist& bookings) {
        // Only unexported bookings (ExportedAt 0) are deleted; RebuildBookings after the change
        // replays the re-sorted scans into new ones.
        bookings.DeleteWhere([](TNoxPersistent* entry, int) {
            return static_cast<TzeProjektBuchung*>(entry)->ExportedAt == 0;
        });
        scans.Resort();
    });
    session.RebuildBookings();
}

int AgeInDays(TDateTime now, TDateTime reference)
{
    // Floors both before subtracting, so only the day counts: now 45000.9 and reference 44998.1
    // give 45000 - 44998 = 2.
    return static_cast<int>(std::floor(now) - std::floor(reference));
}

namespace {

template <class T, class Time>
std::vector<const T*> OlderThan(const TzeSession& session, const std::vector<const T*>& records,
                                Time time)
{
    const TDateTime now = session.Clock().Now();
    const int oldItems = session.Settings().OldItems;
    std::vector<const T*> old;
    // Strictly more than OldItems: with OldItems 30 a record 30 days old stays and one 31 days old
    // goes.
    for (const T* record : records)
        if (AgeInDays(now, time(*record)) > oldItems)
            old.push_back(record);
    return old;
}

} // namespace

int DeleteOldScans(TzeSession& session, const std::vector<const TzeScan*>& scans)
{
    auto old = OlderThan(session, scans, [](const TzeScan& s) { return s.ScanTime; });
    TzeSession::TJournalScope scope(session, "Alte Buchungen löschen");
    // Answers the count only when the session reports the deletion done, otherwise 0.
    return session.DeleteScans(old) ? static_cast<int>(old.size()) : 0;
}

int DeleteOldBookings(TzeSession& session, const std::vector<const TzeProjektBuchung*>& bookings)
{
    auto old = OlderThan(session, bookings, [](const TzeProjektBuchung& b) { return b.ScanBegin; });
    TzeSession::TJournalScope scope(session, "Alte Buchungen löschen");
    return session.DeleteBookings(old) ? static_cast<int>(old.size()) : 0;
}

int UndoExport(TzeSession& session, const std::vector<const TzeProjektBuchung*>& bookings)
{
    std::unordered_set<const TzeProjektBuchung*> chosen;
    for (const TzeProjektBuchung* booking : bookings)
        if (booking->ExportedAt != 0)
            chosen.insert(booking);
    // Without any exported booking chosen, no journal scope is opened and nothing changes.
    if (chosen.empty())
        return 0;
    // The views move the bookings between them: a change of the whole list.
    TzeSession::TJournalScope scope(session, "Export rückgängig");
    session.ChangeBookings([&](TzeProjektBuchungslist& list) {
        for (int i = 0; i < list.Count(); ++i)
            if (chosen.count(list[i]))
                list[i]->SetExportedAt(0);
    });
    return static_cast<int>(chosen.size());
}

std::unique_ptr<TzeProjektBuchung> NewManualBooking(TDateTime now)
{
    return std::make_unique<TzeProjektBuchung>(-1, "manual", "", now, now, 0, "", "");
}

TDocumentTexts ReportDocumentTexts(TzeSession& session)
{
    // The session is asked on every call, so a document list loaded later is used; no list or no
    // document for the project gives two empty texts.
    return [&session](const std::string& project) -> std::pair<std::string, std::string> {
        const TBookingTextContext context = session.BookingTextContext();
        if (!context.Docs)
            return {};
        const TVordaDoc* doc =
            context.Cache->Find(project, *context.Docs, context.ProjectNumberFormat);
        return doc ? std::pair(doc->Betreff, doc->Kunde) : std::pair<std::string, std::string>();
    };
}
