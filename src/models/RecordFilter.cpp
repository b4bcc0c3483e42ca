#include "gui/views/RecordFilter.h"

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

namespace {

// The Latin-1 letters U+00C0 to U+00FF (UTF-8: 0xC3 0x80 to 0xC3 0xBF)
// folded as the general way folds them; empty for those it keeps (Æ, Ð,
// ×, Ø, Þ, their small forms and ÷), which then take the general way.
const char* const Latin1Folded[64] = {
    "a", "a", "a", "a", "a", "a", "",  "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "",  "n", "o", "o", "o", "o", "o", "",  "",  "u", "u", "u", "u", "y", "",  "ss",
    "a", "a", "a", "a", "a", "a", "",  "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "",  "n", "o", "o", "o", "o", "o", "",  "",  "u", "u", "u", "u", "y", "",  "y"};

// The general way, for texts beyond ASCII and Latin-1 letters.
std::string FoldByQt(std::string_view utf8)
{
    // Decomposed, accented letters are the base letter and a mark.
    const QString decomposed = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
                                   .toLower()
                                   .normalized(QString::NormalizationForm_KD);
    QString plain;
    plain.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c == QChar(0x00DF))
            plain += QStringLiteral("ss");
        else
            plain += c;
    }
    return FromQ(plain);
}

} // namespace

// Most texts are German: ASCII and the Latin-1 letters are folded byte by
// byte, which is many times faster than the general way.
std::string FoldForFind(std::string_view utf8)
{
    std::string folded;
    folded.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a')
                                                  : static_cast<char>(c));
            continue;
        }
        if (c == 0xC3 && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            if (next >= 0x80 && next <= 0xBF && *Latin1Folded[next - 0x80]) {
                folded += Latin1Folded[next - 0x80];
                ++i;
                continue;
            }
        }
        return FoldByQt(utf8);
    }
    return folded;
}

namespace {

// "ae", "oe", "ue" as the plain vowel.
std::string WithoutDigraphs(const std::string& folded)
{
    std::string plain;
    plain.reserve(folded.size());
    for (size_t i = 0; i < folded.size(); ++i) {
        plain.push_back(folded[i]);
        const char c = folded[i];
        if ((c == 'a' || c == 'o' || c == 'u') && i + 1 < folded.size() && folded[i + 1] == 'e')
            ++i;
    }
    return plain;
}

} // namespace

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
    connect(records, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { ForgetRows(first, last); });
    connect(records, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { FHaystacks.clear(); });
    connect(records, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (topLeft.row() == 0 && bottomRight.row() == FRecords->rowCount() - 1)
                    FHaystacks.clear();
                else
                    ForgetRows(topLeft.row(), bottomRight.row());
            });
}

void TRecordFilterProxy::SetColumns(TFilterColumns columns)
{
    FColumns = std::move(columns);
    FHaystacks.clear();
    invalidate();
}

void TRecordFilterProxy::SetFilter(const TRecordFilter& filter)
{
    FFilter = filter;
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
    const QModelIndex source = mapToSource(index(row, 0));
    return source.isValid() ? FRecords->RecordAt(source.row()) : nullptr;
}

QVariant TRecordFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::AccessibleTextRole)
        role = Qt::DisplayRole;
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

void TRecordFilterProxy::PrepareFind()
{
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
    const int end = std::min(rows, FPrepareNext + SliceRows);
    for (int row = FPrepareNext; row < end; ++row)
        Haystack(row);
    FPrepareNext = end < rows ? end : -1;
    if (FPrepareNext >= 0)
        QTimer::singleShot(0, this, &TRecordFilterProxy::PrepareSlice);
}

void TRecordFilterProxy::ForgetRows(int first, int last)
{
    if (FHaystacks.empty())
        return;
    for (int row = first; row <= last; ++row)
        FHaystacks.erase(FRecords->RecordAt(row));
}

const std::string& TRecordFilterProxy::Haystack(int sourceRow) const
{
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
    return FHaystacks.emplace(record, FoldForFind(texts)).first->second;
}

bool TRecordFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (FInserting || sourceParent.isValid())
        return true;
    auto raw = [&](int column) {
        return FRecords->data(FRecords->index(sourceRow, column), QuarnelRole::Raw);
    };
    if (FFilter.Employee && FColumns.Employee >= 0 &&
        raw(FColumns.Employee).toInt() != *FFilter.Employee)
        return false;
    if ((FFilter.From.isValid() || FFilter.To.isValid()) && FColumns.Date >= 0) {
        const QDateTime when = raw(FColumns.Date).toDateTime();
        if (!when.isValid())
            return false;
        const QDate day = when.date();
        if ((FFilter.From.isValid() && day < FFilter.From) ||
            (FFilter.To.isValid() && day > FFilter.To))
            return false;
    }
    if (!FProject.empty() && FColumns.Project >= 0 &&
        FoldForFind(FromQ(raw(FColumns.Project).toString())).find(FProject) == std::string::npos)
        return false;
    if (FFilter.FaultyOnly && FColumns.RowStates &&
        FRecords->data(FRecords->index(sourceRow, 0), QuarnelRole::RowState).toInt() ==
            static_cast<int>(TRowState::Normal))
        return false;
    if (!FNeedle.empty()) {
        const std::string& haystack = Haystack(sourceRow);
        if (haystack.find(FNeedle) == std::string::npos &&
            (FNeedleAlt.empty() || haystack.find(FNeedleAlt) == std::string::npos))
            return false;
    }
    return true;
}
