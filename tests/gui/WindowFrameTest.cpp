// The frame around the pages: the menu bar with its keys, the status bar,
// the export's file dialog and what the window says after its commands.

#include "GuiTestSupport.h"
#include "SimFolder.h"
#include "booking/DataFileLock.h"
#include "booking/Settings.h"
#include "booking/ZeProjektBuchung.h"
#include "erp/VordaLoader.h"
#include "gui/common/UserConfiguration.h"
#include "gui/dialogs/AboutBox.h"
#include "gui/dialogs/ExportPreviewForm.h"
#include "gui/dialogs/GuiDialogs.h"
#include "gui/dialogs/ManualWindow.h"
#include "gui/main/CommandResults.h"
#include "gui/main/MainMenu.h"
#include "gui/main/StatusBar.h"
#include "gui/settings/TabKernarbeitszeit.h"
#include "gui/settings/TabPausen.h"
#include "gui/views/RecordView.h"
#include "models/BookingTableModel.h"
#include "scanner/ScannerReadout.h"
#include "scanner/ScannerRegistry.h"
#include "session/ScannerWork.h"
#include "session/Session.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Three simulated scanners: two with barcodes, one empty.
const char* const ThreeScanners = R"(
scanner 3 0000000000000003
  barcode 2015-03-02 07:00:00 code128 M1
  barcode 2015-03-02 07:01:00 code128 P1234/14
  barcode 2015-03-02 12:00:00 code128 E
scanner 4 0000000000000004
  barcode 2015-03-02 08:00:00 code128 M2
  barcode 2015-03-02 08:01:00 code128 P1234/14
scanner 5 0000000000000005
)";

QString Key(const QKeySequence& key)
{
    return key.toString(QKeySequence::NativeText);
}

QStringList EntryTexts(const QMenu& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            texts << action->text() + (action->shortcut().isEmpty()
                                           ? QString()
                                           : QLatin1Char('\t') + Key(action->shortcut()));
    return texts;
}

class TWindowFrameTest : public TWindowTest
{
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        // The user's settings of this test alone.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((Dir / "config").string()));
        // Clearing these settings after the path is redirected removes anything an earlier run
        // stored under these names, so each test starts from the program's defaults.
        QSettings(QStringLiteral("Quarnel"), QStringLiteral("Quarnel")).clear();
        // Writes the simulated scanners' files into Dir/sim and a list of them into registry.txt,
        // which the Registry member reads. The three scanners give five barcodes in all: three on
        // scanner 3 and two on scanner 4.
        ScanSim::WriteSimSetup(ScanSim::ParseSimDescription(ThreeScanners), Dir / "sim",
                               Dir / "registry.txt");
        // The environment variable points the scanner library at the simulated files; TearDown
        // removes it again.
        qputenv("QUARNEL_SCANNER_SIM", QByteArray::fromStdString((Dir / "sim").string()));
    }
    void TearDown() override { qunsetenv("QUARNEL_SCANNER_SIM"); }

    // Each window gets the fixed clock, no splash screen, the test's scanner registry and the
    // simulated library. Its preview only counts its calls and returns true, so the export goes
    // on. The save dialog is replaced too: it records the path it was offered in Offered and
    // answers with ExportFile, so a test sets ExportFile before it exports.
    TOpenWindow OpenWindow(TRecordingDialogs& ui)
    {
        TProgramOptions options = Options(ui);
        options.Clock = &Clock;
        options.ShowSplash = false;
        options.Window.ScannerWalk.Registry = &Registry;
        options.Window.ScannerWalk.LibraryFile = QUARNEL_SCANSIM_LIBRARY;
        options.Window.ExportPreview = [this](TzeSession&, QWidget*) {
            ++Previews;
            return true;
        };
        Files.OnSaveExportFile = [this](const fs::path& offered) {
            Offered.push_back(offered);
            return ExportFile;
        };
        return TOpenWindow(std::make_unique<TProgram>(std::move(options)));
    }
    TOpenWindow OpenWindow() { return OpenWindow(Ui); }

    // Looks up an action by its object name. A missing action fails the test but still returns
    // nullptr, so a caller must check before using it.
    static QAction* Named(TZeiterfassung_Mainform& form, const char* name)
    {
        QAction* action = form.findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    static int Rows(const TRecordView& view) { return view.model()->rowCount(); }
    // A key as the user types it into the focused control.
    static void Type(TZeiterfassung_Mainform& form, QKeyCombination key)
    {
        // Falling back to the form gives the click a receiver when no widget has focus yet, for
        // example before the window is shown.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
    }

    // The clock stands at Tuesday 17:00, the day after the simulated barcodes' date. It also dates
    // the suggested export name, Zeiten_2015-03-03.csv.
    TFixedClock Clock{At(Tuesday, 17, 0)};
    TFileScannerRegistry Registry{Dir / "registry.txt"};
    // Previews counts the export previews; Offered keeps each path the replaced save dialog was
    // offered.
    int Previews = 0;
    fs::path ExportFile;
    std::vector<fs::path> Offered;
};

TEST_F(TWindowFrameTest, MenusListTheCommandsWithTheirKeysAndTheToolbarTooltipsNameTheKeys)
{
    auto form = OpenWindow();
    TMainMenu& menu = *form->MainMenu();
    QStringList titles;
    for (QAction* action : form->menuBar()->actions())
        titles << action->text();
    // Menu titles still carry their & mnemonic markers, so they are compared with the ampersands.
    EXPECT_EQ(titles, (QStringList{"&Datei", "&Bearbeiten", "&Ansicht", "&Hilfe"}));
    EXPECT_EQ(EntryTexts(*menu.Datei()),
              (QStringList{"Scanner auslesen\t" + Key(Qt::Key_F5), "Scanner löschen",
                           "Uhrzeit übertragen", "Exportieren…\t" + Key(Qt::CTRL | Qt::Key_E),
                           "Auswertungen…\t" + Key(Qt::CTRL | Qt::Key_R),
                           "Beenden\t" + Key(Qt::CTRL | Qt::Key_Q)}));
    // The window's undo history leads "Bearbeiten", a separator after it.
    const QStringList edit = EntryTexts(*menu.Bearbeiten());
    // Seven entries: undo, redo and the five edit commands. EntryTexts drops the separator after
    // redo, but it is still at index 2 of the raw actions().
    ASSERT_EQ(edit.size(), 7);
    EXPECT_EQ(edit[0], form->UndoAction()->text() + "\t" + Key(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(edit[1], form->RedoAction()->text() + "\t" + Key(form->RedoAction()->shortcut()));
    EXPECT_TRUE(menu.Bearbeiten()->actions().at(2)->isSeparator());
    EXPECT_EQ(edit.mid(2), (QStringList{"Neue Buchung\t" + Key(Qt::CTRL | Qt::Key_Plus),
                                        "Markierte löschen\t" + Key(Qt::Key_Delete),
                                        "Suchen\t" + Key(Qt::CTRL | Qt::Key_F),
                                        "Änderungsverlauf\t" + Key(Qt::CTRL | Qt::Key_H),
                                        "Daten reorganisieren…"}));
    EXPECT_EQ(
        EntryTexts(*menu.Ansicht()),
        (QStringList{
            "Scans\t" + Key(Qt::ALT | Qt::Key_1), "Projektbuchungen\t" + Key(Qt::ALT | Qt::Key_2),
            "Archiv\t" + Key(Qt::ALT | Qt::Key_3), "Einstellungen\t" + Key(Qt::ALT | Qt::Key_4),
            "Pausenzeiten\t" + Key(Qt::ALT | Qt::Key_5),
            "Kernarbeitszeit\t" + Key(Qt::ALT | Qt::Key_6),
            "Abwesenheiten\t" + Key(Qt::ALT | Qt::Key_7), "Spaltenbreiten zurücksetzen"}));
    EXPECT_EQ(EntryTexts(*menu.Hilfe()), (QStringList{"Handbuch\t" + Key(Qt::Key_F1), "Info"}));
    // "Suchen" goes to the find bar of a grid page, on no other page.
    form->PageControl1()->setCurrentIndex(0);
    // The test calls Refresh after each page switch, so the check does not depend on when the menu
    // updates its enabled states by itself.
    menu.Refresh();
    EXPECT_TRUE(menu.FindAction()->isEnabled());
    form->PageControl1()->setCurrentIndex(4);
    menu.Refresh();
    EXPECT_FALSE(menu.FindAction()->isEnabled());
    form->PageControl1()->setCurrentIndex(0);

    // The reports window's entry, after "Exportieren…", is its toolbar
    // button's action.
    EXPECT_EQ(menu.Datei()->actions().at(5), form->btnReports()->defaultAction());

    // The toolbar's buttons run the menu's actions; their tooltips keep the
    // toolbar's words and add the key; their spoken names stay the words.
    struct
    {
        QToolButton* Button;
        const char* Tip;
        QKeySequence Key;
    } buttons[] = {
        {form->btnExit(), "Programm beenden", Qt::CTRL | Qt::Key_Q},
        {form->btnReadScanner(), "Alle angeschlossenen Opticon Scanner auslesen", Qt::Key_F5},
        {form->btnClearScanner(), "Alle angeschlossenen Opticon Scanner löschen", {}},
        {form->btnExport(),
         "fehlerfreie, noch nicht exportierte Projektbuchungen zu Vorda ausgeben...",
         Qt::CTRL | Qt::Key_E},
        {form->btnReports(), "Auswertungen: Arbeitszeitnachweis und Stunden je Auftrag",
         Qt::CTRL | Qt::Key_R},
        {form->btnReorganize(), "Daten reorganisieren", {}},
    };
    // A tooltip is the button's words, plus " (key)" when it has a key. For example, "Programm
    // beenden" with Ctrl+Q gives "Programm beenden (Ctrl+Q)" where Ctrl+Q is the native text of
    // that key.
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.Tip);
        const QString tip = QString::fromUtf8(b.Tip);
        EXPECT_EQ(b.Button->toolTip(),
                  b.Key.isEmpty() ? tip : tip + QStringLiteral(" (") + Key(b.Key) + ')');
        EXPECT_EQ(b.Button->accessibleName(), tip);
        // Two or more associated objects means the one action sits both on the button and in a
        // menu.
        EXPECT_FALSE(b.Button->defaultAction()->associatedObjects().size() < 2)
            << "the button's action is also a menu entry";
        // With NoFocus, keyboard focus cannot land on a toolbar button such as exit.
        EXPECT_EQ(b.Button->focusPolicy(), Qt::NoFocus);
    }
    form->close();
}

TEST_F(TWindowFrameTest, TheKeyboardStartsInTheShownPagesGridNeverOnTheExitButton)
{
    {
        // The first window is closed on "Archiv", so the layout it leaves names that page. The
        // scope destroys this window before the second one opens.
        auto first = OpenWindow();
        first->PageControl1()->setCurrentWidget(first->ArchivePage());
        first->close();
    }
    // The layout brings "Archiv" back; the keyboard is in its grid.
    auto form = OpenWindow();
    ASSERT_EQ(form->PageControl1()->currentWidget(), form->ArchivePage());
    form->show();
    // Making the window active and waiting until it is exposed gives Qt a focus widget to report.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), form->ArchivePage()->View());
    // Space and Enter there end nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(form->isVisible());
    form->close();
}

TEST_F(TWindowFrameTest, EveryMenuKeyRunsItsCommand)
{
    auto form = OpenWindow();
    ShowOn(*form, form->BookingPage());
    WaitForDocuments(*form);
    TRecordView& buchTree = *form->BookingPage()->View();

    // Alt+1 ... Alt+6 show the pages and put the keyboard in their grids.
    const std::vector<QWidget*> pages = {form->ScanPage(),    form->BookingPage(),
                                         form->ArchivePage(), form->TabConfig(),
                                         form->TabPausen(),   form->TabKernarbeitszeit()};
    // Counting down from Alt+6 starts away from the shown "Projektbuchungen", so every key changes
    // the page. The loop ends on "Scans", whose grid then holds the focus.
    for (int i = 5; i >= 0; --i) {
        SCOPED_TRACE(i + 1);
        // Key_1 + i gives Alt+1 for i = 0 up to Alt+6 for i = 5. pages[i] and PageActions()[i]
        // follow the same order.
        Type(*form, Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + i));
        EXPECT_EQ(form->PageControl1()->currentWidget(), pages[static_cast<size_t>(i)]);
        EXPECT_TRUE(form->MainMenu()->PageActions()[static_cast<size_t>(i)]->isChecked());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(pages[static_cast<size_t>(i)]->isAncestorOf(QApplication::focusWidget()));
    }
    EXPECT_EQ(QApplication::focusWidget(), form->ScanPage()->View());

    // Ctrl and plus: a new booking on "Projektbuchungen" only.
    const int bookings = form->Session().Bookings().Count();
    Type(*form, Qt::CTRL | Qt::Key_Plus);
    EXPECT_EQ(form->Session().Bookings().Count(), bookings);
    EXPECT_FALSE(form->MainMenu()->NewBookingAction()->isEnabled());
    Type(*form, Qt::ALT | Qt::Key_2);
    EXPECT_EQ(QApplication::focusWidget(), &buchTree);
    Type(*form, Qt::CTRL | Qt::Key_Plus);
    // The new booking is appended at index `bookings`, marked "manual", with its cell editor open.
    // EndEdit closes that editor before the next command.
    ASSERT_EQ(form->Session().Bookings().Count(), bookings + 1);
    EXPECT_EQ(form->Session().Bookings()[bookings]->ScannerId, "manual");
    EXPECT_TRUE(buchTree.IsEditing());
    buchTree.EndEdit(false);
    // The menu entry is the same command.
    form->MainMenu()->NewBookingAction()->trigger();
    EXPECT_EQ(form->Session().Bookings().Count(), bookings + 2);
    buchTree.EndEdit(false);

    // "Markierte löschen" asks the shown page's question; the delete key in
    // the grid does the same, once.
    buchTree.setFocus();
    buchTree.clearSelection();
    // Exactly one row is selected, so the question is the one for a single booking.
    buchTree.selectionModel()->select(buchTree.model()->index(RowA, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Ui.Messages.clear();
    // Each command takes one queued answer. The answer No deletes nothing, so the same row is
    // still selected for the delete key.
    Ui.Answers = {TMsgResult::No};
    form->MainMenu()->DeleteMarkedAction()->trigger();
    Ui.Answers = {TMsgResult::No};
    Type(*form, Qt::Key_Delete);
    // Two messages, not three, show that the delete key asked its question only once.
    ASSERT_EQ(Ui.Messages.size(), 2u);
    for (const auto& m : Ui.Messages) {
        EXPECT_EQ(m.Text, TBookingPage::DeleteBookingsText(1));
        EXPECT_EQ(m.Command, "Buchungen löschen");
    }

    // F5: the scanners are read and the bookings rebuilt.
    Ui.Messages.clear();
    Type(*form, Qt::Key_F5);
    // The 3 scans from before plus the 5 simulated barcodes (3 on scanner 3, 2 on scanner 4) give
    // 8.
    EXPECT_EQ(form->Session().Scans().Count(), 3 + 5);
    ASSERT_FALSE(Ui.Messages.empty());
    // rfind from position 0 can only match at the start, so this checks that the summary begins
    // with the count of 3 scanners.
    EXPECT_EQ(Ui.Messages.back().Text.rfind("Es wurden die Daten aus 3 Scannern ausgelesen\r\n", 0),
              0u)
        << Ui.Messages.back().Text;
    for (const auto& m : Ui.Messages)
        EXPECT_EQ(m.Command, "Scanner auslesen") << m.Text;

    // Ctrl+E: the export (its preview first).
    ExportFile = Dir / "export.csv";
    // The replaced save dialog answers with ExportFile. The preview counter shows the preview ran
    // once, and the file shows the export was written.
    Type(*form, Qt::CTRL | Qt::Key_E);
    EXPECT_EQ(Previews, 1);
    EXPECT_TRUE(fs::exists(ExportFile));

    // The toolbar's other commands from the menu.
    Ui.Messages.clear();
    // Each question is answered No, so nothing is cleared and nothing is reorganized. Only the two
    // questions are recorded, in the order the commands ran.
    Ui.Answers = {TMsgResult::No};
    form->btnClearScanner()->defaultAction()->trigger();
    Ui.Answers = {TMsgResult::No};
    form->btnReorganize()->defaultAction()->trigger();
    ASSERT_EQ(Ui.Messages.size(), 2u);
    EXPECT_EQ(Ui.Messages[0].Text, TZeiterfassung_Mainform::ClearScannersQuestion);
    EXPECT_EQ(Ui.Messages[0].Command, "Scanner löschen");
    EXPECT_EQ(Ui.Messages[1].Text, TZeiterfassung_Mainform::ReorganizeWarning);
    EXPECT_EQ(Ui.Messages[1].Command, "Daten reorganisieren");

    // Column widths back to the defaults (fitted to the content).
    const int defaultWidth = buchTree.columnWidth(0);
    // The column is made 77 pixels wider and moved from first to fourth position, so the reset has
    // to restore both its width and its place.
    buchTree.setColumnWidth(0, defaultWidth + 77);
    buchTree.horizontalHeader()->moveSection(0, 3);
    form->MainMenu()->ResetColumnsAction()->trigger();
    EXPECT_EQ(buchTree.columnWidth(0), defaultWidth);
    EXPECT_EQ(buchTree.horizontalHeader()->visualIndex(0), 0);

    // F1: the German user guide, from the documents beside the program.
    Ui.Messages.clear();
    // An empty Ui.Texts() means no message came up while the guide was opening.
    Type(*form, Qt::Key_F1);
    EXPECT_TRUE(Ui.Texts().empty()) << Ui.Texts().front();
    auto* manual = form->findChild<TManualWindow*>();
    ASSERT_NE(manual, nullptr);
    EXPECT_TRUE(manual->isVisible());
    EXPECT_EQ(manual->windowTitle(), "Quarnel – Handbuch");
    EXPECT_TRUE(manual->Browser()->toPlainText().contains("Quarnel – Benutzerhandbuch"));
    EXPECT_TRUE(manual->Browser()->toPlainText().contains("Abends: Scanner auslesen"));
    EXPECT_TRUE(manual->Browser()->source().toLocalFile().endsWith(
        "share/doc/quarnel/docs/benutzerhandbuch.md"))
        << manual->Browser()->source().toString().toStdString();
    manual->close();

    // "Info" opens the info window.
    QString seen;
    // The info window is modal, so the handler is set up before the trigger; it records the
    // window's title and closes it.
    WhenModal([&](QWidget* modal) {
        seen = modal->windowTitle();
        modal->close();
    });
    form->btnInfo()->defaultAction()->trigger();
    EXPECT_EQ(seen, "Info");

    // Ctrl+Q ends the program.
    form->activateWindow();
    // The window is made active so that its Ctrl+Q shortcut reaches it.
    QApplication::setActiveWindow(form.get());
    Type(*form, Qt::CTRL | Qt::Key_Q);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(TWindowFrameTest, StatusBarCountsFollowTheListsAndNameTheErpData)
{
    auto form = OpenWindow();
    WaitForDocuments(*form);
    TStatusBar& status = *form->Status();
    EXPECT_EQ(status.Counts()->text(),
              "Scans: 3 | Projektbuchungen: 5, davon fehlerhaft: 1 | Archiv: 1");
    EXPECT_EQ(status.Mode()->text(), "Normalbetrieb");
    EXPECT_EQ(status.Erp()->text(), "ERP-Daten: 2 Mitarbeiter, 1 Auftrag");

    // A deleted faulty booking and an export change the counts.
    auto& model = static_cast<TBookingTableModel&>(*form->BookingPage()->View()->RecordModel());
    // The booking at RowC is the faulty one: deleting it drops the faulty count from 1 to 0 and
    // the total from 5 to 4.
    form->Session().DeleteBookings({model.BookingAt(RowC)});
    // Events are processed so that any queued update reaches the status bar before it is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(status.Counts()->text(),
              "Scans: 3 | Projektbuchungen: 4, davon fehlerhaft: 0 | Archiv: 1");
    // A manual booking with empty fields counts as faulty, which brings the counts back to 5 and
    // 1.
    form->Session().AppendBooking(std::make_unique<TzeProjektBuchung>(
        -1, "manual", "", At(Tuesday, 9, 0), At(Tuesday, 9, 0), 0, "", ""));
    QCoreApplication::processEvents();
    EXPECT_EQ(status.Counts()->text(),
              "Scans: 3 | Projektbuchungen: 5, davon fehlerhaft: 1 | Archiv: 1");
    form->close();
    // The window is destroyed so that the next one opens with a fresh session and reloads the ERP
    // data.
    form.reset();

    // Without the document table: in red, with the reason.
    for (const auto& e : fs::recursive_directory_iterator(Dir.Path()))
        if (QString::fromStdString(e.path().filename().string()).toUpper() == "DOKUMENT.DBF") {
            fs::remove(e.path());
            break;
        }
    auto without = OpenWindow();
    // The documents are loaded while events are processed, so the test waits for loading to end
    // before it reads the ERP label.
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return without->Session().Documents().DocumentsLoaded(); }));
    QCoreApplication::processEvents();
    const QString erp = without->Status()->Erp()->text();
    EXPECT_TRUE(erp.startsWith("ERP-Dokumente fehlen: Kann Datei ")) << erp.toStdString();
    EXPECT_TRUE(erp.contains("DOKUMENT.DBF", Qt::CaseInsensitive)) << erp.toStdString();
    EXPECT_TRUE(without->Status()->Erp()->styleSheet().contains("color")) << "shown in red";
    without->close();
}

TEST_F(TWindowFrameTest, StatusAfterReadingTheSimulatedScannersAndAfterTheExport)
{
    auto form = OpenWindow();
    ShowOn(*form, form->BookingPage());
    TStatusBar& status = *form->Status();
    // Before any command has run, there is no result message.
    EXPECT_TRUE(status.currentMessage().isEmpty());

    form->btnReadScanner()->click();
    // Anna's and Bernd's new day on scanners 3 and 4, scanner 5 empty.
    const int current = Rows(*form->BookingPage()->View());
    // The 5 scans are the simulated barcodes, and the 3 scanners include the empty scanner 5.
    EXPECT_EQ(status.currentMessage(),
              QStringLiteral("5 Scans aus 3 Scannern gelesen, %1 Projektbuchungen").arg(current));
    QCoreApplication::processEvents();
    // 3 scans before the read-out plus the 5 read give 8.
    EXPECT_TRUE(status.Counts()->text().startsWith(
        "Scans: 8 | Projektbuchungen: " + QString::number(current) + ", "))
        << status.Counts()->text().toStdString();

    // The export names its file, its lines and the bookings held back, in
    // the status bar and in its message.
    ExportFile = Dir / "out" / "zeiten.csv";
    // The folder is created first because the replaced dialog hands back the path exactly as it
    // was set.
    fs::create_directories(ExportFile.parent_path());
    Ui.Messages.clear();
    form->btnExport()->click();
    const std::string bytes = ReadFileBytes(ExportFile);
    // The export's message gives its count of bookings as the number of newlines in the file, so
    // each exported booking is one line.
    const int lines = static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
    // The held-back count is what the booking page still lists after the export.
    const int heldBack = Rows(*form->BookingPage()->View());
    ASSERT_GT(lines, 1);
    ASSERT_GT(heldBack, 1);
    EXPECT_EQ(status.currentMessage(), QStringLiteral("%1 Buchungen nach %2 exportiert, %3 "
                                                      "zurückgehalten")
                                           .arg(lines)
                                           .arg(QString::fromStdString(ExportFile.string()))
                                           .arg(heldBack));
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Command, "Export");
    EXPECT_EQ(Ui.Messages[0].Type, TMsgType::Information);
    EXPECT_EQ(Ui.Messages[0].Text,
              std::to_string(lines) + " Buchungen wurden nach \"" + ExportFile.string() +
                  "\" exportiert.\r\n" + std::to_string(heldBack) +
                  " Projektbuchungen wurden nicht exportiert (unvollständig, nicht gültig oder "
                  "von heute); sie bleiben auf der Seite \"Projektbuchungen\".");
    // The result goes after ten seconds; the counts stay.
    EXPECT_EQ(TStatusBar::ResultTimeoutMs, 10000);
    // clearMessage stands in for the ten seconds running out; the counts label stays shown after
    // the result is gone.
    status.clearMessage();
    EXPECT_FALSE(status.Counts()->isHidden());
    form->close();
}

// The read-out's summary comes once the pages show what was read, and adds
// the numbers of the status bar's line to the walk's own text.
TEST_F(TWindowFrameTest, ReadOutSummaryFollowsTheRefilledPagesWithTheCounts)
{
    // This wrapper lets the test look at the window at the moment each message is shown, before
    // the message is recorded.
    struct TWatchingDialogs : TRecordingDialogs
    {
        TMsgResult Message(TMsgType type, const std::string& text, TMsgButtons buttons) override
        {
            if (Seen)
                Seen(text);
            return TRecordingDialogs::Message(type, text, buttons);
        }
        std::function<void(const std::string&)> Seen;
    } ui;
    auto form = OpenWindow(ui);
    ShowOn(*form, form->BookingPage());
    struct
    {
        int ScanRows = -1, BookingRows = -1;
        QString Status;
    } atSummary;
    // Only the read-out summary, recognised by how it begins, takes a snapshot of both grids' rows
    // and of the status line.
    ui.Seen = [&](const std::string& text) {
        if (text.rfind("Es wurden die Daten", 0) != 0)
            return;
        atSummary.ScanRows = Rows(*form->ScanPage()->View());
        atSummary.BookingRows = Rows(*form->BookingPage()->View());
        atSummary.Status = form->Status()->currentMessage();
    };
    const int scanRowsBefore = Rows(*form->ScanPage()->View());
    form->btnReadScanner()->click();

    // CountLists(...).Current is the number of current bookings, the same number the status line
    // reports.
    const int bookings = CountLists(form->Session()).Current;
    const QString line =
        QStringLiteral("5 Scans aus 3 Scannern gelesen, %1 Projektbuchungen").arg(bookings);
    EXPECT_EQ(form->Status()->currentMessage(), line);
    ASSERT_FALSE(ui.Messages.empty());
    const auto& summary = ui.Messages.back();
    EXPECT_EQ(summary.Type, TMsgType::Information);
    EXPECT_EQ(summary.Command, "Scanner auslesen");
    EXPECT_EQ(summary.Text,
              "Es wurden die Daten aus 3 Scannern ausgelesen\r\n" + line.toStdString());
    // When it came, both pages and the status bar already showed the result.
    EXPECT_EQ(atSummary.ScanRows, scanRowsBefore + 5);
    EXPECT_EQ(atSummary.BookingRows, Rows(*form->BookingPage()->View()));
    EXPECT_EQ(atSummary.BookingRows, bookings);
    EXPECT_EQ(atSummary.Status, line);
    // The walk showed no summary of its own.
    int summaries = 0;
    // Counting every message that mentions the scanners read shows that only one summary appeared.
    for (const auto& m : ui.Messages)
        summaries += m.Text.find("Scannern ausgelesen") != std::string::npos;
    EXPECT_EQ(summaries, 1);
    form->close();
}

// The read-out runs while the window waits: the grids keep their rows (no
// model is reset) until the read-out has ended and the lists change once.
// "Scanner löschen" then clears only what Scanlist.bin holds: a scanner
// with a barcode scanned after the read-out keeps everything and is named.
TEST_F(TWindowFrameTest, TheReadOutKeepsTheGridsFilledAndTheClearKeepsUnsavedScans)
{
    struct TWaitingDialogs : TRecordingDialogs
    {
        // AtWait runs just before and just after the wait, so `waiting` is true only between those
        // two calls.
        void WaitForWork(const TWork& work) override
        {
            if (AtWait)
                AtWait();
            TRecordingDialogs::WaitForWork(work);
            if (AtWait)
                AtWait();
        }
        std::function<void()> AtWait;
    } ui;
    auto form = OpenWindow(ui);
    ShowOn(*form, form->ScanPage());
    const int scanRows = Rows(*form->ScanPage()->View());
    const int bookingRows = Rows(*form->BookingPage()->View());
    ASSERT_GT(scanRows, 0);
    ASSERT_GT(bookingRows, 0);
    int waits = 0, resetsWhileWaiting = 0, resets = 0;
    bool waiting = false;
    std::vector<int> rowsSeen;
    // Counts the scan grid's model resets, and how many of them came while the read-out's wait was
    // running.
    QObject::connect(form->ScanPage()->View()->RecordModel(),
                     &QAbstractItemModel::modelAboutToBeReset, [&] {
                         ++resets;
                         resetsWhileWaiting += waiting;
                     });
    ui.AtWait = [&] {
        waiting = !waiting;
        ++waits;
        rowsSeen.push_back(Rows(*form->ScanPage()->View()));
        rowsSeen.push_back(Rows(*form->BookingPage()->View()));
    };
    form->btnReadScanner()->click();
    // Two calls, one on each side of the wait. Both snapshots show the row counts from before the
    // read-out.
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(rowsSeen, (std::vector<int>{scanRows, bookingRows, scanRows, bookingRows}))
        << "filled before the read-out and still when it has ended";
    EXPECT_EQ(resetsWhileWaiting, 0);
    // At least one reset after the wait shows that the grids were refilled once the read-out had
    // ended.
    EXPECT_GE(resets, 1);
    EXPECT_EQ(form->Session().Scans().Count(), 3 + 5);

    // A barcode scanned on COM4 after the read-out.
    std::optional<ScanSim::TSimScanner> com4 = ScanSim::ReadSimScanner(Dir / "sim", 4);
    ASSERT_TRUE(com4);
    com4->Packets.push_back(
        ScanSim::MakePacket(3, "E", ScanSim::TimeStampBytes(2015, 3, 2, 16, 0, 0)));
    ScanSim::WriteSimScanner(Dir / "sim", *com4);
    // AtWait is removed so the clear command's waits no longer touch the counters.
    ui.AtWait = nullptr;
    ui.Messages.clear();
    ui.Answers = {TMsgResult::Yes};
    form->btnClearScanner()->click();
    const std::vector<std::string> texts = ui.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        ScannerTexts::NotClearedUnsaved(ScannerName("4", 4), 1)),
              texts.end())
        << ::testing::PrintToString(texts);
    // Scanner 4 is named with its one unsaved barcode and keeps its data. Scanners 3 and 5 are
    // cleared, which makes the summary's count 2.
    EXPECT_EQ(texts.back(), ScannerTexts::SafeClearSummary(2)) << "COM3, and COM5 held nothing";
    EXPECT_TRUE(ScanSim::ReadSimScanner(Dir / "sim", 3)->Packets.empty());
    // The 2 packets already read plus the new one make 3.
    EXPECT_EQ(ScanSim::ReadSimScanner(Dir / "sim", 4)->Packets.size(), 3u);
    EXPECT_EQ(form->Status()->currentMessage(),
              QStringLiteral("Daten aus 2 Scannern gelöscht, 1 Scanner nicht"));
    form->close();
}

// Every command that changes something says in the status bar what it did,
// or that it did nothing.
TEST_F(TWindowFrameTest, StatusBarNamesWhatEachCommandDid)
{
    auto form = OpenWindow();
    ShowOn(*form, form->BookingPage());
    TZeiterfassung_Mainform& f = *form;
    // With OldItems at 0, anything dated before today counts as old, so Monday's scans and
    // bookings are what DeleteOld removes.
    f.Session().Settings().OldItems = 0; // Monday is old on Tuesday
    TStatusBar& status = *f.Status();
    // Clears the selection, then selects whole rows by index, in the order given.
    auto mark = [](TRecordView& view, std::vector<int> rows) {
        view.clearSelection();
        for (int row : rows)
            view.selectionModel()->select(view.model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // All three scans shown (the one not "Code 128" too), all of Monday.
    f.ScanPage()->ValidScansOnly()->setChecked(false);
    // Fill reloads the grid after the filter box changes, so the test sees every scan.
    f.ScanPage()->Fill();
    ASSERT_EQ(Rows(*f.ScanPage()->View()), 3);
    // Each case queues the answers its questions need, runs its command, then reads the expected
    // text. Expected is a function because the reorganize count is only known after the command
    // has run.
    struct TCase
    {
        const char* Name;
        std::vector<TMsgResult> Answers;
        std::function<void()> Run;
        std::function<QString()> Expected; // asked after the command
    };
    // The cases run in order on the same window and build on each other. The undone export brings
    // back the one booking that "old bookings" deletes, and the deleted scan leaves 2 of the 3 for
    // "old scans".
    const TCase cases[] = {
        {"clear, declined",
         {TMsgResult::No},
         [&] { f.btnClearScanner()->click(); },
         [] { return QStringLiteral("Scanner löschen abgebrochen"); }},
        // Only what Scanlist.bin holds is cleared: the two scanners with
        // barcodes were never read and keep them; the empty one is done.
        {"clear",
         {TMsgResult::Yes},
         [&] { f.btnClearScanner()->click(); },
         [] { return QStringLiteral("Daten aus 1 Scanner gelöscht, 2 Scanner nicht"); }},
        {"time",
         {},
         [&] { f.SpeedButton1()->click(); },
         [] { return QStringLiteral("Uhrzeit an 3 Scanner übertragen"); }},
        {"two bookings deleted (D and A)",
         {TMsgResult::Yes},
         [&] {
             mark(*f.BookingPage()->View(), {RowD, RowA});
             f.BookingPage()->DeleteMarked();
         },
         [] { return QStringLiteral("2 Buchungen gelöscht"); }},
        {"one scan deleted",
         {TMsgResult::Yes},
         [&] {
             ShowOn(f, f.ScanPage());
             mark(*f.ScanPage()->View(), {0});
             f.ScanPage()->DeleteMarked();
         },
         [] { return QStringLiteral("1 Scan gelöscht"); }},
        {"nothing exported marked",
         {},
         [&] {
             ShowOn(f, f.ArchivePage());
             f.ArchivePage()->View()->clearSelection();
             f.ArchivePage()->UndoExport();
         },
         [] { return QStringLiteral("Keine exportierte Buchung markiert"); }},
        {"export undone",
         {},
         [&] {
             mark(*f.ArchivePage()->View(), {0});
             f.ArchivePage()->UndoExport();
         },
         [] { return QStringLiteral("Export für 1 Buchung rückgängig gemacht"); }},
        {"old bookings (the one back from the archive)",
         {},
         [&] {
             ShowOn(f, f.BookingPage());
             f.BookingPage()->DeleteOld();
         },
         [] { return QStringLiteral("1 alte Buchung gelöscht (älter als 0 Tage)"); }},
        {"reorganize, declined",
         {TMsgResult::No},
         [&] { f.btnReorganize()->click(); },
         [] { return QStringLiteral("Daten reorganisieren abgebrochen"); }},
        {"reorganize (B, F and C thrown away)",
         {TMsgResult::Yes},
         [&] { f.btnReorganize()->click(); },
         [&] {
             return QStringLiteral("Daten reorganisiert: 3 Projektbuchungen verworfen, %1 aus 2 "
                                   "Scans neu gebildet")
                 .arg(CountLists(f.Session()).Current);
         }},
        {"old scans",
         {},
         [&] {
             ShowOn(f, f.ScanPage());
             f.ScanPage()->DeleteOld();
         },
         [] { return QStringLiteral("2 alte Scans gelöscht (älter als 0 Tage)"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clearing the message first keeps a leftover text from an earlier case from passing.
        // Answers must be empty afterwards, which shows every queued answer was asked for.
        status.clearMessage();
        Ui.Answers = c.Answers;
        c.Run();
        EXPECT_TRUE(Ui.Answers.empty());
        EXPECT_EQ(status.currentMessage(), c.Expected());
    }
    form->close();
}

TEST_F(TWindowFrameTest, ReadOnlyRunNamesTheLockHolderAndDisablesTheChangingEntries)
{
    auto first = OpenWindow();
    // The first window holds the data lock. Its note gives the user, computer and time that the
    // second window's mode text names.
    const std::optional<TLockNote> holder = ReadLockNote(Dir.Path());
    ASSERT_TRUE(holder.has_value());
    TRecordingDialogs secondUi;
    auto second = OpenWindow(secondUi);
    // While the lock is held, the second window opens read-only.
    ASSERT_EQ(second->RunMode(), rmReadOnly);
    // Told at the start, in a box titled "Quarnel – Start".
    ASSERT_FALSE(secondUi.Messages.empty());
    EXPECT_EQ(secondUi.Messages[0].Text, second->Session().ReadOnlyMessage());
    EXPECT_EQ(secondUi.Messages[0].Command, "Start");
    EXPECT_EQ(second->Status()->Mode()->text(),
              QStringLiteral("Nur lesen – gesperrt von %1 am PC %2 seit %3")
                  .arg(QString::fromStdString(holder->User),
                       QString::fromStdString(holder->Computer),
                       QString::fromStdString(FormatDateTime("dd.mm.yyyy hh:nn", holder->Since))));
    ShowOn(*second, second->BookingPage());
    TZeiterfassung_Mainform& f = *second;
    // The commands that change data are disabled: reading, export, new booking, delete marked, and
    // the pages of Alt+1 ("Scans") and Alt+4 ("Einstellungen").
    for (QAction* action : {f.btnReadScanner()->defaultAction(), f.btnExport()->defaultAction(),
                            f.MainMenu()->NewBookingAction(), f.MainMenu()->DeleteMarkedAction(),
                            f.MainMenu()->PageActions()[0], f.MainMenu()->PageActions()[3]})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    // Clearing the scanners, setting the time, exiting and the "Archiv" page of Alt+3 stay
    // enabled.
    for (QAction* action : {f.btnClearScanner()->defaultAction(), f.SpeedButton1()->defaultAction(),
                            f.btnExit()->defaultAction(), f.MainMenu()->PageActions()[2]})
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    // Their keys do nothing either.
    const int bookings = f.Session().Bookings().Count();
    f.BookingPage()->View()->setFocus();
    // Ctrl+Plus and Alt+1 are typed into the booking grid. An unchanged count and page show that
    // the disabled actions ignore their keys.
    Type(f, Qt::CTRL | Qt::Key_Plus);
    Type(f, Qt::ALT | Qt::Key_1);
    EXPECT_EQ(f.Session().Bookings().Count(), bookings);
    EXPECT_EQ(f.PageControl1()->currentWidget(), f.BookingPage());
    second->close();
    first->close();
}

TEST_F(TWindowFrameTest, ExportDialogStartsInTheLastExportsFolderWithTodaysName)
{
    auto form = OpenWindow();
    // The home folder is the suggestion when no other folder is known.
    const fs::path home = QDir::homePath().toStdString();
    fs::create_directories(Dir / "erp-import");
    fs::create_directories(Dir / "mine");
    struct
    {
        const char* Name;
        std::string UserFolder;
        std::string LastExportName;
        fs::path Folder;
    } cases[] = {
        {"nothing known", "", "", home},
        {"the installation's last file", "", (Dir / "erp-import" / "vorda.csv").string(),
         Dir / "erp-import"},
        {"the user's folder first", (Dir / "mine").string(),
         (Dir / "erp-import" / "vorda.csv").string(), Dir / "mine"},
        {"a folder gone is passed over", (Dir / "gone").string(),
         (Dir / "erp-import" / "vorda.csv").string(), Dir / "erp-import"},
    };
    // The folder is chosen in this order: the user's remembered folder, then the folder of the
    // installation's last export file, then home. A remembered folder that no longer exists is
    // skipped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetLastExportFolder(QString::fromStdString(c.UserFolder));
        form->Session().Settings().LastExportName = c.LastExportName;
        // The file name comes from the fixed clock's date.
        EXPECT_EQ(SuggestedExportFile(form->Session()), c.Folder / "Zeiten_2015-03-03.csv");
    }

    // The export remembers the folder it wrote to for the user.
    SetLastExportFolder({});
    form->Session().Settings().LastExportName.clear();
    ExportFile = Dir / "mine" / "heute.csv";
    form->btnExport()->click();
    ASSERT_TRUE(fs::exists(ExportFile));
    EXPECT_EQ(LastExportFolder().toStdString(), (Dir / "mine").string());
    ASSERT_EQ(Offered.size(), 1u);
    EXPECT_EQ(Offered[0], home / "Zeiten_2015-03-03.csv");

    // The real dialog opens there with the name chosen.
    QString folder;
    QStringList chosen;
    WhenModal([&](QWidget* modal) {
        // The handler reads the file dialog's folder and selected file, then rejects the dialog;
        // any other modal window is just closed.
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            folder = dialog->directory().absolutePath();
            chosen = dialog->selectedFiles();
            dialog->reject();
        } else
            modal->close();
    });
    // A rejected dialog yields an empty path.
    EXPECT_TRUE(TQtFileDialogs()
                    .SaveExportFile(form.get(), Dir / "mine" / "Zeiten_2015-03-03.csv")
                    .empty());
    EXPECT_EQ(folder.toStdString(), (Dir / "mine").string());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0].toStdString(), (Dir / "mine" / "Zeiten_2015-03-03.csv").string());
    form->close();
}

TEST_F(TWindowFrameTest, MessageBoxTitleNamesTheCommand)
{
    // An empty command name gives the bare program name; any other name follows it after an en
    // dash.
    EXPECT_EQ(MessageTitle(""), "Quarnel");
    EXPECT_EQ(MessageTitle("Export"), "Quarnel – Export");

    // Through the window's dialogs: the command's name in the box's title,
    // and the earlier one again when a command inside another ends.
    TGuiDialogs dialogs;
    QString title;
    // answer sets up WhenModal before each message, because the box it opens is only closed by
    // that handler.
    auto answer = [&] {
        WhenModal([&](QWidget* modal) {
            title = modal->windowTitle();
            modal->close();
        });
    };
    {
        // A TDialogCommand names the command in the titles of messages shown while it lives.
        // Leaving the inner scope brings back the outer name, and leaving both brings back the
        // bare title.
        TDialogCommand outer(dialogs, "Export");
        {
            TDialogCommand inner(dialogs, "Scanner auslesen");
            answer();
            ShowInformation(dialogs, "innen");
            EXPECT_EQ(title, "Quarnel – Scanner auslesen");
        }
        answer();
        ShowInformation(dialogs, "außen");
        EXPECT_EQ(title, "Quarnel – Export");
    }
    answer();
    ShowInformation(dialogs, "ohne");
    EXPECT_EQ(title, "Quarnel");
}

} // namespace

// Scanners that refused to clear or take the time are not counted as done.
TEST(CommandResultsTest, ScannerWalksCountOnlyTheScannersThatDidIt)
{
    // Builds a walk report from whether the library loaded, how many scanners were found and how
    // many of them failed.
    auto walked = [](bool loaded, int found, int failed) {
        TScannerWalkReport r;
        r.LibraryLoaded = loaded;
        r.Scanners = found;
        r.Failed = failed;
        return r;
    };
    struct TCase
    {
        TScannerWalkReport Report;
        QString Cleared, Timed;
    };
    // Without the library, or with no scanner found, the text says why nothing was done. Otherwise
    // the count done is found minus failed: 3 found with 1 failed gives 2 done and 1 not, and 2
    // with 2 failed gives 0 and 2.
    const TCase cases[] = {
        {walked(false, 0, 0), QStringLiteral("Scanner nicht gelöscht: die Scannerbibliothek fehlt"),
         QStringLiteral("Uhrzeit nicht übertragen: die Scannerbibliothek fehlt")},
        {walked(true, 0, 0), QStringLiteral("Kein Scanner gefunden, nichts gelöscht"),
         QStringLiteral("Kein Scanner gefunden, Uhrzeit nicht übertragen")},
        {walked(true, 3, 0), QStringLiteral("Daten aus 3 Scannern gelöscht"),
         QStringLiteral("Uhrzeit an 3 Scanner übertragen")},
        {walked(true, 3, 1), QStringLiteral("Daten aus 2 Scannern gelöscht, 1 Scanner nicht"),
         QStringLiteral("Uhrzeit an 2 Scanner übertragen, 1 Scanner nicht")},
        {walked(true, 2, 2), QStringLiteral("Daten aus 0 Scannern gelöscht, 2 Scanner nicht"),
         QStringLiteral("Uhrzeit an 0 Scanner übertragen, 2 Scanner nicht")},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ClearScannersResult(c.Report), c.Cleared);
        EXPECT_EQ(SetScannersTimeResult(c.Report), c.Timed);
    }
}
