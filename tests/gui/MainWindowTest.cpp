// Start-up and shutdown of the main window, its run modes, its layout file
// and the names its controls carry.

#include "ErpFixture.h"
#include "GuiTestSupport.h"
#include "booking/DomainData.h"
#include "booking/RunMode.h"
#include "booking/SettingsFile.h"
#include "booking/ZeProjektBuchung.h"
#include "erp/ExchangeFiles.h"
#include "erp/VordaLoader.h"
#include "gui/common/UserConfiguration.h"
#include "gui/main/LayoutFile.h"
#include "gui/settings/TabConfig.h"
#include "gui/settings/TabKernarbeitszeit.h"
#include "gui/settings/TabPausen.h"
#include "gui/views/ColumnFit.h"
#include "gui/views/RecordView.h"
#include "models/BookingTableModel.h"
#include "persist/Log.h"
#include "session/Session.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

using B = TBookingTableModel;

// The fixed two lines of the read-only notice, joined by CRLF; the notice goes on after them.
const char* const ReadOnlyText = "Das Programm wurde bereits früher an einem anderen PC "
                                 "gestartet!\r\nSie können daher keine Änderungen durchführen!";

// Splits the log at CRLF and keeps what follows " - INFO - " on each line; lines without that
// marker are dropped, and 10 is the marker's length. A last line without CRLF is still read: find
// returns npos, substr takes the rest, and the loop breaks.
std::vector<std::string> LogTexts(const fs::path& file)
{
    std::vector<std::string> texts;
    std::string log = ReadFileBytes(file);
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find("\r\n", start);
        std::string line = log.substr(start, end - start);
        if (size_t at = line.find(" - INFO - "); at != std::string::npos)
            texts.push_back(line.substr(at + 10));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return texts;
}

} // namespace

TEST_F(TWindowTest, NormalRunLogsItsStepsInOrderAndSavesAtClose)
{
    // The log path is shared by the whole process, so the test logs to its own file and puts the
    // previous path back before asserting.
    const fs::path previousLog = LogFilePath();
    SetLogFilePath(Dir / "run.log");
    CreateLogFile();
    auto form = Open();
    EXPECT_EQ(form->RunMode(), rmNormal);
    EXPECT_TRUE(IsDataFileLocked(Dir.Path()));
    EXPECT_TRUE(form);
    EXPECT_TRUE(Ui.Messages.empty());
    ShowOn(*form, form->BookingPage());
    // A scan added after loading, so that four scans in the saved Scanlist.bin show that close
    // wrote the list.
    form->Session().ChangeScans(
        [](TzeScanList& scans) { scans.AddScan("S9", "E", "Code 128", At(Tuesday, 12, 0), ""); });
    EXPECT_TRUE(form->close());
    SetLogFilePath(previousLog);

    // The list must match exactly and in order, so closing adds no INFO line of its own.
    EXPECT_EQ(
        LogTexts(Dir / "run.log"),
        (std::vector<std::string>{"Logfile angelegt", "TZeiterfassung_Mainform.FormCreate",
                                  "config loaded", "Vordadata loaded", "determined RunMode",
                                  "Scanlist loaded", "Personalscannerlist loaded",
                                  "Trees initialized", "TZeiterfassung_Mainform.Formcreate done"}));
    // Closing releases the lock and writes PersScanner.bin and the user's layout.
    EXPECT_FALSE(IsDataFileLocked(Dir.Path()));
    EXPECT_EQ(LoadScanList(Dir / "Scanlist.bin").Scans->Count(), 4);
    EXPECT_TRUE(fs::exists(Dir / "PersScanner.bin"));
    EXPECT_TRUE(ReadUserLayout());
}

TEST_F(TWindowTest, SecondStartIsReadOnlyWithTheListedControlsDisabledAndSavesNothing)
{
    auto first = Open();
    ASSERT_EQ(first->RunMode(), rmNormal);
    // Read while the first program holds the lock, to compare after the second program closes.
    const std::string scanList = ReadFileBytes(Dir / "Scanlist.bin");
    const std::string settings = ReadFileBytes(Dir / "Quarnel.ini");

    TRecordingDialogs secondUi;
    // Same directory with separate dialogs: the second start finds the lock, runs read-only and
    // tells the user once.
    auto second = Open(secondUi);
    ASSERT_EQ(second->RunMode(), rmReadOnly);
    ASSERT_EQ(secondUi.Messages.size(), 1u);
    EXPECT_EQ(secondUi.Messages[0].Type, TMsgType::Information);
    EXPECT_EQ(secondUi.Messages[0].Buttons, TMsgButtons::Ok);
    // The fixed two lines, then who holds the lock.
    EXPECT_EQ(
        secondUi.Messages[0].Text.rfind(std::string(ReadOnlyText) + "\r\nDie Sperre hält ", 0), 0u)
        << secondUi.Messages[0].Text;
    ShowOn(*second, second->BookingPage());

    TZeiterfassung_Mainform& f = *second;
    QTabWidget& pages = *f.PageControl1();
    // Pages that change data are disabled both as tabs and as widgets, while bookings and archive
    // stay reachable for reading.
    for (QWidget* page :
         {static_cast<QWidget*>(f.ScanPage()), static_cast<QWidget*>(f.TabConfig()),
          static_cast<QWidget*>(f.TabPausen()), static_cast<QWidget*>(f.TabKernarbeitszeit())}) {
        EXPECT_FALSE(pages.isTabEnabled(pages.indexOf(page))) << page->objectName().toStdString();
        EXPECT_FALSE(page->isEnabled()) << page->objectName().toStdString();
    }
    for (QWidget* page : {f.BookingPage(), f.ArchivePage()})
        EXPECT_TRUE(pages.isTabEnabled(pages.indexOf(page))) << page->objectName().toStdString();
    // Reading the scanners and exporting are off; the other toolbar buttons stay on.
    EXPECT_FALSE(f.btnReadScanner()->isEnabled());
    EXPECT_FALSE(f.btnExport()->isEnabled());
    for (QToolButton* button :
         {f.btnExit(), f.btnClearScanner(), f.SpeedButton1(), f.btnReorganize(), f.btnInfo()})
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    // Every delete and undo action is off, while resorting the scans stays on.
    for (QAction* action :
         {f.BookingPage()->DeleteMarkedAction(), f.ScanPage()->DeleteMarkedAction(),
          f.ScanPage()->DeleteOldAction(), f.ArchivePage()->DeleteMarkedAction(),
          f.ArchivePage()->UndoExportAction(), f.ArchivePage()->DeleteOldAction(),
          f.BookingPage()->DeleteOldAction()})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_TRUE(f.ScanPage()->ResortAction()->isEnabled());
    EXPECT_TRUE(f.ArchivePage()->View()->isEnabled());
    // The archive view can only be visible while its page is current, so either case passes.
    EXPECT_TRUE(f.ArchivePage()->View()->isVisibleTo(&f) ||
                pages.currentWidget() != f.ArchivePage());

    // The booking view is read-only: no editor, no check mark.
    EXPECT_TRUE(f.BookingPage()->View()->isEnabled());
    f.BookingPage()->View()->setFocus();
    // Making a project cell current with focus shows whether an editor opens; none may.
    f.BookingPage()->View()->setCurrentIndex(
        f.BookingPage()->View()->model()->index(RowA, B::colProjekt));
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.BookingPage()->View()->IsEditing());
    QModelIndex box = f.BookingPage()->View()->model()->index(RowA, 0);
    // The view refuses both writing a check state and offering the checkable flag.
    EXPECT_FALSE(f.BookingPage()->View()->model()->setData(box, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(f.BookingPage()->View()->model()->flags(box) & Qt::ItemIsUserCheckable);

    // What changes in memory is not saved; the first run's lock stays.
    f.Session().ChangeScans([](TzeScanList& scans) { scans.Clear(); });
    // Close succeeds but writes nothing: scan list and settings stay byte-identical, and neither
    // PersScanner.bin nor the layout file appears.
    EXPECT_TRUE(second->close());
    EXPECT_TRUE(IsDataFileLocked(Dir.Path()));
    EXPECT_EQ(ReadFileBytes(Dir / "Scanlist.bin"), scanList);
    EXPECT_EQ(ReadFileBytes(Dir / "Quarnel.ini"), settings);
    EXPECT_FALSE(fs::exists(Dir / "PersScanner.bin"));
    EXPECT_FALSE(fs::exists(LayoutFile));

    // Only the first program's close releases the lock and writes PersScanner.bin.
    EXPECT_TRUE(first->close());
    EXPECT_FALSE(IsDataFileLocked(Dir.Path()));
    EXPECT_TRUE(fs::exists(Dir / "PersScanner.bin"));
}

TEST_F(TWindowTest, TerminalModesEndWithoutShowingTheWindowOrTouchingTheLock)
{
    // Each argument gives a terminal run mode, which goes to the Options callback instead of a
    // main window.
    for (const char* arg : {"/I", "-s"}) {
        auto form = Open(Ui, {arg});
        // No main window at all.
        EXPECT_FALSE(form) << arg;
        EXPECT_FALSE(IsDataFileLocked(Dir.Path())) << arg;
    }
    // Recorded in the order of the arguments.
    EXPECT_EQ(TerminalRuns, (std::vector<TRunMode>{rmInputTerminal, rmManualScan}));
    EXPECT_FALSE(fs::exists(LayoutFile));
}

TEST_F(TWindowTest, WindowOverAStartedSessionShowsItsListsAndTakesItDownAtClose)
{
    // A session started by hand, with ProcessEvents letting Qt events run during start-up; the
    // form is built on it directly, without TProgram.
    TzeSession session(Dir.Path(), Ui);
    TzeSession::TStartOptions start;
    start.ProcessEvents = [] { QCoreApplication::processEvents(); };
    session.StartUp(start);
    ASSERT_EQ(session.RunMode(), rmNormal);
    // Changed before the window exists: the window shows the lists as the
    // session holds them, it neither starts nor loads anything again.
    session.ChangeScans(
        [](TzeScanList& scans) { scans.AddScan("S9", "E", "Code 128", At(Tuesday, 12, 0), ""); });
    TZeiterfassung_Mainform::TOptions options;
    options.LayoutFile = LayoutFile;
    {
        // Scoped, so the form's destructor has run before the checks below on the lock and the
        // saved data.
        TZeiterfassung_Mainform form(session, Ui, options);
        // Three "Code 128" scans; the EAN-13 one is filtered out.
        EXPECT_EQ(form.ScanPage()->View()->model()->rowCount(), 3);
        // Five current bookings; the archived one appears only in the archive view.
        EXPECT_EQ(form.BookingPage()->View()->model()->rowCount(), 5);
        EXPECT_EQ(form.ArchivePage()->View()->model()->rowCount(), 1);
        EXPECT_TRUE(IsDataFileLocked(Dir.Path()));
        EXPECT_TRUE(form.close());
    }
    EXPECT_TRUE(Ui.Messages.empty());
    EXPECT_FALSE(IsDataFileLocked(Dir.Path()));
    // Four scans: the fixture's three plus the one added before the form existed.
    EXPECT_EQ(LoadScanList(Dir / "Scanlist.bin").Scans->Count(), 4);
    EXPECT_TRUE(ReadUserLayout());
}

TEST_F(TWindowTest, CloseWhileTheDocumentLoaderRunsWaitsForItThenSaves)
{
    TErpFixture erp;
    erp.Personal = {{"1", "Anna", false}, {"2", "Bernd", false}};
    erp.Documents = {{"PO01234", "", "Dach", "Klein", false}};
    // Many generated documents, so that the loader is still running when the assertion below
    // checks.
    erp.GeneratedDocuments = 150000;
    WriteErpFixture(Dir / "erp", erp);

    auto form = Open();
    ASSERT_TRUE(form->Session().DocumentsLoading());
    EXPECT_EQ(form->Session().Documents().RunningLoaders(), 1);
    form->show();
    // Close waits for the loader to end before saving: afterwards no loader runs, and the
    // documents count as loaded.
    EXPECT_TRUE(form->close());
    EXPECT_EQ(form->Session().Documents().RunningLoaders(), 0);
    EXPECT_TRUE(form->Session().Documents().DocumentsLoaded());
    EXPECT_FALSE(IsDataFileLocked(Dir.Path()));
    EXPECT_TRUE(fs::exists(Dir / "PersScanner.bin"));
}

TEST_F(TWindowTest, ActivePageThatRefusesToBeLeftKeepsTheWindowOpen)
{
    auto form = Open();
    ShowOn(*form, form->TabPausen());
    bool allow = false;
    int asked = 0;
    // The check is asked while its page is still current, and returning false keeps that page.
    form->TabPausen()->LeaveCheck = [&] {
        ++asked;
        EXPECT_EQ(form->PageControl1()->currentWidget(), form->TabPausen());
        return allow;
    };

    // A refused page change: asked once, and the page stays.
    form->PageControl1()->setCurrentWidget(form->BookingPage());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->TabPausen());
    // Close asks the same check and is refused, so the window stays visible and keeps the lock.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(IsDataFileLocked(Dir.Path()));

    // Leaving for the archive asks a third time; leaving the archive asks nothing, since the check
    // belongs to TabPausen, and close asks a fourth time.
    allow = true;
    form->PageControl1()->setCurrentWidget(form->ArchivePage());
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->ArchivePage());
    form->PageControl1()->setCurrentWidget(form->TabPausen());
    EXPECT_TRUE(form->close());
    EXPECT_EQ(asked, 4);
    EXPECT_FALSE(IsDataFileLocked(Dir.Path()));
}

TEST_F(TWindowTest, PickUpAtStartTakesOverTheTerminalsBookings)
{
    // Settings that turn the pick-up on at a 3-second interval, written before the program starts.
    TzeSettings settings;
    settings.VordaDataPath = (Dir / "erp").string() + "/";
    settings.AutoReadManual = true;
    settings.AutoReadInterval = 3;
    SaveSettings(settings, Dir.Path());
    // A booking typed at a terminal; its text "getippt" is what the view is searched for.
    TzeProjektBuchung typed(1, "manual", "P1234/14", At(Tuesday, 13, 0), At(Tuesday, 13, 0),
                            At(Tuesday, 14, 0), "getippt", "");
    // The clock is fixed, so the written file does not depend on when the test runs.
    TFixedClock clock(At(Tuesday, 15, 0));
    WriteManualBookings(Dir.Path(), {&typed}, clock);

    auto form = Open();
    EXPECT_TRUE(form->AutoReadTimer()->isActive());
    // Three seconds from the settings, taken as 3000 ms.
    EXPECT_EQ(form->AutoReadTimer()->interval(), 3000);
    // Taken at start: no exchange file waits any more, and the booking shows once documents have
    // loaded.
    EXPECT_TRUE(WaitingExchangeFiles(Dir.Path()).empty());
    WaitForDocuments(*form);
    std::vector<std::string> texts =
        ColumnTexts(*form->BookingPage()->View()->model(), B::colBuchungstext);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "getippt"), texts.end());
}

// A new installation without ERP data: no box per missing table, the
// window opens on "Einstellungen" with the data-folder field marked and one
// sentence on what is needed; a folder with the ERP data takes the mark away.
// An installation with ERP data opens as before.
TEST_F(TWindowTest, NewInstallationOpensOnTheDataFolderWithoutErrorBoxes)
{
    // One pass without and one with an ERP folder, each with a fresh program; messages are cleared
    // so each pass checks only its own.
    for (const bool erpSet : {false, true}) {
        SCOPED_TRACE(erpSet ? "ERP folder set" : "new installation");
        TzeSettings settings;
        settings.VordaDataPath = erpSet ? (Dir / "erp").string() + "/" : "";
        SaveSettings(settings, Dir.Path());
        Ui.Messages.clear();
        auto form = Open();
        // Any message box fails; front is only evaluated when the expectation fails, so an empty
        // list is never read.
        EXPECT_TRUE(Ui.Texts().empty()) << Ui.Texts().front();
        TTabConfig& page = *form->TabConfig();
        // (With ERP data the window opens on the page shown last.)
        if (!erpSet) {
            EXPECT_EQ(form->PageControl1()->currentWidget(), &page);
        }
        // The field's "needed" mark and the sentence are shown exactly when no folder is set.
        EXPECT_EQ(page.edVordaDataPath()->property("needed").toBool(), !erpSet);
        EXPECT_EQ(page.lblErpNeeded()->isVisibleTo(&page), !erpSet);
        if (!erpSet) {
            EXPECT_EQ(page.lblErpNeeded()->text().toStdString(), TTabConfig::ErpFolderNeededText);
            // Setting the folder and calling the editing-done handler loads the master data and
            // takes the mark away.
            page.edVordaDataPath()->setText(QString::fromStdString((Dir / "erp").string()));
            page.edVordaDataPathEditingDone();
            EXPECT_TRUE(Ui.Texts().empty()) << Ui.Texts().front();
            EXPECT_FALSE(page.edVordaDataPath()->property("needed").toBool());
            EXPECT_FALSE(page.lblErpNeeded()->isVisibleTo(&page));
            EXPECT_GT(form->Session().MasterData().PersonalList->Count(), 0);
        }
        // Closed, so the next pass's program is not read-only because of this one's lock.
        form->close();
    }
}

TEST_F(TWindowTest, PickUpTickWaitsForAnEditAndLeavesTheViewsAloneWithNothingToTake)
{
    auto form = Open();
    WaitForDocuments(*form);
    ShowOn(*form, form->BookingPage());
    TRecordView& view = *form->BookingPage()->View();
    int resets = 0;
    // A model reset would mean a tick reloaded the view; the count shows whether one did.
    QObject::connect(view.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });

    // With nothing to take, a tick neither resets the model nor loses the selection, and the timer
    // keeps running.
    view.selectRow(RowB);
    form->AutoReadTimerTimer();
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(RowB, {}));
    EXPECT_TRUE(form->AutoReadTimer()->isActive());

    TzeProjektBuchung typed(1, "manual", "P1234/14", At(Tuesday, 13, 0), At(Tuesday, 13, 0),
                            At(Tuesday, 14, 0), "getippt", "");
    TFixedClock clock(At(Tuesday, 15, 0));
    // An exchange file now waits, but an editor is open on row A, so the tick must leave both the
    // file and the view alone.
    fs::path file = WriteManualBookings(Dir.Path(), {&typed}, clock);
    view.setFocus();
    view.setCurrentIndex(view.model()->index(RowA, B::colBuchungstext));
    view.edit(view.currentIndex());
    ASSERT_TRUE(view.IsEditing());
    form->AutoReadTimerTimer();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(form->AutoReadTimer()->isActive());

    // Once the edit ends, the next tick takes the file, deletes it and reloads the view, which
    // then shows the typed booking.
    view.EndEdit();
    form->AutoReadTimerTimer();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_GT(resets, 0);
    std::vector<std::string> texts = ColumnTexts(*view.model(), B::colBuchungstext);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "getippt"), texts.end());
}

namespace {

// The width of a column fitted to its content now.
int FittedWidth(TRecordView& view, int column)
{
    // Fits all columns, reads this one and puts its shown width back; the other columns keep their
    // fitted widths.
    const int shown = view.columnWidth(column);
    FitColumnsToContents(view);
    const int fitted = view.columnWidth(column);
    view.setColumnWidth(column, shown);
    return fitted;
}

} // namespace

TEST_F(TWindowTest, LayoutFileIsRestoredAndADamagedOneIgnored)
{
    QSize size, defaultSize;
    {
        auto form = Open();
        // The size before any layout is stored is the default the damaged-file cases expect.
        defaultSize = form->size();
        WaitForDocuments(*form);
        ShowOn(*form, form->BookingPage());
        // Just above the minimum, so the restored size is unlikely to match any default by chance.
        size = form->minimumSizeHint() + QSize(13, 7);
        form->resize(size);
        QHeaderView* header = form->BookingPage()->View()->horizontalHeader();
        // Kunde goes to the front, Projekt becomes 111 px wide, two clicks sort by Betreff
        // descending, a scan column becomes 77 px, and the archive page is current at close.
        header->moveSection(header->visualIndex(B::colKunde), 0);
        header->resizeSection(B::colProjekt, 111);
        ClickHeader(*form->BookingPage()->View(), B::colBetreff);
        ClickHeader(*form->BookingPage()->View(), B::colBetreff);
        form->ScanPage()->View()->horizontalHeader()->resizeSection(4, 77);
        form->PageControl1()->setCurrentWidget(form->ArchivePage());
        EXPECT_TRUE(form->close());
    }
    // Closing stored the layout in the user's configuration.
    ASSERT_TRUE(ReadUserLayout());
    {
        auto form = Open();
        EXPECT_EQ(form->size(), size);
        EXPECT_EQ(form->PageControl1()->currentWidget(), form->ArchivePage());
        QHeaderView* header = form->BookingPage()->View()->horizontalHeader();
        EXPECT_EQ(header->visualIndex(B::colKunde), 0);
        EXPECT_EQ(header->sectionSize(B::colProjekt), 111);
        // ExportiertAm is hidden after restoring.
        EXPECT_TRUE(header->isSectionHidden(B::colExportiertAm));
        EXPECT_EQ(form->BookingPage()->View()->SortColumn(), B::colBetreff);
        EXPECT_EQ(form->BookingPage()->View()->SortDirection(), Qt::DescendingOrder);
        EXPECT_EQ(header->sortIndicatorSection(), B::colBetreff);
        EXPECT_EQ(form->ScanPage()->View()->horizontalHeader()->sectionSize(4), 77);
        // Restored sort marks do not sort: the rows stay in list order.
        EXPECT_EQ(form->BookingPage()->View()->model()->index(0, B::colBeginn).data().toString(),
                  "wird geladen...");
        // Before documents load, the first cell shows the loading text. Afterwards row 0 is still
        // row D at 07:00, so the rows kept list order although the sort mark is on Betreff.
        WaitForDocuments(*form);
        EXPECT_EQ(form->BookingPage()->View()->model()->index(0, B::colBeginn).data().toString(),
                  "07:00:00");
        // The next click on the sort column reverses the restored direction.
        ShowOn(*form, form->BookingPage());
        ClickHeader(*form->BookingPage()->View(), B::colBetreff);
        EXPECT_EQ(form->BookingPage()->View()->SortDirection(), Qt::AscendingOrder);
        EXPECT_TRUE(form->close());
    }

    // A header state of another view does not fit: that view's defaults.
    std::optional<TWindowLayout> layout = ReadUserLayout();
    ASSERT_TRUE(layout);
    // The scan view's header state copied into the booking view's slot does not match the booking
    // view's columns.
    layout->BuchTreeHeader = layout->ScanTreeHeader;
    ASSERT_TRUE(WriteUserLayout(*layout));
    // The same layout as the installation's file, for the cases below.
    ASSERT_TRUE(WriteLayoutFile(LayoutFile, *layout));
    {
        auto form = Open();
        // The previous run closed on the booking page, which is restored.
        EXPECT_EQ(form->PageControl1()->currentWidget(), form->BookingPage());
        QHeaderView* header = form->BookingPage()->View()->horizontalHeader();
        // Kunde is back at its default place 3, the widths fit the content and there is no sort,
        // while the scan view's own state still applies.
        EXPECT_EQ(header->visualIndex(B::colKunde), 3);
        // Without a usable header state the widths follow the content.
        EXPECT_TRUE(form->BookingPage()->View()->AutoWidths());
        EXPECT_EQ(header->sectionSize(B::colProjekt),
                  FittedWidth(*form->BookingPage()->View(), B::colProjekt));
        EXPECT_TRUE(header->isSectionHidden(B::colExportiertAm));
        EXPECT_EQ(form->BookingPage()->View()->SortColumn(), -1);
        EXPECT_EQ(form->ScanPage()->View()->horizontalHeader()->sectionSize(4), 77);
        EXPECT_TRUE(form->close());
    }

    // A damaged installation file, for a user who keeps no layout yet:
    // every default.
    for (const std::string& damaged :
         {std::string("kein XML"), std::string("<QuarnelLayout><TZeiterfassung_Mainform>"),
          ReadFileBytes(LayoutFile).substr(0, 200),
          std::string("<QuarnelLayout><TZeiterfassung_Mainform><Geometry>!!</Geometry>"
                      "</TZeiterfassung_Mainform></QuarnelLayout>")}) {
        // Each damaged text replaces the installation's file, and the user configuration is
        // removed, so only that file could supply a layout. The cases are text that is not XML,
        // unclosed elements, the valid file cut after 200 bytes, and a Geometry element with
        // unusable content.
        WriteFileBytes(LayoutFile, damaged);
        fs::remove_all(UserConfigDir());
        auto form = Open();
        EXPECT_EQ(form->PageControl1()->currentIndex(), 0) << damaged;
        EXPECT_EQ(form->size(), defaultSize) << damaged;
        EXPECT_EQ(form->ScanPage()->View()->horizontalHeader()->sectionSize(4),
                  FittedWidth(*form->ScanPage()->View(), 4))
            << damaged;
        EXPECT_EQ(form->BookingPage()->View()->horizontalHeader()->visualIndex(B::colKunde), 3)
            << damaged;
        EXPECT_TRUE(form->close());
    }
}

TEST_F(TWindowTest, SplashIsHiddenWhileTheSettingsFileIsChosen)
{
    // With Quarnel.ini renamed and Alt.ini added, start-up has settings files to choose from and
    // asks.
    fs::rename(Dir / "Quarnel.ini", Dir / "Zeiterfassung.ini");
    WriteFileBytes(Dir / "Alt.ini", "[config]\r\n");

    struct TSplashWatch : TRecordingDialogs
    {
        int SplashWindows = 0;
        int VisibleSplashWindows = 0;
        int Choose(const std::string& caption, const std::string& text,
                   const std::string& listLabel, const std::vector<std::string>& items) override
        {
            // Counted while the choice is open: one splash window exists, but none may be visible.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "Tsplash") {
                    ++SplashWindows;
                    VisibleSplashWindows += w->isVisible();
                }
            // Answers with the index of Zeiterfassung.ini in the offered list, set before the base
            // call, which uses ChoiceAnswers.
            ChoiceAnswers = {static_cast<int>(
                std::find(items.begin(), items.end(), "Zeiterfassung.ini") - items.begin())};
            return TRecordingDialogs::Choose(caption, text, listLabel, items);
        }
    } ui;
    auto form = Open(ui);
    ASSERT_EQ(ui.Choices.size(), 1u);
    EXPECT_EQ(ui.ChoiceCaption, "Bitte Konfigurationsdatei wählen");
    EXPECT_EQ(ui.SplashWindows, 1);
    EXPECT_EQ(ui.VisibleSplashWindows, 0);
    // The chosen file ends up as Quarnel.ini, and Alt.ini is left in place.
    EXPECT_TRUE(fs::exists(Dir / "Quarnel.ini"));
    EXPECT_TRUE(fs::exists(Dir / "Alt.ini"));
    // The chosen file's data directory is in use: the employees are known.
    WaitForDocuments(*form);
    EXPECT_EQ(
        form->BookingPage()->View()->model()->index(RowA, B::colMitarbeiter).data().toString(),
        "Bernd");
    // No splash window remains after start-up.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), "Tsplash") << "the splash outlived the start-up";
}

TEST_F(TWindowTest, EveryControlCarriesItsNameAndASpokenNameUniqueInItsWindow)
{
    auto form = Open();
    // Object names that tests find controls by; each must occur exactly once under the form.
    std::vector<QString> names = {
        "Panel1",
        "btnExit",
        "btnReadScanner",
        "btnClearScanner",
        "btnExport",
        "btnReports",
        "SpeedButton1",
        "btnReorganize",
        "btnInfo",
        "PageControl1",
        "TabSheet1",
        "TabSheet3",
        "TabSheet4",
        "TabConfig",
        "TabPausen",
        "TabKernarbeitszeit",
        "cbValidScansOnly",
        "ScanTree",
        "BuchTree",
        "Archivtree",
        "PersonalscannerTree",
        "ScanTreeMenu",
        "markierteScanslschen1",
        "AlteBuchungenlschen3",
        "Scanlistneusortieren1",
        "BuchtreeMenu",
        "KillBuchTreeItems",
        "AlteBuchungenlschen2",
        "ArchivTreeMenu",
        "killArchivTreeItems",
        "Exportrckgngig1",
        "AlteBuchungenlschen1",
        "AutoReadTimer",
        "edVordaDataPath",
        "BitBtn1",
        "BitBtn2",
        "edPnrFormat",
        "OldItems",
        "cbAutoReadManual",
        "edAutoReadInterval",
        "cbLohnarterfassen",
        "cbKostenstelleErfassen",
        "cbBuchungstexterfassen",
        "cbKostenarterfassen",
        "cbTreeDropdown",
        "cbTimeScanStart",
        "edKommenScan",
        "cbDontExportToday",
        "btnMon2Sun",
        "btnMon2Fri",
        "cbKernarbeitszeit",
        "gbKernarbeitszeit",
        "edKarenzzeit",
        "cbRunde",
        "cbRoundFirstAndLast",
        "gbRoundFirstAndLast",
        "cbRundenaufStart",
        "edRundenkarenzStart",
        "cbRundenAufStop",
        "edRundenKarenzStop",
    };
    // For each day 1 to 7: core-time start and end, and three break slots with Enable, S and E,
    // e.g. P11Enable, P11S and P11E up to P73E.
    for (int d = 1; d <= 7; ++d) {
        names.push_back(QStringLiteral("dtpKernarbeitszeitStart%1").arg(d));
        names.push_back(QStringLiteral("dtpKernarbeitszeitEnde%1").arg(d));
        for (int n = 1; n <= 3; ++n)
            for (const char* suffix : {"Enable", "S", "E"})
                names.push_back(QStringLiteral("P%1%2").arg(d).arg(n) +
                                QString::fromLatin1(suffix));
    }
    EXPECT_EQ(form->objectName(), "TZeiterfassung_Mainform");
    for (const QString& name : names) {
        QList<QObject*> found = form->findChildren<QObject*>(name);
        // findChildren searches the whole tree, so a name repeated anywhere under the form fails
        // here.
        EXPECT_EQ(found.size(), 1) << name.toStdString();
    }

    // Tooltips the toolbar buttons are spoken by.
    std::map<QToolButton*, const char*> tips = {
        {form->btnExit(), "Programm beenden"},
        {form->btnReadScanner(), "Alle angeschlossenen Opticon Scanner auslesen"},
        {form->btnClearScanner(), "Alle angeschlossenen Opticon Scanner löschen"},
        {form->btnExport(),
         "fehlerfreie, noch nicht exportierte Projektbuchungen zu Vorda ausgeben..."},
        {form->btnReports(), "Auswertungen: Arbeitszeitnachweis und Stunden je Auftrag"},
        {form->SpeedButton1(),
         "Aktuelles Datum und Uhrzeit an die angeschlossenen Scanner übertragen"},
        {form->btnReorganize(), "Daten reorganisieren"}};
    for (auto [button, tip] : tips) {
        // The key, where the command has one, follows the words.
        EXPECT_EQ(button->toolTip().toStdString().rfind(tip, 0), 0u) << tip;
        // The spoken name is exactly the words, without the key.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
                  QString::fromUtf8(tip));
    }

    // Every control a person can reach has a spoken name, unique in the
    // window. Qt's own parts of a control (the text field of a spin box,
    // the tab bar of a page control) are spoken through the control.
    std::map<QString, QString> spoken;
    int controls = 0;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Skips widgets of other windows, widgets that take no focus, and Qt's internal parts
        // named qt_.
        if (w->window() != form.get() || w->focusPolicy() == Qt::NoFocus ||
            w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        ++controls;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_TRUE(a) << w->objectName().toStdString();
        QString name = a->text(QAccessible::Name);
        if (qobject_cast<QComboBox*>(w)) {
            // On Linux a drop-down list speaks its current entry as its name
            // and is named by the label it is related to.
            auto labels = a->relations(QAccessible::Label);
            EXPECT_FALSE(labels.empty()) << w->objectName().toStdString();
            for (const auto& [label, relation] : labels)
                EXPECT_FALSE(label->text(QAccessible::Name).isEmpty());
            // For a combo box, the name checked for uniqueness is its accessibleName property.
            name = w->accessibleName();
        }
        EXPECT_FALSE(name.isEmpty()) << "no spoken name: " << w->objectName().toStdString() << " ("
                                     << w->metaObject()->className() << ")";
        // emplace fails on a repeated name, and the message names both controls that use it.
        auto [it, inserted] = spoken.emplace(name, w->objectName());
        EXPECT_TRUE(inserted) << "\"" << name.toStdString() << "\" names "
                              << it->second.toStdString() << " and "
                              << w->objectName().toStdString();
    }
    // A floor, so the loop cannot pass by finding almost nothing.
    EXPECT_GT(controls, 100);

    // Menu entries are spoken by their texts, unique in their menu.
    for (QMenu* menu :
         {form->ScanPage()->Menu(), form->BookingPage()->Menu(), form->ArchivePage()->Menu()}) {
        std::set<QString> texts;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            EXPECT_FALSE(action->text().isEmpty());
            EXPECT_TRUE(texts.insert(action->text()).second) << action->text().toStdString();
        }
    }
}

TEST_F(TWindowTest, KeyboardLeavesEveryViewWithTabAndChangesPagesWithCtrlTab)
{
    auto form = Open();
    // For each record page, Ctrl+Tab from its view must reach the next tab, and plain Tab must
    // move focus out of the view.
    for (QWidget* page :
         {static_cast<QWidget*>(form->ScanPage()), static_cast<QWidget*>(form->BookingPage()),
          static_cast<QWidget*>(form->ArchivePage())}) {
        ShowOn(*form, page);
        TRecordView* view = page == form->ScanPage()      ? form->ScanPage()->View()
                            : page == form->BookingPage() ? form->BookingPage()->View()
                                                          : form->ArchivePage()->View();
        view->setFocus();
        ASSERT_TRUE(view->hasFocus()) << view->objectName().toStdString();
        // Ctrl+Tab from inside the grid goes on to the next page.
        QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(form->PageControl1()->currentIndex(), form->PageControl1()->indexOf(page) + 1)
            << view->objectName().toStdString();
        // Tab leaves the grid.
        ShowOn(*form, page);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Tab);
        EXPECT_FALSE(view->hasFocus()) << view->objectName().toStdString();
    }
    form->close();
}
