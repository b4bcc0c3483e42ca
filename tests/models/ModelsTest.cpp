/*
 * Tests the table models that present a session's scans, bookings, personal scanners, ERP
 * documents and export preview. The fixture writes an ERP installation and a saved scan list into
 * a temporary directory, then starts a session on it. Each model is built over that session and,
 * where attached, checked after every change by a fatal QAbstractItemModelTester. Changes reach
 * the models through session calls such as ChangeBookings, EditBooking, DeleteScans or
 * TakeBookings, and the models refill or insert rows from them. Document names are filled in only
 * after the session's documents have loaded, so tests that expect names or subjects call
 * WaitForDocuments first.
 */
#include "ErpFixture.h"
#include "ErpInstallation.h"
#include "TestSupport.h"
#include "booking/DomainData.h"
#include "booking/SettingsFile.h"
#include "booking/ZePersonalScanner.h"
#include "erp/VordaDocs.h"
#include "models/BookingTableModel.h"
#include "models/DocumentTableModel.h"
#include "models/ExportPreviewModel.h"
#include "models/PersonalScannerTableModel.h"
#include "models/ScanTableModel.h"
#include "persist/Text.h"
#include "session/Session.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// A date counts whole days, so adding 1 moves to the next calendar day: 2 March 2015 is a Monday,
// 3 March the Tuesday.
const TDateTime Monday = EncodeDate(2015, 3, 2);
const TDateTime Tuesday = Monday + 1;

TDateTime At(TDateTime day, int hour, int minute)
{
    // The time is a fraction of a day added to the date: At(Monday, 7, 0) is Monday plus 7/24.
    return day + EncodeTime(hour, minute, 0);
}

void Attach(QAbstractItemModel& model)
{
    // The tester is parented to the model, so it is destroyed with it; in Fatal mode the first
    // broken model rule ends the test run rather than only logging it.
    new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal,
                                 &model);
}

std::vector<std::string> Column(const QAbstractItemModel& model, int column)
{
    std::vector<std::string> texts;
    // Reads only the display role of top-level rows, in the model's current row order, which is
    // what the sort checks compare.
    for (int row = 0; row < model.rowCount(); ++row)
        texts.push_back(model.index(row, column).data().toString().toStdString());
    return texts;
}

// A session on an installation with two employees, one ERP document, three
// scans (one not "Code 128"), three current bookings and one archived.
class ModelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TErpFixture erp;
        // Employee ids 1 and 2; the lower-case "bernd" lets the sort and lookup tests show that
        // letter case is ignored.
        erp.Personal = {{"1", "Anna", false}, {"2", "bernd", false}};
        erp.CostCentres = {{"7", "Werkstatt", false}};
        erp.Documents = {{"PO01234", "", "Dach", "Klein", false}};
        WriteErpInstallation(Dir.Path(), erp);

        TzeScanList scans;
        // Scanners "s1" and "S1" differ only in case, and the EAN-13 scan is the one a valid-only
        // scan view hides.
        scans.AddScan("S2", "M1", "Code 128", At(Monday, 7, 0), "");
        scans.AddScan("s1", "4006381333931", "EAN-13", At(Monday, 7, 1), "");
        scans.AddScan("S1", "P1234/14", "Code 128", At(Monday, 7, 2), "");
        TzeProjektBuchungslist bookings;
        // Employee 1 on Monday 7:00 to 9:00 with a project that resolves to the document subject
        // "Dach".
        bookings.AddBooking(1, "S1", "P1234/14", At(Monday, 7, 0), At(Monday, 7, 0),
                            At(Monday, 9, 0), "", "");
        // Employee 2's project matches no document, so its subject reads "nicht gefunden" once
        // documents are loaded.
        bookings.AddBooking(2, "S2", "P9999/14", At(Tuesday, 6, 30), At(Tuesday, 6, 30),
                            At(Tuesday, 8, 0), "", "");
        // Employee -1, no project and an end of 0: the open manual booking the tests treat as
        // incomplete.
        bookings.AddBooking(-1, "manual", "", At(Tuesday, 10, 0), At(Tuesday, 10, 0), 0, "", "");
        int archived = bookings.AddBooking(1, "S1", "P1234/14", At(Monday, 6, 0), At(Monday, 6, 0),
                                           At(Monday, 6, 30), "", "");
        // AddBooking returns the new index; a set ExportedAt moves this booking into the archive
        // view, leaving three current bookings.
        bookings[archived]->ExportedAt = At(Tuesday, 18, 0);
        // Saved before the session is created so that StartUp loads these records.
        SaveScanList(Dir / "Scanlist.bin", scans, bookings);

        Session = std::make_unique<TzeSession>(Dir.Path(), Ui);
        Session->StartUp({});
    }

    void WaitForDocuments()
    {
        // Pumps the event loop until the session holds its documents; before that, employee and
        // subject cells show a loading text.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Session->Docs() != nullptr; }));
    }

    TTempDir Dir;
    TRecordingDialogs Ui;
    std::unique_ptr<TzeSession> Session;
};

} // namespace

TEST_F(ModelsTest, ScansFilterSortAndFollowTheSessionsChanges)
{
    TScanTableModel model(*Session);
    Attach(model);
    // With the default valid-only filter the EAN-13 scan is hidden, leaving two of the three
    // scans.
    EXPECT_EQ(Column(model, TScanTableModel::colScan),
              (std::vector<std::string>{"M1", "P1234/14"}));
    model.SetValidScansOnly(false);
    EXPECT_EQ(model.rowCount(), 3);
    // The Raw role gives the stored time rather than the formatted text; row 0 is the first scan
    // added, at 7:00.
    EXPECT_EQ(model.index(0, TScanTableModel::colZeit).data(QuarnelRole::Raw).toDateTime(),
              ToQDateTime(At(Monday, 7, 0)));

    model.sort(TScanTableModel::colZeit, Qt::DescendingOrder);
    // Descending by time: 7:02, 7:01, 7:00.
    EXPECT_EQ(Column(model, TScanTableModel::colScan),
              (std::vector<std::string>{"P1234/14", "4006381333931", "M1"}));
    // Scanner by text, letter case ignored: s1 and S1 keep their order.
    model.sort(TScanTableModel::colScanner, Qt::AscendingOrder);
    // "S1" precedes "s1" because the previous descending-time sort put it first and equal keys
    // keep that order.
    EXPECT_EQ(Column(model, TScanTableModel::colScanner),
              (std::vector<std::string>{"S1", "s1", "S2"}));

    // Deleting through the session removes the row from the model as well as from the list.
    Session->DeleteScans({model.ScanAt(0)});
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(Session->Scans().Count(), 2);

    int filled = 0;
    QObject::connect(&model, &TRecordTableModel::Filled, [&] { ++filled; });
    // A bulk change through ChangeScans refills the model once, so Filled fires exactly one time.
    Session->ChangeScans([](TzeScanList& scans) { scans.Clear(); });
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(filled, 1);
}

TEST_F(ModelsTest, BookingViewsSplitByExportAndShowDocumentsOnceLoaded)
{
    TBookingTableModel current(*Session, TBookingTableModel::TView::Current);
    TBookingTableModel archive(*Session, TBookingTableModel::TView::Archive);
    Attach(current);
    Attach(archive);
    // The three bookings without ExportedAt go to the current view, the exported one to the
    // archive.
    ASSERT_EQ(current.rowCount(), 3);
    ASSERT_EQ(archive.rowCount(), 1);
    EXPECT_EQ(archive.columnCount(), 6);
    // Only the archive view names a sixth column; the current view's header for it is empty.
    EXPECT_EQ(archive.headerData(5, Qt::Horizontal).toString(), "exportiert am");
    EXPECT_EQ(current.headerData(5, Qt::Horizontal).toString(), "");

    // Before the hand-over every cell waits for the documents.
    EXPECT_EQ(Column(current, TBookingTableModel::colMitarbeiter),
              std::vector<std::string>(3, "wird geladen..."));
    WaitForDocuments();
    // Employee -1 of the manual booking has no name and reads "undefiniert".
    EXPECT_EQ(Column(current, TBookingTableModel::colMitarbeiter),
              (std::vector<std::string>{"Anna", "bernd", "undefiniert"}));
    EXPECT_EQ(Column(current, TBookingTableModel::colBetreff),
              (std::vector<std::string>{"Dach", "nicht gefunden", ""}));
    // Tuesday, 3 March, 18:00, formatted with date and seconds.
    EXPECT_EQ(Column(archive, TBookingTableModel::colExportiertAm),
              (std::vector<std::string>{"03.03.2015 18:00:00"}));

    // The check box shows IsValid; its state is spoken as a description.
    QModelIndex check = current.index(0, TBookingTableModel::colMitarbeiter);
    EXPECT_EQ(check.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(check.data(Qt::AccessibleDescriptionRole).toString(), "gültig");
    // Archive rows offer no check box.
    EXPECT_FALSE(archive.index(0, 0).data(Qt::CheckStateRole).isValid());

    // The open manual booking: incomplete, red employee and red end.
    QModelIndex manual = current.index(2, 0);
    // Missing employee, project and end make row 2 Incomplete and flag its employee and end cells.
    EXPECT_EQ(manual.data(QuarnelRole::RowState).toInt(), int(TRowState::Incomplete));
    EXPECT_TRUE(manual.data(QuarnelRole::CellError).toBool());
    EXPECT_TRUE(
        current.index(2, TBookingTableModel::colEnde).data(QuarnelRole::CellError).toBool());
    EXPECT_FALSE(
        current.index(0, TBookingTableModel::colEnde).data(QuarnelRole::CellError).toBool());
    EXPECT_EQ(current.index(0, 0).data(QuarnelRole::RowState).toInt(), int(TRowState::Normal));
}

TEST_F(ModelsTest, BookingSortingByDateTimeOfDayAndText)
{
    WaitForDocuments();
    TBookingTableModel model(*Session, TBookingTableModel::TView::Current);
    Attach(model);
    // Same begin time of day on different days compares equal: list order.
    Session->ChangeBookings([](TzeProjektBuchungslist& bookings) {
        // A Tuesday 7:00 booking whose begin equals Monday's 7:00 booking in time of day only.
        bookings.AddBooking(1, "S1", "P1234/14", At(Tuesday, 7, 0), At(Tuesday, 7, 0),
                            At(Tuesday, 8, 0), "", "");
    });
    ASSERT_EQ(model.rowCount(), 4);
    model.sort(TBookingTableModel::colBeginn, Qt::AscendingOrder);
    // Beginn compares time of day only: 6:30, then both 7:00 rows with Monday's first by list
    // order, then 10:00.
    EXPECT_EQ(Column(model, TBookingTableModel::colDatum),
              (std::vector<std::string>{"03.03.2015", "02.03.2015", "03.03.2015", "03.03.2015"}));
    EXPECT_EQ(Column(model, TBookingTableModel::colBeginn),
              (std::vector<std::string>{"06:30:00", "07:00:00", "07:00:00", "10:00:00"}));
    model.sort(TBookingTableModel::colDatum, Qt::DescendingOrder);
    // Datum puts the three Tuesday rows at 10:00, 7:00, 6:30 ahead of Monday's 7:00.
    EXPECT_EQ(Column(model, TBookingTableModel::colBeginn),
              (std::vector<std::string>{"10:00:00", "07:00:00", "06:30:00", "07:00:00"}));
    // Names by the user's collation, letter case ignored.
    model.sort(TBookingTableModel::colMitarbeiter, Qt::AscendingOrder);
    // Both employee 1 bookings read "Anna"; "undefiniert" sorts after "bernd".
    EXPECT_EQ(Column(model, TBookingTableModel::colMitarbeiter),
              (std::vector<std::string>{"Anna", "Anna", "bernd", "undefiniert"}));
}

TEST_F(ModelsTest, BookingEditsGoThroughTheSession)
{
    WaitForDocuments();
    TBookingTableModel model(*Session, TBookingTableModel::TView::Current);
    Attach(model);
    int changes = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changes; });
    const int open = 2; // the manual booking, Tuesday 10:00, no end
    // The pointer stays valid across edits, which change this record in place.
    TzeProjektBuchung* b = model.BookingAt(open);
    auto edit = [&](int column, const std::string& text) {
        return model.SetCellText(model.index(open, column), text);
    };

    // Names match ignoring case, so "BERND" resolves to employee 2; an empty answer means no
    // message.
    EXPECT_EQ(edit(TBookingTableModel::colMitarbeiter, "BERND"), "");
    EXPECT_EQ(b->Employee, 2);
    // An unknown name leaves the employee as it was and answers nothing.
    EXPECT_EQ(edit(TBookingTableModel::colMitarbeiter, "Niemand"), "");
    EXPECT_EQ(b->Employee, 2);
    EXPECT_NE(edit(TBookingTableModel::colProjekt, "X1"), ""); // stored, but answered
    EXPECT_EQ(b->Project, "X1");
    EXPECT_EQ(edit(TBookingTableModel::colProjekt, "P1234/14"), "");
    // Setting a known project refreshes the subject cell from the documents.
    EXPECT_EQ(model.index(open, TBookingTableModel::colBetreff).data().toString(), "Dach");

    // A new date moves the begin; the open end becomes midnight: red.
    EXPECT_EQ(edit(TBookingTableModel::colDatum, "05.03.2015"), "");
    // 5 March is Monday + 3; the begin keeps its 10:00 time of day.
    EXPECT_DOUBLE_EQ(b->Begin, At(Monday + 3, 10, 0));
    EXPECT_DOUBLE_EQ(b->End, Monday + 3);
    EXPECT_TRUE(
        model.index(open, TBookingTableModel::colEnde).data(QuarnelRole::CellError).toBool());
    edit(TBookingTableModel::colEnde, "08:00:00"); // before the begin: kept, red
    EXPECT_DOUBLE_EQ(b->End, At(Monday + 3, 8, 0));
    // Begin 7:15 is before the 8:00 end, so the end cell loses its error flag after the next step.
    edit(TBookingTableModel::colBeginn, "07:15:00");
    EXPECT_DOUBLE_EQ(b->Begin, At(Monday + 3, 7, 15));
    // Unparsable text leaves the begin unchanged.
    edit(TBookingTableModel::colBeginn, "kaputt");
    EXPECT_DOUBLE_EQ(b->Begin, At(Monday + 3, 7, 15));
    EXPECT_FALSE(
        model.index(open, TBookingTableModel::colEnde).data(QuarnelRole::CellError).toBool());
    edit(TBookingTableModel::colBuchungstext, "Dach; neu");
    edit(TBookingTableModel::colKostenstelle, "Werkstatt");
    EXPECT_EQ(b->BookingText, "Dach; neu");
    EXPECT_EQ(b->CostCentre, "Werkstatt");
    // Eight changes: employee, both project edits, date, end, begin, text and cost centre;
    // "Niemand" and "kaputt" changed nothing.
    EXPECT_EQ(changes, 8); // edits that change nothing tell nobody

    // The check box sets the hand check; its own state stays as clicked.
    ASSERT_TRUE(model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(model.BookingAt(1)->ManuallyValid);
    // The box shows the clicked state, and its spoken description follows it.
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(model.index(1, 0).data(Qt::AccessibleDescriptionRole).toString(), "nicht gültig");
    ASSERT_TRUE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.BookingAt(1)->ManuallyValid);
    model.BookingAt(1)->OutsideCoreTime = true;
    model.BookingAt(0)->OutsideCoreTime = true;
    // Row 1 was marked valid by hand, so outside core time it stays Normal; row 0 was not and
    // becomes NotValid.
    EXPECT_EQ(model.index(1, 0).data(QuarnelRole::RowState).toInt(), int(TRowState::Normal));
    EXPECT_EQ(model.index(0, 0).data(QuarnelRole::RowState).toInt(), int(TRowState::NotValid));

    // Columns beyond "Kostenstelle" and the read-only model offer no editor.
    EXPECT_FALSE(model.ColumnEditor(model.index(0, TBookingTableModel::colBetreff)));
    // Kostenstelle has an editor while Betreff, a column after it, has none.
    EXPECT_TRUE(model.ColumnEditor(model.index(0, TBookingTableModel::colKostenstelle)));
    model.SetReadOnly(true);
    EXPECT_FALSE(model.ColumnEditor(model.index(0, 0)));
    // Read-only mode removes the editor, the editable flag and check-box writes alike.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
}

// DisplayText is the display role's text in every model and cell; a listing
// model keeps no check state per row and reads it from the record, where a
// view's model keeps what it saw at the fill.
TEST_F(ModelsTest, ListingTextsAndCheckMarksComeFromTheRecords)
{
    WaitForDocuments();
    // Scanner PS2 names employee 99, which no employee has.
    Session->AppendPersonalScanner(std::make_unique<TzePersonalScanner>("PS1", 2));
    Session->AppendPersonalScanner(std::make_unique<TzePersonalScanner>("PS2", 99));
    TBookingTableModel stored(*Session, TBookingTableModel::TView::Current);
    TBookingTableModel listing(*Session, TBookingTableModel::TView::Current,
                               TBookingTableModel::TCheckStates::FromRecords);
    TBookingTableModel archive(*Session, TBookingTableModel::TView::Archive,
                               TBookingTableModel::TCheckStates::FromRecords);
    TScanTableModel scans(*Session);
    TPersonalScannerTableModel scanners(*Session);
    for (const TRecordTableModel* model :
         std::initializer_list<const TRecordTableModel*>{&listing, &archive, &scans, &scanners}) {
        ASSERT_GT(model->rowCount(), 0);
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                EXPECT_EQ(model->DisplayText(row, column),
                          model->index(row, column).data().toString().toStdString())
                    << row << "," << column;
    }

    ASSERT_EQ(listing.rowCount(), stored.rowCount());
    TzeProjektBuchung* b = listing.BookingAt(0);
    // Both models list the same record object at row 0.
    ASSERT_EQ(stored.BookingAt(0), b);
    ASSERT_TRUE(b->IsValid());
    b->OutsideCoreTime = true;
    b->ManuallyValid = false;
    ASSERT_FALSE(b->IsValid());
    // The stored model keeps the check state seen at its fill; the listing model reads the now
    // invalid record.
    EXPECT_EQ(stored.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(listing.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(listing.index(0, 0).data(Qt::AccessibleDescriptionRole).toString(), "nicht gültig");
}

TEST_F(ModelsTest, AppendedAndDeletedBookingsReachOnlyTheirView)
{
    TBookingTableModel current(*Session, TBookingTableModel::TView::Current);
    TBookingTableModel archive(*Session, TBookingTableModel::TView::Archive);
    Attach(current);
    Attach(archive);
    auto added = std::make_unique<TzeProjektBuchung>(-1, "manual", "", At(Tuesday, 12, 0),
                                                     At(Tuesday, 12, 0), 0, "", "");
    const TzeProjektBuchung* booking = Session->AppendBooking(std::move(added));
    ASSERT_EQ(current.rowCount(), 4);
    // Appended at the end: after the three current rows, as row 3.
    EXPECT_EQ(current.BookingAt(3), booking);
    EXPECT_EQ(archive.rowCount(), 1);

    // One delete call removes a booking from each view: five bookings become three.
    Session->DeleteBookings({current.BookingAt(0), archive.BookingAt(0)});
    EXPECT_EQ(current.rowCount(), 3);
    EXPECT_EQ(archive.rowCount(), 0);
    EXPECT_EQ(Session->Bookings().Count(), 3);

    // Undoing an export moves the booking back at the next fill.
    Session->ChangeBookings([](TzeProjektBuchungslist& bookings) {
        bookings.AddBooking(1, "S1", "P1/14", At(Monday, 5, 0), At(Monday, 5, 0), At(Monday, 5, 30),
                            "", "");
    });
    // The added booking has no ExportedAt, so it joins the current view.
    EXPECT_EQ(current.rowCount(), 4);
}

TEST_F(ModelsTest, PersonalScannersAreEditedByIdAndName)
{
    TPersonalScannerTableModel model(*Session);
    Attach(model);
    TzePersonalScanner* scanner =
        Session->AppendPersonalScanner(std::make_unique<TzePersonalScanner>("", 0));
    ASSERT_EQ(model.rowCount(), 1);
    model.SetCellText(model.index(0, 0), "12A0B0002");
    model.SetCellText(model.index(0, 1), "anna");
    EXPECT_EQ(scanner->ScannerId, "12A0B0002");
    // "anna" resolves ignoring case to employee 1, and the cell then shows the stored name "Anna".
    EXPECT_EQ(scanner->Employee, 1);
    EXPECT_EQ(model.index(0, 1).data().toString(), "Anna");
    auto editor = model.ColumnEditor(model.index(0, 1));
    ASSERT_TRUE(editor);
    // The employee editor offers every employee name.
    EXPECT_EQ(editor->Choices, (std::vector<std::string>{"Anna", "bernd"}));
    Session->DeletePersonalScanners({scanner});
    EXPECT_EQ(model.rowCount(), 0);
}

// A faulty row says why it is not exported; the preview's parts are tables
// that refer to the session's bookings.
TEST_F(ModelsTest, HeldBackReasonsAndTheExportPreview)
{
    TBookingTableModel current(*Session, TBookingTableModel::TView::Current);
    TBookingTableModel archive(*Session, TBookingTableModel::TView::Archive);
    // A valid row has no tooltip; the incomplete row names what is missing.
    EXPECT_FALSE(current.index(0, 3).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(current.index(2, 0).data(Qt::ToolTipRole).toString(),
              "unvollständig: Mitarbeiter, Projekt und Ende fehlen");
    EXPECT_FALSE(archive.index(0, 0).data(Qt::ToolTipRole).isValid());

    WaitForDocuments();
    // The preview is a snapshot; its models change only when SetPreview hands them a new one.
    TExportPreview preview = ComputeExportPreview(*Session);
    const TzeSettings& settings = Session->Settings();
    const TzeMasterData& data = Session->MasterData();
    TExportPreviewModel lines(preview, TExportPreviewPart::Lines, settings, data);
    TExportPreviewModel days(preview, TExportPreviewPart::Days, settings, data);
    TExportPreviewModel held(preview, TExportPreviewPart::HeldBack, settings, data);
    TExportPreviewModel warnings(preview, TExportPreviewPart::Warnings, settings, data);
    for (QAbstractItemModel* model :
         std::initializer_list<QAbstractItemModel*>{&lines, &days, &held, &warnings})
        Attach(*model);
    EXPECT_EQ(lines.Title(), "Zu exportierende Buchungen");
    // The two valid current bookings are exported; column 6 holds their begins as hours and
    // minutes.
    ASSERT_EQ(lines.rowCount(), 2);
    EXPECT_EQ(lines.headerData(1, Qt::Horizontal).toString(), "Mitarbeiter");
    EXPECT_EQ(Column(lines, 1), (std::vector<std::string>{"Anna", "bernd"}));
    EXPECT_EQ(Column(lines, 6), (std::vector<std::string>{"07:00", "06:30"}));
    EXPECT_EQ(lines.BookingAt(0), current.BookingAt(0));
    EXPECT_EQ(days.rowCount(), 2);
    // Day rows stand for no single booking.
    EXPECT_EQ(days.BookingAt(0), nullptr);
    ASSERT_EQ(held.rowCount(), 1);
    // The held back part lists the incomplete manual booking with its reason in column 6.
    EXPECT_EQ(held.BookingAt(0), current.BookingAt(2));
    EXPECT_EQ(held.headerData(6, Qt::Horizontal).toString(), "Grund");
    EXPECT_EQ(held.index(0, 6).data().toString(),
              "unvollständig: Mitarbeiter, Projekt und Ende fehlen");
    EXPECT_EQ(warnings.rowCount(), 0);

    // Marked not valid, Anna's booking moves from the lines to the held back.
    Session->EditBooking(current.BookingAt(0),
                         [](TzeProjektBuchung& b) { b.OutsideCoreTime = true; });
    // Recomputed after the edit and handed to each model that must show it.
    preview = ComputeExportPreview(*Session);
    lines.SetPreview(preview, settings, data);
    held.SetPreview(preview, settings, data);
    EXPECT_EQ(lines.rowCount(), 1);
    EXPECT_EQ(held.rowCount(), 2);
    EXPECT_EQ(current.index(0, 3).data(Qt::ToolTipRole).toString(),
              "nicht gültig: außerhalb der Kernarbeitszeit und nicht von Hand als gültig markiert");
}

TEST(DocumentTableModel, SortsByTextAndFindsTheExactName)
{
    TVordaDocList docs;
    docs.AddSorted(std::make_unique<TVordaDoc>("PO01234", "P1234/14", "Dach", "Zander"));
    docs.AddSorted(std::make_unique<TVordaDoc>("PO00002", "P0002/14", "anbau", "Abel"));
    docs.AddSorted(std::make_unique<TVordaDoc>("UO00815", "A0815/14", "Carport", "Maier"));
    TDocumentTableModel model(&docs);
    Attach(model);
    // Column 0 shows the projects, not the document names that RowOfName searches.
    EXPECT_EQ(Column(model, 0), (std::vector<std::string>{"A0815/14", "P1234/14", "P0002/14"}));
    EXPECT_EQ(model.RowOfName("PO01234"), 1);
    // Names match exactly, letter case included.
    EXPECT_EQ(model.RowOfName("po01234"), -1);
    model.sort(TDocumentTableModel::colBetreff, Qt::AscendingOrder);
    // Subjects compare ignoring case: "anbau" before "Carport".
    EXPECT_EQ(Column(model, 1), (std::vector<std::string>{"anbau", "Carport", "Dach"}));
    model.sort(TDocumentTableModel::colKunde, Qt::DescendingOrder);
    EXPECT_EQ(Column(model, 2), (std::vector<std::string>{"Zander", "Maier", "Abel"}));
    // A null list gives an empty model.
    EXPECT_EQ(TDocumentTableModel(nullptr).rowCount(), 0);
}

TEST(TableSort, CollationRanksOrderAsTheUsersCollatorCompares)
{
    // Plain texts and texts with umlauts, punctuation and "ß" mixed, so
    // that both ways of ranking and their merge are compared with the
    // collator itself.
    std::vector<std::string> texts = {
        "",         "a",       "A",       "ä",       "Ä",       "b",       "Strasse",  "Straße",
        "STRASSE",  "Dach 9",  "Dach 10", "dach 10", "Dach-10", "Dach/10", "P1234/14", "p1234/14",
        "P1234-14", "Ölbach",  "Olbach",  "Zander",  "zz",      " ",       "/",        "0",
        "Müller",   "Mueller", "Muller",  "Mü",      "M ü",     "M/ü"};
    // A fixed seed keeps the 250 random texts the same on every run.
    std::mt19937 random(7);
    const std::string alphabet[] = {"a", "B", "c", "Z", "0", "9", " ", "/",
                                    "ä", "Ö", "ß", "-", "_", "&", "(", "~"};
    for (int i = 0; i < 250; ++i) {
        std::string text;
        // Each random text has 0 to 5 pieces, so empty texts and duplicates occur.
        for (int n = static_cast<int>(random() % 6); n > 0; --n)
            text += alphabet[random() % std::size(alphabet)];
        texts.push_back(text);
    }
    std::vector<int> ranks = TableSort::CollationRanks(texts);
    ASSERT_EQ(ranks.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = 0; j < texts.size(); ++j) {
            int expected = CompareTextLocale(texts[i], texts[j]);
            // Only the sign of the rank difference must match the collator's result, for every
            // ordered pair.
            int got = ranks[i] < ranks[j] ? -1 : (ranks[i] > ranks[j] ? 1 : 0);
            ASSERT_EQ(got, expected) << "\"" << texts[i] << "\" and \"" << texts[j] << "\"";
        }
    // Ranks are dense: equal texts share one, the next one follows.
    std::vector<int> sorted = ranks;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(sorted.front(), 0);
    // Dense ranks run from 0 to the count of distinct ranks minus one without gaps.
    EXPECT_EQ(sorted.back(), static_cast<int>(sorted.size()) - 1);
}

TEST_F(ModelsTest, TakenRecordsComeBackAtTheirPlacesInListAndRows)
{
    TBookingTableModel current(*Session, TBookingTableModel::TView::Current);
    TBookingTableModel archive(*Session, TBookingTableModel::TView::Archive);
    TScanTableModel scans(*Session);
    Attach(current);
    Attach(archive);
    Attach(scans);
    // Many rows at once (a reset) and single rows (insertions): both
    // paths, with rows of both views and a scan the view filters out.
    for (int extra : {0, 80}) {
        SCOPED_TRACE(extra);
        // Rounds add up: the second adds 80 bookings one minute apart (i / 1440 of a day) to the
        // three current rows.
        Session->ChangeBookings([&](TzeProjektBuchungslist& bookings) {
            for (int i = 0; i < extra; ++i)
                bookings.AddBooking(2, "S2", "P1/14", At(Tuesday, 12, 0) + i / 1440.0,
                                    At(Tuesday, 12, 0) + i / 1440.0, 0, "", "");
        });
        std::vector<const TNoxPersistent*> list, rows, archived;
        for (int i = 0; i < Session->Bookings().Count(); ++i)
            list.push_back(Session->Bookings()[i]);
        for (int row = 0; row < current.rowCount(); ++row)
            rows.push_back(current.RecordAt(row));
        // The single archived booking, to check it returns to the archive view.
        archived.push_back(archive.RecordAt(0));

        std::vector<const TzeProjektBuchung*> chosen = {archive.BookingAt(0), current.BookingAt(1)};
        // Every second row from 3: none in the first round; 40 of 83 in the second, so 42 taken
        // with the first two.
        for (int row = 3; row < current.rowCount(); row += 2)
            chosen.push_back(current.BookingAt(row));
        TzeSession::TTakenRecords taken = Session->TakeBookings(chosen);
        ASSERT_EQ(taken.size(), chosen.size());
        // Taking removes the bookings from the session list and, for the archived one, from its
        // view.
        EXPECT_EQ(Session->Bookings().Count(), static_cast<int>(list.size() - chosen.size()));
        EXPECT_EQ(archive.rowCount(), 0);
        Session->PutBackBookings(taken);
        // Putting back consumes the taken records, leaving the container empty.
        EXPECT_TRUE(taken.empty());
        std::vector<const TNoxPersistent*> listAfter, rowsAfter;
        for (int i = 0; i < Session->Bookings().Count(); ++i)
            listAfter.push_back(Session->Bookings()[i]);
        for (int row = 0; row < current.rowCount(); ++row)
            rowsAfter.push_back(current.RecordAt(row));
        // Each record is back at its old list position and its old row, not appended.
        EXPECT_EQ(listAfter, list);
        EXPECT_EQ(rowsAfter, rows);
        ASSERT_EQ(archive.rowCount(), 1);
        EXPECT_EQ(archive.RecordAt(0), archived[0]);
    }

    // The scan the view hides comes back into the list only.
    scans.SetValidScansOnly(true);
    // Index 1 is the EAN-13 scan, which the valid-only view does not show.
    const TzeScan* hidden = Session->Scans()[1];
    TzeSession::TTakenRecords taken = Session->TakeScans({hidden, scans.ScanAt(0)});
    // Only the visible taken scan leaves the view: two rows become one.
    EXPECT_EQ(scans.rowCount(), 1);
    Session->PutBackScans(taken);
    EXPECT_EQ(Session->Scans()[1], hidden);
    EXPECT_EQ(Column(scans, TScanTableModel::colScan),
              (std::vector<std::string>{"M1", "P1234/14"}));
}

TEST(ModelsEditors, TheEmployeeListIsSortedByName)
{
    TTempDir dir;
    TRecordingDialogs ui;
    TErpFixture erp;
    // Ids 1 to 3 in an order that is neither by name nor by case.
    erp.Personal = {{"1", "Zoe", false}, {"2", "bernd", false}, {"3", "Anna", false}};
    WriteErpInstallation(dir.Path(), erp);
    TzeScanList scans;
    TzeProjektBuchungslist bookings;
    bookings.AddBooking(2, "S1", "P1234/14", At(Monday, 7, 0), At(Monday, 7, 0), At(Monday, 9, 0),
                        "", "");
    SaveScanList(dir / "Scanlist.bin", scans, bookings);
    TzeSession session(dir.Path(), ui);
    session.StartUp({});
    TBookingTableModel model(session, TBookingTableModel::TView::Current);
    std::optional<TColumnEditor> editor =
        model.ColumnEditor(model.index(0, TBookingTableModel::colMitarbeiter));
    ASSERT_TRUE(editor);
    // Sorted by name ignoring case: "bernd" between "Anna" and "Zoe".
    EXPECT_EQ(editor->Choices, (std::vector<std::string>{"Anna", "bernd", "Zoe"}));
    // The editor starts at the booking's current employee, id 2.
    EXPECT_EQ(editor->Text, "bernd");
}
