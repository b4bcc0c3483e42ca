// In-place editing of bookings and personal scanners through the views'
// editors, as the user types.

#include "GuiTestSupport.h"
#include "booking/DomainData.h"
#include "booking/ZePersonalScanner.h"
#include "booking/ZeProjektBuchung.h"
#include "gui/settings/TabConfig.h"
#include "gui/views/RecordView.h"
#include "gui/widgets/TimeEdit.h"
#include "models/BookingTableModel.h"
#include "session/Session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

namespace {

using B = TBookingTableModel;

// Wraps the view's OpenEditor. Callers qobject_cast the result to check which editor type the
// current cell got, and null means none or another type.
QWidget* OpenEditor(TRecordView& view)
{
    return view.OpenEditor();
}

// Moves the focus to a cell, opens its editor with F2 (the personal
// scanners open it on focus) and answers the editor.
template <class Editor> Editor* EditCell(TRecordView& view, int row, int column)
{
    // The focus goes to the view first so that the F2 key click below reaches it.
    view.setFocus();
    view.setCurrentIndex(view.model()->index(row, column));
    // Lets the change of current index be handled, so IsEditing already shows an editor that
    // opened by itself (the personal scanners) before F2 is considered.
    QCoreApplication::processEvents();
    // F2 is sent only when no editor opened on focus.
    if (!view.IsEditing())
        QTest::keyClick(&view, Qt::Key_F2);
    EXPECT_TRUE(view.IsEditing()) << "no editor on " << row << "," << column;
    auto* editor = qobject_cast<Editor*>(OpenEditor(view));
    // The EXPECTs do not stop the helper, so callers ASSERT on the returned pointer before using
    // it.
    EXPECT_NE(editor, nullptr) << "wrong editor on " << row << "," << column;
    return editor;
}

// Enter confirms the edit; the view closes the editor afterwards.
void Confirm(TRecordView& view, QWidget* editor)
{
    // Return is sent to the editor widget, not to the view.
    QTest::keyClick(editor, Qt::Key_Return);
    // Closing the editor goes through the event loop, so the helper polls for up to 5000 ms. The
    // ASSERT only leaves this helper, which returns void.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !view.IsEditing(); }, 5000));
}

void ClickCheckBox(TRecordView& view, int row)
{
    // Column 0 holds the check box. The hit rectangle is computed the way the style lays out such
    // an item, so the click lands on the indicator and not on the text.
    QModelIndex index = view.model()->index(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.rect = view.visualRect(index);
    // The features and the text must match how the item is drawn, or the computed indicator
    // rectangle would differ from the painted one.
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option,
                                             view.viewport());
    // Clicking the centre of the indicator with no modifiers toggles the check state once.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(TWindowTest, EveryBookingColumnIsEditedThroughItsEditor)
{
    auto form = Open();
    WaitForDocuments(*form);
    ShowOn(*form, form->BookingPage());
    TRecordView& view = *form->BookingPage()->View();
    // The booking itself is read after each Confirm, to check that the edit reached the data and
    // not only the model's display.
    TzeProjektBuchung* c = static_cast<B*>(view.RecordModel())->BookingAt(RowC);

    // "Mitarbeiter": a list of the employees, no free typing.
    auto* names = EditCell<QComboBox>(view, RowC, B::colMitarbeiter);
    ASSERT_TRUE(names);
    EXPECT_FALSE(names->isEditable());
    // Only the two employees are offered, with no entry for "undefiniert".
    EXPECT_EQ(names->count(), 2);
    EXPECT_EQ(names->currentIndex(), -1); // "undefiniert" is no choice
    names->setCurrentIndex(names->findText("Bernd"));
    Confirm(view, names);
    // The chosen name is stored as its employee number.
    EXPECT_EQ(c->Employee, 2);

    auto* project = EditCell<QLineEdit>(view, RowC, B::colProjekt);
    ASSERT_TRUE(project);
    // The project cell of RowC starts empty.
    EXPECT_EQ(project->text(), "");
    project->setText("P1234/14");
    Confirm(view, project);
    EXPECT_EQ(c->Project, "P1234/14");
    // Once the project number is accepted, the subject column is filled from the matching ERP
    // document, here "Dach".
    EXPECT_EQ(view.model()->index(RowC, B::colBetreff).data().toString(), "Dach");
    // No message box was recorded, so the number was taken without an error.
    EXPECT_TRUE(Ui.Messages.empty());

    // A new date moves begin and end to it: the open end becomes midnight
    // of the new day.
    auto* date = EditCell<QDateEdit>(view, RowC, B::colDatum);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->date(), QDate(2015, 3, 3));
    date->setDate(QDate(2015, 3, 5));
    Confirm(view, date);
    // Monday + 3 is the new day. The begin keeps its 10:00, and the end is that day with no time
    // part, i.e. its midnight.
    EXPECT_DOUBLE_EQ(c->Begin, At(Monday + 3, 10, 0));
    EXPECT_DOUBLE_EQ(c->End, Monday + 3);

    auto* begin = EditCell<TTimeEdit>(view, RowC, B::colBeginn);
    ASSERT_TRUE(begin);
    EXPECT_EQ(begin->time(), QTime(10, 0));
    // Seconds are kept: 9:30:15 must arrive as 9:30 plus 15 s.
    begin->setTime(QTime(9, 30, 15));
    Confirm(view, begin);
    EXPECT_DOUBLE_EQ(c->Begin, At(Monday + 3, 9, 30) + EncodeTime(0, 0, 15));

    // An end before the begin is taken and shown red.
    auto* end = EditCell<TTimeEdit>(view, RowC, B::colEnde);
    ASSERT_TRUE(end);
    end->setTime(QTime(8, 0));
    Confirm(view, end);
    // The end is stored although it is earlier than the begin. The model flags the cell through
    // the CellError role instead of refusing it.
    EXPECT_DOUBLE_EQ(c->End, At(Monday + 3, 8, 0));
    EXPECT_TRUE(view.model()->index(RowC, B::colEnde).data(QuarnelRole::CellError).toBool());

    auto* text = EditCell<QLineEdit>(view, RowC, B::colBuchungstext);
    ASSERT_TRUE(text);
    // A text with a semicolon and an umlaut must arrive unchanged.
    text->setText("Dachrinne; Süd");
    Confirm(view, text);
    EXPECT_EQ(c->BookingText, "Dachrinne; Süd");

    auto* centres = EditCell<QComboBox>(view, RowC, B::colKostenstelle);
    ASSERT_TRUE(centres);
    EXPECT_EQ(centres->count(), 2);
    centres->setCurrentIndex(centres->findText("Montage"));
    Confirm(view, centres);
    EXPECT_EQ(c->CostCentre, "Montage");

    // The hidden column and the columns from "Betreff" on have no editor.
    for (int column :
         {B::colExportiertAm, B::colBetreff, B::colKunde, B::colKostenart, B::colLohnart}) {
        view.setCurrentIndex(view.model()->index(RowC, column));
        QCoreApplication::processEvents();
        EXPECT_FALSE(view.IsEditing()) << column;
    }

    // An editor closed without a change changes nothing: no notice at all.
    int changes = 0;
    // The counter is connected after all the edits above, so it only counts what the unchanged
    // edit of RowA emits.
    QObject::connect(view.model(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
    // An editor opened on RowA's text and confirmed with nothing typed must emit no dataChanged
    // and show no box.
    Confirm(view, EditCell<QLineEdit>(view, RowA, B::colBuchungstext));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(Ui.Messages.empty());
}

TEST_F(TWindowTest, RejectedProjectShowsARetryBoxAndReopensTheSameCell)
{
    auto form = Open();
    WaitForDocuments(*form);
    ShowOn(*form, form->BookingPage());
    TRecordView& view = *form->BookingPage()->View();
    TzeProjektBuchung* a = static_cast<B*>(view.RecordModel())->BookingAt(RowA);

    auto* project = EditCell<QLineEdit>(view, RowA, B::colProjekt);
    ASSERT_TRUE(project);
    // "X12" is a project number the core rejects. The rejection is seen as a recorded message box.
    project->setText("X12");
    QTest::keyClick(project, Qt::Key_Return);
    // The box and the reopened editor both come through the event loop, so the wait is for both
    // together.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Ui.Messages.empty() && view.IsEditing(); }));
    EXPECT_EQ(a->Project, "X12"); // stored meanwhile
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Type, TMsgType::Error);
    EXPECT_EQ(Ui.Messages[0].Buttons, TMsgButtons::Retry);
    EXPECT_FALSE(Ui.Messages[0].Text.empty());
    // After the rejection the current cell stays on RowA's project column.
    EXPECT_EQ(view.currentIndex(), view.model()->index(RowA, B::colProjekt));
    auto* again = qobject_cast<QLineEdit*>(OpenEditor(view));
    ASSERT_TRUE(again);
    // The reopened editor shows the rejected text, so it can be corrected instead of typed again.
    EXPECT_EQ(again->text(), "X12");

    // Moving on to another cell with a rejected text: the box, then the
    // editor back on the rejected cell.
    again->setText("Pxy");
    // Moving the current cell away commits the editor's text. The rejected "Pxy" is stored, a
    // second box follows, and the view goes back to the rejected cell.
    view.setCurrentIndex(view.model()->index(RowB, B::colBuchungstext));
    ASSERT_TRUE(ProcessEventsUntil([&] { return Ui.Messages.size() == 2 && view.IsEditing(); }));
    EXPECT_EQ(a->Project, "Pxy");
    EXPECT_EQ(view.currentIndex(), view.model()->index(RowA, B::colProjekt));

    auto* fixed = qobject_cast<QLineEdit*>(OpenEditor(view));
    ASSERT_TRUE(fixed);
    fixed->setText("P1234/14");
    Confirm(view, fixed);
    EXPECT_EQ(a->Project, "P1234/14");
    QCoreApplication::processEvents();
    // The accepted number adds no third box.
    EXPECT_EQ(Ui.Messages.size(), 2u);
    EXPECT_FALSE(view.IsEditing());
}

TEST_F(TWindowTest, CheckBoxSetsTheHandCheckAndAnOpenEditIsSavedAtClose)
{
    auto form = Open();
    WaitForDocuments(*form);
    ShowOn(*form, form->BookingPage());
    TRecordView& view = *form->BookingPage()->View();
    TzeProjektBuchung* a = static_cast<B*>(view.RecordModel())->BookingAt(RowA);
    // The check state of column 0 reflects the booking's ManuallyValid flag.
    QModelIndex box = view.model()->index(RowA, 0);

    // RowA starts checked, so the first click clears it and the second sets it again.
    ClickCheckBox(view, RowA);
    EXPECT_EQ(box.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The accessible description gives the state as text for assistive tools.
    EXPECT_EQ(box.data(Qt::AccessibleDescriptionRole).toString(), "nicht gültig");
    EXPECT_FALSE(a->ManuallyValid);
    ClickCheckBox(view, RowA);
    EXPECT_EQ(box.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(a->ManuallyValid);

    // This editor is left open with text that was never confirmed.
    auto* text = EditCell<QLineEdit>(view, RowF, B::colBuchungstext);
    ASSERT_TRUE(text);
    text->setText("offen beim Schließen");
    // close() returning true means the window let itself be closed. The pending text must then
    // have been committed and saved to Scanlist.bin.
    EXPECT_TRUE(form->close());
    TScanListContent saved = LoadScanList(Dir / "Scanlist.bin");
    std::vector<std::string> texts;
    // Only the presence of the text is checked, not its position in the saved list.
    for (int i = 0; i < saved.Bookings->Count(); ++i)
        texts.push_back((*saved.Bookings)[i]->BookingText);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "offen beim Schließen"), texts.end());
}

TEST_F(TWindowTest, PersonalScannersAreEditedByIdAndEmployeeName)
{
    auto form = Open();
    WaitForDocuments(*form);
    // A blank scanner (empty id, employee 0) is added through the session, so the settings view
    // shows exactly one row.
    TzePersonalScanner* scanner =
        form->Session().AppendPersonalScanner(std::make_unique<TzePersonalScanner>("", 0));
    ShowOn(*form, form->TabConfig());
    TRecordView& view = *form->TabConfig()->PersonalscannerTree();
    ASSERT_EQ(view.model()->rowCount(), 1);

    // Column 0 is the scanner id. EditCell sends no F2 here, since this view opens its editor on
    // focus.
    auto* id = EditCell<QLineEdit>(view, 0, 0);
    ASSERT_TRUE(id);
    id->setText("12A0B0002");
    Confirm(view, id);
    EXPECT_EQ(scanner->ScannerId, "12A0B0002");

    // Column 1 is the employee, chosen by name from a list that takes no free typing.
    auto* names = EditCell<QComboBox>(view, 0, 1);
    ASSERT_TRUE(names);
    EXPECT_FALSE(names->isEditable());
    EXPECT_EQ(names->currentText(), ""); // employee 0 is nobody
    names->setCurrentIndex(names->findText("Anna"));
    Confirm(view, names);
    // The name is stored as employee number 1 and shown back as the name.
    EXPECT_EQ(scanner->Employee, 1);
    EXPECT_EQ(view.model()->index(0, 1).data().toString(), "Anna");
}
