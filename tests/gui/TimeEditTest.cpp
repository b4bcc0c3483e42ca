// Times typed into the grid's time editors and the core-time fields: every
// accepted form reaches the record or the settings, a text that is no time
// changes nothing and says so.

#include "gui/widgets/TimeEdit.h"
#include "GuiTestSupport.h"
#include "booking/ZeProjektBuchung.h"
#include "gui/pages/BookingPage.h"
#include "gui/settings/TabKernarbeitszeit.h"
#include "gui/views/RecordView.h"
#include "models/BookingTableModel.h"
#include "session/Session.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

namespace {

using B = TBookingTableModel;

struct TTypedForm
{
    const char* Typed;
    QTime Value;
};

// The forms a clerk types, each giving 16:30 or 07:05; seconds where typed.
const TTypedForm Forms[] = {
    {"16:30", QTime(16, 30)},        {"16:30:00", QTime(16, 30)}, {"1630", QTime(16, 30)},
    {"163000", QTime(16, 30)},       {"7:5", QTime(7, 5)},        {"16.30", QTime(16, 30)},
    {"16:30:15", QTime(16, 30, 15)}, {" 0705 ", QTime(7, 5)},
};

const char* const NoTimes[] = {"25:00", "24:00", "16:60", "abc", "16:"};

TDateTime Seconds(const QTime& time)
{
    return EncodeTime(time.hour(), time.minute(), time.second());
}

// Opens the editor of a cell as F2 does and answers it.
TTimeEdit* EditTime(TRecordView& view, int row, int column)
{
    const QModelIndex index = view.model()->index(row, column);
    view.setFocus();
    view.setCurrentIndex(index);
    if (!view.IsEditing())
        view.edit(index);
    QCoreApplication::processEvents();
    auto* editor = qobject_cast<TTimeEdit*>(view.OpenEditor());
    EXPECT_NE(editor, nullptr) << "no time editor on " << row << "," << column;
    return editor;
}

bool WaitClosed(TRecordView& view)
{
    return ProcessEventsUntil([&] { return !view.IsEditing(); }, 5000);
}

} // namespace

TEST_F(TWindowTest, EveryTypedTimeFormReachesTheGridCell)
{
    auto form = Open();
    WaitForDocuments(*form);
    ShowOn(*form, form->BookingPage());
    TRecordView& view = *form->BookingPage()->View();
    TzeProjektBuchung* c = static_cast<B*>(view.RecordModel())->BookingAt(RowC);
    const TDateTime day = DateOf(c->Begin);

    for (const TTypedForm& f : Forms) {
        SCOPED_TRACE(f.Typed);
        TTimeEdit* editor = EditTime(view, RowC, B::colBeginn);
        ASSERT_NE(editor, nullptr);
        // The whole text is selected: typing replaces it.
        EXPECT_EQ(editor->selectedText(), editor->text());
        QTest::keyClicks(editor, QString::fromLatin1(f.Typed));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(WaitClosed(view));
        EXPECT_DOUBLE_EQ(c->Begin, day + Seconds(f.Value));
        // A stored time shows its seconds only when it has some.
        editor = EditTime(view, RowC, B::colBeginn);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), f.Value.toString(f.Value.second() != 0 ? "HH:mm:ss" : "HH:mm"));
        QTest::keyClick(editor, Qt::Key_Escape);
        ASSERT_TRUE(WaitClosed(view));
    }
    EXPECT_TRUE(Ui.Messages.empty());
}

TEST_F(TWindowTest, TextThatIsNoTimeKeepsTheCellAndSaysSo)
{
    auto form = Open();
    WaitForDocuments(*form);
    ShowOn(*form, form->BookingPage());
    TRecordView& view = *form->BookingPage()->View();
    TzeProjektBuchung* c = static_cast<B*>(view.RecordModel())->BookingAt(RowC);
    const TDateTime before = c->Begin;

    for (const char* typed : NoTimes) {
        SCOPED_TRACE(typed);
        TTimeEdit* editor = EditTime(view, RowC, B::colBeginn);
        ASSERT_NE(editor, nullptr);
        const QString old = editor->text();
        QTest::keyClicks(editor, QString::fromLatin1(typed));
        // Enter keeps the editor open on the typed text, the tooltip says why.
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_TRUE(view.IsEditing());
        EXPECT_EQ(editor->text(), QString::fromLatin1(typed));
        EXPECT_EQ(editor->toolTip(), QStringLiteral("„%1“ ist keine Uhrzeit. Es gilt weiter %2.")
                                         .arg(QString::fromLatin1(typed), old));
        EXPECT_DOUBLE_EQ(c->Begin, before);
        // Leaving the cell stores nothing either.
        view.setFocus();
        ASSERT_TRUE(WaitClosed(view));
        EXPECT_DOUBLE_EQ(c->Begin, before);
    }
    EXPECT_TRUE(Ui.Messages.empty());
}

TEST_F(TWindowTest, EveryTypedTimeFormReachesTheCoreTimeAfterAClick)
{
    auto form = Open();
    ShowOn(*form, form->TabKernarbeitszeit());
    TTabKernarbeitszeit& page = *form->TabKernarbeitszeit();
    page.cbKernarbeitszeit()->setChecked(true);
    page.dtpKernarbeitszeitEnde[1]->setTime(QTime(23, 0));
    TTimeEdit* field = page.dtpKernarbeitszeitStart[1];
    const auto& core = form->Session().Settings().Kernarbeitszeit;

    auto clickAndType = [&](const char* typed) {
        page.cbKernarbeitszeit()->setFocus();
        // Into the middle of the text, as a user clicks.
        QTest::mouseClick(field, Qt::LeftButton, {},
                          QPoint(field->width() / 3, field->height() / 2));
        EXPECT_TRUE(field->hasFocus());
        QTest::keyClicks(field, QString::fromLatin1(typed));
        QTest::keyClick(field, Qt::Key_Tab);
    };

    for (const TTypedForm& f : Forms) {
        SCOPED_TRACE(f.Typed);
        field->setTime(QTime(8, 0));
        clickAndType(f.Typed);
        // The settings pages show no seconds and keep none typed.
        EXPECT_EQ(field->text(), f.Value.toString("HH:mm"));
        ASSERT_TRUE(page.CheckAndApplyCoreTime());
        EXPECT_DOUBLE_EQ(core.Beginn[1], EncodeTime(f.Value.hour(), f.Value.minute(), 0));
    }

    // No time: the old value stays, in the field and in the settings, and
    // the tooltip says what was refused.
    for (const char* typed : NoTimes) {
        SCOPED_TRACE(typed);
        field->setTime(QTime(8, 15));
        clickAndType(typed);
        EXPECT_EQ(field->text(), "08:15");
        EXPECT_EQ(field->toolTip(),
                  QStringLiteral("„%1“ ist keine Uhrzeit. Es gilt weiter 08:15.").arg(typed));
        ASSERT_TRUE(page.CheckAndApplyCoreTime());
        EXPECT_DOUBLE_EQ(core.Beginn[1], EncodeTime(8, 15, 0));
    }
    // A time typed next takes the hint away again.
    clickAndType("9");
    EXPECT_EQ(field->text(), "09:00");
    EXPECT_EQ(field->toolTip(), "");
}

TEST_F(TWindowTest, CoreTimeWithSecondsIsShownWithoutAndKeptUntilTyped)
{
    auto form = Open();
    TzeSettings& settings = form->Session().Settings();
    settings.Kernarbeitszeit.Enabled = true;
    settings.Kernarbeitszeit.Beginn[2] = EncodeTime(7, 0, 30);
    settings.Kernarbeitszeit.Ende[2] = EncodeTime(16, 0, 0);
    TTabKernarbeitszeit& page = *form->TabKernarbeitszeit();
    page.Attach(form->Session(), Ui);
    ShowOn(*form, form->TabKernarbeitszeit());
    EXPECT_EQ(page.dtpKernarbeitszeitStart[2]->text(), "07:00");
    ASSERT_TRUE(page.CheckAndApplyCoreTime());
    EXPECT_DOUBLE_EQ(settings.Kernarbeitszeit.Beginn[2], EncodeTime(7, 0, 30));

    page.dtpKernarbeitszeitStart[2]->setFocus();
    page.dtpKernarbeitszeitStart[2]->selectAll();
    QTest::keyClicks(page.dtpKernarbeitszeitStart[2], "07:00");
    ASSERT_TRUE(page.CheckAndApplyCoreTime());
    EXPECT_DOUBLE_EQ(settings.Kernarbeitszeit.Beginn[2], EncodeTime(7, 0, 0));
}
