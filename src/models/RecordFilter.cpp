/*
 * Filters the rows of a record table model for a grid's find and filter bar without reordering
 * them. SetFilter folds the search text and the project text once. filterAcceptsRow then tests
 * employee, date range, project, row state and text, in that order, so the cheap raw-value tests
 * come before the text search. The text search reads FHaystacks, a cache of folded row texts per
 * record. Haystack builds entries lazily, and PrepareFind builds them ahead in timer slices. The
 * source model's signals drop the entries whose rows change or go away.
 */
#include "models/RecordFilter.h"

#include "booking/TextFold.h"
#include "models/RecordTableModel.h"
#include "persist/Text.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>

bool TRecordFilter::IsEmpty() const
{
    return Text.isEmpty() && !Employee && From.isNull() && To.isNull() && Project.isEmpty() &&
           !FaultyOnly;
}

TRecordFilterProxy::TRecordFilterProxy(TRecordTableModel* records, QObject* parent)
    : QSortFilterProxyModel(parent), FRecords(records)
{
    // Edits do not re-filter; the proxy never sorts by itself.
    setDynamicSortFilter(false);
    setSourceModel(records);
    // The proxy's own handlers are connected first: FInserting is set
    // before it looks at new rows and cleared after.
    connect(records, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this] { FInserting = true; });
    connect(records, &QAbstractItemModel::rowsInserted, this, [this] { FInserting = false; });
    // Rows are forgotten before removal, while RecordAt can still turn their row numbers into
    // records.
    connect(records, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { ForgetRows(first, last); });
    // A reset may replace every record, so the whole cache goes.
    connect(records, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { FHaystacks.clear(); });
    connect(records, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // A change over every row, such as TextsChanged sends, clears the cache in one
                // step instead of erasing entry by entry. For example, rows 0 to 999 of 1000 clear
                // it, while rows 3 to 5 forget only those three.
                if (topLeft.row() == 0 && bottomRight.row() == FRecords->rowCount() - 1)
                    FHaystacks.clear();
                else
                    ForgetRows(topLeft.row(), bottomRight.row());
            });
}

void TRecordFilterProxy::SetColumns(TFilterColumns columns)
{
    // The cached texts were built from the old searched columns, so they are dropped before the
    // filter runs again.
    FColumns = std::move(columns);
    FHaystacks.clear();
    invalidate();
}

void TRecordFilterProxy::SetFilter(const TRecordFilter& filter)
{
    FFilter = filter;
    // Blanks at either end do not count. The alternative needle is cleared when it equals the
    // first, so filterAcceptsRow then searches only once.
    FNeedle = FoldForFind(FromQ(filter.Text.trimmed()));
    FNeedleAlt = WithoutDigraphs(FNeedle);
    if (FNeedleAlt == FNeedle)
        FNeedleAlt.clear();
    FProject = FoldForFind(FromQ(filter.Project.trimmed()));
    // invalidate() rebuilds the row mapping at once; invalidateFilter()
    // would remove and insert every run of rows on its own, which takes
    // seconds over a large, scattered result.
    invalidate();
}

const TNoxPersistent* TRecordFilterProxy::RecordAt(int row) const
{
    // An out-of-range row maps to an invalid source index and gives null.
    const QModelIndex source = mapToSource(index(row, 0));
    return source.isValid() ? FRecords->RecordAt(source.row()) : nullptr;
}

QVariant TRecordFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Screen readers ask for the accessible text, and they get the header's display text.
    if (role == Qt::AccessibleTextRole)
        role = Qt::DisplayRole;
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

void TRecordFilterProxy::PrepareFind()
{
    // Returns at once while a pass runs, or when no columns are searched and no haystack would be
    // built. singleShot(0) lets the focus change finish first.
    if (FPrepareNext >= 0 || FColumns.Searched.empty())
        return;
    FPrepareNext = 0;
    QTimer::singleShot(0, this, &TRecordFilterProxy::PrepareSlice);
}

void TRecordFilterProxy::PrepareSlice()
{
    // About 10 ms of work on an ordinary machine.
    constexpr int SliceRows = 2000;
    const int rows = FRecords->rowCount();
    // Example with 4500 rows: the slices are 0 to 1999, 2000 to 3999 and 4000 to 4499, after which
    // FPrepareNext becomes -1. rowCount is read again each slice, so rows added in between are
    // covered.
    const int end = std::min(rows, FPrepareNext + SliceRows);
    for (int row = FPrepareNext; row < end; ++row)
        Haystack(row);
    FPrepareNext = end < rows ? end : -1;
    if (FPrepareNext >= 0)
        QTimer::singleShot(0, this, &TRecordFilterProxy::PrepareSlice);
}

void TRecordFilterProxy::ForgetRows(int first, int last)
{
    // With nothing cached there is nothing to erase, and the RecordAt lookups are skipped too.
    if (FHaystacks.empty())
        return;
    for (int row = first; row <= last; ++row)
        FHaystacks.erase(FRecords->RecordAt(row));
}

const std::string& TRecordFilterProxy::Haystack(int sourceRow) const
{
    // Keyed by record, not by row, so a cached text survives moves and sorting in the model.
    const TNoxPersistent* record = FRecords->RecordAt(sourceRow);
    auto it = FHaystacks.find(record);
    if (it != FHaystacks.end())
        return it->second;
    std::string texts;
    for (int column : FColumns.Searched) {
        texts += FRecords->DisplayText(sourceRow, column);
        // No match runs from one column into the next.
        texts += '\n';
    }
    // References into an unordered_map survive later inserts, so the returned text stays usable
    // until its entry is erased.
    return FHaystacks.emplace(record, FoldForFind(texts)).first->second;
}

bool TRecordFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // During an insert every new row passes, so a row just added stays visible; rows with a parent
    // are never filtered.
    if (FInserting || sourceParent.isValid())
        return true;
    auto raw = [&](int column) {
        return FRecords->data(FRecords->index(sourceRow, column), QuarnelRole::Raw);
    };
    // Each test applies only when the filter asks for it and the grid has that column.
    if (FFilter.Employee && FColumns.Employee >= 0 &&
        raw(FColumns.Employee).toInt() != *FFilter.Employee)
        return false;
    if ((FFilter.From.isValid() || FFilter.To.isValid()) && FColumns.Date >= 0) {
        // A row without a valid date fails any date range. Both ends count by day and are
        // included, so a row on the To day passes.
        const QDateTime when = raw(FColumns.Date).toDateTime();
        if (!when.isValid())
            return false;
        const QDate day = when.date();
        if ((FFilter.From.isValid() && day < FFilter.From) ||
            (FFilter.To.isValid() && day > FFilter.To))
            return false;
    }
    // The project matches as a folded part anywhere in the code.
    if (!FProject.empty() && FColumns.Project >= 0 &&
        FoldForFind(FromQ(raw(FColumns.Project).toString())).find(FProject) == std::string::npos)
        return false;
    // Only the state of column 0 is read: rows in the Normal state drop out, and any other state
    // passes.
    if (FFilter.FaultyOnly && FColumns.RowStates &&
        FRecords->data(FRecords->index(sourceRow, 0), QuarnelRole::RowState).toInt() ==
            static_cast<int>(TRowState::Normal))
        return false;
    // The text search comes last because it may have to build a haystack.
    if (!FNeedle.empty()) {
        const std::string& haystack = Haystack(sourceRow);
        // A row passes when either needle is found.
        if (haystack.find(FNeedle) == std::string::npos &&
            (FNeedleAlt.empty() || haystack.find(FNeedleAlt) == std::string::npos))
            return false;
    }
    return true;
}
