#pragma once

#include "booking/ZeBase.h"

#include <QAbstractTableModel>
#include <QVariant>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class TNoxPersistent;

// Roles the table models answer besides Qt's own.
namespace QuarnelRole {
enum : int
{
    // The value sorting and exports use: numbers as numbers, times as
    // QDateTime (invalid for a time that is not set), texts as texts.
    Raw = Qt::UserRole + 1,
    // TRowState of the row's record (bookings; scans: Incomplete for a scan
    // without a trustworthy time).
    RowState,
    // True when the cell is to be drawn as an error (bookings, the time of
    // such a scan).
    CellError,
};
}

// How a booking row is to be drawn.
enum class TRowState
{
    Normal,
    Incomplete, // missing employee, project, begin or end: never exported
    NotValid,   // outside the core time and not checked by hand
};

// Base of the models that sort their own rows (the views show the rows in
// model order; there is no sorting proxy, so a fill shows list order until
// the next sort).
class TSortingTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

protected:
    // Reorders rows by the permutation (new row i = old row order[i]),
    // keeping persistent indexes, with layout notifications.
    template <class T> void ApplyOrder(std::vector<T>& rows, const std::vector<int>& order);
};

// Base of the table models: each row refers to one record of a session
// list (which owns it); columns are the records' column numbers. Editing
// goes through the record's column editor and the session.
class TRecordTableModel : public TSortingTableModel
{
    Q_OBJECT
public:
    using TSortingTableModel::TSortingTableModel;

    virtual const TNoxPersistent* RecordAt(int row) const = 0;
    // The row of a record, or -1.
    int RowOf(const TNoxPersistent* record) const;

    // Moves the row of record before row (counted before the move); false
    // when the model has no row for it.
    bool MoveRecord(const TNoxPersistent* record, int row);

    // The in-place editor of a cell, or none (read-only cells and models).
    virtual std::optional<TColumnEditor> ColumnEditor(const QModelIndex& index) const;
    // Applies a confirmed edit. Answers a message for the user when the
    // text was stored but is not acceptable (a project code), else empty.
    virtual std::string SetCellText(const QModelIndex& index, const std::string& text);

    // The text data() shows for a cell (Qt::DisplayRole), as UTF-8 without
    // the detour through QVariant, for output of many rows.
    virtual std::string DisplayText(int row, int column) const;
    // The record's stored fields by name, as quarnelctl's JSON shows them.
    virtual std::vector<std::pair<const char*, QVariant>> RecordFields(int row) const = 0;
    // The column numbers in the order the view shows them.
    virtual std::vector<int> ViewColumnOrder() const;

    // A read-only model offers no editors and takes no check marks.
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
    bool IsReadOnly() const { return FReadOnly; }

signals:
    // The rows were rebuilt from the list (the views' fill).
    void Filled();

protected:
    // The rows, each a record of the list; the model never owns them.
    std::vector<const TNoxPersistent*> FRows;
    bool FReadOnly = false;

    void RemoveRecords(const std::vector<const TNoxPersistent*>& records);
    void AppendRecord(const TNoxPersistent* record);
    // Rows for records put into list (given in list order, only those the
    // model shows), each behind the row of the nearest entry before it in
    // the list that has one: in a view in list order that is the place the
    // list gives it. A few come row by row; many reset the model, which is
    // far cheaper than thousands of single insertions.
    void InsertRecords(const std::vector<const TNoxPersistent*>& records,
                       const TNoxPersistent& list);
    void RecordChanged(const TNoxPersistent* record);
    void TextsChanged();
};

template <class T>
void TSortingTableModel::ApplyOrder(std::vector<T>& rows, const std::vector<int>& order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newRowOf(order.size());
    std::vector<T> sorted(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sorted[i] = rows[static_cast<size_t>(order[i])];
        newRowOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
    }
    rows = std::move(sorted);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(createIndex(newRowOf[static_cast<size_t>(index.row())], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Sorting helpers shared by the models.
namespace TableSort {
// Ranks the texts by the collation of the user's locale, letter case
// ignored: texts that collate equal get equal ranks. Each distinct text is
// collated once, so sorting many rows with few distinct texts stays cheap;
// under German and English, texts of blanks, slashes, digits and ASCII
// letters are ordered by their bytes, which gives the same order faster.
std::vector<int> CollationRanks(const std::vector<std::string>& texts);
// The row permutation that sorts keys stably in the given order.
template <class Key>
std::vector<int> StableOrder(const std::vector<Key>& keys, Qt::SortOrder order);
} // namespace TableSort

template <class Key>
std::vector<int> TableSort::StableOrder(const std::vector<Key>& keys, Qt::SortOrder order)
{
    std::vector<int> rows(keys.size());
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
        });
    else
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return keys[static_cast<size_t>(b)] < keys[static_cast<size_t>(a)];
        });
    return rows;
}
