// quarnelctl report on a fixed installation: golden files of the CSV and
// JSON output (one folder per case: args.txt, one argument per line, and
// expected.out), the PDF's pages, and the errors with their exit codes.
// QUARNEL_UPDATE_GOLDEN=1 rewrites expected.out from the tool's output.

#include "ProcessRun.h"
#include "ReportInstallation.h"
#include "TestSupport.h"
#include "booking/DomainData.h"
#include "booking/Settings.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "persist/DateTime.h"
#include "persist/Text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// Each entry of this folder is one golden case, run by CsvAndJsonMatchTheGoldenFiles.
const fs::path GoldenDir = fs::path(QUARNEL_CTL_TESTDATA) / "report";

using TRun = TProcessRun;

// Passes env and unset through to RunProcess unchanged. The PDF test uses unset to remove display
// variables from the child's environment.
TRun RunProgram(const QString& program, const QStringList& args,
                const std::map<QString, QString>& env = {}, const QStringList& unset = {})
{
    return RunProcess(program, args, env, unset);
}

QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The shared report installation (ReportInstallation.h).
class CtlReportTest : public ::testing::Test
{
protected:
    // Runs once before the suite's first test, so the domain classes are registered before any
    // helper that loads them.
    static void SetUpTestSuite() { RegisterDomainClasses(); }

    // Every test gets a freshly written installation in its own temporary folder, so files one
    // test writes never reach another.
    void SetUp() override { WriteReportInstallation(Inst()); }

    TRun Ctl(QStringList args, const std::map<QString, QString>& env = {},
             const QStringList& unset = {})
    {
        // Every run goes through --dir, so the tool only ever sees this test's installation.
        return RunProgram(QUARNELCTL_EXE, QStringList{"--dir", Q(Inst())} + args, env, unset);
    }

    fs::path Inst() const { return Dir / "inst"; }

    TTempDir Dir;
};

TEST_F(CtlReportTest, CsvAndJsonMatchTheGoldenFiles)
{
    // Only the variable's presence is checked, so any value, even an empty one, switches on
    // rewriting.
    const bool update = qEnvironmentVariableIsSet("QUARNEL_UPDATE_GOLDEN");
    int cases = 0;
    // The iteration order is unspecified; each case stands alone, and the folder name in every
    // failure message tells which one failed.
    for (const auto& entry : fs::directory_iterator(GoldenDir)) {
        const fs::path folder = entry.path();
        QStringList args;
        // A missing args.txt just yields no lines, and the tool runs with --dir only. Blank lines
        // are skipped, so a trailing newline adds no empty argument.
        std::ifstream in(folder / "args.txt");
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                args << QString::fromStdString(line);
        const TRun run = Ctl(args);
        EXPECT_EQ(run.Code, 0) << folder << run.Err;
        EXPECT_EQ(run.Err, "") << folder;
        if (update)
            WriteFileBytes(folder / "expected.out", run.Out);
        EXPECT_EQ(run.Out, ReadFileBytes(folder / "expected.out")) << folder;
        ++cases;
    }
    // Guards against a wrong or empty golden folder making the loop run zero times and pass.
    EXPECT_GE(cases, 4);
}

// The PDF: one page per employee, each with the title, the name and number,
// the sums and both signature lines, as text a reader can select. The tool
// needs no display for it.
TEST_F(CtlReportTest, PdfHasOnePagePerEmployee)
{
    // The page count and page texts come from the external poppler tools, so without them the test
    // is skipped rather than failed.
    if (!PdfToolsAvailable())
        GTEST_SKIP() << "pdfinfo, pdftotext (poppler-utils) fehlen";
    const fs::path pdf = Dir / "nachweis.pdf";
    // Removing QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY proves that the PDF is made without
    // any display.
    const TRun run = Ctl({"report", "times", "--from", "01.12.2025", "--to", "31.12.2025",
                          "--format", "pdf", "--output", Q(pdf)},
                         {}, {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    // With --output, standard output carries only the written path and a newline.
    EXPECT_EQ(run.Out, pdf.string() + "\n");
    // Any PDF file begins with the bytes "%PDF-".
    ASSERT_EQ(ReadFileBytes(pdf).substr(0, 5), "%PDF-");

    EXPECT_EQ(PdfPageCount(pdf), 3);
    // Employees by name: Anna Schröder, Jürgen Müller, Käthe Bäcker.
    const std::pair<const char*, const char*> expected[] = {
        {"Anna Schröder", "1002"}, {"Jürgen Müller", "1001"}, {"Käthe Bäcker", "1004"}};
    for (int page = 1; page <= 3; ++page) {
        const std::string t = PdfPageText(pdf, page);
        ASSERT_FALSE(t.empty()) << page;
        const auto& [name, nr] = expected[page - 1];
        EXPECT_TRUE(Has(t, "Arbeitszeitnachweis Dezember 2025")) << page << t;
        EXPECT_TRUE(Has(t, name)) << page << t;
        EXPECT_TRUE(Has(t, std::string("Pers.-Nr. ") + nr)) << page << t;
        EXPECT_TRUE(Has(t, "Datum, Unterschrift Mitarbeiter/in")) << page << t;
        EXPECT_TRUE(Has(t, "Datum, Unterschrift Arbeitgeber")) << page << t;
        EXPECT_TRUE(Has(t, "Summe")) << page << t;
        // No page may name another employee, which catches pages that run into each other.
        for (const auto& [other, otherNr] : expected)
            if (std::string(other) != name) {
                EXPECT_FALSE(Has(t, other)) << page << t;
            }
    }
    const std::string anna = PdfPageText(pdf, 1);
    EXPECT_TRUE(Has(anna, "KW 49 (01.12.–07.12.2025)")) << anna;
    EXPECT_TRUE(Has(anna, "nicht berücksichtigt: unvollständig (Ende fehlt)")) << anna;
    EXPECT_TRUE(Has(anna, "Pause 12:00–12:30 liegt über einem Projektwechsel")) << anna;
    const std::string kaethe = PdfPageText(pdf, 3);
    EXPECT_TRUE(Has(kaethe, "7:00 Std. Arbeit mit 0 Min. Pause")) << kaethe;

    // The orders report as a PDF: one section per order.
    const fs::path orders = Dir / "auftraege.pdf";
    // Checks that the short option -o works like --output.
    ASSERT_EQ(Ctl({"report", "orders", "--from", "01.12.2025", "--to", "31.12.2025", "--format",
                   "pdf", "-o", Q(orders)})
                  .Code,
              0);
    // The "-" argument sends pdftotext's text to standard output, where Has can search it.
    const TRun ordersText = RunProgram("pdftotext", {Q(orders), "-"});
    for (const char* part :
         {"Stunden je Auftrag", "A0301/25 – Reparatur Garagentor",
          "P1201/25 – Dachsanierung Lindenstr. 1", "P1202/25 – Heizungstausch", "Gesamt"})
        EXPECT_TRUE(Has(ordersText.Out, part)) << part << ordersText.Out;
}

// Text output: sums per week and employee, the period's notes.
TEST_F(CtlReportTest, TextShowsSumsAndNotes)
{
    const TRun run = Ctl(
        {"report", "times", "--from", "01.12.2025", "--to", "31.12.2025", "--employee", "1001"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(Has(run.Out, "Arbeitszeitnachweis Dezember 2025\n")) << run.Out;
    EXPECT_TRUE(Has(run.Out, "Jürgen Müller (1001)\n")) << run.Out;
    // The week's line is indented by two spaces under the employee and gives work and break as
    // hours:minutes.
    EXPECT_TRUE(Has(run.Out, "  KW 49 (01.12.–07.12.2025): 13:15 Arbeitszeit, 0:45 Pause\n"))
        << run.Out;
    EXPECT_TRUE(Has(run.Out, "Summe 01.12.2025 bis 31.12.2025: 13:15 Arbeitszeit, 0:45 Pause an "
                             "2 Tagen\n"))
        << run.Out;
    // A note on rest time: only 6:00 hours lie between the end of work at 02:00 and the next start
    // at 08:00.
    EXPECT_TRUE(Has(run.Out, "02.12.2025: 6:00 Std. Ruhezeit zwischen dem Arbeitsende am "
                             "02.12.2025 02:00 und dem Arbeitsbeginn am 02.12.2025 08:00"))
        << run.Out;
    // --employee 1001 limits the output to Jürgen Müller, so no other name may appear.
    EXPECT_FALSE(Has(run.Out, "Anna")) << run.Out;

    const TRun orders = Ctl({"report", "orders", "--from", "01.12.2025", "--to", "31.12.2025"});
    ASSERT_EQ(orders.Code, 0) << orders.Err;
    EXPECT_TRUE(Has(orders.Out, "  Summe Auftrag P1202/25: ")) << orders.Out;
    EXPECT_TRUE(Has(orders.Out, "\nGesamt: ")) << orders.Out;
}

// The hours per order of a period in which one employee worked, with one
// booking or several, in every format.
TEST_F(CtlReportTest, OrdersOfOneEmployeeInEveryFormat)
{
    // One single-day period and one that crosses the year end, each in all four formats.
    for (const QStringList& period : {QStringList{"--from", "31.12.2025", "--to", "31.12.2025"},
                                      QStringList{"--from", "31.12.2025", "--to", "02.01.2026"}}) {
        for (const char* format : {"text", "csv", "json", "pdf"}) {
            const std::string what = period.join(' ').toStdString() + " " + format;
            // The same PDF path is overwritten in each round, and pdftotext reads it right after
            // its own run.
            const fs::path pdf = Dir / "auftraege.pdf";
            QStringList args = QStringList{"report", "orders"} + period;
            args << "--format" << format;
            // A PDF needs a file, since --format pdf without --output is a usage error, exit 2.
            if (std::string(format) == "pdf")
                args << "-o" << Q(pdf);
            const TRun run = Ctl(args);
            EXPECT_EQ(run.Code, 0) << what << run.Err;
            EXPECT_EQ(run.Err, "") << what;
            const std::string shown =
                std::string(format) == "pdf" ? RunProgram("pdftotext", {Q(pdf), "-"}).Out : run.Out;
            EXPECT_TRUE(Has(shown, "Anna Schröder")) << what << shown;
            EXPECT_TRUE(Has(shown, "P1201/25")) << what << shown;
        }
    }
}

// Bad input: exit 1 with a message naming the value, nothing on standard
// output and no file written; misuse of the options: exit 2.
TEST_F(CtlReportTest, BadInputNamesTheValue)
{
    const fs::path out = Dir / "out.csv";
    struct TCase
    {
        QStringList Args;
        int Code;
        std::string Message;
    } cases[] = {
        {{"times", "--from", "31.12.2025", "--to", "01.12.2025"},
         1,
         "Fehler: --from 31.12.2025 liegt nach --to 01.12.2025.\n"},
        {{"times", "--from", "32.12.2025"},
         1,
         "Fehler: --from: \"32.12.2025\" ist kein Datum (TT.MM.JJJJ oder JJJJ-MM-TT).\n"},
        {{"orders", "--to", "gestern"},
         1,
         "Fehler: --to: \"gestern\" ist kein Datum (TT.MM.JJJJ oder JJJJ-MM-TT).\n"},
        {{"times", "--employee", "Otto"},
         1,
         "Fehler: Einen Mitarbeiter \"Otto\" gibt es in den ERP-Stammdaten nicht.\n"},
        {{"times", "--employee", "4711"},
         1,
         "Fehler: Einen Mitarbeiter mit der Personalnummer 4711 gibt es nicht.\n"},
        {{"times", "--employee", "anna"},
         1,
         "Fehler: \"anna\" passt auf mehrere Mitarbeiter: Anna Schröder (1002), Anna Schmidt "
         "(1003). Bitte die Personalnummer angeben.\n"},
        {{"orders", "--project", "X99"},
         1,
         "Fehler: Ein Projekt \"X99\" gibt es in den Buchungen nicht.\n"},
        {{"times", "--from", "01.12.2025", "--output", Q(Dir / "fehlt" / "out.csv")},
         1,
         "Fehler: Die Datei " + (Dir / "fehlt" / "out.csv").string() +
             " kann nicht geschrieben werden.\n"},
        {{"times", "--format", "pdf"}, 2, "--format pdf braucht --output DATEI"},
        {{"times", "--project", "P12"}, 2, "--project gilt nur für orders"},
        {{"orders", "--employee", "1001"}, 2, "--employee gilt nur für times"},
        {{"hours"}, 2, "unbekannter Bericht: hours"},
        {{"times", "--format", "xml"}, 2, "unbekanntes Format: xml"},
    };
    // Code 1 errors must match the message exactly. Usage errors (code 2) only need to contain it,
    // so the usage text around it may vary.
    for (const TCase& c : cases) {
        const TRun run = Ctl(QStringList{"report"} + c.Args);
        const std::string what = c.Args.join(' ').toStdString();
        EXPECT_EQ(run.Code, c.Code) << what << run.Err;
        // Whatever the failure, standard output stays empty.
        EXPECT_EQ(run.Out, "") << what;
        if (c.Code == 1)
            EXPECT_EQ(run.Err, c.Message) << what;
        else
            EXPECT_TRUE(Has(run.Err, c.Message)) << what << run.Err;
    }
    // A failed write into a folder that does not exist must not create that folder.
    EXPECT_FALSE(fs::exists(Dir / "fehlt"));

    // Written whole or not at all: the file appears with the output, and the
    // output goes nowhere else.
    const TRun written = Ctl({"report", "orders", "--from", "01.12.2025", "--to", "31.12.2025",
                              "--format", "csv", "--output", Q(out)});
    EXPECT_EQ(written.Code, 0) << written.Err;
    // With --output, standard output holds only the path, not the CSV.
    EXPECT_EQ(written.Out, out.string() + "\n");
    EXPECT_EQ(written.Err, "");
    const TRun direct =
        Ctl({"report", "orders", "--from", "01.12.2025", "--to", "31.12.2025", "--format", "csv"});
    // The file's bytes equal what the same command prints without --output.
    EXPECT_EQ(ReadFileBytes(out), direct.Out);
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(Dir.Path()))
        ++files;
    // Exactly two entries remain in the temporary folder, so no temporary file is left beside
    // out.csv.
    EXPECT_EQ(files, 2); // inst and out.csv: no temporary file left
}

// Without --from and --to the report covers the previous calendar month.
TEST_F(CtlReportTest, WithoutDatesThePreviousMonth)
{
    const TRun run = Ctl({"report", "times"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    // DateOf drops the time of day, so the month is taken from today's date alone.
    const TDateTimeParts today = DecodeDateTime(DateOf(SystemClock().Now()));
    const TDateTime first = EncodeDate(today.Year, today.Month, 1);
    // One day before the first of this month is the last day of the previous month. Taking its
    // parts also moves the year back, so in January the expected period is December of the
    // previous year.
    const TDateTimeParts previous = DecodeDateTime(first - 1);
    const std::string period =
        "Zeitraum " + FormatDateTime("dd.mm.yyyy", EncodeDate(previous.Year, previous.Month, 1)) +
        " bis " + FormatDateTime("dd.mm.yyyy", first - 1) + "\n";
    EXPECT_TRUE(Has(run.Out, period)) << run.Out;
}

} // namespace
