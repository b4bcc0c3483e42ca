#pragma once

#include "booking/AccountData.h"

#include <QWidget>

#include <optional>
#include <string>

class QAction;
class QCheckBox;
class QDateEdit;
class QMenu;
class QTableView;
class TAbsenceGridModel;
class TzeSession;

// The page "Abwesenheiten": a month of employees by days. Select days and
// type the absence's letters (U, K, BS, SU, FZA, UB; "U" waits for a "B" or
// Enter), or choose it from the context menu; Delete clears the days.
// "Halbe Tage" enters half days. Every change is a step of the grids' undo
// history.
class TAbsencePage final : public QWidget
{
    Q_OBJECT
public:
    explicit TAbsencePage(TzeSession& session, QWidget* parent = nullptr);

    TAbsenceGridModel& Model() const { return *FModel; }
    QTableView* Grid() const { return FGrid; }
    QDateEdit* MonthEdit() const { return FMonth; }
    QCheckBox* HalfDays() const { return FHalf; }
    QMenu* Menu() const { return FMenu; }

    // The grid again from the files, for the month shown.
    void Fill();
    // The selected days get kind, or are cleared without one.
    void SetSelected(std::optional<TAbsenceKind> kind);
    // Nothing on the page changes the file any more (the read-only mode).
    void SetReadOnly();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MonthChanged();
    // A letter typed in the grid; true when it was taken.
    bool Typed(const QString& text);

    TzeSession& FSession;
    TAbsenceGridModel* FModel;
    QTableView* FGrid;
    QDateEdit* FMonth;
    QCheckBox* FHalf;
    QMenu* FMenu;
    bool FReadOnly = false;
    std::string FTyped; // the letters typed so far
};
