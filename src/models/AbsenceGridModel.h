#pragma once

#include "booking/AccountData.h"
#include "booking/TimeAccount.h"

#include <QAbstractTableModel>

#include <memory>
#include <optional>
#include <vector>

class TzeSession;

// The absences of one month: a row per employee of the personnel table, a
// column per day. A cell shows the absence's short letters ("U", "K", "BS",
// "SU", "FZA", "UB"), a half day with "½" after them. Weekends and holidays
// are told by DayKindRole so that the view can shade them.
//
// Every change goes through ChangeAbsences, which checks and writes
// Abwesenheiten.csv with the same core functions as "quarnelctl absence"
// and reports a refusal through the session's IUserDialogs.
class TAbsenceGridModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TDayKind
    {
        dkWorkday = 0,
        dkWeekend = 1,
        dkHoliday = 2,     // a public holiday or a whole company day
        dkHalfHoliday = 3, // a half company day
    };
    // The day's TDayKind, for cells and the column headers.
    static constexpr int DayKindRole = Qt::UserRole + 1;

    explicit TAbsenceGridModel(TzeSession& session, QObject* parent = nullptr);
    ~TAbsenceGridModel() override;

    // Shows the month and reads the personnel table and Abwesenheiten.csv
    // afresh. Until the first call the grid is empty.
    void SetMonth(int year, int month);
    int Year() const { return FYear; }
    int Month() const { return FMonth; }
    TDateTime DateOfColumn(int column) const;
    int32_t EmployeeOfRow(int row) const;

    // The employees' absences as the file holds them.
    std::vector<TAbsence> AbsencesOf(const std::vector<int32_t>& employees) const;

    // Sets the days from ... to of the employee to kind (half days when
    // half), or clears them without a kind. Absences lying wholly within
    // the days are replaced; one reaching over from or to is refused with
    // the tool's message, as is an overlap or a date out of range. Writes
    // Abwesenheiten.csv; false, with the reason shown, when nothing changed.
    bool ChangeAbsences(int32_t employee, TDateTime from, TDateTime to,
                        std::optional<TAbsenceKind> kind, bool half);
    // The same for the selected cells: each row's consecutive days as one
    // range. All or nothing: the file is written once.
    bool ChangeCells(const QModelIndexList& cells, std::optional<TAbsenceKind> kind, bool half);
    // The employees of the cells' rows.
    std::vector<int32_t> EmployeesOf(const QModelIndexList& cells) const;
    // Puts back the employees' absences as they were (the undo of a change):
    // theirs are replaced by absences.
    bool RestoreAbsences(const std::vector<int32_t>& employees,
                         const std::vector<TAbsence>& absences);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct TRange
    {
        int32_t Employee;
        TDateTime From, To;
    };
    bool Apply(const std::vector<TRange>& ranges, std::optional<TAbsenceKind> kind, bool half);
    bool Save(TAccountData& changed);
    void Reload();
    int DayKind(TDateTime date) const;

    TzeSession& FSession;
    int FYear = 2000, FMonth = 1;
    int FDays = 0;
    TAccountData FData;
    bool FReadable = true; // false: the file could not be read, so never written
    std::unique_ptr<TAccountCalendar> FCalendar;
    std::vector<int32_t> FEmployees;
};
