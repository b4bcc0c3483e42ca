// The window "Auswertungen": opened from the menu, the toolbar and its key;
// the rows it shows against the reports of the core for each kind, period
// and filter; the CSV it saves against quarnelctl's; the PDF's pages;
// printing; write errors; the read-only run mode; its controls.

#include "GuiTestSupport.h"
#include "ReportInstallation.h"
#include "TestSupport.h"
#include "booking/DomainData.h"
#include "booking/Settings.h"
#include "booking/WorkReports.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "gui/common/UserConfiguration.h"
#include "gui/main/MainMenu.h"
#include "gui/reports/ReportsForm.h"
#include "models/ReportTableModel.h"
#include "persist/Text.h"
#include "session/Commands.h"
#include "session/Session.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace {

using TRows = std::vector<std::vector<std::string>>;

// Reads every horizontal header of the view's model, in column order, as plain text. A case can
// then compare the result whole with TimesReportHeaders or OrdersReportHeaders. The view must
// already have a model, because model() is used without a check.
std::vector<std::string> Headers(const QTableView& view)
{
    std::vector<std::string> headers;
    for (int c = 0; c < view.model()->columnCount(); ++c)
        headers.push_back(view.model()->headerData(c, Qt::Horizontal).toString().toStdString());
    return headers;
}

// Takes one cell from each row in row order. For {{"1001","Jürgen Müller"},{"1002","Anna
// Schröder"}} and column 1 it gives {"Jürgen Müller","Anna Schröder"}. row.at throws
// std::out_of_range for a short row instead of reading past it, and gtest reports that as a
// failure.
std::vector<std::string> Column(const TRows& rows, size_t column)
{
    std::vector<std::string> texts;
    for (const auto& row : rows)
        texts.push_back(row.at(column));
    return texts;
}

bool Has(const std::string& text, const std::string& part)
{
    // An empty part always counts as found, since find of an empty string returns 0.
    return text.find(part) != std::string::npos;
}

// Every file of the installation with its bytes (the user's configuration
// and the files the tests write aside).
std::map<fs::path, std::string> InstallationFiles(const fs::path& dir)
{
    // Keyed by the path relative to dir and sorted by std::map, so two snapshots compare equal
    // exactly when the same files hold the same bytes, whatever order the directory walk yields.
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const fs::path relative = fs::relative(entry.path(), dir);
        // The first component of the relative path is the top-level folder. Files under
        // user-config or out are left out, so the window's stored layout and the files the tests
        // save do not count as changes to the installation. Folders themselves never enter the
        // map, because only regular files are kept.
        const std::string first = relative.begin()->string();
        if (entry.is_regular_file() && first != "user-config" && first != "out")
            files[relative] = ReadFileBytes(entry.path());
    }
    return files;
}

// The shared report installation (ReportInstallation.h). Today is
// 12.01.2026, so the window starts on December 2025.
class TReportsWindowTest : public TWindowTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first. The installation is then written with AutoReadManual
        // switched off, and "out" is made as the folder that saves and prints are sent to.
        TWindowTest::SetUp();
        TzeSettings settings;
        settings.AutoReadManual = false;
        WriteReportInstallation(Dir.Path(), settings);
        fs::create_directories(Dir / "out");
    }

    TOpenWindow OpenWindow(TRecordingDialogs& ui)
    {
        // Every window opened here shares the fixed clock and the file hooks below. A save
        // question is recorded in Asked and answered with SaveTo. An empty SaveTo yields an empty
        // file name, which later cases use as a cancelled dialog.
        TProgramOptions options = Options(ui);
        options.Clock = &Clock;
        options.ShowSplash = false;
        Files.OnSaveFile = [this](const QString& caption, const QString& suggested,
                                  const QString& filter) {
            Asked.push_back({caption, suggested, filter});
            return QString::fromStdString(SaveTo.string());
        };
        // Counts each print dialog and notes whether the printer arrived in portrait. Output is
        // redirected to a PDF at PrintTo, and Print is returned, so Print == false stands for a
        // cancelled dialog.
        Files.OnPrint = [this](QPrinter& printer) {
            ++PrinterAsked;
            PrinterPortrait = printer.pageLayout().orientation() == QPageLayout::Portrait;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(PrintTo.string()));
            return Print;
        };
        return TOpenWindow(std::make_unique<TProgram>(std::move(options)));
    }
    // Uses the fixture's Ui. The read-only test passes its own recorder so that the second
    // window's messages are counted apart.
    TOpenWindow OpenWindow() { return OpenWindow(Ui); }

    // The window "Auswertungen" of form, opened by its toolbar button, with
    // the documents' texts in.
    static TReportsForm& Reports(TZeiterfassung_Mainform& form)
    {
        // The documents are waited for first, so the reports include their texts. The button is
        // clicked only while no reports window exists, so calling Reports again returns the same
        // window.
        WaitForDocuments(form);
        if (!form.ReportsForm())
            form.btnReports()->click();
        EXPECT_NE(form.ReportsForm(), nullptr);
        return *form.ReportsForm();
    }

    // quarnelctl on the installation: its standard output, exit code 0
    // expected.
    std::string Ctl(const QStringList& args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without QUARNEL_DIR from the test's environment, quarnelctl reads only the installation
        // named by --dir.
        env.remove(QStringLiteral("QUARNEL_DIR"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUARNELCTL_EXE),
                      QStringList{QStringLiteral("--dir"), QString::fromStdString(Dir.Path())} +
                          args);
        EXPECT_TRUE(process.waitForFinished(60000));
        // A failing run shows quarnelctl's standard error next to the exit code.
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput().toStdString();
    }

    // One question put to the save dialog: its title, the suggested path and the file filter.
    struct TAsked
    {
        QString Caption, Suggested, Filter;
    };
    // Fixed at 12.01.2026 10:00, the date the reports are built against.
    TFixedClock Clock{ReportAt(2026, 1, 12, 10, 0)};
    fs::path SaveTo;
    std::vector<TAsked> Asked;
    fs::path PrintTo;
    // The print dialog's answer for the next print: true accepts, false cancels.
    bool Print = true;
    int PrinterAsked = 0;
    // The orientation the window had set on the printer at the latest print dialog.
    bool PrinterPortrait = false;
};

// The fixed clock's day and the bounds of the previous month, December 2025.
const TDateTime Today = EncodeDate(2026, 1, 12);
const TDateTime December1 = EncodeDate(2025, 12, 1);
const TDateTime December31 = EncodeDate(2025, 12, 31);

} // namespace

// One window per main window, non-modal beside it: from the toolbar, from
// "Datei" and by its key; opened again it is the same window.
TEST_F(TReportsWindowTest, OpensFromToolbarMenuAndKey)
{
    auto form = OpenWindow();
    ShowOn(*form, form->BookingPage());
    // The reports window is created only when it is asked for.
    EXPECT_EQ(form->ReportsForm(), nullptr) << "made only when asked for";

    // Looks the entry up by its visible text; if two actions had that text, the last one would
    // win.
    QAction* entry = nullptr;
    for (QAction* a : form->MainMenu()->Datei()->actions())
        if (a->text() == QStringLiteral("Auswertungen…"))
            entry = a;
    ASSERT_NE(entry, nullptr);
    // The toolbar button and the menu entry share one QAction, so they cannot drift apart.
    EXPECT_EQ(entry, form->btnReports()->defaultAction());

    struct TCase
    {
        const char* Name;
        std::function<void()> Open;
    } cases[] = {
        {"toolbar", [&] { form->btnReports()->click(); }},
        {"menu", [&] { entry->trigger(); }},
        {"key",
         [&] {
             // The main window is made active before Ctrl+R is sent, so a shortcut that works
             // within the window reaches it.
             QApplication::setActiveWindow(form.get());
             QTest::keyClick(form.get(), Qt::Key_R, Qt::ControlModifier);
         }},
    };
    TReportsForm* first = nullptr;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The window is closed before each way of opening it, so every case must make it visible
        // again. Comparing with the first pointer then shows that reopening reuses the one object.
        if (form->ReportsForm())
            form->ReportsForm()->close();
        c.Open();
        TReportsForm* reports = form->ReportsForm();
        ASSERT_NE(reports, nullptr);
        EXPECT_TRUE(reports->isVisible());
        EXPECT_FALSE(reports->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Owned by the main window, yet a top-level window of its own rather than a child widget.
        EXPECT_EQ(reports->parentWidget(), form.get());
        EXPECT_TRUE(reports->isWindow());
        EXPECT_EQ(reports->windowTitle(), "Auswertungen");
        if (!first)
            first = reports;
        EXPECT_EQ(reports, first);
    }
    // Closing the main window closes it too.
    form->close();
    // Checked through the pointer kept from the first case.
    EXPECT_FALSE(first->isVisible());
}

// The table shows the very rows of the core's reports for each kind,
// period and filter, under the same headers, with the line under it.
TEST_F(TReportsWindowTest, RowsAreTheCoreReportsForKindPeriodAndFilter)
{
    auto form = OpenWindow();
    TReportsForm& r = Reports(*form);
    // In fatal mode the tester checks the model's consistency on every change for the rest of the
    // test and aborts at the first violation.
    QAbstractItemModelTester tester(r.ReportView()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    TzeSession& session = form->Session();
    // Expected rows are built by the core from the very session the window shows, with Today as
    // the report date. A difference therefore points at the window, not at the data.
    auto times = [&](TDateTime from, TDateTime to, std::optional<int32_t> employee) {
        return TimesReportRows(BuildTimesReport(session.Bookings(), session.Settings(),
                                                session.MasterData(), Today, from, to, employee));
    };
    // ReportDocumentTexts supplies the documents' texts to the orders report, and they appear in
    // the rows checked after the loop.
    auto orders = [&](TDateTime from, TDateTime to, const std::string& prefix) {
        return OrdersReportRows(BuildOrdersReport(session.Bookings(), session.Settings(),
                                                  session.MasterData(), Today, from, to, prefix,
                                                  ReportDocumentTexts(session)));
    };
    // Selects the entry whose item data is the employee number. An unknown number makes findData
    // return -1, which leaves no entry selected.
    auto chooseEmployee = [&](int32_t nr) {
        r.CbEmployee()->setCurrentIndex(r.CbEmployee()->findData(nr));
    };

    struct TCase
    {
        const char* Name;
        std::function<void()> Act;
        bool Times;
        std::function<TRows()> Expected;
        // Independent of the core: the employees (times) or projects
        // (orders) of the rows, in order, and the line under the table.
        std::vector<std::string> Keys;
        // The exact line under the table, with the period, counts and hours formatted as the
        // window shows them.
        const char* Summary;
    } cases[] = {
        {"as opened: the previous month, all employees",
         [] {},
         true,
         [&] { return times(December1, December31, std::nullopt); },
         {"Anna Schröder", "Anna Schröder", "Anna Schröder", "Jürgen Müller", "Jürgen Müller",
          "Käthe Bäcker"},
         "01.12.2025 bis 31.12.2025: 3 Mitarbeiter, 6 Tage, 41:06 Std. Arbeitszeit, 6 Hinweise."},
        {"one employee",
         [&] { chooseEmployee(1001); },
         true,
         [&] { return times(December1, December31, 1001); },
         {"Jürgen Müller", "Jürgen Müller"},
         "01.12.2025 bis 31.12.2025: 1 Mitarbeiter, 2 Tage, 13:15 Std. Arbeitszeit, 2 Hinweise."},
        {"the next month by the month picker",
         [&] {
             // The cases run in order on one window, and each starts from the state the last one
             // left. Index 0 ("Alle Mitarbeiter") undoes the employee chosen before, and the month
             // moves to January 2026.
             r.CbEmployee()->setCurrentIndex(0);
             r.DeMonth()->setDate(QDate(2026, 1, 1));
         },
         true,
         [&] { return times(EncodeDate(2026, 1, 1), EncodeDate(2026, 1, 31), std::nullopt); },
         {"Anna Schröder"},
         "01.01.2026 bis 31.01.2026: 1 Mitarbeiter, 1 Tag, 3:45 Std. Arbeitszeit, 0 Hinweise."},
        {"from ... to across the turn of the year",
         [&] {
             // 31.12.2025 to 02.01.2026 spans three days across the turn of the year. Only Anna
             // Schröder has bookings in them, on two days, 11:00 hours in all.
             r.RbRange()->setChecked(true);
             r.DeFrom()->setDate(QDate(2025, 12, 31));
             r.DeTo()->setDate(QDate(2026, 1, 2));
         },
         true,
         [&] { return times(December31, EncodeDate(2026, 1, 2), std::nullopt); },
         {"Anna Schröder", "Anna Schröder"},
         "31.12.2025 bis 02.01.2026: 1 Mitarbeiter, 2 Tage, 11:00 Std. Arbeitszeit, 0 Hinweise."},
        {"hours per order of the month",
         [&] {
             // The range stays checked from the previous case until the month button is set again.
             // Kind index 1 switches to hours per order.
             r.RbMonth()->setChecked(true);
             r.DeMonth()->setDate(QDate(2025, 12, 1));
             r.CbKind()->setCurrentIndex(1);
         },
         false,
         [&] { return orders(December1, December31, ""); },
         {"A0301/25", "A0301/25", "P1201/25", "P1201/25", "P1202/25", "P1202/25"},
         "01.12.2025 bis 31.12.2025: 3 Aufträge, 8 Buchungen, 41:36 Std."},
        {"orders of a project prefix, letter case ignored",
         [&] {
             // "p1202" in lower case must still match P1202/25. Return applies the filter at once
             // instead of waiting for a pause in typing.
             r.EdProject()->setText(QStringLiteral("p1202"));
             QTest::keyClick(r.EdProject(), Qt::Key_Return);
         },
         false,
         [&] { return orders(December1, December31, "p1202"); },
         {"P1202/25", "P1202/25"},
         "01.12.2025 bis 31.12.2025: 1 Auftrag, 3 Buchungen, 16:15 Std."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Act();
        EXPECT_EQ(r.Kind() == TReportsForm::TKind::Times, c.Times);
        EXPECT_EQ(Headers(*r.ReportView()), c.Times ? TimesReportHeaders() : OrdersReportHeaders());
        const TRows rows = CellTexts(*r.ReportView());
        EXPECT_EQ(rows, c.Expected());
        // The name column is column 1 in the times report, after the personnel number, and the
        // project column is column 0 in the orders report.
        EXPECT_EQ(Column(rows, c.Times ? 1 : 0), c.Keys);
        EXPECT_EQ(r.SummaryLabel()->text().toStdString(), c.Summary);
        // The employee filter shows only for times and the project filter only for orders.
        EXPECT_EQ(r.CbEmployee()->isVisible(), c.Times);
        EXPECT_EQ(r.EdProject()->isVisible(), !c.Times);
        EXPECT_TRUE(r.BtnSaveCsv()->isEnabled());
    }
    // The documents' texts are in the orders' rows.
    r.EdProject()->clear();
    r.Refresh();
    const TRows rows = CellTexts(*r.ReportView());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0][1], "Reparatur Garagentor");
    EXPECT_EQ(rows[0][2], "Jäger");
}

// What cannot be reported is refused in the line under the table, and
// nothing can be printed or saved: a period whose start lies after its end,
// a project no booking has.
TEST_F(TReportsWindowTest, RefusesAnEmptyPeriodAndAnUnknownProject)
{
    auto form = OpenWindow();
    TReportsForm& r = Reports(*form);
    struct TCase
    {
        const char* Name;
        std::function<void()> Act;
        const char* Summary;
        bool CanWrite;
    } cases[] = {
        {"from after to",
         [&] {
             // "von" 10.12 after "bis" 09.12 is refused: no rows, and none of the three write
             // buttons is enabled.
             r.RbRange()->setChecked(true);
             r.DeFrom()->setDate(QDate(2025, 12, 10));
             r.DeTo()->setDate(QDate(2025, 12, 9));
         },
         "Kein Zeitraum: \"von\" 10.12.2025 liegt nach \"bis\" 09.12.2025.", false},
        {"one day", [&] { r.DeTo()->setDate(QDate(2025, 12, 10)); },
         "10.12.2025 bis 10.12.2025: Keine Buchungen in diesem Zeitraum.", true},
        {"unknown project",
         [&] {
             // Orders kind with the prefix X9, which no booking's project begins with.
             r.CbKind()->setCurrentIndex(1);
             r.EdProject()->setText(QStringLiteral("X9"));
             QTest::keyClick(r.EdProject(), Qt::Key_Return);
         },
         "Ein Projekt \"X9\" gibt es in den Buchungen nicht.", false},
        {"orders, from after to",
         [&] {
             // "bis" is still 10.12.2025 from the one-day case, so moving "von" to 11.12 makes the
             // orders' period empty again.
             r.EdProject()->clear();
             r.DeFrom()->setDate(QDate(2025, 12, 11));
         },
         "Kein Zeitraum: \"von\" 11.12.2025 liegt nach \"bis\" 10.12.2025.", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Act();
        // The project field waits for a pause in typing.
        ASSERT_TRUE(
            ProcessEventsUntil([&] { return r.Summary() == QString::fromUtf8(c.Summary); }, 3000))
            << r.Summary().toStdString();
        // A valid period without bookings, as in the one-day case, still leaves printing and
        // saving enabled. Only a refusal disables them.
        EXPECT_EQ(r.SummaryLabel()->text(), QString::fromUtf8(c.Summary));
        EXPECT_EQ(r.ReportView()->model()->rowCount(), 0);
        for (QPushButton* b : {r.BtnPrint(), r.BtnSavePdf(), r.BtnSaveCsv()})
            EXPECT_EQ(b->isEnabled(), c.CanWrite) << b->objectName().toStdString();
        // Refresh stays enabled in every case, so a refused state can always be recomputed.
        EXPECT_TRUE(r.BtnRefresh()->isEnabled());
    }
    // Refusals appear only in the line under the table, never as a message box.
    EXPECT_TRUE(Ui.Messages.empty());
}

// "Als CSV speichern...": the table with ';' and a byte order mark, the
// bytes of quarnelctl's CSV with the same delimiter after the mark.
TEST_F(TReportsWindowTest, CsvIsQuarnelctlsWithByteOrderMark)
{
    auto form = OpenWindow();
    TReportsForm& r = Reports(*form);
    struct TCase
    {
        const char* Name;
        std::function<void()> Act;
        QStringList CtlArgs;
        const char* SuggestedName;
    } cases[] = {
        {"times",
         [] {},
         {"report", "times", "--from", "01.12.2025", "--to", "31.12.2025", "--format", "csv",
          "--delimiter", ";"},
         "/Arbeitszeitnachweis_2025-12.csv"},
        {"times of one employee, from ... to",
         [&] {
             // Employee 1002 and the range become --employee 1002 and the two dates for
             // quarnelctl. The suggested name carries both dates in year-month-day order.
             r.CbEmployee()->setCurrentIndex(r.CbEmployee()->findData(1002));
             r.RbRange()->setChecked(true);
             r.DeFrom()->setDate(QDate(2025, 12, 2));
             r.DeTo()->setDate(QDate(2026, 1, 5));
         },
         {"report", "times", "--from", "02.12.2025", "--to", "05.01.2026", "--employee", "1002",
          "--format", "csv", "--delimiter", ";"},
         "/Arbeitszeitnachweis_2025-12-02_2026-01-05.csv"},
        {"orders",
         [&] {
             // Employee 1002 stays chosen from the previous case, yet the orders CSV must equal
             // quarnelctl's output without --employee.
             r.CbKind()->setCurrentIndex(1);
             r.RbMonth()->setChecked(true);
         },
         {"report", "orders", "--from", "01.12.2025", "--to", "31.12.2025", "--format", "csv",
          "--delimiter", ";"},
         "/Stunden_je_Auftrag_2025-12.csv"},
    };
    // Numbers the output files, so the three cases leave three distinct files in out.
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Act();
        SaveTo = Dir / "out" / ("auswertung" + std::to_string(++n) + ".csv");
        Asked.clear();
        r.BtnSaveCsv()->click();
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_EQ(Asked[0].Caption, "Als CSV speichern");
        EXPECT_EQ(Asked[0].Filter, "CSV-Dateien (*.csv)");
        // Only the end of the suggestion is checked; the folder in front of it is not.
        EXPECT_TRUE(Asked[0].Suggested.endsWith(QString::fromUtf8(c.SuggestedName)))
            << Asked[0].Suggested.toStdString();
        const std::string csv = ReadFileBytes(SaveTo);
        const std::string ctl = Ctl(c.CtlArgs);
        // More than one line break means at least one data row below the headers.
        EXPECT_GT(std::count(ctl.begin(), ctl.end(), '\n'), 1) << "rows, not only headers";
        // EF BB BF is the UTF-8 byte order mark. After it the file must match quarnelctl's
        // standard output byte for byte.
        EXPECT_EQ(csv, "\xEF\xBB\xBF" + ctl);
        EXPECT_TRUE(Has(csv, "Pers.-Nr.;Mitarbeiter;")) << csv;
    }
    EXPECT_TRUE(Ui.Messages.empty());

    // Cancelled: nothing written.
    SaveTo.clear();
    // SaveTo was just emptied, so the save hook answers with an empty name, as a cancelled dialog
    // would. The folder must still hold only the three files of the cases.
    r.BtnSaveCsv()->click();
    int files = 0;
    // The entry is only counted, never read.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Dir / "out"))
        ++files;
    EXPECT_EQ(files, 3);
}

// "Als PDF speichern..." writes the printed form: the time record one page
// per employee; "Drucken..." prints it on the printer the dialog set up.
TEST_F(TReportsWindowTest, PdfHasOnePagePerEmployeeAndPrintingUsesThePrinterChosen)
{
    auto form = OpenWindow();
    TReportsForm& r = Reports(*form);
    SaveTo = Dir / "out" / "nachweis.pdf";
    // A file already in place must be replaced: afterwards it has to begin with the PDF signature
    // instead of "alt".
    WriteFileBytes(SaveTo, "alt");
    r.BtnSavePdf()->click();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Caption, "Als PDF speichern");
    EXPECT_EQ(Asked[0].Filter, "PDF-Dateien (*.pdf)");
    EXPECT_TRUE(Asked[0].Suggested.endsWith("/Arbeitszeitnachweis_2025-12.pdf"))
        << Asked[0].Suggested.toStdString();
    EXPECT_TRUE(Ui.Messages.empty());
    ASSERT_EQ(ReadFileBytes(SaveTo).substr(0, 5), "%PDF-");

    // Page counts and page texts need poppler's tools. Without them the rest is skipped, but the
    // dialog and signature checks above have already run.
    if (!PdfToolsAvailable())
        GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) fehlen";
    EXPECT_EQ(PdfPageCount(SaveTo), 3);
    const char* const employees[] = {"Anna Schröder", "Jürgen Müller", "Käthe Bäcker"};
    // Page n names only the employee at index n-1, which is the order of the table's rows.
    for (int page = 1; page <= 3; ++page) {
        const std::string text = PdfPageText(SaveTo, page);
        EXPECT_TRUE(Has(text, "Arbeitszeitnachweis Dezember 2025")) << page << text;
        for (int e = 0; e < 3; ++e)
            EXPECT_EQ(Has(text, employees[e]), e == page - 1) << page << text;
        EXPECT_TRUE(Has(text, "Datum, Unterschrift Arbeitgeber")) << page << text;
    }
    // One employee: one page.
    r.CbEmployee()->setCurrentIndex(r.CbEmployee()->findData(1004));
    // With employee 1004 chosen just above, the same file is overwritten with a single page.
    r.BtnSavePdf()->click();
    EXPECT_EQ(PdfPageCount(SaveTo), 1);
    EXPECT_TRUE(Has(PdfPageText(SaveTo, 1), "Käthe Bäcker"));

    // The orders: one section per order.
    r.CbKind()->setCurrentIndex(1);
    // Orders of December, still with employee 1004 chosen. The page shows each order as number –
    // document text, and a total.
    r.BtnSavePdf()->click();
    const std::string orders = PdfPageText(SaveTo, 1);
    for (const char* part : {"Stunden je Auftrag", "A0301/25 – Reparatur Garagentor",
                             "P1201/25 – Dachsanierung Lindenstr. 1", "Gesamt"})
        EXPECT_TRUE(Has(orders, part)) << part << orders;

    // Printing: a cancelled dialog prints nothing.
    r.CbKind()->setCurrentIndex(0);
    // Back to times with employee 1004 still chosen, so the printout is one page for Käthe Bäcker.
    PrintTo = Dir / "out" / "gedruckt.pdf";
    // A refused dialog first must leave no file, then an accepted one writes it. Two answers give
    // PrinterAsked == 2.
    for (bool accept : {false, true}) {
        Print = accept;
        r.BtnPrint()->click();
        EXPECT_EQ(fs::exists(PrintTo), accept);
    }
    EXPECT_EQ(PrinterAsked, 2);
    // The window set portrait before the dialog ran.
    EXPECT_TRUE(PrinterPortrait);
    EXPECT_EQ(PdfPageCount(PrintTo), 1);
    EXPECT_TRUE(Has(PdfPageText(PrintTo, 1), "Käthe Bäcker"));
    EXPECT_TRUE(Ui.Messages.empty());
}

// A file that cannot be written: the user is told which and why, under
// the window's title; an earlier file stays, no temporary file is left.
TEST_F(TReportsWindowTest, WriteErrorsAreReportedAndLeaveNothingBehind)
{
    auto form = OpenWindow();
    TReportsForm& r = Reports(*form);
    // A folder named ordner.csv, so saving a CSV to that path meets a directory.
    fs::create_directories(Dir / "out" / "ordner.csv");
    struct TCase
    {
        const char* Name;
        fs::path File;
        std::function<bool(const QString&)> Save;
    } cases[] = {
        {"CSV into a folder that is missing", Dir / "out" / "fehlt" / "a.csv",
         [&](const QString& f) { return r.SaveCsv(f); }},
        {"PDF into a folder that is missing", Dir / "out" / "fehlt" / "a.pdf",
         [&](const QString& f) { return r.SavePdf(f); }},
        {"CSV onto a folder", Dir / "out" / "ordner.csv",
         [&](const QString& f) { return r.SaveCsv(f); }},
    };
    // SaveCsv and SavePdf are called directly with the target path, bypassing the save dialog, and
    // must report failure.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Ui.Messages.clear();
        EXPECT_FALSE(c.Save(QString::fromStdString(c.File.string())));
        ASSERT_EQ(Ui.Messages.size(), 1u);
        EXPECT_EQ(Ui.Messages[0].Type, TMsgType::Error);
        EXPECT_EQ(Ui.Messages[0].Command, "Auswertungen");
        const std::string start =
            "Die Datei \"" + c.File.string() + "\" konnte nicht geschrieben werden: ";
        // rfind from position 0 returning 0 means the text starts with the expected sentence.
        EXPECT_EQ(Ui.Messages[0].Text.rfind(start, 0), 0u) << Ui.Messages[0].Text;
        EXPECT_GT(Ui.Messages[0].Text.size(), start.size()) << "the reason is named";
    }
    // The folder stays a folder, and a missing folder is not created by saving into it.
    EXPECT_TRUE(fs::is_directory(Dir / "out" / "ordner.csv"));
    EXPECT_FALSE(fs::exists(Dir / "out" / "fehlt"));
    // Only ordner.csv remains in out, so no temporary file was left beside the targets.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(Dir / "out"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"ordner.csv"});
}

// A second run is read-only: its window "Auswertungen" shows and saves the
// reports all the same, and nothing of the installation changes.
TEST_F(TReportsWindowTest, WorksReadOnlyAndChangesNothing)
{
    auto first = OpenWindow();
    // The first program holds the normal run mode while it stays open. The second, opened
    // meanwhile, must come up read-only.
    ASSERT_EQ(first->RunMode(), rmNormal);
    // Snapshot taken before the read-only window exists, to compare after it has ended.
    const std::map<fs::path, std::string> before = InstallationFiles(Dir.Path());
    {
        TRecordingDialogs secondUi;
        auto second = OpenWindow(secondUi);
        ASSERT_EQ(second->RunMode(), rmReadOnly);
        ASSERT_TRUE(second->btnReports()->isEnabled());
        TReportsForm& r = Reports(*second);
        // Six rows: December's times for all employees. The orders report after the refresh also
        // has six rows.
        EXPECT_EQ(r.ReportView()->model()->rowCount(), 6);
        SaveTo = Dir / "out" / "nachweis.csv";
        r.BtnSaveCsv()->click();
        r.CbKind()->setCurrentIndex(1);
        r.BtnRefresh()->click();
        EXPECT_EQ(r.ReportView()->model()->rowCount(), 6);
        // The window is closed and destroyed inside the block, so anything written at closing is
        // caught by the comparison below.
        second->close();
        second.reset();
        EXPECT_EQ(secondUi.Messages.size(), 1u) << "only the read-only notice";
    }
    EXPECT_TRUE(fs::exists(SaveTo));
    EXPECT_EQ(InstallationFiles(Dir.Path()), before);

    // In the normal run mode the window reads the lists without changing a
    // record.
    int changes = 0;
    TzeSession& session = first->Session();
    // The export stamps of all bookings are noted, to show that building reports marks nothing as
    // exported.
    std::vector<TDateTime> exported;
    for (int i = 0; i < session.Bookings().Count(); ++i)
        exported.push_back(session.Bookings()[i]->ExportedAt);
    // Any record change or list reset of the session would raise changes.
    for (auto signal : {&TzeSession::RecordChanged, &TzeSession::RecordAboutToChange})
        QObject::connect(&session, signal, [&] { ++changes; });
    QObject::connect(&session, &TzeSession::ListReset, [&] { ++changes; });
    // The first window's reports window is opened only after the signals are connected, so its
    // creation is watched too.
    TReportsForm& r = Reports(*first);
    // Switching the kind both ways and refreshing builds both reports at least once.
    r.CbKind()->setCurrentIndex(1);
    r.CbKind()->setCurrentIndex(0);
    r.BtnRefresh()->click();
    EXPECT_EQ(changes, 0);
    ASSERT_EQ(session.Bookings().Count(), static_cast<int>(exported.size()));
    for (int i = 0; i < session.Bookings().Count(); ++i)
        EXPECT_EQ(session.Bookings()[i]->ExportedAt, exported[static_cast<size_t>(i)]) << i;
    // Two bookings already carry an export stamp, so the check covers both set and unset stamps.
    EXPECT_EQ(std::count_if(exported.begin(), exported.end(), [](TDateTime t) { return t != 0; }),
              2);
}

// Every control has a name and a spoken name unique in the window, the
// labels lead the keyboard to their fields, the employees are listed by
// name with their number, and the window keeps its size for the user.
TEST_F(TReportsWindowTest, ControlsAreNamedReachableAndTheSizeIsKept)
{
    {
        auto form = OpenWindow();
        TReportsForm& r = Reports(*form);
        std::vector<QWidget*> controls;
        // Skips widgets named with the qt_ prefix, widgets hidden in the window, unfocusable
        // widgets other than labels, and anything that is not a direct child.
        for (QWidget* w : r.findChildren<QWidget*>()) {
            if (w->objectName().startsWith(QLatin1String("qt_")) || !w->isVisibleTo(&r))
                continue;
            if (w->focusPolicy() == Qt::NoFocus && !qobject_cast<QLabel*>(w))
                continue;
            if (w->parentWidget() != &r)
                continue; // the parts of a control (a date field's text)
            controls.push_back(w);
        }
        ExpectNamedAndUnique(controls);
        // Times: 4 labels, kind, 2 radio buttons, 3 date fields, employee,
        // table, summary, 5 buttons.
        EXPECT_EQ(controls.size(), 18u);
        // Each of these labels has a buddy, so its shortcut moves the focus to the field it names.
        for (QLabel* label : {r.LblKind(), r.LblTo(), r.LblEmployee(), r.LblProject()})
            EXPECT_NE(label->buddy(), nullptr) << label->objectName().toStdString();
        // Each button's spoken name equals its visible text.
        for (QPushButton* b :
             {r.BtnRefresh(), r.BtnPrint(), r.BtnSavePdf(), r.BtnSaveCsv(), r.BtnClose()})
            EXPECT_EQ(b->accessibleName(), b->text());
        EXPECT_EQ(r.DeFrom()->displayFormat(), "dd.MM.yyyy");
        EXPECT_TRUE(r.DeFrom()->calendarPopup());
        // The fixed clock puts the month field on December 2025, shown by month name and year.
        EXPECT_EQ(r.DeMonth()->text(), "Dezember 2025");
        EXPECT_LE(r.width(), MaxDefaultWidth);
        EXPECT_LE(r.height(), MaxDefaultHeight);

        QStringList entries;
        for (int i = 0; i < r.CbEmployee()->count(); ++i)
            entries << r.CbEmployee()->itemText(i);
        // "Alle Mitarbeiter" comes first. The employees follow sorted by name, not by number: Anna
        // Schmidt (1003) comes before Anna Schröder (1002).
        EXPECT_EQ(entries,
                  (QStringList{"Alle Mitarbeiter", "Anna Schmidt (1003)", "Anna Schröder (1002)",
                               "Jürgen Müller (1001)", "Käthe Bäcker (1004)"}));

        // Tab goes from the kind through the period and the filter to the
        // table and the buttons (within the month field from the month to
        // the year first); the range's fields wait for "Zeitraum von".
        r.show();
        QApplication::setActiveWindow(&r);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&r));
        r.CbKind()->setFocus();
        std::vector<std::string> order;
        // Eight Tab presses give seven names, because repeated names are merged. In DeMonth the
        // first Tab moves from the month section to the year within the same field. The range
        // fields are disabled and the project field is hidden, so neither is reached.
        for (int i = 0; i < 8; ++i) {
            const std::string name = QApplication::focusWidget()->objectName().toStdString();
            if (order.empty() || order.back() != name)
                order.push_back(name);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(order, (std::vector<std::string>{"CbKind", "RbMonth", "DeMonth", "CbEmployee",
                                                   "ReportView", "BtnRefresh", "BtnPrint"}));
        // Escape closes it.
        QTest::keyClick(&r, Qt::Key_Escape);
        // Escape hides the window, which is still used below.
        EXPECT_FALSE(r.isVisible());

        // The range's fields show the month chosen, and start from it.
        r.DeMonth()->setDate(QDate(2026, 1, 1));
        // A month chosen in month mode also sets the range fields to that month's first and last
        // day, while they stay disabled.
        EXPECT_FALSE(r.DeFrom()->isEnabled());
        EXPECT_EQ(r.DeFrom()->date(), QDate(2026, 1, 1));
        EXPECT_EQ(r.DeTo()->date(), QDate(2026, 1, 31));
        // Range mode enables the range fields, disables the month field, and Period returns the
        // range fields' dates.
        r.RbRange()->setChecked(true);
        EXPECT_TRUE(r.DeFrom()->isEnabled());
        EXPECT_FALSE(r.DeMonth()->isEnabled());
        EXPECT_EQ(r.Period(), std::pair(EncodeDate(2026, 1, 1), EncodeDate(2026, 1, 31)));
        // Back in month mode, "bis" is reset from 20.01 to the month's end, 31.01.2026.
        r.DeTo()->setDate(QDate(2026, 1, 20));
        r.RbMonth()->setChecked(true);
        EXPECT_EQ(r.DeTo()->date(), QDate(2026, 1, 31));

        // The size is set, then the window is shown and closed, so the close has a size to keep.
        r.resize(760, 540);
        r.show();
        r.close();
        form->close();
    }
    // A new program on the same installation after the first one has been destroyed. Its reports
    // window must open at 760 × 540.
    auto again = OpenWindow();
    TReportsForm& r = Reports(*again);
    EXPECT_EQ(r.size(), QSize(760, 540));
}
