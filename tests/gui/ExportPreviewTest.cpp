// The export preview window: what it shows of a small installation, its
// answer to the export command, and the files it prints and saves.

#include "ErpFixture.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "booking/DomainData.h"
#include "booking/SettingsFile.h"
#include "gui/dialogs/ExportPreviewForm.h"
#include "session/Session.h"

#include <QApplication>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// TDateTime counts whole days, so adding 1 and 2 gives the following Tuesday and Wednesday.
const TDateTime Monday = EncodeDate(2015, 3, 2);
const TDateTime Tuesday = Monday + 1;
const TDateTime Wednesday = Monday + 2;

// Adds a time of day to a day, with the seconds always 0.
TDateTime At(TDateTime day, int hour, int minute)
{
    return day + EncodeTime(hour, minute, 0);
}

// An installation with Anna (1) and Bernd (2), core time on Mondays
// 07:00-16:00 pulled on within 5 minutes, and the bookings
//   Anna  P1234/14 Mon 06:57-12:00  written as 07:00-12:00 (core time)
//   Bernd P1234/14 Mon 09:00, open  held back: no end
//   Bernd P1234/14 Tue 07:00-13:30  written as stored; 6:30 h without break
// on Wednesday 10:00.
class ExportPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The ERP master data is written once per test under the temporary directory. Reset only
        // rebuilds the settings and bookings in memory.
        TErpFixture erp;
        erp.Personal = {{"1", "Anna", false}, {"2", "Bernd", false}};
        erp.CostCentres = {{"7", "Werkstatt", false}};
        WriteErpFixture(Dir / "erp", erp);
        Reset();
    }

    // The settings and bookings above, after a case changed them.
    void Reset()
    {
        Settings = TzeSettings();
        // Empties the list by deleting its first item until none is left, so every case starts
        // again from the three bookings below.
        while (Bookings.Count() > 0)
            Bookings.DeleteItem(Bookings[0]);
        // The ERP data path is stored as a directory string ending in "/".
        Settings.VordaDataPath = (Dir / "erp").string() + "/";
        Settings.AutoReadManual = false;
        // Core time is on, with rounding and 5 minutes of grace for index 1 (Monday). A begin at
        // 06:57, 3 minutes early, is therefore pulled on to 07:00.
        Settings.Kernarbeitszeit.Enabled = true;
        Settings.Kernarbeitszeit.Runden = true;
        Settings.Kernarbeitszeit.Karenz = 5;
        Settings.Kernarbeitszeit.Beginn[1] = EncodeTime(7, 0, 0);
        Settings.Kernarbeitszeit.Ende[1] = EncodeTime(16, 0, 0);
        Bookings.AddBooking(1, "S1", "P1234/14", At(Monday, 6, 57), At(Monday, 6, 57),
                            At(Monday, 12, 0), "", "");
        // An end of 0 makes this the open booking that the preview holds back as having no end.
        Bookings.AddBooking(2, "S1", "P1234/14", At(Monday, 9, 0), At(Monday, 9, 0), 0, "", "");
        // 07:00 to 13:30 is 6:30 h with no break, which gives the single working-time warning.
        Bookings.AddBooking(2, "S1", "P1234/14", At(Tuesday, 7, 0), At(Tuesday, 7, 0),
                            At(Tuesday, 13, 30), "", "");
    }

    // The session on the installation as set up so far.
    TzeSession& Start()
    {
        // An earlier session of the same test is shut down before a new one reads the files, so
        // each Start sees only what Reset and the case's change wrote.
        if (Session)
            Session->ShutDown({false, false});
        Session.reset();
        // An empty scan list is saved together with the bookings.
        TzeScanList scans;
        SaveSettings(Settings, Dir.Path());
        SaveScanList(Dir / "Scanlist.bin", scans, Bookings);
        Session = std::make_unique<TzeSession>(Dir.Path(), Ui, Clock);
        Session->StartUp({});
        return *Session;
    }

    TTempDir Dir;
    TRecordingDialogs Ui;
    // The clock stands at Wednesday 10:00, after every booking in the fixture.
    TFixedClock Clock{At(Wednesday, 10, 0)};
    TzeSettings Settings;
    TzeProjektBuchungslist Bookings;
    std::unique_ptr<TzeSession> Session;
    // The preview window's file and printer questions.
    TAnsweringFileDialogs Files;
};

// The exact bytes of the saved CSV: four sections separated by empty lines, each with a title and
// a header row, with semicolons between fields and CRLF line ends. In the first line the begin
// 06:57 is exported as 07:00, so 5:03 booked becomes 5:00 exported.
const char* const ExpectedCsv =
    "\xEF\xBB\xBF"
    "Zu exportierende Buchungen\r\n"
    "Pers.-Nr.;Mitarbeiter;Projekt;Datum;Beginn;Ende;Beginn Export;Ende Export;Pause "
    "(Min.);Dauer;Änderungen\r\n"
    "1;Anna;P1234/14;02.03.2015;06:57:00;12:00:00;07:00;12:00;0;5:00;Kernzeit: Beginn 06:57 "
    "auf 07:00\r\n"
    "2;Bernd;P1234/14;03.03.2015;07:00:00;13:30:00;07:00;13:30;0;6:30;\r\n"
    "\r\n"
    "Summen je Mitarbeiter und Tag\r\n"
    "Pers.-Nr.;Mitarbeiter;Datum;Buchungen;Gebucht;Exportiert;Pause (Min.);Arbeitszeit\r\n"
    "1;Anna;02.03.2015;1;5:03;5:00;0;5:00\r\n"
    "2;Bernd;03.03.2015;1;6:30;6:30;0;6:30\r\n"
    "\r\n"
    "Zurückgehaltene Buchungen\r\n"
    "Pers.-Nr.;Mitarbeiter;Projekt;Datum;Beginn;Ende;Grund\r\n"
    "2;Bernd;P1234/14;02.03.2015;09:00:00;;unvollständig: Ende fehlt\r\n"
    "\r\n"
    "Hinweise zum Arbeitszeitgesetz\r\n"
    "Pers.-Nr.;Mitarbeiter;Datum;Hinweis\r\n"
    "2;Bernd;03.03.2015;6:30 Std. Arbeit mit 0 Min. Pause: bei mehr als 6 Std. sind mindestens "
    "30 Min. Pause vorgeschrieben (§ 4 ArbZG)\r\n";

} // namespace

TEST_F(ExportPreviewTest, ShowsTheLinesTotalsHeldBackBookingsAndWarnings)
{
    // Building the form only computes the preview from the session; no export is run (see the
    // check of ExportedAt below).
    TExportPreviewForm form(Start(), Files);
    EXPECT_EQ(form.objectName(), "TExportPreviewForm");
    EXPECT_EQ(form.windowTitle(), "Exportvorschau");
    // The counts come from the fixture: two complete bookings, the open one held back, and one
    // warning for the 6:30 h day.
    EXPECT_EQ(form.SummaryLabel()->text(),
              "2 Buchungen werden exportiert. 1 Buchung wird zurückgehalten. 1 Hinweis zum "
              "Arbeitszeitgesetz.");
    // Four tabs, each title ending with its row count in brackets.
    ASSERT_EQ(form.PageControl()->count(), 4);
    EXPECT_EQ(form.PageControl()->tabText(0), "Zu exportierende Buchungen (2)");
    EXPECT_EQ(form.PageControl()->tabText(1), "Summen je Mitarbeiter und Tag (2)");
    EXPECT_EQ(form.PageControl()->tabText(2), "Zurückgehaltene Buchungen (1)");
    EXPECT_EQ(form.PageControl()->tabText(3), "Hinweise zum Arbeitszeitgesetz (1)");
    EXPECT_EQ(form.PageControl()->widget(0), form.LinesView());
    EXPECT_EQ(form.PageControl()->widget(2), form.HeldBackView());

    using TRows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(CellTexts(*form.LinesView()),
              (TRows{{"1", "Anna", "P1234/14", "02.03.2015", "06:57:00", "12:00:00", "07:00",
                      "12:00", "0", "5:00", "Kernzeit: Beginn 06:57 auf 07:00"},
                     {"2", "Bernd", "P1234/14", "03.03.2015", "07:00:00", "13:30:00", "07:00",
                      "13:30", "0", "6:30", ""}}));
    // Booked is 06:57-12:00 as stored (5:03), exported is 07:00-12:00 after the core-time pull
    // (5:00).
    EXPECT_EQ(CellTexts(*form.DaysView()),
              (TRows{{"1", "Anna", "02.03.2015", "1", "5:03", "5:00", "0", "5:00"},
                     {"2", "Bernd", "03.03.2015", "1", "6:30", "6:30", "0", "6:30"}}));
    // The end cell of the held-back booking is empty, and its reason names the missing end.
    EXPECT_EQ(CellTexts(*form.HeldBackView()),
              (TRows{{"2", "Bernd", "P1234/14", "02.03.2015", "09:00:00", "",
                      "unvollständig: Ende fehlt"}}));
    ASSERT_EQ(CellTexts(*form.WarningsView()).size(), 1u);
    // Column 3 of the warnings view holds the warning text.
    EXPECT_EQ(CellTexts(*form.WarningsView())[0][3],
              "6:30 Std. Arbeit mit 0 Min. Pause: bei mehr als 6 Std. sind mindestens 30 Min. "
              "Pause vorgeschrieben (§ 4 ArbZG)");

    // Nothing was marked while the preview was made.
    for (int i = 0; i < Session->Bookings().Count(); ++i)
        EXPECT_EQ(Session->Bookings()[i]->ExportedAt, 0) << i;
}

TEST_F(ExportPreviewTest, EveryControlHasAUniqueNameAndAccessibleName)
{
    TExportPreviewForm form(Start(), Files);
    // The form is shown first so that visibility can tell the current tab's view from the others.
    form.show();
    std::vector<QWidget*> controls;
    for (QWidget* w : form.findChildren<QWidget*>()) {
        // Widgets that take no focus are left out, except labels.
        if (w->focusPolicy() == Qt::NoFocus && !qobject_cast<QLabel*>(w))
            continue;
        // Qt's internal children carry names starting with "qt_". Hidden widgets, such as the
        // views of the other tabs, are also left out.
        if (w->objectName().startsWith(QLatin1String("qt_")) || !w->isVisibleTo(&form))
            continue;
        // Only buttons, table views, tab widgets and labels are checked.
        if (!qobject_cast<QPushButton*>(w) && !qobject_cast<QTableView*>(w) &&
            !qobject_cast<QTabWidget*>(w) && !qobject_cast<QLabel*>(w))
            continue;
        controls.push_back(w);
    }
    ExpectNamedAndUnique(controls);
    // Label, tabs, the view of the current tab, five buttons.
    EXPECT_EQ(controls.size(), 8u);
    for (QPushButton* b : {form.BtnExport(), form.BtnCancel(), form.BtnPrint(), form.BtnSavePdf(),
                           form.BtnSaveCsv()})
        EXPECT_EQ(b->accessibleName(), b->text());
    EXPECT_EQ(form.BtnPrint()->text(), "Drucken...");
    EXPECT_EQ(form.BtnSavePdf()->text(), "Als PDF speichern...");
    EXPECT_EQ(form.BtnSaveCsv()->text(), "Als CSV speichern...");
}

// The answer to the export command: only "Exportieren" (or Enter on it)
// goes on; "Abbrechen", Escape and the frame's close button do not.
TEST_F(ExportPreviewTest, AnswersTrueOnlyForExportieren)
{
    // One session serves all five cases, and each call opens the preview again.
    TzeSession& session = Start();
    struct TCase
    {
        const char* Name;
        std::function<void(TExportPreviewForm&)> Act;
        bool Expected;
    } cases[] = {
        {"Exportieren", [](TExportPreviewForm& f) { f.BtnExport()->click(); }, true},
        {"Enter", [](TExportPreviewForm& f) { QTest::keyClick(&f, Qt::Key_Return); }, true},
        {"Abbrechen", [](TExportPreviewForm& f) { f.BtnCancel()->click(); }, false},
        {"Escape", [](TExportPreviewForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, false},
        {"close", [](TExportPreviewForm& f) { f.close(); }, false},
    };
    for (const TCase& c : cases) {
        bool seen = false;
        // The handler checks that the modal is the preview, records that it opened and performs
        // the case's action, which ends the modal loop.
        WhenModal([&](QWidget* modal) {
            auto* form = qobject_cast<TExportPreviewForm*>(modal);
            ASSERT_TRUE(form);
            seen = true;
            c.Act(*form);
        });
        // The result is the export answer. seen proves the form was actually shown and did not
        // return before opening.
        EXPECT_EQ(ShowExportPreview(session, Files, nullptr), c.Expected) << c.Name;
        EXPECT_TRUE(seen) << c.Name;
    }
}

// With nothing to write, or an export that would stop, the preview still
// opens and says why; "Exportieren" is then disabled and Enter cancels.
TEST_F(ExportPreviewTest, ExportOnlyWhenTheExportWouldWriteSomething)
{
    struct TCase
    {
        const char* Name;
        std::function<void(TzeSettings&, TzeProjektBuchungslist&)> Change;
        bool CanExport;
        const char* Summary; // the whole text, or its start when it ends in ": "
    } cases[] = {
        {"as set up", [](TzeSettings&, TzeProjektBuchungslist&) {}, true,
         "2 Buchungen werden exportiert. 1 Buchung wird zurückgehalten. 1 Hinweis zum "
         "Arbeitszeitgesetz."},
        {"only the open booking",
         [](TzeSettings&, TzeProjektBuchungslist& b) {
             // Index 2 is deleted before index 0 so that the first deletion does not shift the
             // second. Only the open booking, at index 1, is left.
             b.DeleteItem(b[2]);
             b.DeleteItem(b[0]);
         },
         false, "Es gibt keine Buchungen zu exportieren. 1 Buchung wird zurückgehalten."},
        {"no bookings",
         [](TzeSettings&, TzeProjektBuchungslist& b) {
             while (b.Count() > 0)
                 b.DeleteItem(b[0]);
         },
         false, "Es gibt keine Buchungen zu exportieren."},
        {"everything exported",
         [](TzeSettings&, TzeProjektBuchungslist& b) {
             // Deleting index 1 removes the open booking. The two complete ones are then marked as
             // exported on Tuesday 18:00, leaving nothing to export.
             b.DeleteItem(b[1]);
             for (int i = 0; i < b.Count(); ++i)
                 b[i]->ExportedAt = At(Tuesday, 18, 0);
         },
         false, "Es gibt keine Buchungen zu exportieren."},
        {"a project number format that cannot split",
         [](TzeSettings& s, TzeProjektBuchungslist&) { s.ProjectNumberFormat = "nnnn"; }, false,
         "Es gibt keine Buchungen zu exportieren. 3 Buchungen werden zurückgehalten. Der Export "
         "würde abbrechen: "},
    };
    for (const TCase& c : cases) {
        // Each case starts from the fixture again, and Start writes the changed data and opens a
        // new session on it.
        Reset();
        c.Change(Settings, Bookings);
        TExportPreviewForm form(Start(), Files);
        const QString summary = QString::fromUtf8(c.Summary);
        // A summary ending in ": " is matched only as a prefix, since the reason after it is not
        // fixed here.
        if (summary.endsWith(QLatin1String(": ")))
            EXPECT_TRUE(form.SummaryLabel()->text().startsWith(summary))
                << form.SummaryLabel()->text().toStdString();
        else
            EXPECT_EQ(form.SummaryLabel()->text(), summary) << c.Name;
        // When an export is possible, Export is enabled and is the default button. Otherwise
        // Cancel is the default, so Enter cancels.
        EXPECT_EQ(form.BtnExport()->isEnabled(), c.CanExport) << c.Name;
        EXPECT_EQ(form.BtnExport()->isDefault(), c.CanExport) << c.Name;
        EXPECT_EQ(form.BtnCancel()->isDefault(), !c.CanExport) << c.Name;
    }
}

TEST_F(ExportPreviewTest, SavesTheCsvOfTheDryRunForASpreadsheet)
{
    TExportPreviewForm form(Start(), Files);
    QString caption, suggested, filter;
    std::filesystem::path file = Dir / "vorschau.csv";
    // The stub answers the save question with a path in the temporary directory and records the
    // caption, the suggested name and the filter.
    Files.OnSaveFile = [&](const QString& c, const QString& s, const QString& f) {
        caption = c;
        suggested = s;
        filter = f;
        return QString::fromStdString(file.string());
    };
    form.BtnSaveCsv()->click();
    EXPECT_EQ(caption, "Als CSV speichern");
    // Only the end of the suggested name is checked; the folder before it is left open.
    EXPECT_TRUE(suggested.endsWith("/Exportvorschau.csv")) << suggested.toStdString();
    EXPECT_EQ(filter, "CSV-Dateien (*.csv)");
    // The file must match ExpectedCsv byte for byte.
    EXPECT_EQ(ReadFileBytes(file), ExpectedCsv);
    EXPECT_TRUE(Ui.Messages.empty());
    // Saving leaves the preview open; it is not closed as accepted.
    EXPECT_FALSE(form.isHidden() && form.result() == QDialog::Accepted);

    // Cancelled: nothing written.
    std::filesystem::remove(file);
    // An empty answer stands for a cancelled file dialog.
    Files.OnSaveFile = [](const QString&, const QString&, const QString&) { return QString(); };
    form.BtnSaveCsv()->click();
    EXPECT_FALSE(std::filesystem::exists(file));

    // A folder that does not exist: the user is told, nothing is written.
    const std::filesystem::path bad = Dir / "fehlt" / "vorschau.csv";
    // SaveCsv is called directly with a path in a folder that does not exist. It returns false and
    // reports an error through the message box.
    EXPECT_FALSE(form.SaveCsv(QString::fromStdString(bad.string())));
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Type, TMsgType::Error);
    // rfind with position 0 returns 0 only if the text starts with the prefix. The reason after ":
    // " is left open.
    EXPECT_EQ(Ui.Messages[0].Text.rfind(
                  "Die Datei \"" + bad.string() + "\" konnte nicht geschrieben werden: ", 0),
              0u)
        << Ui.Messages[0].Text;
    EXPECT_FALSE(std::filesystem::exists(bad));
}

TEST_F(ExportPreviewTest, SavesAndPrintsAPdf)
{
    TExportPreviewForm form(Start(), Files);
    const std::filesystem::path file = Dir / "vorschau.pdf";
    QString caption, filter;
    Files.OnSaveFile = [&](const QString& c, const QString&, const QString& f) {
        caption = c;
        filter = f;
        return QString::fromStdString(file.string());
    };
    // A file that already exists is overwritten.
    WriteFileBytes(file, "alt"); // replaced, as the file dialog confirmed
    form.BtnSavePdf()->click();
    EXPECT_EQ(caption, "Als PDF speichern");
    EXPECT_EQ(filter, "PDF-Dateien (*.pdf)");
    std::string pdf = ReadFileBytes(file);
    // More than 1000 bytes starting with "%PDF", so the old three bytes are gone.
    EXPECT_GT(pdf.size(), 1000u);
    EXPECT_EQ(pdf.substr(0, 4), "%PDF");
    EXPECT_TRUE(Ui.Messages.empty());

    // Printing goes to the printer the print dialog set up; here a PDF
    // file, so that what was printed can be seen. A cancelled dialog
    // prints nothing.
    const std::filesystem::path printed = Dir / "gedruckt.pdf";
    int asked = 0;
    // The first pass refuses and the second accepts. Because the refusing pass runs first, the
    // file can only exist after the accepting one.
    for (bool accept : {false, true}) {
        Files.OnPrint = [&](QPrinter& printer) {
            ++asked;
            // The form sets the printer to landscape before it asks.
            EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
            // The printer is redirected to a PDF file, so what was printed can be read back below.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(printed.string()));
            return accept;
        };
        form.BtnPrint()->click();
        EXPECT_EQ(std::filesystem::exists(printed), accept);
    }
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ReadFileBytes(printed).substr(0, 4), "%PDF");

    // A folder that does not exist: the user is told.
    const std::filesystem::path bad = Dir / "fehlt" / "vorschau.pdf";
    // Unlike the CSV case, this message ends in "." and has no reason appended.
    EXPECT_FALSE(form.SavePdf(QString::fromStdString(bad.string())));
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Text,
              "Die Datei \"" + bad.string() + "\" konnte nicht geschrieben werden.");
    // Only the two files remain: no temporary file is left behind.
    int files = 0;
    // Counts only the names ending in ".pdf" directly in the temporary directory, which should be
    // vorschau.pdf and gedruckt.pdf.
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path()))
        files += entry.path().extension() == ".pdf";
    EXPECT_EQ(files, 2);
}
