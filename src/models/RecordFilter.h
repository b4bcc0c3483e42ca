#pragma once

#include "booking/TextFold.h"

#include <QDate>
#include <QSortFilterProxyModel>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TNoxPersistent;
class TRecordTableModel;

// What a grid's find and filter bar asks for. Empty fields ask for nothing.
struct TRecordFilter
{
    QString Text;                // in any searched column
    std::optional<int> Employee; // the employee number
    QDate From, To;              // the days of the date column, both included
    QString Project;             // part of the project code
    bool FaultyOnly = false;     // rows drawn light red or yellow

    bool IsEmpty() const;
};

// Which model columns a grid's filter reads; -1 where the grid has none.
struct TFilterColumns
{
    std::vector<int> Searched; // the columns the text is looked for in
    int Employee = -1;         // its raw value is the employee number
    int Date = -1;             // its raw value is a date-time
    int Project = -1;          // its raw value is the project code
    bool RowStates = false;    // the model answers QuarnelRole::RowState
};

// The rows of a record model that pass the filter, in the model's order.
// The proxy never sorts: the model sorts itself by the domain's rules, and
// the proxy follows its order. A row that is added while a filter is on is
// shown, so that what was just added never vanishes under the user's eyes;
// edits do not re-filter (a row does not disappear while being edited).
//
// Finding text looks in a folded copy of each row's texts, made on the
// first search and kept per record until the record's row changes.
class TRecordFilterProxy final : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TRecordFilterProxy(TRecordTableModel* records, QObject* parent = nullptr);

    TRecordTableModel* Records() const { return FRecords; }
    void SetColumns(TFilterColumns columns);
    const TFilterColumns& Columns() const { return FColumns; }

    const TRecordFilter& Filter() const { return FFilter; }
    void SetFilter(const TRecordFilter& filter);

    // Folds the texts of the rows for finding ahead of the first search, a
    // slice of rows at each turn of the event loop, so that the first
    // keystroke does not wait for all rows (the search field calls this when
    // it gets the focus). Nothing while a preparation runs.
    void PrepareFind();
    bool IsPreparingFind() const { return FPrepareNext >= 0; }

    // The record of a row of this proxy, or none.
    const TNoxPersistent* RecordAt(int row) const;

    // The header cells also name their column to assistive tools.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    const std::string& Haystack(int sourceRow) const;
    void ForgetRows(int first, int last);
    void PrepareSlice();

    TRecordTableModel* FRecords;
    TFilterColumns FColumns;
    TRecordFilter FFilter;
    // The folded text and, when it holds "ae", "oe" or "ue", the same with
    // these as the plain vowel ("Kuehne" finds "Kühne").
    std::string FNeedle, FNeedleAlt;
    std::string FProject;
    bool FInserting = false;
    int FPrepareNext = -1; // the next model row to prepare; -1: none

    mutable std::unordered_map<const TNoxPersistent*, std::string> FHaystacks;
};
