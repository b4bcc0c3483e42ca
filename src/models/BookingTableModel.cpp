/*
 * Presents the session's bookings as a table, either the current ones still to export or the
 * archive of exported ones; Shows decides which. FRows holds pointers into the session's booking
 * list, and FChecked holds the state of the validity box per booking. Session signals keep both in
 * step: a list reset brackets a model reset, and removals, appends, inserts and changes are passed
 * to the base class's row functions. Edits go through the session's EditBooking or
 * SetBookingEmployee, so the change reaches the list and its watchers, not just this model. sort
 * reorders FRows only.
 */
#include "models/BookingTableModel.h"

#include "booking/Export.h"
#include "booking/ProjectCode.h"
#include "booking/ZeProjektBuchung.h"
#include "erp/BookingTexts.h"
#include "persist/DateTime.h"
#include "persist/Text.h"
#include "persist/Utf8.h"
#include "session/Session.h"

#include <QCollator>

#include <algorithm>

namespace {

QVariant TimeValue(TDateTime value)
{
    // A TDateTime of 0 stands for "not set" and gives a null QDateTime.
    return value == 0 ? QVariant(QDateTime()) : QVariant(ToQDateTime(value));
}

bool ParseUserDate(const std::string& text, TDateTime& date)
{
    // The user's locale short format is tried first; day.month.year with a four-digit year is the
    // fallback when the locale's format differs.
    QDate parsed = UserLocale().toDate(ToQ(text).trimmed(), UserShortDateFormat());
    if (!parsed.isValid())
        parsed = QDate::fromString(ToQ(text).trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (!parsed.isValid())
        return false;
    date = FromQDate(parsed);
    return true;
}

bool ParseUserTime(const std::string& text, TDateTime& time)
{
    QString trimmed = ToQ(text).trimmed();
    // Tried in turn: the locale's long time format, then HH:mm:ss, then HH:mm. For example,
    // "16:30" fails the first two and gives EncodeTime(16, 30, 0), a time of day only, which the
    // callers add to a date.
    QTime parsed = UserLocale().toTime(trimmed, UserLongTimeFormat());
    if (!parsed.isValid())
        parsed = QTime::fromString(trimmed, QStringLiteral("HH:mm:ss"));
    if (!parsed.isValid())
        parsed = QTime::fromString(trimmed, QStringLiteral("HH:mm"));
    if (!parsed.isValid())
        return false;
    time = EncodeTime(parsed.hour(), parsed.minute(), parsed.second());
    return true;
}

} // namespace

// Checks are stored unless the caller chooses otherwise.
TBookingTableModel::TBookingTableModel(TzeSession& session, TView view, QObject* parent)
    : TBookingTableModel(session, view, TCheckStates::Stored, parent)
{}

TBookingTableModel::TBookingTableModel(TzeSession& session, TView view, TCheckStates checks,
                                       QObject* parent)
    : TRecordTableModel(parent), FSession(session), FView(view),
      FStoreChecks(checks == TCheckStates::Stored)
{
    connect(&session, &TzeSession::ListAboutToBeReset, this, &TBookingTableModel::OnAboutToBeReset);
    connect(&session, &TzeSession::ListReset, this, &TBookingTableModel::OnReset);
    connect(&session, &TzeSession::RecordsAboutToBeRemoved, this,
            [this](TzeListKind kind, const std::vector<const TNoxPersistent*>& records) {
                if (kind != TzeListKind::Bookings)
                    return;
                // The rows go before the records are gone, and their FChecked entries are erased
                // so the map keeps no keys of removed records.
                RemoveRecords(records);
                for (const TNoxPersistent* record : records)
                    FChecked.erase(record);
            });
    connect(&session, &TzeSession::RecordAppended, this,
            [this](TzeListKind kind, const TNoxPersistent* record) {
                auto booking = static_cast<const TzeProjektBuchung*>(record);
                if (kind != TzeListKind::Bookings || !Shows(*booking))
                    return;
                // An appended booking's box starts at its own validity.
                if (FStoreChecks)
                    FChecked[record] = booking->IsValid();
                AppendRecord(record);
            });
    connect(&session, &TzeSession::RecordsInserted, this,
            [this](TzeListKind kind, const std::vector<const TNoxPersistent*>& records) {
                if (kind != TzeListKind::Bookings)
                    return;
                // Only records this view shows are inserted; the others belong to the other view.
                std::vector<const TNoxPersistent*> shown;
                for (const TNoxPersistent* record : records) {
                    auto booking = static_cast<const TzeProjektBuchung*>(record);
                    if (!Shows(*booking))
                        continue;
                    if (FView == TView::Current && FStoreChecks)
                        FChecked[record] = booking->IsValid();
                    shown.push_back(record);
                }
                InsertRecords(shown, FSession.Bookings());
            });
    connect(&session, &TzeSession::RecordChanged, this,
            [this](TzeListKind kind, const TNoxPersistent* record) {
                if (kind == TzeListKind::Bookings)
                    RecordChanged(record);
            });
    connect(&session, &TzeSession::TextsChanged, this, [this] { TextsChanged(); });
    // Filled without a model reset: no view can be attached while the constructor runs.
    CollectRows();
}

bool TBookingTableModel::Shows(const TzeProjektBuchung& booking) const
{
    // Exported bookings show only in the archive and the others only in the current view, so each
    // booking belongs to exactly one of the two views.
    return (booking.ExportedAt != 0) == (FView == TView::Archive);
}

void TBookingTableModel::Fill()
{
    beginResetModel();
    CollectRows();
    endResetModel();
    emit Filled();
}

// Keeps the session list's order, and every stored check restarts from the booking's validity, so
// manual box states not written to the booking are lost on refill.
void TBookingTableModel::CollectRows()
{
    const TzeProjektBuchungslist& bookings = FSession.Bookings();
    FRows.clear();
    FChecked.clear();
    for (int i = 0; i < bookings.Count(); ++i)
        if (Shows(*bookings[i])) {
            FRows.push_back(bookings[i]);
            if (FView == TView::Current && FStoreChecks)
                FChecked[bookings[i]] = bookings[i]->IsValid();
        }
}

void TBookingTableModel::OnAboutToBeReset(TzeListKind kind)
{
    if (kind != TzeListKind::Bookings)
        return;
    // The reset is split over two session signals. The rows are emptied here so no view reads a
    // pointer while the list is rebuilt, and OnReset ends what this begins.
    beginResetModel();
    FRows.clear();
    FChecked.clear();
}

void TBookingTableModel::OnReset(TzeListKind kind)
{
    if (kind != TzeListKind::Bookings)
        return;
    // The rows are collected again from the rebuilt list before the reset ends.
    CollectRows();
    endResetModel();
    emit Filled();
}

TzeProjektBuchung* TBookingTableModel::BookingAt(int row) const
{
    // The rows refer to records of the session's booking list, which the
    // session lets the views change through its setters.
    return const_cast<TzeProjektBuchung*>(
        static_cast<const TzeProjektBuchung*>(FRows[static_cast<size_t>(row)]));
}

const TNoxPersistent* TBookingTableModel::RecordAt(int row) const
{
    return BookingAt(row);
}

std::string TBookingTableModel::DisplayText(int row, int column) const
{
    // data() hands the text over as a QString, which repairs invalid UTF-8.
    return AsByQString(CellText(*BookingAt(row), column));
}

// Typed values per field for the base class; unset times become null, as in TimeValue.
std::vector<std::pair<const char*, QVariant>> TBookingTableModel::RecordFields(int row) const
{
    const TzeProjektBuchung* b = BookingAt(row);
    return {{"Employee", b->Employee},
            {"Project", ToQ(b->Project)},
            {"ScanBegin", TimeValue(b->ScanBegin)},
            {"Begin", TimeValue(b->Begin)},
            {"End", TimeValue(b->End)},
            {"ExportedAt", TimeValue(b->ExportedAt)},
            {"BookingText", ToQ(b->BookingText)},
            {"CostCentre", ToQ(b->CostCentre)},
            {"ScannerId", ToQ(b->ScannerId)},
            {"ManuallyValid", b->ManuallyValid},
            {"Incomplete", b->IsIncomplete()}};
}

std::vector<int> TBookingTableModel::ViewColumnOrder() const
{
    // The archive shows its six columns in model order. The current view puts Betreff and Kunde
    // after Projekt and lists eleven columns, leaving colExportiertAm out.
    if (FView == TView::Archive)
        return {0, 1, 2, 3, 4, 5};
    return {colMitarbeiter, colProjekt,      colBetreff,      colKunde,     colDatum,  colBeginn,
            colEnde,        colBuchungstext, colKostenstelle, colKostenart, colLohnart};
}

bool TBookingTableModel::IsChecked(const TzeProjektBuchung& booking) const
{
    auto it = FChecked.find(&booking);
    // A stored check wins; without one the box follows the booking's live validity.
    return it != FChecked.end() ? it->second : booking.IsValid();
}

std::string TBookingTableModel::CellText(const TzeProjektBuchung& booking, int column) const
{
    return BuchTreeGetText(&booking, column, FSession.BookingTextContext());
}

int TBookingTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TBookingTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return FView == TView::Archive ? ArchiveColumnCount : CurrentColumnCount;
}

QVariant TBookingTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TzeProjektBuchung& b = *BookingAt(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return ToQ(CellText(b, column));
    case Qt::CheckStateRole:
        // The box and its spoken description exist only in the current view's employee column.
        if (FView == TView::Current && column == colMitarbeiter)
            return IsChecked(b) ? Qt::Checked : Qt::Unchecked;
        break;
    case Qt::AccessibleDescriptionRole:
        if (FView == TView::Current && column == colMitarbeiter)
            return IsChecked(b) ? QStringLiteral("gültig") : QStringLiteral("nicht gültig");
        break;
    case Qt::ToolTipRole:
        if (FView == TView::Current) {
            const TzeSettings& settings = FSession.Settings();
            // The tooltip gives the reason a booking is held back from export; with no reason
            // there is no tooltip.
            std::string reason =
                ExportHoldText(b, settings, settings.ProjectNumberFormat, FSession.Clock().Now());
            if (!reason.empty())
                return ToQ(reason);
        }
        break;
    case QuarnelRole::RowState:
        // Incomplete takes precedence over the validity state.
        if (b.IsIncomplete())
            return static_cast<int>(TRowState::Incomplete);
        return static_cast<int>(b.IsValid() ? TRowState::Normal : TRowState::NotValid);
    case QuarnelRole::CellError:
        // Flags a negative employee number and an end before the begin.
        if (column == colMitarbeiter)
            return b.Employee < 0;
        if (column == colEnde)
            return b.End < b.Begin;
        return false;
    case QuarnelRole::Raw:
        switch (column) {
        case colMitarbeiter:
            return b.Employee;
        case colProjekt:
            return ToQ(b.Project);
        case colDatum:
        // Date and begin both give the full begin date and time.
        case colBeginn:
            return TimeValue(b.Begin);
        case colEnde:
            return TimeValue(b.End);
        case colExportiertAm:
            return TimeValue(b.ExportedAt);
        case colBuchungstext:
            return ToQ(b.BookingText);
        case colKostenstelle:
            return ToQ(b.CostCentre);
        default:
            return ToQ(CellText(b, column));
        }
    }
    return {};
}

bool TBookingTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || FReadOnly || FView != TView::Current)
        return false;
    if (role == Qt::CheckStateRole && index.column() == colMitarbeiter) {
        const bool valid = value.toInt() == Qt::Checked;
        // The box is part of the change: who watches the session sees it
        // before and after.
        FSession.EditBooking(BookingAt(index.row()), [this, valid](TzeProjektBuchung& b) {
            FChecked[&b] = valid;
            b.SetManuallyValid(valid);
        });
        return true;
    }
    if (role == Qt::EditRole) {
        SetCellText(index, FromQ(value.toString()));
        return true;
    }
    return false;
}

Qt::ItemFlags TBookingTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FView == TView::Current && !FReadOnly) {
        if (index.column() == colMitarbeiter)
            flags |= Qt::ItemIsUserCheckable;
        // Editable are the columns up to colKostenstelle except the export column, matching the
        // columns SetCellText handles.
        if (index.column() <= colKostenstelle && index.column() != colExportiertAm)
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

QVariant TBookingTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const headers[CurrentColumnCount] = {
        "Mitarbeiter",  "Projekt",      "Datum",   "Beginn", "Ende",      "",
        "Buchungstext", "Kostenstelle", "Betreff", "Kunde",  "Kostenart", "Lohnart"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return {};
    // The archive reuses the same header names; the export column is named only there and stays
    // blank in the current view.
    if (section == colExportiertAm && FView == TView::Archive)
        return QStringLiteral("exportiert am");
    return QString::fromUtf8(headers[section]);
}

std::optional<TColumnEditor> TBookingTableModel::ColumnEditor(const QModelIndex& index) const
{
    if (!index.isValid() || FReadOnly || FView != TView::Current ||
        index.column() > colKostenstelle)
        return std::nullopt;
    std::optional<TColumnEditor> editor =
        BookingAt(index.row())->CreateColumnEditor(index.column(), FSession.MasterData());
    // A clerk looks for a name, not for a personnel number's place.
    if (editor && index.column() == colMitarbeiter) {
        const QCollator collator = UserCollator();
        // Stable, so names the collator finds equal keep the order CreateColumnEditor gave.
        std::stable_sort(editor->Choices.begin(), editor->Choices.end(),
                         [&](const std::string& a, const std::string& b) {
                             return collator.compare(ToQ(a), ToQ(b)) < 0;
                         });
    }
    return editor;
}

void TBookingTableModel::SetStoredCheck(const TzeProjektBuchung& booking, bool checked)
{
    // Ignored unless checks are stored and this is the current view, as elsewhere in this model.
    if (FStoreChecks && FView == TView::Current)
        FChecked[&booking] = checked;
}

std::string TBookingTableModel::SetCellText(const QModelIndex& index, const std::string& text)
{
    // Returns CheckProject's message for the project column and an empty string otherwise; text
    // that does not parse as a date or time changes nothing.
    if (!index.isValid() || FReadOnly || FView != TView::Current)
        return {};
    TzeProjektBuchung* booking = BookingAt(index.row());
    TDateTime value = 0;
    switch (index.column()) {
    case colMitarbeiter: {
        int32_t nr = FSession.MasterData().PersonalNrOfName(text, booking->Employee);
        // The session is only asked to change the employee when the number actually differs.
        if (nr != booking->Employee)
            FSession.SetBookingEmployee(booking, nr);
        break;
    }
    case colProjekt:
        FSession.EditBooking(booking, [&](TzeProjektBuchung& b) { b.SetProject(text); });
        return CheckProject(text, FSession.Settings().ProjectNumberFormat);
    case colDatum:
        if (ParseUserDate(text, value))
            FSession.EditBooking(booking, [&](TzeProjektBuchung& b) {
                // Both ends move to the new day and keep their times of day, so a booking from
                // 08:00 to 12:00 keeps its span.
                TDateTime begin = value + TimeOf(b.Begin), end = value + TimeOf(b.End);
                b.SetBegin(begin);
                b.SetEnd(end);
            });
        break;
    case colBeginn:
        if (ParseUserTime(text, value))
            FSession.EditBooking(
                booking, [&](TzeProjektBuchung& b) { b.SetBegin(DateOf(b.Begin) + value); });
        break;
    case colEnde:
        if (ParseUserTime(text, value))
            FSession.EditBooking(booking,
                                 [&](TzeProjektBuchung& b) { b.SetEnd(DateOf(b.Begin) + value); });
        break;
    case colBuchungstext:
        FSession.EditBooking(booking, [&](TzeProjektBuchung& b) { b.SetBookingText(text); });
        break;
    case colKostenstelle:
        FSession.EditBooking(booking, [&](TzeProjektBuchung& b) { b.SetCostCentre(text); });
        break;
    default:
        break;
    }
    return {};
}

void TBookingTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount() || FRows.empty())
        return;
    const size_t n = FRows.size();
    std::vector<int> rows;
    // Date sorts by the full begin. Begin and end sort by time of day alone, so bookings of
    // different days interleave by clock time.
    if (column == colDatum || column == colBeginn || column == colEnde) {
        std::vector<TDateTime> keys(n);
        for (size_t i = 0; i < n; ++i) {
            const TzeProjektBuchung* b = BookingAt(static_cast<int>(i));
            keys[i] =
                column == colDatum ? b->Begin : TimeOf(column == colBeginn ? b->Begin : b->End);
        }
        rows = TableSort::StableOrder(keys, order);
    } else {
        std::vector<std::string> texts(n);
        TBookingTextContext context = FSession.BookingTextContext();
        for (size_t i = 0; i < n; ++i)
            texts[i] = BuchTreeGetText(BookingAt(static_cast<int>(i)), column, context);
        // Other columns sort by collation rank of the shown text; StableOrder keeps ties in their
        // current order.
        rows = TableSort::StableOrder(TableSort::CollationRanks(texts), order);
    }
    ApplyOrder(FRows, rows);
}
