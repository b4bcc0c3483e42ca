/*
 * Keeps one session's undo stack of booking edits, deleted bookings and scans, new bookings and
 * "Export rückgängig", and replays each step through the session's own calls. An edit made
 * anywhere is caught between the session's RecordAboutToChange and RecordChanged signals: the
 * first stores the booking's state, the second pushes a TEditStep when the state differs. The
 * other steps are pushed by the public calls, and QUndoStack::push runs their first redo, which
 * performs the change. While a step changes the session, a TApplying guard raises FApplying, so
 * the signals this causes neither record a new step nor clear the stack. Any other list reset or
 * removal, except on the personal scanners list, empties the whole history.
 */
#include "gui/undo/UndoHistory.h"

#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "models/BookingTableModel.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <optional>
#include <unordered_map>
#include <utility>

// Marks the session's changes made while it lives as the history's own.
class TApplying
{
public:
    // A counter rather than a flag, so guards may nest and the history stays in applying mode
    // until the outermost guard ends.
    explicit TApplying(TUndoHistory& history) : FHistory(history) { ++FHistory.FApplying; }
    ~TApplying() { --FHistory.FApplying; }
    TApplying(const TApplying&) = delete;
    TApplying& operator=(const TApplying&) = delete;

private:
    TUndoHistory& FHistory;
};

// A booking edited in place: its state before and after. Pushed once the
// edit is done, so the first redo does nothing.
class TUndoHistory::TEditStep final : public QUndoCommand
{
public:
    // before and after are taken by StateOf around the edit; the step keeps the session's booking
    // pointer and does not own the booking.
    TEditStep(TUndoHistory& history, TzeProjektBuchung* booking, TBookingState before,
              TBookingState after)
        : QUndoCommand(QStringLiteral("Buchung ändern")), FHistory(history), FBooking(booking),
          FBefore(std::move(before)), FAfter(std::move(after))
    {}
    void undo() override
    {
        TzeSession::TJournalScope scope(FHistory.FSession, "Rückgängig");
        FHistory.Apply(FBooking, FBefore);
    }
    // QUndoStack::push calls redo at once, and the edit has already happened then, so the first
    // call only sets FDone; later redos reapply FAfter, journaled as "Wiederherstellen".
    void redo() override
    {
        if (FDone) {
            TzeSession::TJournalScope scope(FHistory.FSession, "Wiederherstellen");
            FHistory.Apply(FBooking, FAfter);
        }
        FDone = true;
    }

private:
    TUndoHistory& FHistory;
    TzeProjektBuchung* FBooking;
    TBookingState FBefore, FAfter;
    bool FDone = false;
};

// Records taken off their list (a delete) or put into it (a new booking):
// while they are off the list, the step owns them.
class TUndoHistory::TTakeStep final : public QUndoCommand
{
public:
    // With deletes true, redo takes the records off their list and undo puts them back; with
    // false, the reverse.
    TTakeStep(TUndoHistory& history, TzeListKind kind, std::vector<const TNoxPersistent*> records,
              bool deletes, const QString& text)
        : QUndoCommand(text), FHistory(history), FKind(kind), FRecords(std::move(records)),
          FDeletes(deletes)
    {}
    // A new booking: in the list already, put there by the caller.
    void SetInserted() { FSkipRedo = true; }

    void undo() override
    {
        TzeSession::TJournalScope scope(FHistory.FSession, "Rückgängig");
        if (FDeletes)
            PutBack();
        else
            Take();
    }
    void redo() override
    {
        // Consumed once, so that after an undo the next redo really puts the new booking back.
        if (FSkipRedo) {
            FSkipRedo = false;
            return;
        }
        // The first redo is the change itself, journaled as such.
        std::optional<TzeSession::TJournalScope> scope;
        // The scope lives until redo returns, so Take or PutBack runs inside it.
        if (FDone)
            scope.emplace(FHistory.FSession, "Wiederherstellen");
        FDone = true;
        if (FDeletes)
            Take();
        else
            PutBack();
    }

private:
    // The guard keeps the session's removal signal from clearing this history; FTaken receives the
    // records the session hands over, and PutBack returns exactly these.
    void Take()
    {
        TApplying applying(FHistory);
        TzeSession& session = FHistory.FSession;
        if (FKind == TzeListKind::Bookings) {
            std::vector<const TzeProjektBuchung*> bookings;
            bookings.reserve(FRecords.size());
            for (const TNoxPersistent* record : FRecords)
                bookings.push_back(static_cast<const TzeProjektBuchung*>(record));
            FTaken = session.TakeBookings(bookings);
        } else {
            std::vector<const TzeScan*> scans;
            scans.reserve(FRecords.size());
            for (const TNoxPersistent* record : FRecords)
                scans.push_back(static_cast<const TzeScan*>(record));
            FTaken = session.TakeScans(scans);
        }
    }
    // For a new booking FTaken is filled by the first undo's Take before any PutBack runs, since
    // its first redo is skipped.
    void PutBack()
    {
        TApplying applying(FHistory);
        if (FKind == TzeListKind::Bookings)
            FHistory.FSession.PutBackBookings(FTaken);
        else
            FHistory.FSession.PutBackScans(FTaken);
    }

    TUndoHistory& FHistory;
    TzeListKind FKind;
    std::vector<const TNoxPersistent*> FRecords;
    bool FDeletes;
    bool FSkipRedo = false;
    bool FDone = false;
    // The records while they are off their list.
    TzeSession::TTakenRecords FTaken;
};

// "Export rückgängig": the export marks of the bookings before it.
class TUndoHistory::TExportStep final : public QUndoCommand
{
public:
    // marks holds each booking's ExportedAt from before the withdrawal, so undo can restore the
    // exact times.
    TExportStep(TUndoHistory& history, std::unordered_map<TzeProjektBuchung*, TDateTime> marks)
        : QUndoCommand(QStringLiteral("Zurücknahme des Exports")), FHistory(history),
          FMarks(std::move(marks))
    {}
    void undo() override
    {
        TzeSession::TJournalScope scope(FHistory.FSession, "Rückgängig");
        Mark(true);
    }
    void redo() override
    {
        std::optional<TzeSession::TJournalScope> scope;
        if (FDone)
            scope.emplace(FHistory.FSession, "Wiederherstellen");
        FDone = true;
        Mark(false);
    }

private:
    // exported true restores each saved time, false sets 0, which makes the booking current again;
    // the guard keeps the whole-list change from clearing the history through OnForeignChange.
    void Mark(bool exported)
    {
        TApplying applying(FHistory);
        TzeSession::TJournalScope scope(FHistory.FSession, "Export rückgängig");
        // The bookings move between the two booking views: a change of the
        // whole list for the models.
        FHistory.FSession.ChangeBookings([&](TzeProjektBuchungslist&) {
            for (auto& [booking, exportedAt] : FMarks)
                booking->SetExportedAt(exported ? exportedAt : 0);
        });
    }

    TUndoHistory& FHistory;
    std::unordered_map<TzeProjektBuchung*, TDateTime> FMarks;
    bool FDone = false;
};

// Looked up as a direct QObject child of the session; when none exists, it is created with the
// session as its parent, so Qt deletes it with the session and later calls find the same object.
TUndoHistory& TUndoHistory::Of(TzeSession& session)
{
    if (auto* history = session.findChild<TUndoHistory*>(QString(), Qt::FindDirectChildrenOnly))
        return *history;
    return *new TUndoHistory(session);
}

TUndoHistory::TUndoHistory(TzeSession& session)
    : QObject(&session), FSession(session), FStack(new QUndoStack(this))
{
    FStack->setObjectName(QStringLiteral("UndoStack"));
    // This pair of signals brackets every record change; the history turns it into an edit step.
    connect(&session, &TzeSession::RecordAboutToChange, this, &TUndoHistory::OnAboutToChange);
    connect(&session, &TzeSession::RecordChanged, this, &TUndoHistory::OnChanged);
    // Resets and removals done without a step would leave step pointers dangling, so they clear
    // the stack.
    connect(&session, &TzeSession::ListAboutToBeReset, this, &TUndoHistory::OnForeignChange);
    connect(&session, &TzeSession::RecordsAboutToBeRemoved, this,
            [this](TzeListKind kind, const std::vector<const TNoxPersistent*>&) {
                OnForeignChange(kind);
            });
}

void TUndoHistory::Clear()
{
    FStack->clear();
}

void TUndoHistory::WatchEdits(TBookingTableModel& model)
{
    FWatched = &model;
}

void TUndoHistory::OnForeignChange(TzeListKind kind)
{
    // Changes made by a step are its own, and no step refers to the personal scanners list, so
    // neither clears anything.
    if (FApplying == 0 && kind != TzeListKind::PersonalScanners)
        Clear();
}

TUndoHistory::TBookingState TUndoHistory::StateOf(const TzeProjektBuchung& b) const
{
    // Checked comes from the watched model's check box when a model is watched, otherwise from the
    // booking's own IsValid.
    return {b.Employee,      b.Project,
            b.Begin,         b.End,
            b.BookingText,   b.CostCentre,
            b.ManuallyValid, FWatched ? FWatched->IsChecked(b) : b.IsValid()};
}

void TUndoHistory::OnAboutToChange(TzeListKind kind, const TNoxPersistent* record)
{
    // Only booking edits made outside a step are recorded.
    if (FApplying != 0 || kind != TzeListKind::Bookings)
        return;
    FEdited = record;
    FBefore = StateOf(*static_cast<const TzeProjektBuchung*>(record));
}

void TUndoHistory::OnChanged(TzeListKind kind, const TNoxPersistent* record)
{
    // A RecordChanged without its matching RecordAboutToChange is ignored; resetting FEdited makes
    // a repeated signal for the same record be ignored as well.
    if (FApplying != 0 || kind != TzeListKind::Bookings || record != FEdited)
        return;
    FEdited = nullptr;
    // The session hands its own records out for change.
    auto* booking = const_cast<TzeProjektBuchung*>(static_cast<const TzeProjektBuchung*>(record));
    TBookingState after = StateOf(*booking);
    // An edit that leaves every field as it was, such as retyping the same project, pushes no
    // step.
    if (after != FBefore)
        FStack->push(new TEditStep(*this, booking, FBefore, std::move(after)));
}

// The employee goes through its own session call and only when it differs; every other field, and
// the model's stored check, is set in a single EditBooking call, and the guard keeps
// OnAboutToChange and OnChanged from recording this as a new edit.
void TUndoHistory::Apply(TzeProjektBuchung* booking, const TBookingState& state)
{
    TApplying applying(*this);
    if (booking->Employee != state.Employee)
        FSession.SetBookingEmployee(booking, state.Employee);
    FSession.EditBooking(booking, [&](TzeProjektBuchung& b) {
        b.SetProject(state.Project);
        b.SetBegin(state.Begin);
        b.SetEnd(state.End);
        b.SetBookingText(state.BookingText);
        b.SetCostCentre(state.CostCentre);
        b.SetManuallyValid(state.ManuallyValid);
        if (FWatched)
            FWatched->SetStoredCheck(b, state.Checked);
    });
}

// An empty list pushes nothing; the push's redo takes the bookings off the list at once.
void TUndoHistory::DeleteBookings(const std::vector<const TzeProjektBuchung*>& bookings)
{
    if (bookings.empty())
        return;
    FStack->push(new TTakeStep(*this, TzeListKind::Bookings, {bookings.begin(), bookings.end()},
                               true, QStringLiteral("Buchungen löschen")));
}

void TUndoHistory::DeleteScans(const std::vector<const TzeScan*>& scans)
{
    if (scans.empty())
        return;
    FStack->push(new TTakeStep(*this, TzeListKind::Scans, {scans.begin(), scans.end()}, true,
                               QStringLiteral("Scans löschen")));
}

// The append runs under the guard so its signals do not clear the history; SetInserted keeps the
// push's redo from appending the booking a second time.
TzeProjektBuchung* TUndoHistory::NewBooking(std::unique_ptr<TzeProjektBuchung> booking)
{
    TzeProjektBuchung* added = nullptr;
    {
        TApplying applying(*this);
        added = FSession.AppendBooking(std::move(booking));
    }
    // No step is pushed for a refused booking.
    if (!added)
        return nullptr; // refused, and said so
    auto* step =
        new TTakeStep(*this, TzeListKind::Bookings, {added}, false, QStringLiteral("Neue Buchung"));
    step->SetInserted();
    FStack->push(step);
    return added;
}

// Only bookings with an export mark are recorded, e.g. three selected bookings of which one was
// never exported give two marks and answer 2; a booking listed twice counts once. No step is
// pushed when nothing was exported, and the push's redo sets the marks to 0.
int TUndoHistory::UndoExport(const std::vector<const TzeProjektBuchung*>& bookings)
{
    std::unordered_map<TzeProjektBuchung*, TDateTime> marks;
    for (const TzeProjektBuchung* booking : bookings)
        if (booking->ExportedAt != 0)
            marks.emplace(const_cast<TzeProjektBuchung*>(booking), booking->ExportedAt);
    const int count = static_cast<int>(marks.size());
    if (count > 0)
        FStack->push(new TExportStep(*this, std::move(marks)));
    return count;
}
