/*
 * Shows one month of absences as a grid of employees by days, read from the session's personnel
 * list and account data. SetMonth resets the model around Reload, which counts the month's days,
 * collects the rows and reads the data. Every change is worked out on a copy of FData by Apply or
 * RestoreAbsences and goes through Save. Save writes the file and only then takes the copy as
 * FData. FCalendar is built anew whenever FData is replaced, so holiday shading follows the data.
 */
#include "models/AbsenceGridModel.h"

#include "booking/MasterData.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"
#include "session/Session.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// Indexed by DayOfTheWeek − 1, so day 1 gives "Mo" and day 7 "So"; DayKind treats days 6 and 7 as
// the weekend.
const char* const WeekdayShort[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

} // namespace

TAbsenceGridModel::TAbsenceGridModel(TzeSession& session, QObject* parent)
    : QAbstractTableModel(parent), FSession(session)
{
    // The clock's month is kept until SetMonth picks one; FDays stays 0, so the grid has no
    // columns before then.
    const TDateTimeParts today = DecodeDateTime(session.Clock().Now());
    FYear = today.Year;
    FMonth = today.Month;
    // Empty until SetMonth: the session may not have started yet.
    FReadable = false;
    // Built from the still empty data so that FCalendar already exists before the first Reload.
    FCalendar = std::make_unique<TAccountCalendar>(FSession.Settings(), FData);
}

TAbsenceGridModel::~TAbsenceGridModel() = default;

void TAbsenceGridModel::SetMonth(int year, int month)
{
    // The reset brackets Reload because the number of rows and columns can both change.
    beginResetModel();
    FYear = year;
    FMonth = month;
    Reload();
    endResetModel();
}

void TAbsenceGridModel::Reload()
{
    const TDateTime first = EncodeDate(FYear, FMonth, 1);
    const int nextYear = FMonth == 12 ? FYear + 1 : FYear;
    const int nextMonth = FMonth == 12 ? 1 : FMonth + 1;
    // The day count is the gap between the first of this month and the first of the next. For
    // example, February 2024 gives 1 March − 1 February = 29, and December rolls over to January
    // of the next year.
    FDays = static_cast<int>(EncodeDate(nextYear, nextMonth, 1) - first);

    FEmployees.clear();
    // An employee number listed twice still gets one row, at its first place; without a personnel
    // list there are no rows.
    std::set<int32_t> seen;
    if (const TPersonalList* list = FSession.MasterData().PersonalList.get())
        for (const TPersonalEntry& e : list->Entries)
            if (seen.insert(e.Nr).second)
                FEmployees.push_back(e.Nr);

    // The calendar made from the old data is dropped before FData is replaced and built again
    // below.
    FCalendar.reset();
    try {
        FData = LoadAccountData(FSession.Dir());
        FReadable = true;
    } catch (const std::exception& e) {
        // An unreadable file is shown empty and never written over.
        FData = {};
        FReadable = false;
        FSession.Ui().Message(TMsgType::Error, e.what());
    }
    FCalendar = std::make_unique<TAccountCalendar>(FSession.Settings(), FData);
}

TDateTime TAbsenceGridModel::DateOfColumn(int column) const
{
    // Column 0 is the first of the month, so column 14 is the 15th; the column is not checked
    // against FDays.
    return EncodeDate(FYear, FMonth, 1) + column;
}

int32_t TAbsenceGridModel::EmployeeOfRow(int row) const
{
    // at() throws for a row outside the employee list.
    return FEmployees.at(static_cast<size_t>(row));
}

// Keeps the order of the data; RestoreAbsences takes such a list back to undo a change.
std::vector<TAbsence> TAbsenceGridModel::AbsencesOf(const std::vector<int32_t>& employees) const
{
    std::vector<TAbsence> found;
    for (const TAbsence& a : FData.Absences)
        if (std::find(employees.begin(), employees.end(), a.Employee) != employees.end())
            found.push_back(a);
    return found;
}

std::vector<int32_t> TAbsenceGridModel::EmployeesOf(const QModelIndexList& cells) const
{
    // A set, so each employee appears once, in ascending number order, however many of their cells
    // are selected; invalid indices are skipped.
    std::set<int32_t> nrs;
    for (const QModelIndex& i : cells)
        if (checkIndex(i, CheckIndexOption::IndexIsValid))
            nrs.insert(EmployeeOfRow(i.row()));
    return {nrs.begin(), nrs.end()};
}

int TAbsenceGridModel::DayKind(TDateTime date) const
{
    // A holiday wins over the weekend: a half company day on a Saturday reports dkHalfHoliday.
    if (const THoliday* h = FCalendar->Holiday(date))
        return h->Half ? dkHalfHoliday : dkHoliday;
    return DayOfTheWeek(date) >= 6 ? dkWeekend : dkWorkday;
}

int TAbsenceGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FEmployees.size());
}

int TAbsenceGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FDays;
}

QVariant TAbsenceGridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const TDateTime date = DateOfColumn(index.column());
    // DayKindRole depends only on the column, so it is answered before the row's employee is
    // looked up.
    if (role == DayKindRole)
        return DayKind(date);
    const int32_t employee = EmployeeOfRow(index.row());
    const TAbsence* absence = nullptr;
    // No break: when several absences cover the day, the last one in the data is shown.
    for (const TAbsence& a : FData.Absences)
        if (a.Employee == employee && a.From <= date && date <= a.To)
            absence = &a;
    switch (role) {
    case Qt::DisplayRole:
        if (!absence)
            return {};
        // For example, a half day of a kind whose letters are "U" shows "U½".
        return ToQ(std::string(AbsenceKindLetters(absence->Kind)) + (absence->Half ? "½" : ""));
    case Qt::ToolTipRole: {
        std::string text;
        if (absence)
            text = std::string(AbsenceKindName(absence->Kind)) + (absence->Half ? " (halb)" : "");
        if (const THoliday* h = FCalendar->Holiday(date))
            text += (text.empty() ? "" : ", ") + h->Name + (h->Half ? " (halb)" : "");
        return text.empty() ? QVariant() : QVariant(ToQ(text));
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant TAbsenceGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (section < 0 || section >= rowCount())
            return {};
        if (role == Qt::DisplayRole)
            return ToQ(FSession.MasterData().PersonalName(EmployeeOfRow(section)));
        return {};
    }
    if (section < 0 || section >= FDays)
        return {};
    const TDateTime date = DateOfColumn(section);
    switch (role) {
    case Qt::DisplayRole:
        // Day number over weekday on a second line; if the month starts on a Monday, section 0
        // shows "1" above "Mo".
        return ToQ(std::to_string(section + 1) + "\n" + WeekdayShort[DayOfTheWeek(date) - 1]);
    case Qt::ToolTipRole:
        return ToQ(FormatDateTime("dd.mm.yyyy", date));
    case DayKindRole:
        return DayKind(date);
    default:
        return {};
    }
}

bool TAbsenceGridModel::ChangeAbsences(int32_t employee, TDateTime from, TDateTime to,
                                       std::optional<TAbsenceKind> kind, bool half)
{
    return Apply({{employee, from, to}}, kind, half);
}

bool TAbsenceGridModel::ChangeCells(const QModelIndexList& cells, std::optional<TAbsenceKind> kind,
                                    bool half)
{
    // An ordered map, so rows are turned into ranges in ascending row order.
    std::map<int, std::vector<int>> columns;
    for (const QModelIndex& i : cells)
        if (checkIndex(i, CheckIndexOption::IndexIsValid))
            columns[i.row()].push_back(i.column());
    std::vector<TRange> ranges;
    for (auto& [row, cols] : columns) {
        // Columns are sorted and made unique, then split into runs of consecutive days. Columns 3,
        // 4, 5 and 9 of one row become the 4th–6th and the 10th–10th.
        std::sort(cols.begin(), cols.end());
        cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
        for (size_t i = 0; i < cols.size();) {
            size_t j = i;
            while (j + 1 < cols.size() && cols[j + 1] == cols[j] + 1)
                ++j;
            ranges.push_back({EmployeeOfRow(row), DateOfColumn(cols[i]), DateOfColumn(cols[j])});
            i = j + 1;
        }
    }
    // No valid cell: false without a message.
    if (ranges.empty())
        return false;
    return Apply(ranges, kind, half);
}

bool TAbsenceGridModel::Apply(const std::vector<TRange>& ranges, std::optional<TAbsenceKind> kind,
                              bool half)
{
    // Works on a copy: the first refusal reports it and returns with FData untouched, so either
    // all ranges are saved or none.
    TAccountData changed = FData;
    std::string error;
    for (const TRange& r : ranges) {
        // Whatever lies in the days gives way; the tool's remove refuses to
        // cut an absence that reaches over them, and so does the grid.
        const bool inside =
            std::any_of(changed.Absences.begin(), changed.Absences.end(), [&](const TAbsence& a) {
                // Inclusive on both ends: an absence ending on the range's first day counts as
                // lying in it.
                return a.Employee == r.Employee && a.From <= r.To && r.From <= a.To;
            });
        if (inside && !RemoveAbsences(changed, r.Employee, r.From, r.To, error)) {
            FSession.Ui().Message(TMsgType::Error, error);
            return false;
        }
        // Clearing days that hold nothing is skipped rather than passed to RemoveAbsences.
        if (!inside && !kind)
            continue;
        // The new absence is added after the old ones were removed, so it does not overlap them.
        if (kind && !AddAbsence(changed, TAbsence{r.Employee, r.From, r.To, *kind, half}, error)) {
            FSession.Ui().Message(TMsgType::Error, error);
            return false;
        }
    }
    return Save(changed);
}

bool TAbsenceGridModel::RestoreAbsences(const std::vector<int32_t>& employees,
                                        const std::vector<TAbsence>& absences)
{
    TAccountData changed = FData;
    // Every absence of the given employees goes first. Each given absence is then added back
    // through AddAbsence with its checks, so an empty list clears them.
    std::erase_if(changed.Absences, [&](const TAbsence& a) {
        return std::find(employees.begin(), employees.end(), a.Employee) != employees.end();
    });
    std::string error;
    for (const TAbsence& a : absences)
        if (!AddAbsence(changed, a, error)) {
            FSession.Ui().Message(TMsgType::Error, error);
            return false;
        }
    return Save(changed);
}

bool TAbsenceGridModel::Save(TAccountData& changed)
{
    // Silent false: a change that leaves the data as it was, such as clearing empty days, writes
    // nothing and shows nothing.
    if (changed == FData)
        return false;
    if (FSession.RunMode() == rmReadOnly) {
        FSession.Ui().Message(TMsgType::Error, TzeSession::ReadOnlyText);
        return false;
    }
    // Data that could not be read is held empty; writing it would replace the file's absences with
    // only the new ones.
    if (!FReadable) {
        FSession.Ui().Message(TMsgType::Error,
                              std::string(AccountFileName(TAccountFile::Absences)) +
                                  " konnte nicht gelesen werden und wird "
                                  "nicht überschrieben.");
        return false;
    }
    try {
        SaveAccountFile(FSession.Dir(), changed, TAccountFile::Absences);
    } catch (const std::exception& e) {
        FSession.Ui().Message(TMsgType::Error, e.what());
        return false;
    }
    // FData is taken over only after the write succeeded, so the grid shows what the file holds.
    FData = std::move(changed);
    FCalendar = std::make_unique<TAccountCalendar>(FSession.Settings(), FData);
    // One signal for the whole grid. It is skipped when there are no rows or no days, since
    // index(-1, …) would be invalid.
    if (rowCount() > 0 && FDays > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, FDays - 1));
    return true;
}
