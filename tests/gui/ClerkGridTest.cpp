// The grids driven as a clerk drives them: moving never edits, the keys
// that do, undo and redo of every change (checked in the Scanlist.bin the
// window saves), the new booking below the current row, and confirmations
// that count and default to "Nein".

#include "GuiTestSupport.h"
#include "booking/AccountData.h"
#include "booking/DomainData.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "gui/dialogs/ChangeHistoryDialog.h"
#include "gui/pages/AbsencePage.h"
#include "gui/pages/BookingPage.h"
#include "gui/undo/UndoHistory.h"
#include "gui/views/FilterBar.h"
#include "models/BookingTableModel.h"
#include "session/Session.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <sstream>

namespace fs = std::filesystem;

namespace {

using B = TBookingTableModel;

// Every stored field of the lists, in list order: what Scanlist.bin holds.
std::string Dump(const TzeScanList& scans, const TzeProjektBuchungslist& bookings)
{
    std::ostringstream out;
    // With 17 significant digits every double time stamp prints distinctly, so even a last-bit
    // change after a save or an undo makes the dumps differ.
    out.precision(17);
    for (int i = 0; i < scans.Count(); ++i) {
        const TzeScan& s = *scans[i];
        out << "S " << s.ScannerId << '|' << s.Barcode << '|' << s.CodeType << '|' << s.ScanTime
            << '|' << s.BookingText << '\n';
    }
    for (int i = 0; i < bookings.Count(); ++i) {
        const TzeProjektBuchung& b = *bookings[i];
        out << "B " << b.Employee << '|' << b.ScannerId << '|' << b.Project << '|' << b.ScanBegin
            << '|' << b.Begin << '|' << b.End << '|' << b.ExportedAt << '|' << b.BookingText << '|'
            << b.CostCentre << '|' << b.ManuallyValid << '\n';
    }
    return out.str();
}

std::string DumpFile(const fs::path& file)
{
    // Loads the saved file and dumps it with the same format as Lists, so the file on disk and the
    // lists in memory compare as plain strings.
    TScanListContent content = LoadScanList(file);
    return Dump(*content.Scans, *content.Bookings);
}

// Marks one row alone, whatever modifier keys the platform thinks held.
void Mark(TRecordView& view, int row)
{
    // Selecting through the selection model sidesteps keyboard modifiers, so exactly one whole row
    // ends up marked.
    view.selectionModel()->select(view.model()->index(row, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void Press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(widget, key, modifiers);
    // The events the key leaves queued are processed before returning, so the caller's checks see
    // their effects.
    QCoreApplication::processEvents();
}

class TClerkGridTest : public TWindowTest
{
protected:
    TOpenWindow OpenWindow()
    {
        // The window is given the fixed clock, so new bookings take a known time, and the splash
        // screen is off so nothing else grabs focus.
        TProgramOptions options = Options(Ui);
        options.Clock = &Clock;
        options.ShowSplash = false;
        return TOpenWindow(std::make_unique<TProgram>(std::move(options)));
    }
    TRecordView& Bookings(TZeiterfassung_Mainform& form) { return *form.BookingPage()->View(); }
    const TzeProjektBuchung* Booking(TZeiterfassung_Mainform& form, int row)
    {
        // Assumes the booking page's model is a B; BookingAt maps a view row, after sorting and
        // filtering, to the booking shown there.
        return static_cast<B*>(Bookings(form).RecordModel())->BookingAt(row);
    }
    std::string Lists(TZeiterfassung_Mainform& form)
    {
        return Dump(form.Session().Scans(), form.Session().Bookings());
    }
    void Undo(TZeiterfassung_Mainform& form)
    {
        // Ctrl+Z goes to whatever widget holds the focus, so undo must work from wherever the
        // clerk is; the form argument is not used.
        Press(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        (void)form;
    }

    TFixedClock Clock{At(Tuesday, 17, 0)};
};

} // namespace

TEST_F(TClerkGridTest, MovingNeverOpensAnEditorNorChangesARecord)
{
    auto form = OpenWindow();
    WaitForDocuments(*form);
    ShowOn(*form, form->BookingPage());
    TRecordView& view = Bookings(*form);
    // Snapshot of every stored field; the navigation below must leave it unchanged.
    const std::string lists = Lists(*form);
    // The page shown: no editor sits on the current row.
    EXPECT_FALSE(view.IsEditing());
    view.setFocus();
    view.setCurrentIndex(view.model()->index(RowB, B::colBeginn));
    struct
    {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Row, Column;
    } keys[] = {{Qt::Key_Up, {}, RowA, B::colBeginn},
                {Qt::Key_Down, {}, RowB, B::colBeginn},
                {Qt::Key_Right, {}, RowB, B::colEnde},
                {Qt::Key_Left, {}, RowB, B::colBeginn},
                {Qt::Key_PageDown, {}, RowC, B::colBeginn},
                {Qt::Key_PageUp, {}, RowD, B::colBeginn},
                {Qt::Key_End, {}, RowD, B::colLohnart},
                {Qt::Key_Home, {}, RowD, B::colMitarbeiter},
                {Qt::Key_End, Qt::ControlModifier, RowC, B::colLohnart},
                {Qt::Key_Home, Qt::ControlModifier, RowD, B::colMitarbeiter}};
    // Each entry starts where the previous key left the cursor. PageUp and Ctrl+Home land on RowD
    // and Ctrl+End on RowC, so the expectations treat RowD as the top row and RowC as the bottom
    // one.
    for (const auto& k : keys) {
        // The trace names the key and its modifiers, so a failing step is identifiable.
        SCOPED_TRACE(QKeySequence(k.Key | k.Modifiers).toString().toStdString());
        Press(&view, k.Key, k.Modifiers);
        EXPECT_FALSE(view.IsEditing());
        EXPECT_EQ(view.currentIndex().row(), k.Row);
        EXPECT_EQ(view.currentIndex().column(), k.Column);
    }
    // A click, a second click and a right click on a cell: current, no editor.
    const QRect cell = view.visualRect(view.model()->index(RowA, B::colProjekt));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    // Waiting past the double-click interval keeps the next click from pairing with these two into
    // a double click, which does open an editor.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(view.currentIndex(), view.model()->index(RowA, B::colProjekt));
    EXPECT_FALSE(view.IsEditing());
    const QRect other = view.visualRect(view.model()->index(RowF, B::colEnde));
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, other.center());
    QCoreApplication::processEvents();
    // The right click opens the page's context menu; it is closed so that it does not hold the
    // focus for the rest of the test.
    form->BookingPage()->Menu()->close();
    EXPECT_EQ(view.currentIndex(), view.model()->index(RowF, B::colEnde));
    EXPECT_FALSE(view.IsEditing());
    // Clicks and keys together changed nothing in the lists.
    EXPECT_EQ(Lists(*form), lists);

    // Up, Up, Entf from "undefiniert": the delete of the marked booking is
    // asked for; nothing of "Beginn" is cleared.
    view.setFocus();
    view.setCurrentIndex(view.model()->index(RowC, B::colBeginn));
    Press(&view, Qt::Key_Up);
    Press(&view, Qt::Key_Up);
    Ui.Messages.clear();
    // The answer No is queued before the key, so the question is answered at once and the lists
    // must stay as they were.
    Ui.Answers = {TMsgResult::No};
    Press(&view, Qt::Key_Delete);
    ASSERT_EQ(Ui.Texts(),
              std::vector<std::string>{"Soll die markierte Buchung wirklich gelöscht werden?"});
    // The default button is No, so an Enter pressed by mistake keeps the booking.
    EXPECT_EQ(Ui.Messages[0].Default, TMsgResult::No);
    EXPECT_EQ(Lists(*form), lists);
    form->close();
}

TEST_F(TClerkGridTest, EditingStartsWithF2EnterDoubleClickOrATypedCharacter)
{
    auto form = OpenWindow();
    WaitForDocuments(*form);
    ShowOn(*form, form->BookingPage());
    TRecordView& view = Bookings(*form);
    const TzeProjektBuchung* a = Booking(*form, RowA);
    const QModelIndex text = view.model()->index(RowA, B::colBuchungstext);
    struct
    {
        const char* Name;
        std::function<void()> Start;
        // A null string means the editor must show the stored booking text; a typed start must
        // show only the typed character.
        QString Typed; // what the editor then holds
    } starts[] = {
        {"F2", [&] { Press(&view, Qt::Key_F2); }, QString()},
        {"Enter", [&] { Press(&view, Qt::Key_Return); }, QString()},
        {"double click",
         [&] {
             // The press of the second click, then the double click.
             const QPoint at = view.visualRect(text).center();
             // A plain click first, then the double click: the same order of events a real double
             // click produces.
             QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
             QCoreApplication::processEvents();
         },
         QString()},
        {"typing", [&] { QTest::keyClick(&view, 'x'); }, QStringLiteral("x")},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.Name);
        view.setFocus();
        view.setCurrentIndex(text);
        s.Start();
        ASSERT_TRUE(view.IsEditing());
        auto* line = qobject_cast<QLineEdit*>(view.OpenEditor());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(),
                  s.Typed.isNull() ? QString::fromStdString(a->BookingText) : s.Typed);
        // Escape: nothing stored.
        line->setText("verworfen");
        Press(line, Qt::Key_Escape);
        EXPECT_FALSE(view.IsEditing());
        // The check expects the booking text of RowA to start empty, so the Escape must have
        // thrown "verworfen" away.
        EXPECT_EQ(a->BookingText, "");
    }

    // Enter commits and stays; Tab commits and moves on without editing.
    view.setFocus();
    view.setCurrentIndex(text);
    // The typed 'D' opens the editor holding "D", and "ach" is appended in it, giving "Dach".
    QTest::keyClick(&view, 'D');
    QTest::keyClicks(view.OpenEditor(), "ach");
    Press(view.OpenEditor(), Qt::Key_Return);
    // The commit may finish only after queued events, so the loop waits up to 5 s for the editor
    // to close.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !view.IsEditing(); }, 5000));
    EXPECT_EQ(a->BookingText, "Dach");
    EXPECT_EQ(view.currentIndex(), text);
    Press(&view, Qt::Key_F2);
    auto* line = qobject_cast<QLineEdit*>(view.OpenEditor());
    ASSERT_NE(line, nullptr);
    line->setText("Dachrinne");
    Press(line, Qt::Key_Tab);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !view.IsEditing(); }, 5000));
    EXPECT_EQ(a->BookingText, "Dachrinne");
    // Tab commits and moves to the next column, colKostenstelle, without opening its editor; the
    // next check confirms that after further events.
    EXPECT_EQ(view.currentIndex(), view.model()->index(RowA, B::colKostenstelle));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.IsEditing());

    // Entf in an open editor, even one that has no use for it (a drop-down
    // list), never deletes the marked rows.
    Mark(view, RowA);
    view.setCurrentIndex(view.model()->index(RowA, B::colKostenstelle));
    Press(&view, Qt::Key_F2);
    // The cost-centre column edits through a drop-down list, which has no use for Entf.
    auto* centres = qobject_cast<QComboBox*>(view.OpenEditor());
    ASSERT_NE(centres, nullptr);
    centres->setFocus();
    Ui.Messages.clear();
    Press(centres, Qt::Key_Delete);
    // No question was asked, so the key never reached the view's delete of marked rows.
    EXPECT_TRUE(Ui.Messages.empty());
    Press(centres, Qt::Key_Escape);
    EXPECT_FALSE(view.IsEditing());
    // RowA still holds the same booking, so nothing was deleted or moved.
    EXPECT_EQ(view.RecordModel()->RowOf(a), RowA);

    // Space keeps toggling the check box, without an editor.
    const QModelIndex box = view.model()->index(RowA, B::colMitarbeiter);
    view.setCurrentIndex(box);
    // The state is read before the key, so the check can compare the states before and after.
    const QVariant checked = box.data(Qt::CheckStateRole);
    Press(&view, Qt::Key_Space);
    EXPECT_FALSE(view.IsEditing());
    EXPECT_NE(box.data(Qt::CheckStateRole), checked);
    // The check box in the employee column mirrors the booking's ManuallyValid flag.
    EXPECT_EQ(a->ManuallyValid, box.data(Qt::CheckStateRole).toInt() == Qt::Checked);
    form->close();
}

TEST_F(TClerkGridTest, EveryChangeIsUndoneAndRedoneIntoTheSavedLists)
{
    // Read before any window opens: the file as the fixture wrote it.
    const std::string original = DumpFile(Dir / "Scanlist.bin");
    std::string changed;
    // Two passes over fresh windows: the first only undoes and so saves the original state back,
    // which the second pass then reloads to undo and redo.
    for (bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "undone and redone" : "undone");
        auto form = OpenWindow();
        WaitForDocuments(*form);
        ShowOn(*form, form->BookingPage());
        TRecordView& view = Bookings(*form);
        // The history must start empty for the counts of seven below to hold.
        QUndoStack& stack = TUndoHistory::Of(form->Session()).Stack();
        ASSERT_EQ(stack.count(), 0);
        const TzeProjektBuchung* a = Booking(*form, RowA);
        // A and F are kept as pointers; after undo, F must be found again at RowF, so the undo is
        // expected to bring back the same object.
        const TzeProjektBuchung* f = Booking(*form, RowF);

        // A cell edit, typed.
        view.setFocus();
        view.setCurrentIndex(view.model()->index(RowA, B::colBuchungstext));
        QTest::keyClick(&view, 'n');
        QTest::keyClicks(view.OpenEditor(), "eu");
        Press(view.OpenEditor(), Qt::Key_Return);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !view.IsEditing(); }, 5000));
        ASSERT_EQ(a->BookingText, "neu");
        // A check box.
        view.setCurrentIndex(view.model()->index(RowB, B::colMitarbeiter));
        Press(&view, Qt::Key_Space);
        // A new booking, its employee chosen.
        view.setCurrentIndex(view.model()->index(RowA, B::colProjekt));
        // Ctrl+Plus adds a booking below RowA and opens its employee list; the addition and the
        // choice of employee are separate entries in the history.
        Press(&view, Qt::Key_Plus, Qt::ControlModifier);
        auto* names = qobject_cast<QComboBox*>(view.OpenEditor());
        ASSERT_NE(names, nullptr);
        names->setCurrentIndex(names->findText("Anna"));
        Press(names, Qt::Key_Return);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !view.IsEditing(); }, 5000));
        // The marked booking F deleted.
        view.setFocus();
        view.clearSelection();
        // RowOf is needed because the new booking shifted the rows below it.
        Mark(view, view.RecordModel()->RowOf(f));
        Ui.Answers = {TMsgResult::Yes};
        Press(&view, Qt::Key_Delete);
        // -1 means the view no longer shows F.
        ASSERT_EQ(view.RecordModel()->RowOf(f), -1);
        // The export of the archived booking taken back.
        ShowOn(*form, form->ArchivePage());
        Mark(*form->ArchivePage()->View(), 0);
        form->ArchivePage()->UndoExportAction()->trigger();
        ASSERT_EQ(form->ArchivePage()->View()->model()->rowCount(), 0);
        // The first scan deleted.
        ShowOn(*form, form->ScanPage());
        form->ScanPage()->View()->setFocus();
        Mark(*form->ScanPage()->View(), 0);
        Ui.Answers = {TMsgResult::Yes};
        Press(form->ScanPage()->View(), Qt::Key_Delete);
        // The list held three scans, so one is gone.
        ASSERT_EQ(form->Session().Scans().Count(), 2);

        // Cell edit, check box, new booking, employee, delete, export, scan.
        ASSERT_EQ(stack.count(), 7);
        if (!redo)
            changed = Lists(*form);
        // Seven undos take the stack back to its start, and the lists must equal the dump of the
        // file as first read.
        for (int step = 0; step < 7; ++step)
            Undo(*form);
        EXPECT_EQ(stack.index(), 0);
        EXPECT_EQ(Lists(*form), original);
        // The views show the lists again: F back in its row, the archive.
        EXPECT_EQ(view.RecordModel()->RowOf(f), RowF);
        EXPECT_EQ(form->ArchivePage()->View()->model()->rowCount(), 1);
        if (redo) {
            for (int step = 0; step < 7; ++step) {
                // Both redo keys.
                Press(QApplication::focusWidget(), step % 2 ? Qt::Key_Y : Qt::Key_Z,
                      step % 2 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            }
            EXPECT_EQ(stack.index(), 7);
            EXPECT_EQ(Lists(*form), changed);
        }
        form->close();
        form.reset();
        // After closing, the file holds the redone lists in the second pass and the original ones
        // in the first.
        EXPECT_EQ(DumpFile(Dir / "Scanlist.bin"), redo ? changed : original);
    }
}

TEST_F(TClerkGridTest, CommandsThatReplaceTheListsClearTheHistory)
{
    auto form = OpenWindow();
    ShowOn(*form, form->BookingPage());
    QUndoStack& stack = TUndoHistory::Of(form->Session()).Stack();
    TRecordView& view = Bookings(*form);
    Mark(view, RowF);
    Ui.Answers = {TMsgResult::Yes};
    // One confirmed delete puts one command on the stack and enables undo.
    form->BookingPage()->DeleteMarkedAction()->trigger();
    ASSERT_EQ(Ui.Texts(),
              std::vector<std::string>{"Soll die markierte Buchung wirklich gelöscht werden?"});
    ASSERT_EQ(stack.count(), 1);
    EXPECT_TRUE(form->UndoAction()->isEnabled());
    Ui.Answers = {TMsgResult::Yes};
    // Reorganising replaces the lists, so the stack is emptied and both undo and redo are
    // disabled.
    form->btnReorganize()->click();
    EXPECT_EQ(stack.count(), 0);
    EXPECT_FALSE(form->UndoAction()->isEnabled());
    EXPECT_FALSE(form->RedoAction()->isEnabled());
    form->close();
}

TEST_F(TClerkGridTest, ANewBookingFollowsTheCurrentRowWithItsEmployeeToChoose)
{
    auto form = OpenWindow();
    WaitForDocuments(*form);
    ShowOn(*form, form->BookingPage());
    TRecordView& view = Bookings(*form);
    // Bernd's booking A ends Monday 10:00:30: the new one begins 10:00.
    TzeProjektBuchung* a = const_cast<TzeProjektBuchung*>(Booking(*form, RowA));
    // 30.0 / 86400 of a day is 30 seconds, so A ends 30 seconds past the minute and the new
    // booking's begin shows that the seconds are dropped.
    form->Session().EditBooking(a, [&](TzeProjektBuchung& b) { b.SetEnd(b.End + 30.0 / 86400); });
    view.setFocus();
    view.setCurrentIndex(view.model()->index(RowA, B::colBuchungstext));
    Press(&view, Qt::Key_Plus, Qt::ControlModifier);
    const TzeProjektBuchung* added =
        form->Session().Bookings()[form->Session().Bookings().Count() - 1];
    // Employee -1 is "undefiniert" and End 0 leaves the booking open; ScanBegin carries the fixed
    // clock.
    EXPECT_EQ(added->Employee, -1);
    EXPECT_EQ(added->Begin, At(Monday, 10, 0));
    EXPECT_EQ(added->End, 0);
    EXPECT_EQ(added->ScanBegin, Clock.Now());
    // Sorted in below A, selected, the employee to be chosen.
    EXPECT_EQ(view.currentIndex(), view.model()->index(RowA + 1, B::colMitarbeiter));
    EXPECT_EQ(view.RecordModel()->RowOf(added), RowA + 1);
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1);
    ASSERT_TRUE(view.IsEditing());
    // The employee editor is a drop-down with nothing chosen, showing the placeholder instead.
    auto* names = qobject_cast<QComboBox*>(view.OpenEditor());
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->currentIndex(), -1);
    EXPECT_EQ(names->placeholderText(), "undefiniert");
    // Left open: the "Mitarbeiter" cell of the selected row stays red.
    Press(names, Qt::Key_Escape);
    ASSERT_FALSE(view.IsEditing());
    ASSERT_EQ(view.selectionModel()->selectedRows().size(), 1);
    // The colour is read from a grab of the viewport; the bounds allow for smoothing, so only a
    // clear red passes.
    QImage image = view.viewport()->grab().toImage();
    const QColor marker = CellColour(image, view, RowA + 1, B::colMitarbeiter);
    EXPECT_TRUE(marker.red() > 230 && marker.green() < 40 && marker.blue() < 40)
        << marker.name().toStdString();

    // In a view sorted by "Datum" descending, the row goes where the sort
    // puts it.
    ClickHeader(view, B::colDatum);
    if (view.SortDirection() != Qt::DescendingOrder)
        ClickHeader(view, B::colDatum);
    view.setFocus();
    view.setCurrentIndex(view.model()->index(0, B::colBuchungstext));
    const TzeProjektBuchung* current = Booking(*form, 0);
    Press(&view, Qt::Key_Plus, Qt::ControlModifier);
    // Escape leaves the employee editor unchosen; the booking stays.
    Press(QApplication::focusWidget(), Qt::Key_Escape);
    std::vector<TDateTime> begins;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        begins.push_back(Booking(*form, row)->Begin);
    // Sorted when read from the back means the begins fall from top to bottom; the current
    // booking's begin is printed if that fails.
    EXPECT_TRUE(std::is_sorted(begins.rbegin(), begins.rend())) << current->Begin;
    form->close();
}

// With one employee filtered, the new booking follows that employee's
// latest current booking, whatever row is current; archived ones do not
// count.
TEST_F(TClerkGridTest, WithOneEmployeeFilteredANewBookingFollowsThatEmployeesLastBooking)
{
    auto form = OpenWindow();
    WaitForDocuments(*form);
    ShowOn(*form, form->BookingPage());
    TRecordView& view = Bookings(*form);
    struct
    {
        int Employee;
        TDateTime Begin;
    } cases[] = {{1, At(Tuesday, 7, 0)}, {2, At(Tuesday, 8, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Employee);
        QComboBox* employee = form->BookingPage()->FilterBar()->EmployeeField();
        // The filter's entries carry the employee number as item data.
        const int index = employee->findData(c.Employee);
        ASSERT_GE(index, 0);
        employee->setCurrentIndex(index);
        view.setFocus();
        // Row 0 is made current on purpose: the new booking's begin must come from the filtered
        // employee, not from this row.
        view.setCurrentIndex(view.model()->index(0, B::colBuchungstext));
        Press(&view, Qt::Key_Plus, Qt::ControlModifier);
        Press(QApplication::focusWidget(), Qt::Key_Escape);
        const TzeProjektBuchung* added =
            form->Session().Bookings()[form->Session().Bookings().Count() - 1];
        // The expected begin differs per employee, so a begin taken from any other booking fails
        // one of the cases.
        EXPECT_EQ(added->Begin, c.Begin);
    }
    form->close();
}

// "Änderungsverlauf" of the current booking, from the menu "Bearbeiten" and
// from the grid's context menu: the clerk's edit and its undo, newest first.
TEST_F(TClerkGridTest, ChangeHistoryShowsAnEditAndItsUndoNewestFirst)
{
    auto form = OpenWindow();
    WaitForDocuments(*form);
    ShowOn(*form, form->BookingPage());
    TRecordView& view = Bookings(*form);
    const TzeProjektBuchung* booking = Booking(*form, RowB);
    const QString before = QString::fromStdString(booking->BookingText);
    const QModelIndex cell = view.model()->index(RowB, B::colBuchungstext);
    // Editing through the model with undo right after puts exactly two entries into the booking's
    // history.
    ASSERT_TRUE(view.model()->setData(cell, QStringLiteral("Dachrinne"), Qt::EditRole));
    ASSERT_EQ(booking->BookingText, "Dachrinne");
    TUndoHistory::Of(form->Session()).Stack().undo();
    ASSERT_EQ(QString::fromStdString(booking->BookingText), before);

    QAction* fromMenu = form->findChild<QAction*>(QStringLiteral("mnuAenderungsverlauf"));
    ASSERT_NE(fromMenu, nullptr);
    // The menu entry is reachable with Ctrl+H.
    EXPECT_EQ(fromMenu->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    QAction* fromGrid = form->BookingPage()->ChangeHistoryAction();
    ASSERT_NE(fromGrid, nullptr);
    EXPECT_TRUE(form->BookingPage()->Menu()->actions().contains(fromGrid));
    for (QAction* action : {fromMenu, fromGrid}) {
        SCOPED_TRACE(action->objectName().toStdString());
        view.setCurrentIndex(view.model()->index(RowB, B::colBuchungstext));
        // The booking of the current row is the one whose history opens.
        action->trigger();
        auto* dialog =
            form->findChild<TChangeHistoryDialog*>(QStringLiteral("ChangeHistoryDialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Änderungsverlauf"));
        auto* table = dialog->findChild<QTableView*>(QStringLiteral("ChangeHistoryTable"));
        ASSERT_NE(table, nullptr);
        EXPECT_FALSE(table->accessibleName().isEmpty());
        const QAbstractItemModel& rows = *table->model();
        ASSERT_EQ(rows.rowCount(), 2);
        // Columns used: 1 user, 3 action, 4 field, 5 old value, 6 new value; row 0 is the newest.
        auto text = [&](int row, int column) { return rows.index(row, column).data().toString(); };
        // Aktion, Feld, Alt, Neu: the undo first.
        EXPECT_EQ(text(0, 3), QStringLiteral("Rückgängig: Bearbeiten"));
        EXPECT_EQ(text(0, 4), QStringLiteral("Buchungstext"));
        EXPECT_EQ(text(0, 5), QStringLiteral("Dachrinne"));
        EXPECT_EQ(text(0, 6), before);
        EXPECT_EQ(text(1, 3), QStringLiteral("Bearbeiten"));
        EXPECT_EQ(text(1, 5), before);
        EXPECT_EQ(text(1, 6), QStringLiteral("Dachrinne"));
        EXPECT_FALSE(text(1, 1).isEmpty()); // the user
        dialog->findChild<QPushButton*>(QStringLiteral("btnChangeHistoryClose"))->click();
        QCoreApplication::processEvents();
        // Deleting deferred objects at once makes sure the closed dialog is destroyed, so the next
        // pass finds only a newly opened one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(form->findChild<TChangeHistoryDialog*>(), nullptr);
    }
}

TEST_F(TClerkGridTest, AbsencesAreTypedIntoTheMonthGridSavedAndUndone)
{
    auto form = OpenWindow();
    TAbsencePage* page = form->AbsencePage();
    ShowOn(*form, page);
    auto* grid = page->findChild<QTableView*>(QStringLiteral("AbsenceGrid"));
    auto* month = page->findChild<QDateEdit*>(QStringLiteral("edAbwesenheitenMonat"));
    auto* half = page->findChild<QCheckBox*>(QStringLiteral("cbHalbeTage"));
    ASSERT_TRUE(grid && month && half);
    // Each of the three widgets must carry a name of its own.
    ExpectNamedAndUnique({grid, month, half});
    // The clock's month, March 2015: Anna and Bernd by 31 days; the 1st is a
    // Sunday.
    EXPECT_EQ(month->text().toStdString(), "03.2015");
    ASSERT_EQ(grid->model()->rowCount(), 2);
    ASSERT_EQ(grid->model()->columnCount(), 31);
    // Column 0 is the 1st, a Sunday, filled solidly; the 2nd, a workday, has no brush.
    EXPECT_EQ(grid->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().style(),
              Qt::SolidPattern);
    EXPECT_EQ(grid->model()->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().style(),
              Qt::NoBrush);

    const fs::path file = Dir / AccountFileName(TAccountFile::Absences);
    // Day n of the month sits in column n - 1.
    auto cell = [&](int row, int day) { return grid->model()->index(row, day - 1); };
    auto text = [&](int row, int day) { return cell(row, day).data().toString().toStdString(); };
    const auto march = [](int day) { return EncodeDate(2015, 3, day); };
    // The cell alone current and marked, whatever modifier keys the platform
    // thinks held.
    auto put = [&](int row, int day) {
        // Setting the current index with ClearAndSelect marks that cell alone.
        grid->selectionModel()->setCurrentIndex(cell(row, day),
                                                QItemSelectionModel::ClearAndSelect);
    };

    // Anna, 2 to 4 March: "U" waits for a "B", Enter takes it.
    grid->setFocus();
    put(0, 1);
    // From the 1st, Right goes to the 2nd, and each Shift+Right extends the selection, so the 2nd
    // to the 4th are marked.
    Press(grid, Qt::Key_Right);
    Press(grid, Qt::Key_Right, Qt::ShiftModifier);
    Press(grid, Qt::Key_Right, Qt::ShiftModifier);
    Press(grid, Qt::Key_U);
    // A lone "U" is incomplete, since a "B" could follow, so nothing is written yet.
    EXPECT_FALSE(fs::exists(file));
    Press(grid, Qt::Key_Return);
    EXPECT_EQ(LoadAccountData(Dir.Path()).Absences,
              (std::vector<TAbsence>{{1, march(2), march(4), TAbsenceKind::Urlaub, false}}));
    EXPECT_EQ(text(0, 3), "U");

    // Bernd, 9 March, half a day at school: "BS" is whole at once.
    half->setFocus();
    // Space toggles the half-day check box before the next entry.
    Press(half, Qt::Key_Space);
    ASSERT_TRUE(half->isChecked());
    grid->setFocus();
    put(1, 9);
    Press(grid, Qt::Key_B);
    Press(grid, Qt::Key_S);
    // "BS" needs no Enter because no longer code can follow it; the half-day mark is shown as "½".
    EXPECT_EQ(text(1, 9), "BS½");
    // Bytes of the file with both absences, compared below after a refused delete and after an
    // undo.
    const std::string withSchool = ReadFileBytes(file);
    EXPECT_EQ(LoadAccountData(Dir.Path()).Absences.back(),
              (TAbsence{2, march(9), march(9), TAbsenceKind::Berufsschule, true}));

    // One day out of Anna's leave cannot be deleted: the tool's message,
    // the file as it was.
    Ui.Messages.clear();
    put(0, 3);
    // The 3rd lies inside the leave from the 2nd to the 4th, so deleting it alone is refused with
    // a message naming the whole range.
    Press(grid, Qt::Key_Delete);
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_NE(Ui.Messages[0].Text.find("02.03.2015 bis 04.03.2015"), std::string::npos)
        << Ui.Messages[0].Text;
    EXPECT_EQ(ReadFileBytes(file), withSchool);

    // The whole leave selected and deleted, then undone.
    put(0, 1);
    Press(grid, Qt::Key_Right);
    Press(grid, Qt::Key_Right, Qt::ShiftModifier);
    Press(grid, Qt::Key_Right, Qt::ShiftModifier);
    // The whole range selected, so Delete removes it and leaves only Bernd's day.
    Press(grid, Qt::Key_Delete);
    EXPECT_EQ(text(0, 2), "");
    EXPECT_EQ(LoadAccountData(Dir.Path()).Absences.size(), 1u);
    Undo(*form);
    EXPECT_EQ(text(0, 2), "U");
    // The undo restores the file byte for byte.
    EXPECT_EQ(ReadFileBytes(file), withSchool);
}
