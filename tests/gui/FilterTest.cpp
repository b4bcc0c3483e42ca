// Find and filter above the grids, the totals under the booking grids, the
// widths of columns without a saved layout and what assistive tools read.

#include "GuiTestSupport.h"
#include "booking/DomainData.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "gui/views/BookingTotals.h"
#include "gui/views/FilterBar.h"
#include "gui/views/FrozenColumn.h"
#include "gui/views/RecordView.h"
#include "models/BookingTableModel.h"
#include "models/RecordFilter.h"
#include "models/RecordTableModel.h"
#include "persist/Text.h"
#include "session/Session.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <map>
#include <set>

namespace {

using B = TBookingTableModel;

QString DateText(TDateTime day)
{
    return ToQDateTime(day).date().toString(QStringLiteral("dd.MM.yyyy"));
}

// The fixture's bookings by the letters of the fixture's comment.
class TFilterTest : public TWindowTest
{
protected:
    void Name(TZeiterfassung_Mainform& form)
    {
        const auto& model = static_cast<const B&>(*form.BookingPage()->View()->RecordModel());
        const char letters[] = {'D', 'A', 'B', 'F', 'C'};
        for (int row = RowD; row <= RowC; ++row)
            Letters[model.BookingAt(row)] = letters[row];
    }
    // The letters of the view's rows, top to bottom.
    std::string Shown(const TRecordView& view) const
    {
        std::string shown;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            shown += Letters.at(view.RecordAtRow(row));
        return shown;
    }
    std::string Left(TZeiterfassung_Mainform& form) const
    {
        std::string left;
        for (int i = 0; i < form.Session().Bookings().Count(); ++i) {
            auto it = Letters.find(form.Session().Bookings()[i]);
            if (it != Letters.end())
                left += it->second;
        }
        return left;
    }
    static void Type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    std::map<const TNoxPersistent*, char> Letters;
};

} // namespace

TEST(FoldForFindTest, FoldsCaseAccentsAndSharpS)
{
    struct
    {
        const char* Text;
        const char* Folded;
    } cases[] = {
        {"Günter Groß", "gunter gross"},
        {"ÄÖÜ äöü", "aou aou"},
        {"P1234/14", "p1234/14"},
        {"Café", "cafe"},
        {"Straße", "strasse"},
        {"Groß 5 €", "gross 5 €"},
        {"Æble", "æble"},
        {"", ""},
        {"GROSS", "gross"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldForFind(c.Text), c.Folded) << c.Text;
}

// Texts beyond Latin-1 take another way through the fold; a Latin-1 letter
// must fold the same either way, or a search would miss such texts.
TEST(FoldForFindTest, LatinLettersFoldAlikeOnBothWays)
{
    for (char16_t code = 0xC0; code <= 0xFF; ++code) {
        const std::string letter = QString(QChar(code)).toStdString();
        EXPECT_EQ(FoldForFind(letter + "\u20AC"), FoldForFind(letter) + "\u20AC") << letter;
    }
}

TEST_F(TFilterTest, FilterBarNarrowsTheRowsAsTheClerkTypes)
{
    auto form = Open();
    ShowOn(*form, form->BookingPage());
    WaitForDocuments(*form);
    Name(*form);
    TRecordView& view = *form->BookingPage()->View();
    form->Session().EditBooking(
        const_cast<TzeProjektBuchung*>(static_cast<B*>(view.RecordModel())->BookingAt(RowA)),
        [](TzeProjektBuchung& b) { b.SetBookingText("Günter Groß"); });
    TFilterBar& bar = *form->BookingPage()->FilterBar();
    ASSERT_EQ(Shown(view), "DABFC");

    // Faulty rows are those drawn light red or yellow: the open C at least.
    std::string faulty;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        if (view.model()->index(row, 0).data(QuarnelRole::RowState).toInt() !=
            static_cast<int>(TRowState::Normal))
            faulty += Shown(view)[static_cast<size_t>(row)];
    ASSERT_NE(faulty.find('C'), std::string::npos);
    ASSERT_LT(faulty.size(), 5u);

    struct
    {
        const char* Name;
        std::function<void()> Set;
        std::string Expected;
    } cases[] = {
        {"name", [&] { Type(bar.TextField(), "bernd"); }, "AF"},
        {"upper case", [&] { Type(bar.TextField(), "BERND"); }, "AF"},
        {"umlaut typed plain", [&] { Type(bar.TextField(), "gunter gross"); }, "A"},
        {"umlaut as digraph", [&] { Type(bar.TextField(), "Guenter"); }, "A"},
        {"umlaut in upper case", [&] { Type(bar.TextField(), "GÜNTER"); }, "A"},
        {"subject of the ERP document", [&] { Type(bar.TextField(), "dach"); }, "DBF"},
        {"nothing matches", [&] { Type(bar.TextField(), "xyz"); }, ""},
        {"employee",
         [&] { bar.EmployeeField()->setCurrentIndex(bar.EmployeeField()->findText("Anna")); },
         "DB"},
        {"employee undefined",
         [&] {
             bar.EmployeeField()->setCurrentIndex(bar.EmployeeField()->findText("undefiniert"));
         },
         "C"},
        {"from Tuesday", [&] { Type(bar.FromField(), DateText(Tuesday)); }, "BFC"},
        {"to Monday", [&] { Type(bar.ToField(), DateText(Monday)); }, "DA"},
        {"Monday to Monday",
         [&] {
             Type(bar.FromField(), DateText(Monday));
             Type(bar.ToField(), DateText(Monday));
         },
         "DA"},
        {"date that is no date", [&] { Type(bar.FromField(), "31.02.2026"); }, "DABFC"},
        {"project", [&] { Type(bar.ProjectField(), "p1234"); }, "DBF"},
        {"faulty only", [&] { bar.FaultyOnlyField()->setChecked(true); }, faulty},
        {"employee and text",
         [&] {
             bar.EmployeeField()->setCurrentIndex(bar.EmployeeField()->findText("Bernd"));
             Type(bar.TextField(), "9999");
         },
         "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        bar.Clear();
        c.Set();
        EXPECT_EQ(Shown(view), c.Expected);
        // The lists themselves never change.
        EXPECT_EQ(Left(*form), "DABFC");
    }

    // A date that is no date is marked and says why; a good one is not.
    bar.Clear();
    Type(bar.FromField(), "31.02.2026");
    EXPECT_FALSE(bar.FromField()->styleSheet().isEmpty());
    EXPECT_FALSE(bar.FromField()->toolTip().isEmpty());
    Type(bar.FromField(), DateText(Tuesday).left(6) + DateText(Tuesday).right(2));
    EXPECT_TRUE(bar.FromField()->styleSheet().isEmpty());
    EXPECT_EQ(Shown(view), "BFC");

    // Escape in the search text clears the whole filter.
    Type(bar.TextField(), "bernd");
    EXPECT_EQ(Shown(view), "F");
    QTest::keyClick(bar.TextField(), Qt::Key_Escape);
    EXPECT_EQ(Shown(view), "DABFC");
    EXPECT_TRUE(bar.TextField()->text().isEmpty());
    EXPECT_TRUE(bar.FromField()->text().isEmpty());

    // The employees are offered sorted by name, whatever the ERP's order.
    QStringList offered;
    for (int i = 0; i < bar.EmployeeField()->count(); ++i)
        offered << bar.EmployeeField()->itemText(i);
    EXPECT_EQ(offered, (QStringList{"alle", "Anna", "Bernd", "undefiniert"}));
    form->close();
}

// An employee typed into the bar is found as quarnelctl's --employee finds
// one: by number, by name or a unique part of one, letter case and umlauts
// ignored. A text that fits several or none marks the field, its tooltip
// names the candidates, and the filter stays as it was.
TEST_F(TFilterTest, TypedEmployeeIsFoundAsTheToolFindsIt)
{
    auto form = Open();
    ShowOn(*form, form->BookingPage());
    Name(*form);
    TRecordView& view = *form->BookingPage()->View();
    QComboBox& field = *form->BookingPage()->FilterBar()->EmployeeField();
    ASSERT_TRUE(field.lineEdit());
    struct TCase
    {
        const char* Typed;
        std::string Shown;
        std::string Refusal; // the field's tooltip
    } cases[] = {
        {"ANNA", "DB", ""},
        {"2", "AF", ""},
        {"ern", "AF", ""},
        {"n", "AF",
         "\"n\" passt auf mehrere Mitarbeiter: Anna (1), Bernd (2). Bitte die Personalnummer "
         "angeben."},
        {"Kurt", "AF", "Einen Mitarbeiter \"Kurt\" gibt es in den ERP-Stammdaten nicht."},
        {"undefiniert", "C", ""},
        {"", "DABFC", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        Type(field.lineEdit(), QString::fromUtf8(c.Typed));
        QTest::keyClick(field.lineEdit(), Qt::Key_Return);
        EXPECT_EQ(Shown(view), c.Shown);
        EXPECT_EQ(field.toolTip().toStdString(), c.Refusal);
    }
    form->close();
}

TEST_F(TFilterTest, SortingByHeaderWorksOnTheFilteredRows)
{
    auto form = Open();
    ShowOn(*form, form->BookingPage());
    Name(*form);
    TRecordView& view = *form->BookingPage()->View();
    TFilterBar& bar = *form->BookingPage()->FilterBar();
    bar.EmployeeField()->setCurrentIndex(bar.EmployeeField()->findText("Anna"));
    ASSERT_EQ(Shown(view), "DB");
    // "Beginn" by the time of day: B 06:00, D 07:00.
    ClickHeader(view, B::colBeginn);
    EXPECT_EQ(Shown(view), "BD");
    ClickHeader(view, B::colBeginn);
    EXPECT_EQ(Shown(view), "DB");
    // Without the filter every row is in the same order.
    bar.Clear();
    EXPECT_EQ(Shown(view), "CADFB");
    form->close();
}

TEST_F(TFilterTest, CommandsActOnTheMarkedRecordsNotOnRowsOfTheFilter)
{
    auto form = Open();
    ShowOn(*form, form->BookingPage());
    Name(*form);
    TRecordView& view = *form->BookingPage()->View();
    TFilterBar& bar = *form->BookingPage()->FilterBar();

    // Sorted and filtered: view rows, model rows and list positions differ.
    ClickHeader(view, B::colBeginn);
    ClickHeader(view, B::colBeginn); // C A D F B
    Type(bar.TextField(), "bernd");
    ASSERT_EQ(Shown(view), "AF");
    view.clearSelection();
    view.selectionModel()->select(view.model()->index(1, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Ui.Answers = {TMsgResult::Yes};
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(Left(*form), "DABC");
    EXPECT_EQ(Shown(view), "A");

    // Everything marked under an employee filter: that employee's bookings
    // go, no other.
    bar.Clear();
    bar.EmployeeField()->setCurrentIndex(bar.EmployeeField()->findText("Anna"));
    ASSERT_EQ(Shown(view), "DB");
    view.selectAll();
    Ui.Answers = {TMsgResult::Yes};
    form->BookingPage()->DeleteMarkedAction()->trigger();
    EXPECT_EQ(Left(*form), "AC");
    EXPECT_EQ(Shown(view), "");
    bar.Clear();
    EXPECT_EQ(Shown(view), "CA");

    // The check box of a filtered row marks its own booking.
    Type(bar.TextField(), "undefiniert");
    ASSERT_EQ(Shown(view), "C");
    const auto* c = static_cast<const TzeProjektBuchung*>(view.RecordAtRow(0));
    const bool before = c->ManuallyValid;
    view.model()->setData(view.model()->index(0, B::colMitarbeiter),
                          before ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    EXPECT_NE(c->ManuallyValid, before);
    form->close();

    // What was saved is what the commands left.
    const TScanListContent saved = LoadScanList(Dir / "Scanlist.bin");
    std::vector<int32_t> employees;
    for (int i = 0; i < saved.Bookings->Count(); ++i)
        if ((*saved.Bookings)[i]->ExportedAt == 0)
            employees.push_back((*saved.Bookings)[i]->Employee);
    EXPECT_EQ(employees, (std::vector<int32_t>{2, -1}));
}

TEST_F(TFilterTest, ArchiveUndoExportTakesTheMarkedRecordUnderAFilter)
{
    auto form = Open();
    ShowOn(*form, form->ArchivePage());
    TRecordView& archive = *form->ArchivePage()->View();
    TFilterBar& bar = *form->ArchivePage()->FilterBar();
    EXPECT_EQ(bar.FaultyOnlyField(), nullptr);
    Type(bar.TextField(), "bernd");
    EXPECT_EQ(archive.model()->rowCount(), 0);
    Type(bar.TextField(), "anna");
    ASSERT_EQ(archive.model()->rowCount(), 1);
    const TNoxPersistent* exported = archive.RecordAtRow(0);
    archive.selectRow(0);
    form->ArchivePage()->UndoExportAction()->trigger();
    EXPECT_EQ(static_cast<const TzeProjektBuchung*>(exported)->ExportedAt, 0);
    EXPECT_GE(form->BookingPage()->View()->RecordModel()->RowOf(exported), 0);
    EXPECT_EQ(archive.RecordModel()->rowCount(), 0);
    form->close();
}

TEST_F(TFilterTest, CtrlFFindsOnEveryPageWithABar)
{
    auto form = Open();
    struct
    {
        QWidget* Page;
        TRecordView* View;
        QLineEdit* Field;
    } pages[] = {
        {form->ScanPage(), form->ScanPage()->View(), form->ScanPage()->FilterBar()->TextField()},
        {form->BookingPage(), form->BookingPage()->View(),
         form->BookingPage()->FilterBar()->TextField()},
        {form->ArchivePage(), form->ArchivePage()->View(),
         form->ArchivePage()->FilterBar()->TextField()},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.View->objectName().toStdString());
        ShowOn(*form, p.Page);
        p.View->setFocus();
        ASSERT_TRUE(p.View->hasFocus());
        QTest::keyClick(p.View, Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(p.Field->hasFocus());
    }
    // The focus in the search text folds the rows' texts ahead, in slices;
    // a search during or after that finds the same.
    TRecordView& bookings = *form->BookingPage()->View();
    ShowOn(*form, form->BookingPage());
    bookings.setFocus();
    QTest::keyClick(&bookings, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(bookings.Filter()->IsPreparingFind());
    EXPECT_TRUE(ProcessEventsUntil([&] { return !bookings.Filter()->IsPreparingFind(); }));
    QTest::keyClicks(form->BookingPage()->FilterBar()->TextField(), "bernd");
    EXPECT_EQ(bookings.model()->rowCount(), 2);
    form->BookingPage()->FilterBar()->Clear();

    // The slot a menu entry calls.
    ShowOn(*form, form->BookingPage());
    form->BookingPage()->View()->setFocus();
    QMetaObject::invokeMethod(form->BookingPage(), "FocusFind");
    EXPECT_TRUE(form->BookingPage()->FilterBar()->TextField()->hasFocus());

    // The scans: by text and by day; there are no employee or project fields.
    TFilterBar& scans = *form->ScanPage()->FilterBar();
    EXPECT_EQ(scans.EmployeeField(), nullptr);
    EXPECT_EQ(scans.ProjectField(), nullptr);
    Type(scans.TextField(), "p1234");
    EXPECT_EQ(ColumnTexts(*form->ScanPage()->View()->model(), 3),
              std::vector<std::string>{"P1234/14"});
    Type(scans.TextField(), "");
    Type(scans.FromField(), DateText(Tuesday));
    EXPECT_EQ(form->ScanPage()->View()->model()->rowCount(), 0);
    form->close();
}

TEST_F(TFilterTest, TotalsCountTheVisibleRowsAndSumTheirDurations)
{
    auto form = Open();
    ShowOn(*form, form->BookingPage());
    TRecordView& view = *form->BookingPage()->View();
    TBookingTotals& totals = *form->BookingPage()->Totals();
    TFilterBar& bar = *form->BookingPage()->FilterBar();
    int faulty = 0;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        faulty += view.model()->index(row, 0).data(QuarnelRole::RowState).toInt() !=
                  static_cast<int>(TRowState::Normal);
    QCoreApplication::processEvents();
    // D ends before it begins and C is open: neither adds time.
    EXPECT_EQ(totals.Sums().Bookings, 5);
    EXPECT_EQ(totals.Sums().Faulty, faulty);
    EXPECT_EQ(totals.Sums().Seconds, 3 * 3600);
    EXPECT_EQ(totals.text(),
              QStringLiteral("Buchungen: 5   fehlerhaft: %1   Summe: 3 Std. 00 Min.").arg(faulty));
    EXPECT_TRUE(totals.toolTip().isEmpty());

    // One employee: the sum of each day in the tooltip.
    bar.EmployeeField()->setCurrentIndex(bar.EmployeeField()->findText("Bernd"));
    QCoreApplication::processEvents();
    EXPECT_EQ(totals.Sums().Bookings, 2);
    EXPECT_EQ(totals.Sums().Seconds, 2 * 3600);
    QStringList days = totals.toolTip().split(QLatin1Char('\n'));
    ASSERT_EQ(days.size(), 2);
    EXPECT_TRUE(days[0].contains(DateText(Monday))) << days[0].toStdString();
    EXPECT_TRUE(days[0].endsWith("1 Std. 00 Min."));
    EXPECT_TRUE(days[1].contains(DateText(Tuesday)));
    // The filter's range gives the days, also those without a booking.
    Type(bar.FromField(), DateText(Monday - 1));
    Type(bar.ToField(), DateText(Tuesday + 1));
    QCoreApplication::processEvents();
    days = totals.toolTip().split(QLatin1Char('\n'));
    ASSERT_EQ(days.size(), 4);
    EXPECT_TRUE(days[0].endsWith("0 Std. 00 Min."));
    EXPECT_TRUE(days[3].endsWith("0 Std. 00 Min."));

    // An edit counts at once.
    bar.Clear();
    QCoreApplication::processEvents();
    auto* a = static_cast<B*>(view.RecordModel())->BookingAt(RowA);
    form->Session().EditBooking(a, [&](TzeProjektBuchung& b) { b.SetEnd(At(Monday, 11, 15)); });
    QCoreApplication::processEvents();
    EXPECT_EQ(totals.Sums().Seconds, 4 * 3600 + 15 * 60);
    EXPECT_EQ(TBookingTotals::DurationText(4 * 3600 + 15 * 60 + 59), "4 Std. 15 Min.");

    TBookingTotals& archived = *form->ArchivePage()->Totals();
    EXPECT_EQ(archived.Sums().Bookings, 1);
    EXPECT_EQ(archived.Sums().Seconds, 30 * 60);
    form->close();
}

TEST_F(TFilterTest, ColumnsFollowTheirContentWithoutASavedLayout)
{
    auto form = Open();
    ShowOn(*form, form->BookingPage());
    WaitForDocuments(*form);
    QCoreApplication::processEvents();
    for (TRecordView* view :
         {form->ScanPage()->View(), form->BookingPage()->View(), form->ArchivePage()->View()}) {
        SCOPED_TRACE(view->objectName().toStdString());
        EXPECT_TRUE(view->AutoWidths());
        const QFontMetrics metrics(view->font());
        QHeaderView* header = view->horizontalHeader();
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            SCOPED_TRACE(column);
            const int width = header->sectionSize(column);
            EXPECT_GE(width, QFontMetrics(header->font())
                                 .horizontalAdvance(
                                     view->model()->headerData(column, Qt::Horizontal).toString()));
            for (int row = 0; row < view->model()->rowCount(); ++row)
                EXPECT_GE(width, metrics.horizontalAdvance(
                                     view->model()->index(row, column).data().toString()));
            EXPECT_LE(width, view->ScaledWidth(180) + 60);
        }
    }
    // The editors of "Datum" and "Beginn" fit their columns.
    TRecordView& bookings = *form->BookingPage()->View();
    for (int column : {B::colDatum, B::colBeginn, B::colEnde}) {
        bookings.setFocus();
        bookings.setCurrentIndex(bookings.model()->index(RowA, column));
        bookings.edit(bookings.currentIndex());
        QWidget* editor = bookings.OpenEditor();
        ASSERT_NE(editor, nullptr) << column;
        EXPECT_GE(bookings.columnWidth(column), editor->sizeHint().width()) << column;
        bookings.EndEdit();
    }
    // Scrolled to the right, the employee column stays in sight over the
    // grid's left edge, row by row beside the grid's rows; a click there
    // selects the grid's row.
    auto* frozen = bookings.findChild<TFrozenColumn*>();
    ASSERT_NE(frozen, nullptr);
    EXPECT_FALSE(frozen->isVisible());
    bookings.setColumnWidth(B::colLohnart, 3000);
    QCoreApplication::processEvents(); // the scroll range follows the widths
    ASSERT_GT(bookings.horizontalScrollBar()->maximum(), 0);
    bookings.horizontalScrollBar()->setValue(bookings.horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->Column(), B::colMitarbeiter);
    EXPECT_EQ(frozen->columnWidth(B::colMitarbeiter), bookings.columnWidth(B::colMitarbeiter));
    const QRect cell = frozen->visualRect(frozen->model()->index(RowF, B::colMitarbeiter));
    EXPECT_EQ(cell.top(), bookings.visualRect(bookings.model()->index(RowF, B::colLohnart)).top());
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {},
                      cell.center() + QPoint(cell.width() / 4, 0));
    EXPECT_TRUE(bookings.selectionModel()->isRowSelected(RowF, {}));
    bookings.horizontalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frozen->isVisible());

    // A column the user sizes keeps its width at the next fill.
    bookings.horizontalHeader()->resizeSection(B::colProjekt, 333);
    EXPECT_FALSE(bookings.AutoWidths());
    form->BookingPage()->Fill();
    EXPECT_EQ(bookings.columnWidth(B::colProjekt), 333);
    form->close();
    form.reset();

    // The saved layout wins at the next start.
    auto again = Open();
    ShowOn(*again, again->BookingPage());
    EXPECT_FALSE(again->BookingPage()->View()->AutoWidths());
    EXPECT_EQ(again->BookingPage()->View()->columnWidth(B::colProjekt), 333);
    again->close();
}

TEST_F(TFilterTest, HeadersAndFilterFieldsAreNamedForAssistiveTools)
{
    auto form = Open();
    ShowOn(*form, form->BookingPage());
    TRecordView& view = *form->BookingPage()->View();
    // What Qt's table header cell reads for its name.
    EXPECT_EQ(view.model()->headerData(B::colKunde, Qt::Horizontal, Qt::AccessibleTextRole),
              QStringLiteral("Kunde"));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(table, nullptr);
    std::set<QString> headers;
    for (int i = 0; i < table->childCount(); ++i) {
        QAccessibleInterface* child = table->child(i);
        if (child && child->role() == QAccessible::ColumnHeader)
            headers.insert(child->text(QAccessible::Name));
    }
    for (const char* name : {"Mitarbeiter", "Projekt", "Betreff", "Kunde", "Datum", "Beginn",
                             "Ende", "Buchungstext", "Kostenstelle", "Kostenart", "Lohnart"})
        EXPECT_EQ(headers.count(QString::fromUtf8(name)), 1u) << name;

    // Every control of the bars is named, once in the window, and spoken.
    std::set<QString> spoken;
    for (TFilterBar* bar : {form->ScanPage()->FilterBar(), form->BookingPage()->FilterBar(),
                            form->ArchivePage()->FilterBar()}) {
        for (QWidget* w : bar->findChildren<QWidget*>()) {
            // Qt's own parts and the drop-down's popup window.
            if (w->window() != form.get() || w->objectName().startsWith(QLatin1String("qt_")))
                continue;
            SCOPED_TRACE(w->metaObject()->className());
            ASSERT_FALSE(w->objectName().isEmpty());
            EXPECT_EQ(form->findChildren<QWidget*>(w->objectName()).size(), 1)
                << w->objectName().toStdString();
            if (w->focusPolicy() != Qt::NoFocus) {
                const QString name =
                    w->accessibleName().isEmpty()
                        ? QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name)
                        : w->accessibleName();
                EXPECT_FALSE(name.isEmpty()) << w->objectName().toStdString();
                EXPECT_TRUE(spoken.insert(name).second) << name.toStdString();
            }
        }
    }
    EXPECT_TRUE(spoken.count("Projektbuchungen: Suchen"));
    form->close();
}
