// The four views of the main window: layout, texts, colours and sorting.

#include "GuiTestSupport.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "gui/views/RecordView.h"
#include "models/BookingTableModel.h"
#include "models/RecordTableModel.h"
#include "models/ScanTableModel.h"
#include "session/Session.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTabWidget>

#include <cmath>

namespace {

using B = TBookingTableModel;

// One expected column of a view: the model column, its header text, the visual position it must
// have after any moves, its design width before font scaling, and whether it starts hidden.
struct TColumnLayout
{
    int Index;
    const char* Header;
    int Position;
    int Width;
    bool Hidden;
};

// Resets the view to its default columns, then checks that the header has exactly as many sections
// as listed before checking each column; a column the list leaves out therefore fails on the count
// alone.
void ExpectColumns(TRecordView& view, const std::vector<TColumnLayout>& columns)
{
    // Without a saved layout the filled view's widths follow its content
    // (FilterTest); these are the defaults the fit starts from.
    view.ApplyDefaultColumns();
    QHeaderView* header = view.horizontalHeader();
    // ASSERT in a void helper returns from this helper only, so the calling test goes on to its
    // next checks.
    ASSERT_EQ(header->count(), static_cast<int>(columns.size())) << view.objectName().toStdString();
    for (const TColumnLayout& c : columns) {
        SCOPED_TRACE(view.objectName().toStdString() + " column " + std::to_string(c.Index));
        EXPECT_EQ(view.model()->headerData(c.Index, Qt::Horizontal).toString().toStdString(),
                  c.Header);
        EXPECT_EQ(header->visualIndex(c.Index), c.Position);
        EXPECT_EQ(header->isSectionHidden(c.Index), c.Hidden);
        // A hidden column keeps its width for when it is shown.
        header->showSection(c.Index);
        // The expected width is the design width passed through ScaledWidth, so this check holds
        // at any font the view has.
        EXPECT_EQ(header->sectionSize(c.Index), view.ScaledWidth(c.Width));
        header->setSectionHidden(c.Index, c.Hidden);
    }
}

// Exact RGB values that CellColour readings must equal; the comparison has no tolerance, so any
// change in the painted colours fails the colour test.
const QColor White(255, 255, 255);
const QColor Cream(248, 244, 228);
const QColor LightRed(246, 128, 136);
const QColor Yellow(255, 255, 0);
const QColor Red(255, 0, 0);

} // namespace

TEST_F(TWindowTest, ViewsAreLaidOutAsTheirColumnsSay)
{
    auto form = Open();
    EXPECT_EQ(form->windowTitle(), "Quarnel");
    std::vector<std::pair<const char*, const char*>> pages = {
        {"TabSheet1", "Scans"},
        {"TabSheet3", "Projektbuchungen"},
        {"TabSheet4", "Archiv"},
        {"TabConfig", "Einstellungen"},
        {"TabPausen", "Pausenzeiten"},
        {"TabKernarbeitszeit", "Kernarbeitszeit"},
        {"TabAbwesenheiten", "Abwesenheiten"}};
    // pages is indexed up to 7 below, so the count must hold first.
    ASSERT_EQ(form->PageControl1()->count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(form->PageControl1()->widget(i)->objectName().toStdString(), pages[i].first);
        EXPECT_EQ(form->PageControl1()->tabText(i).toStdString(), pages[i].second);
    }

    // All scan columns keep model order; only the text column is wider than the 50 design pixels
    // of the rest.
    ExpectColumns(*form->ScanPage()->View(), {{0, "Scanner", 0, 50, false},
                                              {1, "Scantyp", 1, 50, false},
                                              {2, "Zeit", 2, 50, false},
                                              {3, "Scan", 3, 50, false},
                                              {4, "Buchungstext", 4, 150, false}});
    // Betreff and Kunde, model columns 8 and 9, sit at visual positions 2 and 3, which shifts
    // Datum to Ende onto positions 4 to 6; column 5 has an empty header and starts hidden.
    ExpectColumns(*form->BookingPage()->View(), {{0, "Mitarbeiter", 0, 120, false},
                                                 {1, "Projekt", 1, 250, false},
                                                 {2, "Datum", 4, 60, false},
                                                 {3, "Beginn", 5, 100, false},
                                                 {4, "Ende", 6, 100, false},
                                                 {5, "", 7, 50, true},
                                                 {6, "Buchungstext", 8, 50, false},
                                                 {7, "Kostenstelle", 9, 70, false},
                                                 {8, "Betreff", 2, 50, false},
                                                 {9, "Kunde", 3, 100, false},
                                                 {10, "Kostenart", 10, 50, false},
                                                 {11, "Lohnart", 11, 50, false}});
    ExpectColumns(*form->ArchivePage()->View(), {{0, "Mitarbeiter", 0, 120, false},
                                                 {1, "Projekt", 1, 250, false},
                                                 {2, "Datum", 2, 60, false},
                                                 {3, "Beginn", 3, 100, false},
                                                 {4, "Ende", 4, 100, false},
                                                 {5, "exportiert am", 5, 50, false}});
    // The personal scanner tree is checked with the same helper, so it is a TRecordView as well
    // and follows the same default widths and scaling.
    ExpectColumns(*form->TabConfig()->PersonalscannerTree(),
                  {{0, "Scanner ID", 0, 100, false}, {1, "Mitarbeiter", 1, 180, false}});

    // The three record views share one setup: whole rows selected, extended selection, grid,
    // movable sections, a sort indicator and no sort column at the start.
    for (TRecordView* view :
         {form->ScanPage()->View(), form->BookingPage()->View(), form->ArchivePage()->View()}) {
        SCOPED_TRACE(view->objectName().toStdString());
        EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_TRUE(view->showGrid());
        EXPECT_TRUE(view->horizontalHeader()->sectionsMovable());
        EXPECT_TRUE(view->horizontalHeader()->isSortIndicatorShown());
        EXPECT_EQ(view->SortColumn(), -1);
    }
    // The scanner tree differs from the record views: it selects single cells and draws no grid.
    EXPECT_EQ(form->TabConfig()->PersonalscannerTree()->selectionBehavior(),
              QAbstractItemView::SelectItems);
    EXPECT_EQ(form->TabConfig()->PersonalscannerTree()->selectionMode(),
              QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(form->TabConfig()->PersonalscannerTree()->showGrid());

    // The check box of every booking row shows whether it is valid.
    QAbstractItemModel& bookings = *form->BookingPage()->View()->model();
    EXPECT_EQ(bookings.index(RowA, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(bookings.flags(bookings.index(RowA, 0)) & Qt::ItemIsUserCheckable);
    // The archive model gives no value for the check state role, so archive rows show no check box
    // at all.
    EXPECT_FALSE(
        form->ArchivePage()->View()->model()->index(0, 0).data(Qt::CheckStateRole).isValid());
}

TEST_F(TWindowTest, ColumnWidthsFollowTheFontFromTheDesignWidthsOn)
{
    auto form = Open();
    TRecordView& view = *form->BookingPage()->View();
    QFont font = view.font();
    // A font with digits narrower than the design font's keeps the widths.
    font.setPixelSize(6);
    view.setFont(font);
    // At 6 pixels the digit is narrower than the reference, and the width stays at the design
    // width rather than shrinking.
    EXPECT_EQ(view.ScaledWidth(60), 60);
    font.setPixelSize(40);
    view.setFont(font);
    int wide = view.ScaledWidth(60);
    // The scaled width is the design width times the advance of the digit '0' divided by 6,
    // rounded; an advance of 12 pixels, for example, gives lround(60 * 12 / 6.0) = 120, so the
    // next check requires an advance above 12 at 40 pixels.
    EXPECT_EQ(wide, static_cast<int>(std::lround(
                        60 * view.fontMetrics().horizontalAdvance(QLatin1Char('0')) / 6.0)));
    EXPECT_GT(wide, 120);
    view.ApplyDefaultColumns();
    // ApplyDefaultColumns puts the scaled width, not the design width of 60, onto the Datum
    // section.
    EXPECT_EQ(view.horizontalHeader()->sectionSize(B::colDatum), wide);
    // A date fits its column at the view's font.
    view.setFont(QFont());
    view.ApplyDefaultColumns();
    EXPECT_LE(view.fontMetrics().horizontalAdvance(QStringLiteral("30.11.2025")),
              view.horizontalHeader()->sectionSize(B::colDatum));
}

TEST_F(TWindowTest, ValidScansOnlyFiltersTheScanViewAndEveryFillDropsItsSortColumn)
{
    auto form = Open();
    ShowOn(*form, form->ScanPage());
    QAbstractItemModel& scans = *form->ScanPage()->View()->model();
    // The filter starts on and hides the one scan that is not valid, so two of the three scans
    // show.
    EXPECT_TRUE(form->ScanPage()->ValidScansOnly()->isChecked());
    EXPECT_EQ(ColumnTexts(scans, TScanTableModel::colScan),
              (std::vector<std::string>{"M1", "P1234/14"}));

    ClickHeader(*form->ScanPage()->View(), TScanTableModel::colScanner);
    // The first click sorts ascending and the second reverses it, which is why S2 comes before S1.
    ClickHeader(*form->ScanPage()->View(), TScanTableModel::colScanner);
    EXPECT_EQ(form->ScanPage()->View()->SortColumn(), TScanTableModel::colScanner);
    EXPECT_EQ(ColumnTexts(scans, TScanTableModel::colScanner),
              (std::vector<std::string>{"S2", "S1"}));

    // Switching the filter refills the view: all three scans show in list order and both the sort
    // column and the header's indicator are reset to -1.
    form->ScanPage()->ValidScansOnly()->click();
    EXPECT_EQ(ColumnTexts(scans, TScanTableModel::colScan),
              (std::vector<std::string>{"M1", "4006381333931", "P1234/14"}));
    EXPECT_EQ(form->ScanPage()->View()->SortColumn(), -1);
    EXPECT_EQ(form->ScanPage()->View()->horizontalHeader()->sortIndicatorSection(), -1);
    // The filter acts on the view only; the session still holds every scan.
    EXPECT_EQ(form->Session().Scans().Count(), 3);
    form->ScanPage()->ValidScansOnly()->click();
    EXPECT_EQ(scans.rowCount(), 2);
}

TEST_F(TWindowTest, BookingRowsAndCellsShowTheirErrorsInColour)
{
    auto form = Open();
    WaitForDocuments(*form);
    // Row B counts as outside the core time and is not checked by hand.
    TzeProjektBuchung* b =
        static_cast<B*>(form->BookingPage()->View()->RecordModel())->BookingAt(RowB);
    // The change goes through the session, so the model learns of it and the row is painted with
    // its new state.
    form->Session().EditBooking(b, [](TzeProjektBuchung& booking) {
        booking.OutsideCoreTime = true;
        booking.ManuallyValid = false;
    });
    ShowOn(*form, form->BookingPage());
    const TRecordView& view = *form->BookingPage()->View();
    QImage image = form->BookingPage()->View()->viewport()->grab().toImage();
    // The lambda captures image by reference, so after image is grabbed again below, the same
    // lambda reads the new picture.
    auto colour = [&](int row, int column) { return CellColour(image, view, row, column); };

    EXPECT_EQ(colour(RowD, B::colProjekt), White);
    // Only the faulty cell turns red; the other cells of row D stay white.
    EXPECT_EQ(colour(RowD, B::colEnde), Red); // ends before it begins
    EXPECT_EQ(colour(RowA, B::colProjekt), Cream);
    EXPECT_EQ(colour(RowA, B::colEnde), Cream);
    EXPECT_EQ(colour(RowA, B::colMitarbeiter), Cream);
    // A row outside the core time that is not checked by hand is yellow across its cells, not only
    // in one column.
    EXPECT_EQ(colour(RowB, B::colProjekt), Yellow);
    EXPECT_EQ(colour(RowB, B::colMitarbeiter), Yellow);
    EXPECT_EQ(colour(RowF, B::colKunde), Cream);
    // The open manual booking: incomplete, no employee, no end.
    EXPECT_EQ(colour(RowC, B::colProjekt), LightRed);
    EXPECT_EQ(colour(RowC, B::colMitarbeiter), Red);
    EXPECT_EQ(colour(RowC, B::colEnde), Red);
    EXPECT_EQ(view.model()->index(RowC, B::colMitarbeiter).data().toString(), "undefiniert");

    // A corrected end repaints the row with its new colours.
    TzeProjektBuchung* c =
        static_cast<B*>(form->BookingPage()->View()->RecordModel())->BookingAt(RowC);
    form->Session().EditBooking(c, [&](TzeProjektBuchung& booking) {
        booking.SetEnd(At(Tuesday, 11, 0));
        booking.SetProject("P1234/14");
    });
    // The employee is set through its own session call, separately from EditBooking; once end,
    // project and employee are all set, the red cells of row C turn white.
    form->Session().SetBookingEmployee(c, 2);
    // A grab is a snapshot, so the viewport must be grabbed again to see the repaint.
    image = form->BookingPage()->View()->viewport()->grab().toImage();
    EXPECT_EQ(colour(RowC, B::colEnde), White);
    EXPECT_EQ(colour(RowC, B::colMitarbeiter), White);

    ShowOn(*form, form->ArchivePage());
    QImage archive = form->ArchivePage()->View()->viewport()->grab().toImage();
    EXPECT_EQ(CellColour(archive, *form->ArchivePage()->View(), 0, 1), White);

    ShowOn(*form, form->ScanPage());
    QImage scans = form->ScanPage()->View()->viewport()->grab().toImage();
    EXPECT_EQ(CellColour(scans, *form->ScanPage()->View(), 0, 4), White);
    // In the scan view the text column is white in the first row and cream in the second.
    EXPECT_EQ(CellColour(scans, *form->ScanPage()->View(), 1, 4), Cream);
}

TEST_F(TWindowTest, BookingViewsWaitForTheDocumentsThenShowTheirTexts)
{
    auto form = Open();
    // The loader's hand-over is still in the event queue.
    const QAbstractItemModel& current = *form->BookingPage()->View()->model();
    const QAbstractItemModel& archive = *form->ArchivePage()->View()->model();
    for (int column : {B::colMitarbeiter, B::colProjekt, B::colBetreff, B::colLohnart})
        EXPECT_EQ(ColumnTexts(current, column), std::vector<std::string>(5, "wird geladen..."));
    EXPECT_EQ(ColumnTexts(archive, B::colExportiertAm),
              std::vector<std::string>{"wird geladen..."});
    // Column 3 of the scan view needs no documents and already shows its scans.
    EXPECT_EQ(ColumnTexts(*form->ScanPage()->View()->model(), 3),
              (std::vector<std::string>{"M1", "P1234/14"}));

    int repaints = 0;
    // Connected before the wait so that the dataChanged signals sent when the documents arrive are
    // counted; repaints is captured by reference and read after the wait.
    QObject::connect(form->BookingPage()->View()->model(), &QAbstractItemModel::dataChanged,
                     [&] { ++repaints; });
    WaitForDocuments(*form);
    EXPECT_GT(repaints, 0);
    EXPECT_EQ(ColumnTexts(current, B::colMitarbeiter),
              (std::vector<std::string>{"Anna", "Bernd", "Anna", "Bernd", "undefiniert"}));
    EXPECT_EQ(ColumnTexts(current, B::colBetreff),
              (std::vector<std::string>{"Dach", "nicht gefunden", "Dach", "Dach", ""}));
    EXPECT_EQ(ColumnTexts(current, B::colKunde),
              (std::vector<std::string>{"Klein", "nicht gefunden", "Klein", "Klein", ""}));
    EXPECT_EQ(ColumnTexts(current, B::colLohnart),
              (std::vector<std::string>{"001", "001", "001", "001", ""}));
    EXPECT_EQ(ColumnTexts(archive, B::colExportiertAm),
              std::vector<std::string>{"03.03.2015 18:00:00"});
}

TEST_F(TWindowTest, DocumentsThatCannotBeLoadedShowNichtGefundenNotWirdGeladen)
{
    // Without the document table the loading still ends, so the views must not be left showing the
    // loading text.
    std::filesystem::remove(Dir / "erp" / "DATEN" / "DOKUMENT.DBF");
    auto form = Open();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !form->Session().DocumentsLoading(); }));
    EXPECT_EQ(ColumnTexts(*form->BookingPage()->View()->model(), B::colBetreff),
              (std::vector<std::string>{"nicht gefunden", "nicht gefunden", "nicht gefunden",
                                        "nicht gefunden", ""}));
    // The project number still shows even though its document is missing.
    EXPECT_EQ(form->BookingPage()->View()->model()->index(RowD, B::colProjekt).data().toString(),
              "P1234/14");
}

TEST_F(TWindowTest, HeaderClicksReverseTheSortColumnAndKeepTheDirectionForANewOne)
{
    auto form = Open();
    WaitForDocuments(*form);
    ShowOn(*form, form->BookingPage());
    TRecordView& view = *form->BookingPage()->View();
    QAbstractItemModel& model = *view.model();
    // One text per row, date and begin, in the view's current order; the date tells apart rows
    // with the same time of day.
    auto rows = [&] {
        std::vector<std::string> order;
        for (int row = 0; row < model.rowCount(); ++row)
            order.push_back(model.index(row, B::colDatum).data().toString().toStdString() + " " +
                            model.index(row, B::colBeginn).data().toString().toStdString());
        return order;
    };

    // "Beginn" compares the time of day only: Monday 07:00 and Tuesday 07:00
    // are equal and keep their order.
    ClickHeader(view, B::colBeginn);
    EXPECT_EQ(view.SortColumn(), B::colBeginn);
    EXPECT_EQ(view.SortDirection(), Qt::AscendingOrder);
    EXPECT_EQ(view.horizontalHeader()->sortIndicatorSection(), B::colBeginn);
    EXPECT_EQ(view.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // Monday 07:00 comes before Tuesday 07:00, which is the list order of the two equal keys.
    EXPECT_EQ(rows(), (std::vector<std::string>{"03.03.2015 06:00:00", "02.03.2015 07:00:00",
                                                "03.03.2015 07:00:00", "02.03.2015 09:00:00",
                                                "03.03.2015 10:00:00"}));

    ClickHeader(view, B::colBeginn);
    EXPECT_EQ(view.SortDirection(), Qt::DescendingOrder);
    EXPECT_EQ(view.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Descending reverses the keys but not ties: Monday 07:00 still comes before Tuesday 07:00.
    EXPECT_EQ(rows(), (std::vector<std::string>{"03.03.2015 10:00:00", "02.03.2015 09:00:00",
                                                "02.03.2015 07:00:00", "03.03.2015 07:00:00",
                                                "03.03.2015 06:00:00"}));

    // A new column keeps the direction: descending by project text.
    ClickHeader(view, B::colProjekt);
    EXPECT_EQ(view.SortColumn(), B::colProjekt);
    EXPECT_EQ(view.SortDirection(), Qt::DescendingOrder);
    EXPECT_EQ(view.horizontalHeader()->sortIndicatorSection(), B::colProjekt);
    EXPECT_EQ(view.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Descending by text puts the empty project last; the three equal P1234/14 rows keep list
    // order, which puts Monday 07:00 second.
    EXPECT_EQ(ColumnTexts(model, B::colProjekt),
              (std::vector<std::string>{"P9999/14", "P1234/14", "P1234/14", "P1234/14", ""}));
    EXPECT_EQ(rows()[1], "02.03.2015 07:00:00");

    // "Datum" by the full begin; "Betreff" by the text the view shows.
    ClickHeader(view, B::colDatum);
    // The first click on Datum keeps the descending direction from Projekt; only the second click
    // turns it ascending.
    ClickHeader(view, B::colDatum);
    EXPECT_EQ(view.SortDirection(), Qt::AscendingOrder);
    EXPECT_EQ(rows(), (std::vector<std::string>{"02.03.2015 07:00:00", "02.03.2015 09:00:00",
                                                "03.03.2015 06:00:00", "03.03.2015 07:00:00",
                                                "03.03.2015 10:00:00"}));
    // A single click on a new column keeps ascending; the empty text sorts first and "nicht
    // gefunden" after "Dach", so the order follows the shown strings.
    ClickHeader(view, B::colBetreff);
    EXPECT_EQ(ColumnTexts(model, B::colBetreff),
              (std::vector<std::string>{"", "Dach", "Dach", "Dach", "nicht gefunden"}));

    // A fill shows list order again; the sort column stays.
    form->FillBookingViews();
    EXPECT_EQ(view.SortColumn(), B::colBetreff);
    EXPECT_EQ(ColumnTexts(model, B::colMitarbeiter),
              (std::vector<std::string>{"Anna", "Bernd", "Anna", "Bernd", "undefiniert"}));
}
