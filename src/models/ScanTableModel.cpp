/*
 * Shows the session's scan list as table rows, each a pointer to a scan the list owns, filtered to
 * the "Code 128" scans while FValidOnly is set. The constructor subscribes to the session's
 * signals: a list reset spans OnAboutToBeReset and OnReset, removals and insertions of scans are
 * forwarded to the base class, and every other list kind is ignored. Fill, a filter change and a
 * list reset collect the rows again in list order, which also drops any earlier sort. sort()
 * reorders only the row pointers, through ApplyOrder.
 */
#include "models/ScanTableModel.h"

#include "booking/ScannerStamp.h"
#include "booking/ZeScan.h"
#include "persist/DateTime.h"
#include "persist/Text.h"
#include "persist/Utf8.h"
#include "session/Session.h"

namespace {

// Compared for exact equality; a code type spelled any other way is left out while the filter is
// on.
const char* const ValidCodeType = "Code 128";

QVariant TimeValue(TDateTime value)
{
    // A zero time stands for "not set" and becomes an invalid QDateTime, as the Raw role promises.
    return value == 0 ? QVariant(QDateTime()) : QVariant(ToQDateTime(value));
}

} // namespace

TScanTableModel::TScanTableModel(TzeSession& session, QObject* parent)
    : TRecordTableModel(parent), FSession(session)
{
    // The reset begins when the list is about to be rebuilt and ends only when it is done. In
    // between the rows are empty, so no view reads a record that is being replaced.
    connect(&session, &TzeSession::ListAboutToBeReset, this, &TScanTableModel::OnAboutToBeReset);
    connect(&session, &TzeSession::ListReset, this, &TScanTableModel::OnReset);
    connect(&session, &TzeSession::RecordsAboutToBeRemoved, this,
            [this](TzeListKind kind, const std::vector<const TNoxPersistent*>& records) {
                if (kind == TzeListKind::Scans)
                    RemoveRecords(records);
            });
    connect(&session, &TzeSession::RecordsInserted, this,
            [this](TzeListKind kind, const std::vector<const TNoxPersistent*>& records) {
                if (kind != TzeListKind::Scans)
                    return;
                // Inserted scans pass the same filter as CollectRows, so the rows stay the ones a
                // fresh fill would give.
                std::vector<const TNoxPersistent*> shown;
                for (const TNoxPersistent* record : records)
                    if (!FValidOnly ||
                        static_cast<const TzeScan*>(record)->CodeType == ValidCodeType)
                        shown.push_back(record);
                // The full scan list is passed so that each new row lands after the nearest
                // earlier list entry that has a row.
                InsertRecords(shown, FSession.Scans());
            });
    // No view can be attached yet, so the rows are collected without a reset.
    CollectRows();
}

void TScanTableModel::SetValidScansOnly(bool validOnly)
{
    FValidOnly = validOnly;
    Fill();
}

void TScanTableModel::Fill()
{
    beginResetModel();
    CollectRows();
    endResetModel();
    emit Filled();
}

void TScanTableModel::CollectRows()
{
    const TzeScanList& scans = FSession.Scans();
    FRows.clear();
    // Reserves for the whole list even when the filter leaves some out.
    FRows.reserve(static_cast<size_t>(scans.Count()));
    for (int i = 0; i < scans.Count(); ++i) {
        const TzeScan* scan = scans[i];
        if (!FValidOnly || scan->CodeType == ValidCodeType)
            FRows.push_back(scan);
    }
}

void TScanTableModel::OnAboutToBeReset(TzeListKind kind)
{
    if (kind != TzeListKind::Scans)
        return;
    // Must be followed by OnReset for the same kind, which ends the reset this begins.
    beginResetModel();
    FRows.clear();
}

void TScanTableModel::OnReset(TzeListKind kind)
{
    if (kind != TzeListKind::Scans)
        return;
    CollectRows();
    endResetModel();
    emit Filled();
}

const TzeScan* TScanTableModel::ScanAt(int row) const
{
    // No bounds check: row must be within FRows. The cast relies on every row being a scan.
    return static_cast<const TzeScan*>(FRows[static_cast<size_t>(row)]);
}

const TNoxPersistent* TScanTableModel::RecordAt(int row) const
{
    return ScanAt(row);
}

std::string TScanTableModel::DisplayText(int row, int column) const
{
    // data() hands the text over as a QString, which repairs invalid UTF-8.
    return AsByQString(ScanAt(row)->GetColumnText(column, FSession.MasterData()));
}

std::vector<std::pair<const char*, QVariant>> TScanTableModel::RecordFields(int row) const
{
    const TzeScan* scan = ScanAt(row);
    return {{"ScannerId", ToQ(scan->ScannerId)},
            {"CodeType", ToQ(scan->CodeType)},
            {"ScanTime", TimeValue(scan->ScanTime)},
            {"Barcode", ToQ(scan->Barcode)},
            {"BookingText", ToQ(scan->BookingText)}};
}

int TScanTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TScanTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TScanTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // The scan is looked up before the role is known, so any valid index must have a row inside
    // FRows.
    const TzeScan* scan = ScanAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return ToQ(scan->GetColumnText(index.column(), FSession.MasterData()));
    // A scan without a trustworthy time is never booked: it is drawn red so
    // that the user sees it and sets the scanner's clock.
    case QuarnelRole::RowState:
        return static_cast<int>(scan->RawTimeStamp() ? TRowState::Incomplete : TRowState::Normal);
    case QuarnelRole::CellError:
        return index.column() == colZeit && scan->RawTimeStamp().has_value();
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        // Only a doubtful scan has a tooltip; all others fall through to an empty value.
        if (scan->RawTimeStamp())
            return QString::fromUtf8(DoubtfulStampReason);
        break;
    case QuarnelRole::Raw:
        // Texts stay texts and the time becomes a QDateTime; a column outside the enum gives an
        // empty value.
        switch (index.column()) {
        case colScanner:
            return ToQ(scan->ScannerId);
        case colScantyp:
            return ToQ(scan->CodeType);
        case colZeit:
            return TimeValue(scan->ScanTime);
        case colScan:
            return ToQ(scan->Barcode);
        case colBuchungstext:
            return ToQ(scan->BookingText);
        }
        break;
    }
    return {};
}

QVariant TScanTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The order must match the TColumn numbers.
    static const char* const headers[ColumnCount] = {"Scanner", "Scantyp", "Zeit", "Scan",
                                                     "Buchungstext"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return {};
    return QString::fromUtf8(headers[section]);
}

void TScanTableModel::sort(int column, Qt::SortOrder order)
{
    // An unknown column or no rows leaves the order unchanged.
    if (column < 0 || column >= ColumnCount || FRows.empty())
        return;
    std::vector<int> rows;
    // The time sorts by its number, so unset times (zero) come first in ascending order. Every
    // other column sorts by the text the cell shows.
    if (column == colZeit) {
        std::vector<TDateTime> keys(FRows.size());
        for (size_t i = 0; i < FRows.size(); ++i)
            keys[i] = ScanAt(static_cast<int>(i))->ScanTime;
        rows = TableSort::StableOrder(keys, order);
    } else {
        std::vector<std::string> texts(FRows.size());
        for (size_t i = 0; i < FRows.size(); ++i)
            texts[i] = ScanAt(static_cast<int>(i))->GetColumnText(column, FSession.MasterData());
        // Ranks instead of texts, so each distinct text is collated once. A stable order keeps
        // rows with equal ranks in their current order, so sorting by one column and then another
        // nests the two.
        rows = TableSort::StableOrder(TableSort::CollationRanks(texts), order);
    }
    // ApplyOrder moves persistent indexes along, so selections follow their rows.
    ApplyOrder(FRows, rows);
}
