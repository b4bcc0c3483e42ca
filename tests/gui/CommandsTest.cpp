// The main window's commands from their buttons, menu entries and keys:
// reading the scanners with the pick-ups, the export with its decisions,
// undoing it, reorganising, deleting old entries, the new manual booking,
// the pick-up timer, the toolbar, the info window and the progress window.

#include "GuiTestSupport.h"
#include "booking/DomainData.h"
#include "booking/SettingsFile.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "erp/ExchangeFiles.h"
#include "gui/dialogs/AboutBox.h"
#include "gui/dialogs/GuiDialogs.h"
#include "gui/dialogs/ProgressForm.h"
#include "gui/main/StatusBar.h"
#include "gui/pages/BookingPage.h"
#include "gui/settings/TabPausen.h"
#include "gui/views/RecordView.h"
#include "gui/widgets/TimeEdit.h"
#include "models/BookingTableModel.h"
#include "models/ExportPreviewModel.h"
#include "models/ScanTableModel.h"
#include "persist/NoxStreams.h"
#include "persist/Streams.h"
#include "scanner/ScannerReadout.h"
#include "session/Session.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace fs = std::filesystem;

namespace {

using B = TBookingTableModel;

// Exactly pure red: the new booking's employee cell is compared against it without any tolerance.
const QColor Red(255, 0, 0);

// No scanner installed: the registry has no key.
class TNoScanners final : public IScannerRegistry
{
public:
    // Every lookup fails, so the scanner walk finds no installed scanner.
    std::optional<std::vector<std::string>> SubKeyNames() override { return std::nullopt; }
    bool OpenSubKey(const std::string&) override { return false; }
    std::optional<std::string> FriendlyName(const std::string&) override { return std::nullopt; }
};

// Serialises the object with the persistence writer into memory; the bytes stand in for a scan
// file dropped by another tool.
std::string ObjectBytes(TNoxPersistent& object)
{
    TMemoryStream stream;
    TNoxWriteReader writer(stream);
    writer.WriteObject(&object);
    return stream.Bytes();
}

std::vector<fs::path> FilesBelow(const fs::path& dir, const std::string& name)
{
    std::vector<fs::path> found;
    std::error_code ec;
    // The error_code overload yields an empty walk on a missing folder instead of throwing, so an
    // absent Archiv gives an empty list.
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.path().filename() == name)
            found.push_back(e.path());
    return found;
}

class TCommandsTest : public TWindowTest
{
protected:
    // The window with a fixed clock, the export's file dialog answering
    // ExportFile (counting its calls) and the preview answering Preview.
    TOpenWindow OpenWindow()
    {
        TProgramOptions options = Options(Ui);
        options.Clock = &Clock;
        options.ShowSplash = false;
        options.Window.ScannerWalk.Registry = &NoScanners;
        options.Window.ScannerWalk.LibraryFile = Library;
        // Each preview counts as a call and sums the break minutes it would show; returning
        // Preview false refuses the export.
        options.Window.ExportPreview = [this](TzeSession& session, QWidget*) {
            ++Previews;
            // The break minutes the preview shows.
            LastPreviewBreaks = 0;
            for (const TExportPreviewDay& day : ComputeExportPreview(session).Days)
                LastPreviewBreaks += day.BreakMinutes;
            return Preview;
        };
        // Records the path the file dialog is offered and answers with ExportFile.
        Files.OnSaveExportFile = [this](const fs::path& last) {
            LastOffered.push_back(last.string());
            return ExportFile;
        };
        return TOpenWindow(std::make_unique<TProgram>(std::move(options)));
    }

    // Scanlist.bin with Anna's (1) day on scanner S1, Monday 07:00 to 12:00,
    // her booking as the engine makes it, and one archived booking.
    void WriteAnnasDay()
    {
        TzeScanList scans;
        scans.AddScan("S1", "M1", "Code 128", At(Monday, 7, 0), "");
        scans.AddScan("S1", "P1234/14", "Code 128", At(Monday, 7, 1), "");
        scans.AddScan("S1", "E", "Code 128", At(Monday, 12, 0), "");
        TzeProjektBuchungslist bookings;
        TzePersonalScannerList none;
        // The booking is built from the scans by the same rebuild the program uses, so it matches
        // what the engine makes.
        bookings.RebuildFromScans(scans, none);
        int archived = bookings.AddBooking(2, "S2", "P1234/14", At(Monday, 5, 0), At(Monday, 5, 0),
                                           At(Monday, 6, 0), "früh", "");
        // Setting ExportedAt puts this booking on the archive page.
        bookings[archived]->ExportedAt = At(Monday, 18, 0);
        SaveScanList(Dir / "Scanlist.bin", scans, bookings);
    }

    static int Rows(const TRecordView& view) { return view.model()->rowCount(); }

    TFixedClock Clock{At(Tuesday, 17, 0)};
    TNoScanners NoScanners;
    std::string Library = QUARNEL_SCANSIM_LIBRARY;
    bool Preview = true;
    int Previews = 0;
    // -1 shows that no preview has run yet.
    int LastPreviewBreaks = -1;
    fs::path ExportFile;
    // The paths offered to the export's file dialog, one per call.
    std::vector<std::string> LastOffered;
};

TEST_F(TCommandsTest, ReadingTakesTheFilesOverAndRebuildsOnlyWhenTheLibraryLoaded)
{
    struct
    {
        const char* Name;
        bool LibraryMissing;
        std::vector<std::string> Messages;
    } cases[] = {
        // The walk's summary comes last, once the pages are filled, with
        // the status bar's line.
        {"no scanner",
         false,
         {"Es wurden keine installierten Opticon Scanner gefunden!",
          "Es wurde kein Opticon Scanner gefunden!\r\n"}},
        {"library missing",
         true,
         {ScannerTexts::LibraryMissingText((Dir / "missing.so").string())}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The fixture's set-up is run again, so each case starts from its own files.
        SetUp();
        // Bernd's typed booking from the input terminal; Anna's day from
        // another tool's scan file.
        TzeProjektBuchung typed(2, "manual", "P1234/14", At(Tuesday, 13, 0), At(Tuesday, 13, 0),
                                At(Tuesday, 14, 0), "", "");
        // The manual-booking file must be gone once it has been read in.
        const fs::path mbn = WriteManualBookings(Dir.Path(), {&typed}, Clock);
        TzeScanList dropped;
        dropped.AddScan("S7", "M1", "Code 128", At(Tuesday, 15, 0), "");
        dropped.AddScan("S7", "P1234/14", "Code 128", At(Tuesday, 15, 1), "");
        dropped.AddScan("S7", "E", "Code 128", At(Tuesday, 16, 0), "");
        // Three scans of employee M1 in a file named like an automatic scan file.
        WriteFileBytes(Dir / "autoscan_1.bin", ObjectBytes(dropped));
        Ui.Messages.clear();

        // A path that does not exist, so loading the scanner library fails.
        Library = c.LibraryMissing ? (Dir / "missing.so").string() : QUARNEL_SCANSIM_LIBRARY;
        auto form = OpenWindow();
        ShowOn(*form, form->BookingPage());
        const int bookingsBefore = Rows(*form->BookingPage()->View());
        form->btnReadScanner()->click();

        std::vector<std::string> expected = c.Messages;
        if (!c.LibraryMissing) {
            // With the library loaded, the status line counts 0 scans from 0 scanners and 3 from
            // files, and it is appended to the last message.
            const QString line =
                QStringLiteral("0 Scans aus 0 Scannern gelesen, 3 Scans aus Dateien, %1 "
                               "Projektbuchungen")
                    .arg(Rows(*form->BookingPage()->View()));
            EXPECT_EQ(form->Status()->currentMessage(), line);
            expected.back() += line.toStdString();
        }
        EXPECT_EQ(Ui.Texts(), expected);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The pick-ups ran in both cases.
        EXPECT_FALSE(fs::exists(mbn));
        // Three scans in the list before plus the three from the file make 6; the scan page shows
        // 5 of them.
        EXPECT_EQ(form->Session().Scans().Count(), 6);
        EXPECT_EQ(Rows(*form->ScanPage()->View()), 5);
        int typedRows = 0, rebuilt = 0;
        auto& model = static_cast<B&>(*form->BookingPage()->View()->RecordModel());
        for (int row = 0; row < model.rowCount(); ++row) {
            const TzeProjektBuchung& b = *model.BookingAt(row);
            typedRows += b.Employee == 2 && b.Begin == At(Tuesday, 13, 0);
            rebuilt += b.Employee == 1 && b.ScannerId == "S7";
        }
        EXPECT_EQ(typedRows, 1);
        // Anna's scans became a booking only through the rebuild.
        EXPECT_EQ(rebuilt, c.LibraryMissing ? 0 : 1);
        // One row for the typed booking plus one more only when the rebuild ran.
        EXPECT_EQ(Rows(*form->BookingPage()->View()), bookingsBefore + 1 + rebuilt);
        form->close();
        form.reset();
        // Removed so that the next case does not read the same file again.
        fs::remove(Dir / "autoscan_1.bin");
    }
}

TEST_F(TCommandsTest, ExportUndoAndExportAgainWithTheFileDecisions)
{
    ExportFile = Dir / "out" / "vorda.csv";
    fs::create_directories(ExportFile.parent_path());
    auto form = OpenWindow();
    ShowOn(*form, form->BookingPage());
    const int current = Rows(*form->BookingPage()->View());
    const int archived = Rows(*form->ArchivePage()->View());

    // A refused preview ends the command before the file dialog.
    Preview = false;
    form->btnExport()->click();
    EXPECT_EQ(Previews, 1);
    EXPECT_TRUE(LastOffered.empty());
    EXPECT_FALSE(fs::exists(ExportFile));
    Preview = true;

    form->btnExport()->click();
    ASSERT_TRUE(fs::exists(ExportFile));
    const std::string first = ReadFileBytes(ExportFile);
    // The export writes one line per booking, so its newlines count the exported rows.
    const int written = static_cast<int>(std::count(first.begin(), first.end(), '\n'));
    EXPECT_GT(written, 0);
    EXPECT_EQ(Rows(*form->BookingPage()->View()), current - written);
    EXPECT_EQ(Rows(*form->ArchivePage()->View()), archived + written);
    EXPECT_EQ(form->Session().Settings().LastExportName, ExportFile.string());
    // The file and its lines are named, then the rows held back.
    const int heldBack = current - written;
    ASSERT_EQ(Ui.Messages.size(), 1u);
    const std::string said = std::to_string(written) + " Buchungen wurden nach \"" +
                             ExportFile.string() + "\" exportiert.\r\n";
    // rfind at position 0 tests that the message starts with this text; a single held-back row
    // takes the singular sentence.
    EXPECT_EQ(
        Ui.Messages[0].Text.rfind(said + (heldBack == 1 ? "1 Projektbuchung wurde nicht exportiert"
                                                        : std::to_string(heldBack) +
                                                              " Projektbuchungen wurden nicht "
                                                              "exportiert"),
                                  0),
        0u)
        << Ui.Messages[0].Text;

    // Nothing left to export: no preview, no dialog, the file stays as it is.
    Ui.Messages.clear();
    form->btnExport()->click();
    EXPECT_EQ(Ui.Texts(), std::vector<std::string>{TzeSession::NothingToExportText});
    // The count still stands at 2 from before, so no preview ran for a list with nothing to
    // export.
    EXPECT_EQ(Previews, 2);
    EXPECT_EQ(LastOffered.size(), 1u);
    EXPECT_EQ(ReadFileBytes(ExportFile), first);
    EXPECT_TRUE(FilesBelow(Dir / "Archiv", "vorda.csv").empty());

    // Undo for every archived row, asked first with "Nein" as the default
    // (the file may be in the ERP already): "Nein" keeps everything.
    ShowOn(*form, form->ArchivePage());
    form->ArchivePage()->View()->selectAll();
    Ui.Messages.clear();
    Ui.Answers = {TMsgResult::No};
    form->ArchivePage()->UndoExportAction()->trigger();
    ASSERT_EQ(Ui.Messages.size(), 1u);
    // The question counts every archived row, the earlier one and the newly exported ones.
    EXPECT_EQ(Ui.Messages[0].Text, TBookingPage::UndoExportQuestion(archived + written));
    EXPECT_EQ(Ui.Messages[0].Default, TMsgResult::No);
    // "Nein" leaves the archive as it was.
    EXPECT_EQ(Rows(*form->ArchivePage()->View()), archived + written);
    // "Ja": all of them are current again.
    Ui.Answers = {TMsgResult::Yes};
    form->ArchivePage()->UndoExportAction()->trigger();
    EXPECT_EQ(Rows(*form->ArchivePage()->View()), 0);
    EXPECT_EQ(Rows(*form->BookingPage()->View()), current + archived);

    // The file is still there (the ERP has not fetched it): the export asks
    // first, "Abbrechen" by default, and then touches nothing.
    Ui.Messages.clear();
    form->btnExport()->click();
    ASSERT_EQ(Ui.Buttons.size(), 1u);
    EXPECT_EQ(Ui.Buttons[0], (std::vector<std::string>{"Anhängen", "Ersetzen", "Abbrechen"}));
    // Index 2, "Abbrechen", is the default, so no answer changes nothing.
    EXPECT_EQ(Ui.ButtonDefaults[0], 2);
    EXPECT_EQ(Ui.Texts(), std::vector<std::string>{
                              TZeiterfassung_Mainform::ExportFileStillThereQuestion(ExportFile)});
    EXPECT_EQ(ReadFileBytes(ExportFile), first);
    EXPECT_EQ(Rows(*form->ArchivePage()->View()), 0);
    EXPECT_TRUE(FilesBelow(Dir / "Archiv", "vorda.csv").empty());

    // "Ersetzen" writes them again; the file it replaces goes into Archiv
    // first, the message says where, and the dialog offers today's name in
    // the last folder.
    Ui.Messages.clear();
    // Answer index 1 is "Ersetzen".
    Ui.ButtonAnswers = {1};
    form->btnExport()->click();
    // The name offered carries the fixed clock's day and lies in the folder of the last export.
    EXPECT_EQ(LastOffered.back(), (ExportFile.parent_path() / "Zeiten_2015-03-03.csv").string());
    const std::string second = ReadFileBytes(ExportFile);
    // The replaced file holds every row made current by the undo: the newly exported ones and the
    // one archived before.
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), written + archived);
    std::vector<fs::path> copies = FilesBelow(Dir / "Archiv", "vorda.csv");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFileBytes(copies[0]), first);
    EXPECT_EQ(Rows(*form->ArchivePage()->View()), archived + written);
    ASSERT_FALSE(Ui.Messages.empty());
    EXPECT_NE(Ui.Messages.back().Text.find("Die bisherige Exportdatei liegt jetzt in " +
                                           copies[0].string() + "."),
              std::string::npos)
        << Ui.Messages.back().Text;

    // Undone once more, "Anhängen" adds the lines to the file.
    ShowOn(*form, form->ArchivePage());
    form->ArchivePage()->View()->selectAll();
    form->ArchivePage()->UndoExportAction()->trigger();
    Ui.ButtonAnswers = {0};
    form->btnExport()->click();
    // The same rows exported again after an undo give the same lines, so appending doubles the
    // file's text.
    EXPECT_EQ(ReadFileBytes(ExportFile), second + second);
    form->close();
}

// A break typed on "Pausenzeiten" counts at once: Ctrl+E pressed in its
// time field, without leaving the page, previews and writes it. A break the
// page refuses stops the export with the page's message.
TEST_F(TCommandsTest, BreakTypedOnThePageCountsInTheExportStartedFromIt)
{
    WriteAnnasDay();
    ExportFile = Dir / "zeiten.csv";
    auto form = OpenWindow();
    ShowOn(*form, form->TabPausen());
    TTabPausen& page = *form->TabPausen();
    // Selecting all before typing makes the keys replace the field's text.
    auto type = [](TTimeEdit* field, const char* text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(text));
    };
    // Monday's lunch break alone, first the wrong way round.
    for (int n = 1; n <= 3; ++n)
        page.Enable[1][n]->setChecked(n == 2);
    type(page.Start[1][2], "11:30");
    type(page.End[1][2], "11:00");
    ASSERT_EQ(page.End[1][2]->time(), QTime(11, 0));
    Ui.Messages.clear();
    // The export is started from the focused time field, so a still-uncommitted break must be
    // taken into account.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(Previews, 0);
    EXPECT_FALSE(fs::exists(ExportFile));
    // The reversed break is refused before the preview, the page's message is shown and the page
    // stays current.
    EXPECT_EQ(Ui.Texts(),
              std::vector<std::string>{"Das Ende der Pause muss nach dem Beginn sein!"});
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->TabPausen());

    type(page.Start[1][2], "11:00");
    type(page.End[1][2], "11:30");
    ASSERT_EQ(QApplication::focusWidget(), page.End[1][2]);
    Ui.Messages.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(Previews, 1);
    ASSERT_TRUE(fs::exists(ExportFile));
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->TabPausen());
    const std::string line = ReadFileBytes(ExportFile);
    const QStringList fields = QString::fromStdString(line).split(QLatin1Char(';'));
    ASSERT_GT(fields.size(), 8) << line;
    // Field 8 of the written line holds the 30 break minutes, the same number the preview summed.
    EXPECT_EQ(fields[8].toStdString(), "30") << line;
    EXPECT_EQ(LastPreviewBreaks, 30);
    form->close();
}

TEST_F(TCommandsTest, DeletingOldEntriesOn31JanuaryLooksOnlyAtItsView)
{
    const TDateTime dec31 = EncodeDate(2014, 12, 31) + EncodeTime(9, 0, 0);
    const TDateTime jan1 = EncodeDate(2015, 1, 1) + EncodeTime(9, 0, 0);
    TzeScanList scans;
    scans.AddScan("S1", "E", "Code 128", dec31, "");
    scans.AddScan("S1", "E", "Code 128", jan1, "");
    scans.AddScan("S1", "4006381333931", "EAN-13", dec31, ""); // hidden by the filter
    TzeProjektBuchungslist bookings;
    bookings.AddBooking(1, "S1", "P1234/14", dec31, dec31, dec31 + 0.1, "", "");
    bookings.AddBooking(1, "S1", "P1234/14", jan1, jan1, jan1 + 0.1, "", "");
    int a = bookings.AddBooking(2, "S1", "P1234/14", dec31, dec31, dec31 + 0.1, "", "");
    bookings[a]->ExportedAt = jan1;
    SaveScanList(Dir / "Scanlist.bin", scans, bookings);
    // With the clock at 07:00, dec31 lies about 30.9 days back and jan1 about 29.9 days, so with a
    // limit of 30 days only the dec31 entries are old.
    Clock.Set(EncodeDate(2015, 1, 31) + EncodeTime(7, 0, 0));
    auto form = OpenWindow();
    form->Session().Settings().OldItems = 30;
    ShowOn(*form, form->ScanPage());

    // On the scan page the old hidden EAN-13 scan is kept; only the shown old "E" scan goes.
    form->ScanPage()->DeleteOldAction()->trigger();
    EXPECT_EQ(form->Session().Scans().Count(), 2);
    EXPECT_EQ(ColumnTexts(*form->ScanPage()->View()->model(), TScanTableModel::colScan),
              std::vector<std::string>{"E"});
    // Turning the valid-only filter off shows the kept EAN-13 scan beside the newer "E".
    form->ScanPage()->ValidScansOnly()->click();
    EXPECT_EQ(Rows(*form->ScanPage()->View()), 2);

    // The bookings page deletes only its own old row; the archived dec31 booking stays until the
    // archive page deletes it.
    form->BookingPage()->DeleteOldAction()->trigger();
    EXPECT_EQ(Rows(*form->BookingPage()->View()), 1);
    EXPECT_EQ(Rows(*form->ArchivePage()->View()), 1);
    form->ArchivePage()->DeleteOldAction()->trigger();
    EXPECT_EQ(Rows(*form->ArchivePage()->View()), 0);
    EXPECT_EQ(Rows(*form->BookingPage()->View()), 1);
    EXPECT_EQ(form->Session().Bookings().Count(), 1);
    // The one booking left is the current one of jan1.
    EXPECT_EQ(form->Session().Bookings()[0]->ScanBegin, jan1);
    EXPECT_TRUE(Ui.Messages.empty());
    form->close();
}

TEST_F(TCommandsTest, CtrlPlusAddsAManualBookingOnlyOnTheBookingsPage)
{
    auto form = OpenWindow();
    WaitForDocuments(*form);
    const int before = form->Session().Bookings().Count();
    ShowOn(*form, form->ArchivePage());
    // On the archive page Ctrl+Plus adds nothing.
    QTest::keyClick(form->ArchivePage()->View(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(form->Session().Bookings().Count(), before);

    ShowOn(*form, form->BookingPage());
    form->BookingPage()->View()->setFocus();
    const int rows = Rows(*form->BookingPage()->View());
    struct
    {
        const char* Name;
        Qt::KeyboardModifiers Modifiers;
    } keys[] = {{"main keyboard", Qt::ControlModifier},
                {"keypad", Qt::ControlModifier | Qt::KeypadModifier},
                {"with shift", Qt::ControlModifier | Qt::ShiftModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Name);
        const int count = form->Session().Bookings().Count();
        // Without a current row it begins now.
        form->BookingPage()->View()->setCurrentIndex({});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, k.Modifiers);
        ASSERT_EQ(form->Session().Bookings().Count(), count + 1);
        const TzeProjektBuchung& added = *form->Session().Bookings()[count];
        EXPECT_EQ(added.Employee, -1);
        EXPECT_EQ(added.ScannerId, "manual");
        EXPECT_EQ(added.Project, "");
        EXPECT_EQ(added.ScanBegin, Clock.Now());
        EXPECT_EQ(added.Begin, Clock.Now());
        EXPECT_EQ(added.End, 0);
        // Its row is current, selected alone, and its editor is open.
        const int row = form->BookingPage()->View()->RecordModel()->RowOf(&added);
        ASSERT_GE(row, 0);
        EXPECT_EQ(form->BookingPage()->View()->currentIndex().row(), row);
        // SelectedRecords lists the new booking alone.
        EXPECT_EQ(form->BookingPage()->View()->SelectedRecords(),
                  std::vector<const TNoxPersistent*>{&added});
        EXPECT_TRUE(form->BookingPage()->View()->IsEditing());
        // Left without a change.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(form->BookingPage()->View()->IsEditing());
        // Changed the time of the next one.
        Clock.Set(Clock.Now() + 1.0 / 24);
    }
    EXPECT_EQ(Rows(*form->BookingPage()->View()), rows + 3);
    QTest::keyClick(form->BookingPage()->View(), Qt::Key_Plus); // without Ctrl: nothing
    EXPECT_EQ(Rows(*form->BookingPage()->View()), rows + 3);

    // The new row in red: no employee.
    form->BookingPage()->View()->clearSelection();
    form->BookingPage()->View()->setCurrentIndex({});
    QCoreApplication::processEvents();
    // The last booking in the session is the one added last, wherever the view sorts it.
    const int row = form->BookingPage()->View()->RecordModel()->RowOf(
        form->Session().Bookings()[form->Session().Bookings().Count() - 1]);
    EXPECT_EQ(form->BookingPage()->View()->model()->index(row, B::colMitarbeiter).data().toString(),
              "undefiniert");
    QImage image = form->BookingPage()->View()->viewport()->grab().toImage();
    EXPECT_EQ(CellColour(image, *form->BookingPage()->View(), row, B::colMitarbeiter), Red);
    form->close();
}

TEST_F(TCommandsTest, CtrlPlusOnAnEmptyListSetsTheFirstColumnWidths)
{
    TzeScanList scans;
    TzeProjektBuchungslist bookings;
    SaveScanList(Dir / "Scanlist.bin", scans, bookings);
    auto form = OpenWindow();
    ShowOn(*form, form->BookingPage());
    form->BookingPage()->View()->setFocus();
    // Narrow widths are set first, so any change can only come from the Ctrl+Plus on the empty
    // list.
    for (int column = 0; column < 5; ++column)
        form->BookingPage()->View()->setColumnWidth(column, 33);
    QTest::keyClick(form->BookingPage()->View(), Qt::Key_Plus, Qt::ControlModifier);
    ASSERT_EQ(form->Session().Bookings().Count(), 1);
    // Widths before scaling; ScaledWidth turns them into the view's units.
    const int widths[] = {150, 150, 100, 100, 100};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(form->BookingPage()->View()->columnWidth(column),
                  form->BookingPage()->View()->ScaledWidth(widths[column]))
            << column;
    // With a booking in the list the widths stay.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    form->BookingPage()->View()->setColumnWidth(0, 33);
    QTest::keyClick(form->BookingPage()->View(), Qt::Key_Plus, Qt::ControlModifier);
    // With a booking already in the list, the width set by hand is kept.
    EXPECT_EQ(form->BookingPage()->View()->columnWidth(0), 33);
    form->close();
}

TEST_F(TCommandsTest, ReorganiseRebuildsAfterAHandCorrectionOnlyWhenConfirmed)
{
    WriteAnnasDay();
    struct
    {
        TMsgResult Answer;
        bool Rebuilt;
    } cases[] = {{TMsgResult::No, false}, {TMsgResult::Cancel, false}, {TMsgResult::Yes, true}};
    auto form = OpenWindow();
    ShowOn(*form, form->BookingPage());
    ASSERT_EQ(Rows(*form->BookingPage()->View()), 1);
    const TzeProjektBuchung* archived =
        static_cast<B*>(form->ArchivePage()->View()->RecordModel())->BookingAt(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Answer));
        TzeProjektBuchung* booking =
            static_cast<B*>(form->BookingPage()->View()->RecordModel())->BookingAt(0);
        // Each case first corrects the end by hand to 15:30, so there is something for the rebuild
        // to overwrite.
        form->Session().EditBooking(booking,
                                    [&](TzeProjektBuchung& b) { b.SetEnd(At(Monday, 15, 30)); });
        // An edit still open is confirmed first.
        form->BookingPage()->View()->setFocus();
        // The current index is cleared first so that the next setCurrentIndex really changes it
        // and the editor opens on colEnde.
        form->BookingPage()->View()->setCurrentIndex({});
        form->BookingPage()->View()->setCurrentIndex(
            form->BookingPage()->View()->model()->index(0, B::colEnde));
        form->BookingPage()->View()->edit(form->BookingPage()->View()->currentIndex());
        QCoreApplication::processEvents();
        ASSERT_TRUE(form->BookingPage()->View()->IsEditing());
        Ui.Messages.clear();
        Ui.Answers = {c.Answer};
        form->btnReorganize()->click();
        ASSERT_EQ(Ui.Messages.size(), 1u);
        EXPECT_EQ(Ui.Messages[0].Type, TMsgType::Warning);
        EXPECT_EQ(Ui.Messages[0].Buttons, TMsgButtons::YesNoCancel);
        EXPECT_EQ(Ui.Messages[0].Text, "Achtung!\rDiese Funktion überschreibt manuell "
                                       "korrigierte Zeiten!\rRückgängig machen ist danach "
                                       "nicht mehr möglich.\rFortsetzen?");
        EXPECT_EQ(Ui.Messages[0].Default, TMsgResult::No);
        ASSERT_EQ(Rows(*form->BookingPage()->View()), 1);
        EXPECT_EQ(static_cast<B*>(form->BookingPage()->View()->RecordModel())->BookingAt(0)->End,
                  c.Rebuilt ? At(Monday, 12, 0) : At(Monday, 15, 30));
        EXPECT_EQ(form->BookingPage()->View()->IsEditing(), !c.Rebuilt);
        // The editor is closed without committing, so the next case starts without one.
        form->BookingPage()->View()->EndEdit(false);
        // The archive is another matter, and everything is back to normal.
        ASSERT_EQ(Rows(*form->ArchivePage()->View()), 1);
        EXPECT_EQ(static_cast<B*>(form->ArchivePage()->View()->RecordModel())->BookingAt(0),
                  archived);
        EXPECT_EQ(archived->BookingText, "früh");
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        for (TRecordView* view :
             {form->ScanPage()->View(), form->BookingPage()->View(), form->ArchivePage()->View()})
            EXPECT_TRUE(view->updatesEnabled());
    }
    form->close();
}

TEST_F(TCommandsTest, ATimerTickWhileACellIsEditedTakesNothingAndTheNextOneDoes)
{
    auto form = OpenWindow();
    ShowOn(*form, form->BookingPage());
    TzeProjektBuchung typed(2, "manual", "P1234/14", At(Tuesday, 13, 0), At(Tuesday, 13, 0),
                            At(Tuesday, 14, 0), "", "");
    const fs::path mbn = WriteManualBookings(Dir.Path(), {&typed}, Clock);
    const int before = form->Session().Bookings().Count();
    // An interval that is not the default, so the check below shows the tick leaves it alone.
    form->AutoReadTimer()->setInterval(60000);

    form->BookingPage()->View()->setFocus();
    form->BookingPage()->View()->setCurrentIndex(
        form->BookingPage()->View()->model()->index(RowA, B::colBuchungstext));
    form->BookingPage()->View()->edit(form->BookingPage()->View()->currentIndex());
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->BookingPage()->View()->IsEditing());
    // The tick is called directly while an editor is open: the manual-booking file stays, and no
    // booking is added.
    form->AutoReadTimerTimer();
    EXPECT_TRUE(fs::exists(mbn));
    EXPECT_EQ(form->Session().Bookings().Count(), before);
    EXPECT_TRUE(form->BookingPage()->View()->IsEditing());
    EXPECT_TRUE(form->AutoReadTimer()->isActive());

    form->BookingPage()->View()->EndEdit(false);
    ASSERT_FALSE(form->BookingPage()->View()->IsEditing());
    form->AutoReadTimerTimer();
    EXPECT_FALSE(fs::exists(mbn));
    // Once the editor is closed, the next tick reads the file in and deletes it.
    EXPECT_EQ(form->Session().Bookings().Count(), before + 1);
    EXPECT_TRUE(form->AutoReadTimer()->isActive());
    EXPECT_EQ(form->AutoReadTimer()->interval(), 60000);
    form->close();
    // Closing the window stops the timer.
    EXPECT_FALSE(form->AutoReadTimer()->isActive());
}

TEST_F(TCommandsTest, DeletingMarkedRowsAsksFirstAndTakesOnlyTheMarkedOnes)
{
    auto form = OpenWindow();
    ShowOn(*form, form->BookingPage());
    struct
    {
        TMsgResult Answer;
        int Left;
    } cases[] = {{TMsgResult::No, 5}, {TMsgResult::Yes, 3}};
    for (const auto& c : cases) {
        form->BookingPage()->View()->clearSelection();
        form->BookingPage()->View()->selectionModel()->select(
            form->BookingPage()->View()->model()->index(RowA, 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        form->BookingPage()->View()->selectionModel()->select(
            form->BookingPage()->View()->model()->index(RowF, 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        Ui.Messages.clear();
        Ui.Answers = {c.Answer};
        form->BookingPage()->View()->setFocus();
        QTest::keyClick(form->BookingPage()->View(), Qt::Key_Delete);
        EXPECT_EQ(Ui.Texts(), std::vector<std::string>{
                                  "Sollen die 2 markierten Buchungen wirklich gelöscht werden?"});
        // No is the default for the delete question as well.
        EXPECT_EQ(Ui.Messages[0].Default, TMsgResult::No);
        EXPECT_EQ(Rows(*form->BookingPage()->View()), c.Left);
    }
    EXPECT_EQ(ColumnTexts(*form->BookingPage()->View()->model(), B::colMitarbeiter),
              (std::vector<std::string>{"Anna", "Anna", "undefiniert"}));
    EXPECT_EQ(Rows(*form->ArchivePage()->View()), 1);

    ShowOn(*form, form->ScanPage());
    form->ScanPage()->View()->selectRow(0);
    Ui.Messages.clear();
    Ui.Answers = {TMsgResult::Yes};
    form->ScanPage()->DeleteMarkedAction()->trigger();
    EXPECT_EQ(Ui.Texts(), std::vector<std::string>{
                              "Möchten Sie wirklich den einen markierten Scan löschen?\rHinweis: "
                              "Diese Funktion löscht die Scans nur aus der Liste und\rnicht aus "
                              "den angeschlossenen Scannern."});
    EXPECT_EQ(Ui.Messages[0].Default, TMsgResult::No);
    // The scan list held three, so one was deleted.
    EXPECT_EQ(form->Session().Scans().Count(), 2);
    form->close();
}

TEST_F(TCommandsTest, ToolbarButtonsInOrderWithInfoKeptAtTheRightEdge)
{
    auto form = OpenWindow();
    ShowOn(*form, form->BookingPage());
    std::vector<std::pair<std::string, std::string>> buttons;
    QList<QToolButton*> found = form->Panel1()->findChildren<QToolButton*>();
    // Sorted by their left edge, so the list follows the toolbar from left to right.
    std::sort(found.begin(), found.end(),
              [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
    for (QToolButton* button : found) {
        // Spoken by the toolbar's words; the tooltip adds the key where
        // the command has one.
        buttons.emplace_back(button->objectName().toStdString(),
                             button->accessibleName().toStdString());
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
        const QKeySequence key = button->defaultAction()->shortcut();
        // The tooltip is the accessible name, plus the shortcut in the platform's notation in
        // brackets where the command has one.
        EXPECT_EQ(button->toolTip(), key.isEmpty()
                                         ? button->accessibleName()
                                         : button->accessibleName() + " (" +
                                               key.toString(QKeySequence::NativeText) + ")");
    }
    EXPECT_EQ(buttons,
              (std::vector<std::pair<std::string, std::string>>{
                  {"btnExit", "Programm beenden"},
                  {"btnReadScanner", "Alle angeschlossenen Opticon Scanner auslesen"},
                  {"btnClearScanner", "Alle angeschlossenen Opticon Scanner löschen"},
                  {"btnExport",
                   "fehlerfreie, noch nicht exportierte Projektbuchungen zu Vorda ausgeben..."},
                  {"btnReports", "Auswertungen: Arbeitszeitnachweis und Stunden je Auftrag"},
                  {"SpeedButton1",
                   "Aktuelles Datum und Uhrzeit an die angeschlossenen Scanner übertragen"},
                  {"btnReorganize", "Daten reorganisieren"},
                  {"btnInfo", "Info"}}));
    EXPECT_EQ(form->btnExit()->defaultAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(form->btnReadScanner()->defaultAction()->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(form->btnExport()->defaultAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(form->btnReports()->defaultAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    for (int width : {700, 1300, 900}) {
        form->resize(width, form->height());
        QCoreApplication::processEvents();
        // btnInfo stays 5 pixels from the panel's right edge at every width, including after
        // shrinking again.
        EXPECT_EQ(form->Panel1()->width() - (form->btnInfo()->geometry().right() + 1), 5) << width;
    }
    form->close();
}

TEST_F(TCommandsTest, ClearingScannersAsksFirst)
{
    auto form = OpenWindow();
    Ui.Answers = {TMsgResult::No};
    // No stops after the question; Yes goes on to the scanner walk and its two messages.
    form->btnClearScanner()->click();
    EXPECT_EQ(Ui.Texts(), std::vector<std::string>{
                              "Wirklich die Scandaten aller angeschlossener Barcode Scanner "
                              "löschen?"});
    Ui.Messages.clear();
    Ui.Answers = {TMsgResult::Yes};
    form->btnClearScanner()->click();
    EXPECT_EQ(Ui.Texts(),
              (std::vector<std::string>{
                  "Wirklich die Scandaten aller angeschlossener Barcode Scanner löschen?",
                  "Es wurden keine installierten Opticon Scanner gefunden!",
                  "Es wurde kein Opticon Scanner gefunden!"}));
    Ui.Messages.clear();
    // Setting the scanners' clocks asks nothing before the walk.
    form->SpeedButton1()->click(); // no question
    EXPECT_EQ(Ui.Texts(),
              (std::vector<std::string>{"Es wurden keine installierten Opticon Scanner gefunden!",
                                        "Es wurde kein Opticon Scanner gefunden!"}));
    form->close();
}

TEST_F(TCommandsTest, InfoWindowShowsProductVersionAndBuildDate)
{
    TAboutBox box;
    EXPECT_EQ(box.objectName(), "TAboutBox");
    EXPECT_EQ(box.windowTitle(), "Info");
    // It may be made larger (its size is kept), never smaller than its content.
    EXPECT_NE(box.minimumSize(), box.maximumSize());
    EXPECT_GE(box.minimumWidth(), box.minimumSizeHint().width());
    EXPECT_GE(box.minimumHeight(), box.minimumSizeHint().height());
    EXPECT_EQ(box.ProductName()->text(), "Zeiterfassung für Vorda");
    EXPECT_TRUE(
        QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(box.Version()->text()).hasMatch())
        << box.Version()->text().toStdString();
    // The build date is a real date of this build, not a fixed text.
    const QDate built = UserLocale().toDate(box.BuildDate()->text(), UserShortDateFormat());
    ASSERT_TRUE(built.isValid()) << box.BuildDate()->text().toStdString();
    // The build date may be no later than tomorrow and must be later than a fixed earliest date,
    // so a fixed text would fail the test.
    EXPECT_LE(built, QDate::currentDate().addDays(1));
    EXPECT_GT(built, QDate(2014, 12, 12));
    EXPECT_EQ(box.OKButton()->text(), "OK");
    const QList<QWidget*> widgets = box.findChildren<QWidget*>();
    ExpectNamedAndUnique({widgets.begin(), widgets.end()}, false);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Centred on the primary screen's available area to within 2 pixels.
    EXPECT_LE((box.geometry().center() - centre).manhattanLength(), 2);

    // btnInfo shows it modally; OK closes it.
    auto form = OpenWindow();
    QString seen;
    // The zero-delay timer runs inside the modal loop of the box and clicks OK, so the click on
    // btnInfo returns.
    QTimer::singleShot(0, [&] {
        if (auto* about = qobject_cast<TAboutBox*>(QApplication::activeModalWidget())) {
            seen = about->windowTitle();
            about->OKButton()->click();
        }
    });
    form->btnInfo()->click();
    EXPECT_EQ(seen, "Info");
    form->close();
}

TEST_F(TCommandsTest, ProgressWindowAppearsOnlyForLongWorkWithItsCounts)
{
    // The second argument works as a delay: with 60000 a quick report stays hidden, and with 0 the
    // window shows at once.
    TProgressForm quick(nullptr, 60000);
    quick.Report("Export der Projektbuchungen", 1, 10);
    EXPECT_FALSE(quick.isVisible());

    TProgressForm slow(nullptr, 0);
    slow.Report("Export der Projektbuchungen", 3, 10);
    EXPECT_TRUE(slow.isVisible());
    EXPECT_EQ(slow.lbWhat()->text(), "Export der Projektbuchungen");
    EXPECT_EQ(slow.lbCount()->text(), "3 von 10");
    EXPECT_EQ(slow.ProgressBar()->value(), 3);
    EXPECT_EQ(slow.ProgressBar()->maximum(), 10);
    // A total of 0 shows the count alone; a bar maximum of 0 makes the bar a busy indicator.
    slow.Report("Scanner", 7, 0);
    EXPECT_EQ(slow.lbCount()->text(), "7");
    EXPECT_EQ(slow.ProgressBar()->maximum(), 0);
    // Counts beyond an int still fit the bar.
    slow.Report("Barcodes", 3'000'000'000LL, 6'000'000'000LL);
    EXPECT_EQ(slow.lbCount()->text(), "3000000000 von 6000000000");
    // Counts beyond the int range are scaled for the bar: 3000000000 of 6000000000 keeps the value
    // at half the maximum.
    EXPECT_EQ(slow.ProgressBar()->value() * 2, slow.ProgressBar()->maximum());
    // Finish hides the window again.
    slow.Finish();
    EXPECT_FALSE(slow.isVisible());
}

} // namespace
