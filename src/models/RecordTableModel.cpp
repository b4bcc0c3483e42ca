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

    // Plain texts: grouped and ordered by their upper-cased bytes.
    std::vector<std::pair<std::string, int>> plain; // folded text, index of the text
    // Other texts: each distinct one ordered once by its sort key.
    std::unordered_map<std::string_view, int> distinctIndex;
    std::vector<std::string_view> distinct;
    std::vector<int> ids(texts.size(), -1); // distinct index of each other text
    for (size_t i = 0; i < texts.size(); ++i) {
        if (plainAsBytes && IsPlainText(texts[i])) {
            plain.emplace_back(UpperAscii(texts[i]), static_cast<int>(i));
            continue;
        }
        auto [it, inserted] =
            distinctIndex.try_emplace(texts[i], static_cast<int>(distinct.size()));
        if (inserted)
            distinct.push_back(texts[i]);
        ids[i] = it->second;
    }
    std::sort(plain.begin(), plain.end());

    std::vector<QString> others;
    std::vector<QCollatorSortKey> keys;
    others.reserve(distinct.size());
    keys.reserve(distinct.size());
    for (std::string_view text : distinct) {
        others.push_back(ToQView(text));
        keys.push_back(collator.sortKey(others.back()));
    }
    std::vector<int> byKey(distinct.size());
    for (size_t i = 0; i < byKey.size(); ++i)
        byKey[i] = static_cast<int>(i);
    std::sort(byKey.begin(), byKey.end(), [&](int a, int b) {
        return keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]) < 0;
    });

    // Both sequences merged into one ranking; texts that collate equal (in
    // letter case only, or "ß" and "ss") share a rank. A group of one
    // sequence equals at most one group of the other.
    std::vector<int> ranks(texts.size());
    std::vector<int> rankOfDistinct(distinct.size());
    size_t p = 0, o = 0;
    int rank = -1;
    auto takePlainGroup = [&] {
        const std::string& folded = plain[p].first;
        while (p < plain.size() && plain[p].first == folded)
            ranks[static_cast<size_t>(plain[p++].second)] = rank;
    };
    auto takeOtherGroup = [&] {
        const size_t first = o;
        do
            rankOfDistinct[static_cast<size_t>(byKey[o++])] = rank;
        while (o < byKey.size() && keys[static_cast<size_t>(byKey[first])].compare(
                                       keys[static_cast<size_t>(byKey[o])]) == 0);
    };
    while (p < plain.size() || o < byKey.size()) {
        ++rank;
        if (o == byKey.size()) {
            takePlainGroup();
        } else if (p == plain.size()) {
            takeOtherGroup();
        } else {
            const std::string& text = texts[static_cast<size_t>(plain[p].second)];
            int cmp = collator.compare(ToQView(text), others[static_cast<size_t>(byKey[o])]);
            if (cmp <= 0)
                takePlainGroup();
            if (cmp >= 0)
                takeOtherGroup();
        }
    }
    for (size_t i = 0; i < texts.size(); ++i)
        if (ids[i] >= 0)
            ranks[i] = rankOfDistinct[static_cast<size_t>(ids[i])];
    return ranks;
}
