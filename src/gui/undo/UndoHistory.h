#pragma once

#include "session/Session.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QUndoStack;
class TBookingTableModel;
class TzeProjektBuchung;
class TzeScan;

// The clerk's changes in the grids of one session, to be undone and redone
// step by step: cell edits and check boxes of "Projektbuchungen", new
// bookings, deleted scans and bookings, "Export rückgängig". Every step goes
// through the session's calls, so the models, the recovery copy and the
// views follow it as they follow the change itself.
//
// Steps refer to records by pointer. A deleted record is not destroyed but
// kept by its step (the session's Take/PutBack calls), so the pointers of
// the steps before it stay good. Whatever replaces or destroys records
// without the history (read-out, rebuild, reorganise, export, deleting old
// entries, the terminals' files) would leave the steps pointing nowhere:
// the history clears itself when the session announces such a change.
class TUndoHistory final : public QObject
{
    Q_OBJECT
public:
    // The history of session, made with its first use; it lives as long
    // as the session.
    static TUndoHistory& Of(TzeSession& session);

    QUndoStack& Stack() const { return *FStack; }
    void Clear();

    // Records every edit of a booking that model shows (the cell editors,
    // the check box) as a step; its check boxes go back with the step.
    void WatchEdits(TBookingTableModel& model);

    // The steps: each done at once.
    void DeleteBookings(const std::vector<const TzeProjektBuchung*>& bookings);
    void DeleteScans(const std::vector<const TzeScan*>& scans);
    // The booking appended to the list.
    TzeProjektBuchung* NewBooking(std::unique_ptr<TzeProjektBuchung> booking);
    // The bookings are current again; undo marks them exported as before.
    // Answers how many of them were exported (the others are left alone).
    int UndoExport(const std::vector<const TzeProjektBuchung*>& bookings);

    // What a booking edit can change, with the check box shown for it.
    struct TBookingState
    {
        int32_t Employee = 0;
        std::string Project;
        TDateTime Begin = 0;
        TDateTime End = 0;
        std::string BookingText;
        std::string CostCentre;
        bool ManuallyValid = false;
        bool Checked = false;
        bool operator==(const TBookingState&) const = default;
    };

private:
    explicit TUndoHistory(TzeSession& session);
    friend class TApplying;
    class TEditStep;
    class TTakeStep;
    class TExportStep;

    TBookingState StateOf(const TzeProjektBuchung& booking) const;
    void Apply(TzeProjektBuchung* booking, const TBookingState& state);
    void OnAboutToChange(TzeListKind kind, const TNoxPersistent* record);
    void OnChanged(TzeListKind kind, const TNoxPersistent* record);
    void OnForeignChange(TzeListKind kind);

    TzeSession& FSession;
    QUndoStack* FStack;
    QPointer<TBookingTableModel> FWatched;
    // A step is being done or undone: its changes are no new step.
    int FApplying = 0;
    const TNoxPersistent* FEdited = nullptr;
    TBookingState FBefore;
};
