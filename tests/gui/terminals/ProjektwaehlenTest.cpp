/*
 * Tests the project selection dialog TProjektwaehlenform over a small document list: its fixed
 * layout, rows in the document list's order, preselection of the row whose document name equals
 * the field text, scrolling that row to the middle, the ways the dialog ends, and sorting by
 * header clicks. Fill prepares rows and preselection without showing the dialog, while Choose runs
 * it modally and takes the field text in and the chosen project code out through the same string.
 * ChooseWith queues an action that drives the running dialog, and Column reads the texts back
 * through the tree's model, so it sees the view's current sort.
 */
#include "gui/terminals/ProjektwaehlenU.h"

#include "erp/VordaDocs.h"
#include "models/DocumentTableModel.h"
#include "persist/Text.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Documents in the list's order (descending name): P1234, PP01235, PO01234,
// UO00815 ... Names are the ERP's; "P1234" is one too, to show that the
// preselection compares names exactly.
std::unique_ptr<TVordaDocList> Docs(int extra = 0)
{
    // AddSorted places each document by name, so insertion order does not matter: the list ends as
    // UO00815, PP01235, PO01234, then P1234, which is the row order the tests expect in column 0.
    auto docs = std::make_unique<TVordaDocList>();
    docs->AddSorted(std::make_unique<TVordaDoc>("PO01234", "P1234/14", "Dachsanierung", "Zander"));
    docs->AddSorted(std::make_unique<TVordaDoc>("PP01235", "P1235/15", "anbau Garage", "Müller"));
    docs->AddSorted(std::make_unique<TVordaDoc>("UO00815", "A0815/14", "Carport", "abel"));
    docs->AddSorted(std::make_unique<TVordaDoc>("P1234", "P1234/99", "Badumbau", "Klein"));
    // With extra documents their names sort between PO01234 and P1234, e.g. with 300 extras
    // PA00299 is row 3 and PA00150 is row 3 + 149 = 152.
    for (int i = 0; i < extra; ++i) {
        char name[16];
        // Zero padding to five digits keeps string order equal to number order; for example i = 7
        // gives PA00007, and its project code is P7.
        std::snprintf(name, sizeof name, "PA%05d", i);
        docs->AddSorted(
            std::make_unique<TVordaDoc>(name, "P" + std::to_string(i), "Betreff", "Kunde"));
    }
    return docs;
}

std::vector<std::string> Column(const TProjektwaehlenform& form, int column)
{
    std::vector<std::string> texts;
    // The tree's model, not the document list: after a header click it returns rows in the sorted
    // order.
    QAbstractItemModel* model = form.Tree()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.push_back(FromQ(model->index(row, column).data().toString()));
    return texts;
}

// Runs Choose with the dialog driven by act once it is shown.
bool ChooseWith(TProjektwaehlenform& form, std::string& code,
                const std::function<void(TProjektwaehlenform&)>& act)
{
    // Choose blocks in its own event loop, so a zero-delay timer is the way to run act inside it;
    // waiting for exposure first gives the tree valid geometry for visualRect and mouse positions.
    QTimer::singleShot(0, &form, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        act(form);
    });
    // The result is whatever Choose returns once act has ended the dialog; if act never closes it,
    // this call does not return.
    return form.Choose(code);
}

QPoint CenterOfRow(const TProjektwaehlenform& form, int row)
{
    // Row center in viewport coordinates, the frame the mouse helpers expect for the tree's
    // viewport.
    return form.Tree()->visualRect(form.Tree()->model()->index(row, 0)).center();
}

void ClickHeader(const TProjektwaehlenform& form, int section)
{
    QHeaderView* header = form.Tree()->header();
    // sectionViewportPosition follows moved sections and scrolling, so this is the middle of the
    // section where it really is shown; a section at 100 with width 300 is clicked at x = 250.
    const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

} // namespace

TEST(Projektwaehlen, DialogAndRowsAsTheDocumentListHasThem)
{
    auto docs = Docs();
    TProjektwaehlenform form(*docs);
    // An empty field: rows are filled but nothing is preselected.
    form.Fill("");
    // A fatal tester stops the test at the first breach of the item model contract, here and
    // during any later model change.
    QAbstractItemModelTester tester(form.Tree()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(form.objectName(), "TProjektwaehlenform");
    EXPECT_EQ(form.windowTitle(), "Projek twählen");
    EXPECT_EQ(form.size(), QSize(733, 446));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed dialog border";
    auto* ok = form.findChild<QPushButton*>("BitBtn1");
    auto* cancel = form.findChild<QPushButton*>("BitBtn2");
    ASSERT_TRUE(ok && cancel);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(cancel->text(), "Abbrechen");
    EXPECT_EQ(form.findChild<QWidget*>("Panel1")->height(), 41);
    QHeaderView* header = form.Tree()->header();
    EXPECT_EQ(header->sectionSize(0), 100);
    EXPECT_EQ(header->sectionSize(1), 300);
    EXPECT_EQ(header->sectionSize(2), 300);
    EXPECT_TRUE(header->sectionsMovable());
    EXPECT_EQ(form.Tree()->selectionBehavior(), QAbstractItemView::SelectRows);
    // -1: no sort indicator yet, so rows stand as the document list has them.
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    // VordaDocs order: descending document name.
    EXPECT_EQ(Column(form, 0),
              (std::vector<std::string>{"A0815/14", "P1235/15", "P1234/14", "P1234/99"}));
    // Customers follow their documents, not an order of their own.
    EXPECT_EQ(Column(form, 2), (std::vector<std::string>{"abel", "Müller", "Zander", "Klein"}));
}

TEST(Projektwaehlen, PreselectsOnlyTheDocumentNamedExactlyLikeTheField)
{
    struct
    {
        const char* Text;
        int Row; // -1: none
    } cases[] = {
        {"P1234", 3},     // the document named P1234
        {"p1234", -1},    // letter case counts
        {"", -1},         // an empty field
        {"P1234/14", -1}, // a project code is no document name
        {"PO01234", 2},   // the ERP name of P1234/14
    };
    auto docs = Docs();
    for (const auto& c : cases) {
        // A new form for each case, so a preselection cannot carry over from the case before.
        TProjektwaehlenform form(*docs);
        form.Fill(c.Text);
        const QModelIndex current = form.Tree()->currentIndex();
        // -1 stands for no current index, matching the table's Row convention.
        EXPECT_EQ(current.isValid() ? current.row() : -1, c.Row) << c.Text;
        const QModelIndexList selected = form.Tree()->selectionModel()->selectedRows();
        // An assert, so front() below is never reached on an empty selection.
        ASSERT_EQ(selected.size(), c.Row < 0 ? 0 : 1) << c.Text;
        if (c.Row >= 0) {
            EXPECT_EQ(selected.front().row(), c.Row) << c.Text;
        }
    }
}

TEST(Projektwaehlen, PreselectedRowIsScrolledIntoTheMiddle)
{
    auto docs = Docs(300);
    TProjektwaehlenform form(*docs);
    std::string code = "PA00150";
    // A separate TDocumentTableModel over the same list gives the row the dialog's unsorted model
    // should have; for PA00150 that is 152.
    const int row = [&] {
        TDocumentTableModel probe(docs.get());
        return probe.RowOfName(code);
    }();
    // Guards that the row lies well past the first screen, so the check below needs real
    // scrolling.
    ASSERT_GT(row, 100);
    bool checked = false;
    EXPECT_TRUE(ChooseWith(form, code, [&](TProjektwaehlenform& f) {
        const int middle = f.Tree()->viewport()->height() / 2;
        const QRect rect = f.Tree()->visualRect(f.Tree()->model()->index(row, 0));
        // The row's center may be off the viewport's middle by at most one row height, which
        // allows for rounding at the top and bottom.
        EXPECT_LE(std::abs(rect.center().y() - middle), rect.height()) << rect.center().y();
        checked = true;
        // Clicking OK inside the action ends Choose; otherwise the test would hang in the modal
        // loop.
        f.findChild<QPushButton*>("BitBtn1")->click();
    }));
    EXPECT_TRUE(checked);
    // The field held the document name PA00150 on entry and holds its project code P150
    // afterwards.
    EXPECT_EQ(code, "P150");
}

TEST(Projektwaehlen, OkCancelEscapeAndDoubleClick)
{
    auto docs = Docs();
    // Builds an action that clicks the button with that object name.
    auto click = [](const char* button) {
        return [button](TProjektwaehlenform& f) { f.findChild<QPushButton*>(button)->click(); };
    };
    struct
    {
        const char* Name;
        std::string Field;
        std::function<void(TProjektwaehlenform&)> Act;
        bool Result;
        std::string Code;
    } cases[] = {
        {"OK on the preselected row", "P1234", click("BitBtn1"), true, "P1234/99"},
        {"OK without a focused row", "", click("BitBtn1"), false, ""},
        {"Cancel", "P1234", click("BitBtn2"), false, "P1234"},
        {"Escape", "P1234",
         [](TProjektwaehlenform& f) { QTest::keyClick(f.Tree(), Qt::Key_Escape); }, false, "P1234"},
        {"Enter in the list with a focused row", "PO01234",
         [](TProjektwaehlenform& f) { QTest::keyClick(f.Tree(), Qt::Key_Return); }, true,
         "P1234/14"},
        {"OK after the list had the focus", "",
         [](TProjektwaehlenform& f) {
             // The tree gets focus with no current row, so Return has nothing to accept and Choose
             // returns false with the field left empty.
             f.Tree()->setFocus();
             QTest::keyClick(f.Tree(), Qt::Key_Return);
         },
         false, ""},
        {"double-click on a row", "P1234",
         [](TProjektwaehlenform& f) {
             const QPoint at = CenterOfRow(f, 1);
             // A single click first makes row 1 current, so the double-click lands on a selected
             // row as it would for a user.
             QTest::mouseClick(f.Tree()->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(f.Tree()->viewport(), Qt::LeftButton, {}, at);
         },
         true, "P1235/15"},
        {"click a row, then OK", "",
         [](TProjektwaehlenform& f) {
             // With nothing preselected, clicking row 0 makes it the row OK accepts.
             QTest::mouseClick(f.Tree()->viewport(), Qt::LeftButton, {}, CenterOfRow(f, 0));
             f.findChild<QPushButton*>("BitBtn1")->click();
         },
         true, "A0815/14"},
    };
    for (const auto& c : cases) {
        TProjektwaehlenform form(*docs);
        std::string code = c.Field;
        // The result and the changed field are checked separately: rejected cases must leave the
        // field text as it was, accepted ones replace it with the project code.
        EXPECT_EQ(ChooseWith(form, code, c.Act), c.Result) << c.Name;
        EXPECT_EQ(code, c.Code) << c.Name;
    }
}

TEST(Projektwaehlen, HeaderClicksSortReverseAndKeepTheDirection)
{
    auto docs = Docs();
    TProjektwaehlenform form(*docs);
    // Preselects row 0 (A0815/14), so the test can later see where that row went after sorting.
    form.Fill("UO00815");
    QAbstractItemModelTester tester(form.Tree()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The dialog must be shown, because header sorting is reached here only through real mouse
    // clicks on the header.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QHeaderView* header = form.Tree()->header();

    // Case is ignored: "anbau Garage" comes before "Badumbau".
    ClickHeader(form, 1); // Betreff ascending, letter case ignored
    EXPECT_EQ(Column(form, 1),
              (std::vector<std::string>{"anbau Garage", "Badumbau", "Carport", "Dachsanierung"}));
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    ClickHeader(form, 1); // again: descending
    EXPECT_EQ(Column(form, 1),
              (std::vector<std::string>{"Dachsanierung", "Carport", "Badumbau", "anbau Garage"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // A new section keeps the last direction, so customers come out Zander, Müller, Klein, abel,
    // with the lowercase "abel" sorted as A.
    ClickHeader(form, 2); // Kunde: the direction stays descending
    EXPECT_EQ(Column(form, 2), (std::vector<std::string>{"Zander", "Müller", "Klein", "abel"}));
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // The focused row moved with its document.
    ASSERT_TRUE(form.Tree()->currentIndex().isValid());
    EXPECT_EQ(form.Tree()->currentIndex().siblingAtColumn(0).data().toString(), "A0815/14");
    std::string code;
    // TakeResult with Accepted reads the current row's project code without running the dialog.
    EXPECT_TRUE(form.TakeResult(QDialog::Accepted, code));
    EXPECT_EQ(code, "A0815/14");
}
