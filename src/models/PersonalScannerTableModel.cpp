/*
 * Shows the session's personal scanners as an editable table of two columns that keeps step with
 * the session's list. The constructor connects the session's list signals, passing only those of
 * the PersonalScanners kind, to the base class's row bookkeeping for resets, removals, appends and
 * changes. The rows are pointers into the session's list. Edits enter through setData or
 * SetCellText and are carried out through the session's EditPersonalScanner. The inherited
 * FReadOnly switches off editors, edits and the editable flag together.
 */
#include "models/PersonalScannerTableModel.h"

#include "booking/ZePersonalScanner.h"
#include "persist/Text.h"
#include "persist/Utf8.h"
#include "session/Session.h"

TPersonalScannerTableModel::TPersonalScannerTableModel(TzeSession& session, QObject* parent)
    : TRecordTableModel(parent), FSession(session)
{
    // A reset is split over two signals: the rows are cleared before the session replaces its list
    // and gathered again only afterwards, so no row points into a list while it is being replaced.
    connect(&session, &TzeSession::ListAboutToBeReset, this, [this](TzeListKind kind) {
        if (kind != TzeListKind::PersonalScanners)
            return;
        beginResetModel();
        FRows.clear();
    });
    connect(&session, &TzeSession::ListReset, this, [this](TzeListKind kind) {
        if (kind != TzeListKind::PersonalScanners)
            return;
        CollectRows();
        endResetModel();
        // Filled follows every reset, as it does in Fill, so listeners see the same event
        // whichever way the rows were rebuilt.
        emit Filled();
    });
    // Handled on the about-to-be-removed signal, while the records still exist, so the rows are
    // dropped before their pointers can dangle.
    connect(&session, &TzeSession::RecordsAboutToBeRemoved, this,
            [this](TzeListKind kind, const std::vector<const TNoxPersistent*>& records) {
                if (kind == TzeListKind::PersonalScanners)
                    RemoveRecords(records);
            });
    connect(&session, &TzeSession::RecordAppended, this,
            [this](TzeListKind kind, const TNoxPersistent* record) {
                if (kind == TzeListKind::PersonalScanners)
                    AppendRecord(record);
            });
    connect(&session, &TzeSession::RecordChanged, this,
            [this](TzeListKind kind, const TNoxPersistent* record) {
                if (kind == TzeListKind::PersonalScanners)
                    RecordChanged(record);
            });
    // Not filtered by kind: the Mitarbeiter column shows a name looked up in the master data, so
    // any change of texts marks every cell as changed.
    connect(&session, &TzeSession::TextsChanged, this, [this] { TextsChanged(); });
    // The first fill needs no reset, because no view can be attached while the model is being
    // constructed.
    CollectRows();
}

void TPersonalScannerTableModel::Fill()
{
    beginResetModel();
    CollectRows();
    endResetModel();
    emit Filled();
}

void TPersonalScannerTableModel::CollectRows()
{
    // Only pointers are copied, in the list's order.
    const TzePersonalScannerList& list = FSession.PersonalScanners();
    FRows.clear();
    for (int i = 0; i < list.Count(); ++i)
        FRows.push_back(list[i]);
}

// Rows are stored as const base pointers. The downcast holds as long as every row was added from
// the PersonalScanners list, and the const_cast gives editing code the mutable scanner. row must
// be a valid row.
TzePersonalScanner* TPersonalScannerTableModel::ScannerAt(int row) const
{
    return const_cast<TzePersonalScanner*>(
        static_cast<const TzePersonalScanner*>(FRows[static_cast<size_t>(row)]));
}

const TNoxPersistent* TPersonalScannerTableModel::RecordAt(int row) const
{
    return ScannerAt(row);
}

// The filter proxy builds its search text from this. The text gets the same repair as the QString
// a view shows, so a row with invalid bytes can still be found by what is on screen.
std::string TPersonalScannerTableModel::DisplayText(int row, int column) const
{
    // data() hands the text over as a QString, which repairs invalid UTF-8.
    return AsByQString(ScannerAt(row)->GetColumnText(column, FSession.MasterData()));
}

std::vector<std::pair<const char*, QVariant>>
TPersonalScannerTableModel::RecordFields(int row) const
{
    const TzePersonalScanner* p = ScannerAt(row);
    // The employee is given as its number, the scanner ID as the stored text.
    return {{"ScannerId", ToQ(p->ScannerId)}, {"Employee", p->Employee}};
}

std::optional<TColumnEditor>
TPersonalScannerTableModel::ColumnEditor(const QModelIndex& index) const
{
    // A read-only model offers no editor; otherwise the scanner decides per column.
    if (!index.isValid() || FReadOnly)
        return std::nullopt;
    return ScannerAt(index.row())->CreateColumnEditor(index.column(), FSession.MasterData());
}

std::string TPersonalScannerTableModel::SetCellText(const QModelIndex& index,
                                                    const std::string& text)
{
    if (!index.isValid() || FReadOnly)
        return {};
    TzePersonalScanner* scanner = ScannerAt(index.row());
    if (index.column() == colScannerId) {
        FSession.EditPersonalScanner(scanner, [&](TzePersonalScanner& p) { p.SetScannerId(text); });
    } else if (index.column() == colMitarbeiter) {
        // The current employee is passed along, so an unknown name leaves the number the scanner
        // already has.
        int32_t nr = FSession.MasterData().PersonalNrOfName(text, scanner->Employee);
        FSession.EditPersonalScanner(scanner, [&](TzePersonalScanner& p) { p.SetEmployee(nr); });
    }
    // No column here has a message to report; the empty string tells the caller there is none.
    return {};
}

int TPersonalScannerTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TPersonalScannerTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TPersonalScannerTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TzePersonalScanner* p = ScannerAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return ToQ(p->GetColumnText(index.column(), FSession.MasterData()));
    // The raw value for the filter proxy: the ID text for the scanner column and the employee
    // number for any other column, which the employee filter compares with its number.
    case QuarnelRole::Raw:
        if (index.column() == colScannerId)
            return ToQ(p->ScannerId);
        return p->Employee;
    }
    return {};
}

bool TPersonalScannerTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || FReadOnly)
        return false;
    // Past the guard this returns true for every edit, whether or not the name was found.
    SetCellText(index, FromQ(value.toString()));
    return true;
}

Qt::ItemFlags TPersonalScannerTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!FReadOnly)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TPersonalScannerTableModel::headerData(int section, Qt::Orientation orientation,
                                                int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == colScannerId)
        return QStringLiteral("Scanner ID");
    if (section == colMitarbeiter)
        return QStringLiteral("Mitarbeiter");
    return {};
}
