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

bool TRecordTableModel::MoveRecord(const TNoxPersistent* record, int row)
{
    const int from = RowOf(record);
    if (from < 0)
        return false;
    row = std::clamp(row, 0, static_cast<int>(FRows.size()));
    if (row == from || row == from + 1)
        return true;
    beginMoveRows({}, from, from, {}, row);
    FRows.erase(FRows.begin() + from);
    FRows.insert(FRows.begin() + (row > from ? row - 1 : row), record);
    endMoveRows();
    return true;
}

std::string TRecordTableModel::DisplayText(int row, int column) const
{
    return FromQ(data(index(row, column)).toString());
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
    // Thousands of scattered rows: one reset costs far less than a removal
    // (and a view update) per run.
    size_t runs = 0;
    for (size_t row = 0; row < FRows.size(); ++row)
        runs += doomed.count(FRows[row]) && (row == 0 || !doomed.count(FRows[row - 1]));
    if (runs > 32) {
        beginResetModel();
        std::erase_if(FRows, [&](const TNoxPersistent* record) { return doomed.count(record); });
        endResetModel();
        return;
    }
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

void TRecordTableModel::InsertRecords(const std::vector<const TNoxPersistent*>& records,
                                      const TNoxPersistent& list)
{
    if (records.empty())
        return;
    const std::unordered_set<const TNoxPersistent*> fresh(records.begin(), records.end());
    std::unordered_map<const TNoxPersistent*, int> rowOf;
    rowOf.reserve(FRows.size());
    for (size_t row = 0; row < FRows.size(); ++row)
        rowOf.emplace(FRows[row], static_cast<int>(row));
    // The row each record goes before, counted in the rows as they are.
    std::vector<std::pair<int, const TNoxPersistent*>> places;
    places.reserve(records.size());
    int before = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TNoxPersistent* entry = list.At(i);
        if (fresh.count(entry)) {
            places.emplace_back(before, entry);
        } else if (auto it = rowOf.find(entry); it != rowOf.end()) {
            before = it->second + 1;
        }
    }
    std::stable_sort(places.begin(), places.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    constexpr size_t RowByRow = 32;
    if (places.size() <= RowByRow) {
        int shift = 0;
        for (const auto& [row, record] : places) {
            const int at = row + shift++;
            beginInsertRows({}, at, at);
            FRows.insert(FRows.begin() + at, record);
            endInsertRows();
        }
        return;
    }
    beginResetModel();
    std::vector<const TNoxPersistent*> merged;
    merged.reserve(FRows.size() + places.size());
    size_t old = 0;
    for (const auto& [row, record] : places) {
        while (old < static_cast<size_t>(row))
            merged.push_back(FRows[old++]);
        merged.push_back(record);
    }
    merged.insert(merged.end(), FRows.begin() + static_cast<std::ptrdiff_t>(old), FRows.end());
    FRows.swap(merged);
    endResetModel();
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

namespace {

// Texts of blanks, slashes, digits and ASCII letters only ("P1234/14",
// "Dach 12", scanner identifiers).
bool IsPlainText(std::string_view text)
{
    for (unsigned char c : text)
        if (!(c == ' ' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
              (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

// Under the German and English collations, letter case ignored, plain texts
// compare exactly as their upper-cased bytes: each of their characters has
// a primary weight of its own, in the order blank < '/' < digits < letters,
// and neither language tailors them. Other languages may (Danish "aa",
// Czech "ch"), so they take the general way.
bool PlainTextsCompareAsBytes(const QCollator& collator)
{
    const QLocale::Language language = collator.locale().language();
    return (language == QLocale::German || language == QLocale::English) &&
           collator.caseSensitivity() == Qt::CaseInsensitive && !collator.ignorePunctuation() &&
           !collator.numericMode();
}

QString ToQView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::vector<int> TableSort::CollationRanks(const std::vector<std::string>& texts)
{
    QCollator collator = UserCollator();
    const bool plainAsBytes = PlainTextsCompareAsBytes(collator);

    std::unordered_map<std::string_view, int> distinctIndex;
    std::vector<std::string_view> distinct;
    std::vector<int> ids(texts.size()); // distinct index of each text
    for (size_t i = 0; i < texts.size(); ++i) {
        auto [it, inserted] =
            distinctIndex.try_emplace(texts[i], static_cast<int>(distinct.size()));
        if (inserted)
            distinct.push_back(texts[i]);
        ids[i] = it->second;
    }

    // Plain texts ordered by their upper-cased bytes, the others by their
    // sort keys.
    std::vector<std::pair<std::string, int>> plain; // folded text, distinct index
    std::vector<int> otherDistinct;                 // distinct index of each other text
    std::vector<QString> otherTexts;
    std::vector<QCollatorSortKey> keys;
    for (size_t d = 0; d < distinct.size(); ++d) {
        if (plainAsBytes && IsPlainText(distinct[d])) {
            plain.emplace_back(UpperAscii(distinct[d]), static_cast<int>(d));
        } else {
            otherDistinct.push_back(static_cast<int>(d));
            otherTexts.push_back(ToQView(distinct[d]));
            keys.push_back(collator.sortKey(otherTexts.back()));
        }
    }
    std::vector<int> others(otherDistinct.size()); // indexes into the other texts, sorted
    for (size_t i = 0; i < others.size(); ++i)
        others[i] = static_cast<int>(i);
    std::sort(plain.begin(), plain.end());
    std::sort(others.begin(), others.end(), [&](int a, int b) {
        return keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]) < 0;
    });

    // Both sequences merged into one ranking; texts that collate equal (in
    // letter case only, or "ß" and "ss") share a rank. A group of one
    // sequence equals at most one group of the other.
    std::vector<int> rankOfDistinct(distinct.size());
    size_t p = 0, o = 0;
    int rank = -1;
    auto takePlainGroup = [&] {
        const std::string& folded = plain[p].first;
        while (p < plain.size() && plain[p].first == folded)
            rankOfDistinct[static_cast<size_t>(plain[p++].second)] = rank;
    };
    auto takeOtherGroup = [&] {
        const auto& key = keys[static_cast<size_t>(others[o])];
        do
            rankOfDistinct[static_cast<size_t>(otherDistinct[static_cast<size_t>(others[o++])])] =
                rank;
        while (o < others.size() && key.compare(keys[static_cast<size_t>(others[o])]) == 0);
    };
    while (p < plain.size() || o < others.size()) {
        ++rank;
        if (o == others.size()) {
            takePlainGroup();
        } else if (p == plain.size()) {
            takeOtherGroup();
        } else {
            int cmp = collator.compare(ToQView(distinct[static_cast<size_t>(plain[p].second)]),
                                       otherTexts[static_cast<size_t>(others[o])]);
            if (cmp <= 0)
                takePlainGroup();
            if (cmp >= 0)
                takeOtherGroup();
        }
    }
    std::vector<int> ranks(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        ranks[i] = rankOfDistinct[static_cast<size_t>(ids[i])];
    return ranks;
}
