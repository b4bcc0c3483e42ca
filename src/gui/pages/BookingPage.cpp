/*
 * Serves both booking lists with one class: the current list "BuchTree" and the archive
 * "Archivtree", chosen by TKind. Each is a record grid over a TBookingTableModel, with a filter
 * bar, a totals row and a frozen employee column. The context menu's commands (delete marked,
 * delete old, undo export on the archive, change history) run inside a TCommandScope on the busy
 * guard and report through CommandDone. Deletions, undone exports and new bookings go through the
 * session's undo history. The current page also watches key presses application-wide, to open a
 * new booking on Ctrl+Plus while it is the shown page.
 */
#include "gui/pages/BookingPage.h"

#include "booking/Settings.h"
#include "booking/ZeProjektBuchung.h"
#include "gui/common/Builders.h"
#include "gui/common/CommandScope.h"
#include "gui/dialogs/ChangeHistoryDialog.h"
#include "gui/undo/UndoHistory.h"
#include "gui/views/BookingTotals.h"
#include "gui/views/FilterBar.h"
#include "gui/views/FrozenColumn.h"
#include "gui/views/RecordGrid.h"
#include "gui/views/ViewRecords.h"
#include "models/BookingTableModel.h"
#include "persist/DateTime.h"
#include "persist/UserDialogs.h"
#include "session/Commands.h"
#include "session/Session.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using B = TBookingTableModel;

// Keeps only whole minutes of the time of day. Example: 14:37:45 is 52,665,000 ms, 877 minutes, so
// 14:37:00.
TDateTime WholeMinutes(TDateTime value)
{
    // A value rounding up to the next midnight stays on its day.
    const int64_t minutes = std::min<int64_t>(TimeOfDayMSecs(value) / 60000, 24 * 60 - 1);
    return DateOf(value) +
           EncodeTime(static_cast<int>(minutes / 60), static_cast<int>(minutes % 60), 0);
}

// Each entry is a model column and its width; the third value marks the column hidden, here
// ExportiertAm.
TViewLayout BuchTreeLayout()
{
    TViewLayout layout;
    // Screen order: Mitarbeiter, Projekt, Betreff, Kunde, Datum, Beginn,
    // Ende, (hidden ExportiertAm), Buchungstext, Kostenstelle, Kostenart,
    // Lohnart.
    layout.Columns = {{B::colMitarbeiter, 120}, {B::colProjekt, 250},
                      {B::colBetreff, 50},      {B::colKunde, 100},
                      {B::colDatum, 60},        {B::colBeginn, 100},
                      {B::colEnde, 100},        {B::colExportiertAm, 50, true},
                      {B::colBuchungstext, 50}, {B::colKostenstelle, 70},
                      {B::colKostenart, 50},    {B::colLohnart, 50}};
    layout.Colours = TRowColours::Bookings;
    return layout;
}

// The archive shows fewer columns, ExportiertAm among them.
TViewLayout ArchivtreeLayout()
{
    TViewLayout layout;
    layout.Columns = {{B::colMitarbeiter, 120}, {B::colProjekt, 250}, {B::colDatum, 60},
                      {B::colBeginn, 100},      {B::colEnde, 100},    {B::colExportiertAm, 50}};
    layout.Colours = TRowColours::Bookings;
    return layout;
}

} // namespace

TBookingPage::TBookingPage(TKind kind, TzeSession& session, IUserDialogs& ui, IBusyGuard& busy,
                           QWidget* parent)
    : QWidget(parent), FKind(kind), FSession(session), FUi(ui), FBusy(busy),
      FModel(new TBookingTableModel(session,
                                    kind == TKind::Current ? B::TView::Current : B::TView::Archive))
{
    const bool current = kind == TKind::Current;
    setObjectName(current ? QStringLiteral("TabSheet3") : QStringLiteral("TabSheet4"));
    auto* page = new QVBoxLayout(this);
    FView = NewRecordGrid(current ? QStringLiteral("BuchTree") : QStringLiteral("Archivtree"),
                          FModel, current ? BuchTreeLayout() : ArchivtreeLayout(), ui, this);
    FView->setAccessibleName(current ? QStringLiteral("Projektbuchungen")
                                     : QStringLiteral("Archiv"));
    // Only the current list gets edit triggers and feeds its edits into the undo history.
    if (current) {
        FView->setEditTriggers(ClerkEditTriggers);
        TUndoHistory::Of(session).WatchEdits(*FModel);
    }
    // The filter bar gets the grid's shown columns, the employee, date and project columns, and
    // whether this is the current list; NewBooking reads its employee field.
    FFilterBar = new TFilterBar(
        *FView,
        {ShownColumns(FView->Layout()), B::colMitarbeiter, B::colDatum, B::colProjekt, current},
        session, this);
    FTotals = new TBookingTotals(*FView, this);
    new TFrozenColumn(*FView, B::colMitarbeiter);
    page->addWidget(FFilterBar);
    page->addWidget(FView);
    page->addWidget(FTotals);
    BuildMenu();
    // The filter sits on the application, so Ctrl+Plus is seen whichever control has focus; the
    // destructor removes it.
    if (current)
        qApp->installEventFilter(this);
}

TBookingPage::~TBookingPage()
{
    qApp->removeEventFilter(this);
}

// FUndoExport is made only for the archive; on the current page it stays null, which SetReadOnly
// checks.
void TBookingPage::BuildMenu()
{
    if (FKind == TKind::Current) {
        FMenu = NewContextMenu("BuchtreeMenu", *FView);
        FDeleteMarked =
            AddMenuEntry(*FMenu, *FView, "KillBuchTreeItems", "markierte Buchungen löschen", true);
        FDeleteOld = AddMenuEntry(*FMenu, *FView, "AlteBuchungenlschen2", "Alte Buchungen löschen");
    } else {
        FMenu = NewContextMenu("ArchivTreeMenu", *FView);
        FMenu->setToolTipsVisible(true);
        FDeleteMarked =
            AddMenuEntry(*FMenu, *FView, "killArchivTreeItems", "markierte Buchungen löschen", true,
                         "Löscht die markierten Buchungen endgültig");
        FUndoExport = AddMenuEntry(
            *FMenu, *FView, "Exportrckgngig1", "Export rückgängig", false,
            "Macht den Export für die markierten Buchungen rückgängig. (Diese erscheinen dann "
            "wieder in der Liste Projektbuchungen)");
        FDeleteOld = AddMenuEntry(*FMenu, *FView, "AlteBuchungenlschen1", "Alte Buchungen löschen");
        connect(FUndoExport, &QAction::triggered, this, &TBookingPage::UndoExport);
    }
    connect(FDeleteMarked, &QAction::triggered, this, &TBookingPage::DeleteMarked);
    connect(FDeleteOld, &QAction::triggered, this, &TBookingPage::DeleteOld);
    FMenu->addSeparator();
    FChangeHistory = AddMenuEntry(*FMenu, *FView,
                                  FKind == TKind::Current ? "BuchTreeAenderungsverlauf"
                                                          : "ArchivTreeAenderungsverlauf",
                                  "Änderungsverlauf");
    // The menu "Bearbeiten" owns the key; here it is only shown.
    FChangeHistory->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    // With a widget context the key acts only while the grid has focus, so it does not compete
    // with the menu's shortcut.
    FChangeHistory->setShortcutContext(Qt::WidgetShortcut);
    connect(FChangeHistory, &QAction::triggered, this, &TBookingPage::ShowChangeHistory);
}

void TBookingPage::ShowChangeHistory()
{
    // The change history is that of the booking at the cursor, not of the selection; with no
    // current record nothing opens.
    const auto* booking =
        static_cast<const TzeProjektBuchung*>(RecordOfIndex(FView->currentIndex()));
    if (!booking)
        return;
    // The dialog is a child of the page and opens without blocking it.
    auto* dialog =
        new TChangeHistoryDialog(QString::fromStdString(TzeSession::JournalRecordOf(*booking)),
                                 FSession.JournalOfBooking(*booking), this);
    dialog->show();
}

void TBookingPage::FocusFind()
{
    FFilterBar->FocusFind();
}

void TBookingPage::Fill()
{
    FModel->Fill();
}

void TBookingPage::SetReadOnly()
{
    if (FKind == TKind::Current) {
        FModel->SetReadOnly(true);
        FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    for (QAction* action : {FDeleteMarked, FDeleteOld, FUndoExport})
        if (action)
            action->setEnabled(false);
}

// Example: count 3 gives "Soll der Export der 3 markierten Buchungen rückgängig gemacht werden?"
// followed by the warning.
std::string TBookingPage::UndoExportQuestion(int count)
{
    return (count == 1 ? std::string("Soll der Export der markierten Buchung")
                       : "Soll der Export der " + std::to_string(count) + " markierten Buchungen") +
           " rückgängig gemacht werden?\r\nSie werden beim nächsten Export noch einmal "
           "geschrieben. Hat das ERP die Exportdatei schon eingelesen, sind sie dort schon "
           "gebucht und würden doppelt gezählt.";
}

std::string TBookingPage::DeleteBookingsText(int count)
{
    if (count == 1)
        return "Soll die markierte Buchung wirklich gelöscht werden?";
    return "Sollen die " + std::to_string(count) +
           " markierten Buchungen wirklich gelöscht werden?";
}

void TBookingPage::DeleteMarked()
{
    TDialogCommand dialogs(FUi, "Buchungen löschen");
    const std::vector<const TzeProjektBuchung*> marked =
        As<TzeProjektBuchung>(FView->SelectedRecords());
    // Nothing marked: nothing to ask about.
    if (marked.empty() || !Confirmed(FUi, DeleteBookingsText(static_cast<int>(marked.size()))))
        return;
    // The command counts as running only from here, after the question has been answered.
    TCommandScope command(FBusy);
    {
        // The grid does not repaint during the deletion; the scope ends at the brace, before the
        // message goes out.
        TNoRepaint frozen(FView);
        TUndoHistory::Of(FSession).DeleteBookings(marked);
    }
    emit CommandDone(Counted(static_cast<long long>(marked.size()), "Buchung", "Buchungen") +
                     QStringLiteral(" gelöscht"));
}

void TBookingPage::DeleteOld()
{
    TCommandScope command(FBusy);
    // There is no question here; the grid's row records go to DeleteOldBookings, and its count and
    // the setting OldItems make the message.
    const int deleted = DeleteOldBookings(FSession, As<TzeProjektBuchung>(RowRecords(*FView)));
    emit CommandDone(
        OldRecordsDeleted(deleted, "alte Buchung", "alte Buchungen", FSession.Settings().OldItems));
}

void TBookingPage::UndoExport()
{
    const std::vector<const TzeProjektBuchung*> marked =
        As<TzeProjektBuchung>(FView->SelectedRecords());
    // With nothing marked there is no question; UndoExport still runs, returns 0 and the message
    // says that no exported booking was marked.
    if (!marked.empty()) {
        // The export file may already be in the ERP: the bookings would be
        // paid twice after the next export.
        TDialogCommand dialogs(FUi, "Export rückgängig");
        // The default answer is No, so Enter does not undo the export.
        if (FUi.Ask(TMsgType::Confirmation, UndoExportQuestion(static_cast<int>(marked.size())),
                    TMsgButtons::YesNo, TMsgResult::No) != TMsgResult::Yes)
            return;
    }
    TCommandScope command(FBusy);
    const int undone = TUndoHistory::Of(FSession).UndoExport(marked);
    // The bookings move between the two pages.
    emit BookingsMoved();
    emit CommandDone(undone == 0
                         ? QStringLiteral("Keine exportierte Buchung markiert")
                         : QStringLiteral("Export für ") + Counted(undone, "Buchung", "Buchungen") +
                               QStringLiteral(" rückgängig gemacht"));
}

// Inside a QStackedWidget, such as the tab widget's pages, the page counts as shown only when it
// is the current one; otherwise its visibility decides.
bool TBookingPage::IsShownPage() const
{
    auto* stack = qobject_cast<const QStackedWidget*>(parentWidget());
    return stack ? stack->currentWidget() == this : isVisible();
}

bool TBookingPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // Keys for other windows, dialogs among them, are passed on untouched.
    if (widget->window() != window())
        return QWidget::eventFilter(watched, event);
    // A key its control ignores travels up to the parents and past this
    // filter again: only its first receiver counts.
    if (event == FLastKey && FLastKeyReceiver && widget->isAncestorOf(FLastKeyReceiver)) {
        FLastKeyReceiver = widget;
        return QWidget::eventFilter(watched, event);
    }
    FLastKey = event;
    FLastKeyReceiver = widget;
    // The plus of the keypad comes with KeypadModifier, that of the main
    // keyboard without; other modifiers do not matter.
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_Plus && IsShownPage())
        NewBooking();
    return QWidget::eventFilter(watched, event);
}

void TBookingPage::NewBooking()
{
    // The archive and the read-only mode make no bookings.
    if (FKind != TKind::Current || FModel->IsReadOnly())
        return;
    FView->EndEdit();
    // In an empty list, the first five columns get starting widths scaled for the screen.
    if (FSession.Bookings().Count() == 0) {
        const int widths[] = {150, 150, 100, 100, 100};
        for (int column = 0; column < 5; ++column)
            FView->setColumnWidth(column, FView->ScaledWidth(widths[column]));
    }
    const TDateTime now = FSession.Clock().Now();
    auto* current = static_cast<const TzeProjektBuchung*>(RecordOfIndex(FView->currentIndex()));
    // With one employee filtered the clerk is completing that employee's
    // days: the new booking follows the employee's latest one.
    if (const QVariant filtered = FFilterBar->EmployeeField()->currentData();
        filtered.isValid() && filtered.toInt() >= 0) {
        const int employee = filtered.toInt();
        const TzeProjektBuchungslist& bookings = FSession.Bookings();
        const TzeProjektBuchung* latest = nullptr;
        for (int i = 0; i < bookings.Count(); ++i) {
            const TzeProjektBuchung* b = bookings[i];
            // Only bookings not yet exported count; of them the one with the latest Begin wins.
            if (b->Employee == employee && b->ExportedAt == 0 &&
                (!latest || b->Begin > latest->Begin))
                latest = b;
        }
        if (latest)
            current = latest;
    }
    // Nobody books seconds.
    TDateTime begin = current ? (current->End != 0 ? current->End : current->Begin) : 0;
    if (begin == 0)
        begin = now;
    begin = WholeMinutes(begin);
    // The row is taken before the new booking enters the model.
    const int currentRow = current ? FModel->RowOf(current) : -1;

    std::unique_ptr<TzeProjektBuchung> fresh = NewManualBooking(now);
    fresh->SetBegin(begin);
    const TzeProjektBuchung* booking = TUndoHistory::Of(FSession).NewBooking(std::move(fresh));
    // When the undo history returns no booking, the grid is left as it was.
    if (!booking)
        return;
    // A sorted view places the new booking by sorting again; otherwise it goes right below the
    // current booking.
    if (FView->SortColumn() >= 0)
        FModel->sort(FView->SortColumn(), FView->SortDirection());
    else if (currentRow >= 0)
        FModel->MoveRecord(booking, currentRow + 1);
    const QModelIndex cell = ViewIndexOf(*FView, booking, B::colMitarbeiter);
    // A booking with no cell in the view, for example one the filter hides, is neither selected
    // nor edited.
    if (!cell.isValid())
        return;
    FView->clearSelection();
    FView->setFocus();
    FView->setCurrentIndex(cell);
    FView->selectionModel()->select(cell, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    FView->scrollTo(cell);
    // The editor opens on the employee column, the first value the clerk fills in.
    FView->edit(cell);
}
