#include "models/RecordTableModel.h"

#include "persist/DateTime.h"
#include "persist/Text.h"

#include <QCollator>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

int TRecordTableModel::RowOf(const TNoxPersistent* record) const
{
    auto it = std::find(FRows.begin(), FRows.end(), record);
    return it == FRows.end() ? -1 : static_cast<int>(it - FRows.begin());
}

std::optional<TColumnEditor> TRecordTableModel::ColumnEditor(const QModelIndex&) const
{
    return std::nullopt;
}

std::string TRecordTableModel::SetCellText(const QModelIndex&, const std::string&)
{
    return {};
}

std::vector<int> TRecordTableModel::ViewColumnOrder() const
{
    std::vector<int> order(static_cast<size_t>(columnCount()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    return order;
}

void TRecordTableModel::RemoveRecords(const std::vector<const TNoxPersistent*>& records)
{
    std::unordered_set<const TNoxPersistent*> doomed(records.begin(), records.end());
    // From the end, one notification per run of adjacent rows.
    int row = static_cast<int>(FRows.size()) - 1;
    while (row >= 0) {
        if (!doomed.count(FRows[static_cast<size_t>(row)])) {
            --row;
            continue;
        }
        int last = row;
        while (row > 0 && doomed.count(FRows[static_cast<size_t>(row - 1)]))
            --row;
        beginRemoveRows({}, row, last);
        FRows.erase(FRows.begin() + row, FRows.begin() + last + 1);
        endRemoveRows();
        --row;
    }
}

void TRecordTableModel::AppendRecord(const TNoxPersistent* record)
{
    int row = static_cast<int>(FRows.size());
    beginInsertRows({}, row, row);
    FRows.push_back(record);
    endInsertRows();
}

void TRecordTableModel::RecordChanged(const TNoxPersistent* record)
{
    int row = RowOf(record);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TRecordTableModel::TextsChanged()
{
    if (!FRows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

std::vector<int> TableSort::CollationRanks(const std::vector<std::string>& texts)
{
    std::unordered_map<std::string_view, int> distinctIndex;
    std::vector<std::string_view> distinct;
    std::vector<int> ids(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        auto [it, inserted] =
            distinctIndex.try_emplace(texts[i], static_cast<int>(distinct.size()));
        if (inserted)
            distinct.push_back(texts[i]);
        ids[i] = it->second;
    }
    // Sort keys of the user's locale compare like its collator; they are
    // built once per distinct text instead of collating at every step.
    QCollator collator = UserCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(distinct.size());
    for (std::string_view text : distinct)
        keys.push_back(
            collator.sortKey(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
    std::vector<int> byKey(distinct.size());
    for (size_t i = 0; i < byKey.size(); ++i)
        byKey[i] = static_cast<int>(i);
    std::sort(byKey.begin(), byKey.end(), [&](int a, int b) {
        return keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]) < 0;
    });
    // Texts that collate equal (differing in case only) share a rank.
    std::vector<int> rankOfDistinct(distinct.size());
    int rank = 0;
    for (size_t i = 0; i < byKey.size(); ++i) {
        if (i > 0 && keys[static_cast<size_t>(byKey[i - 1])].compare(
                         keys[static_cast<size_t>(byKey[i])]) != 0)
            ++rank;
        rankOfDistinct[static_cast<size_t>(byKey[i])] = rank;
    }
    std::vector<int> ranks(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        ranks[i] = rankOfDistinct[static_cast<size_t>(ids[i])];
    return ranks;
}
