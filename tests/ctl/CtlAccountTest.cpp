// quarnelctl's time account: the commands that keep targets, leave,
// balances and absences, the holiday table and report account, on the
// shared report installation (Bavaria, 8 hours Monday to Friday).

#include "ProcessRun.h"
#include "ReportInstallation.h"
#include "TestSupport.h"
#include "booking/DataFileLock.h"
#include "booking/DomainData.h"
#include "booking/Settings.h"
#include "persist/Csv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// True when part occurs anywhere in text; std::string::find finds an empty part in any text, so an
// empty part always passes.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The four files the account commands write; Files() snapshots exactly these, so a refused command
// that touched any other file would go unnoticed here.
const char* const AccountFiles[] = {"Sollzeiten.csv", "Urlaubsanspruch.csv", "Startsalden.csv",
                                    "Abwesenheiten.csv"};

// The rows of CSV output (RFC 4180, no line breaks inside fields).
std::vector<std::vector<std::string>> CsvRows(const std::string& out)
{
    // Each input line becomes one row; the parser only handles fields without embedded line
    // breaks, as the comment above says.
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // The tool ends CSV rows with CRLF; getline leaves the CR, so it is dropped before the
        // fields are split.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Every row starts with one empty field, so an empty line yields one empty field and a
        // trailing comma yields an empty last field.
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // Inside quotes a doubled quote gives one literal quote and skips its partner; for
            // example "a""b" becomes a"b.
            if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                fields.emplace_back();
            else
                fields.back() += c;
        }
        rows.push_back(fields);
    }
    return rows;
}

// Every test gets its own temporary folder with a freshly written report installation, so commands
// in one test cannot change another test's files.
class CtlAccountTest : public ::testing::Test
{
protected:
    // The domain classes are registered once for the suite, before SetUp writes any installation.
    static void SetUpTestSuite() { RegisterDomainClasses(); }

    // The sums in the tests depend on these settings: Bavarian holidays, 480 minutes Monday to
    // Friday, nothing at weekends, and 24.12. as a half company day.
    void SetUp() override
    {
        TzeSettings settings;
        settings.Bundesland = "BY";
        settings.Sollzeit = "8:00,8:00,8:00,8:00,8:00,0,0";
        settings.Betriebstage = {{"24.12.", "halb"}};
        WriteReportInstallation(Inst(), settings);
    }

    // Runs the real tool on this test's installation by putting --dir first; the test's own
    // arguments follow unchanged.
    TProcessRun Ctl(QStringList args)
    {
        return RunProcess(QUARNELCTL_EXE, QStringList{"--dir", Q(Inst())} + args, {},
                          {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QUARNEL_DIR"});
    }

    // The account files' bytes, empty for a missing one.
    std::map<std::string, std::string> Files() const
    {
        // A missing file maps to an empty string, so comparing two snapshots also catches a file
        // that appears or vanishes.
        std::map<std::string, std::string> files;
        for (const char* name : AccountFiles)
            files[name] = fs::exists(Inst() / name) ? ReadFileBytes(Inst() / name) : "";
        return files;
    }

    // The installation lives inside Dir, so it disappears together with the temporary folder at
    // the end of the test.
    fs::path Inst() const { return Dir / "inst"; }

    TTempDir Dir;
};

TEST_F(CtlAccountTest, ChangesAreWrittenAndTheMonthAddsUp)
{
    // The inputs deliberately mix notations: "480" beside "8:00", a surname instead of a number,
    // dd.mm.yyyy beside ISO dates, lower-case "krank", and a decimal comma. The file checks below
    // show all of them stored in one normal form.
    const std::vector<QStringList> changes = {
        {"target", "set", "--employee", "1002", "--from", "01.12.2025", "--minutes",
         "8:00,8:00,8:00,480,6:00,0,0"},
        {"leave", "set", "--employee", "Schröder", "--year", "2025", "--days", "30", "--carry",
         "2,5"},
        {"absence", "add", "--employee", "1002", "--from", "22.12.2025", "--to", "24.12.2025",
         "--kind", "Urlaub"},
        {"absence", "add", "--employee", "1002", "--from", "2025-12-29", "--kind", "krank",
         "--half"},
        {"balance", "set", "--employee", "1001", "--date", "01.12.2025", "--minutes", "-1:30"},
    };
    // Each change must succeed on its own; a failure reports the full command and the tool's
    // standard error.
    for (const QStringList& args : changes) {
        const TProcessRun run = Ctl(args);
        EXPECT_EQ(run.Code, 0) << args.join(' ').toStdString() << run.Err;
    }
    const auto files = Files();
    // The stored form uses semicolons, ISO dates and h:mm; the "480" given for Thursday is written
    // back as 8:00.
    EXPECT_EQ(files.at("Sollzeiten.csv"), "Pers.-Nr.;Ab;Mo;Di;Mi;Do;Fr;Sa;So\n"
                                          "1002;2025-12-01;8:00;8:00;8:00;8:00;6:00;0;0\n");
    EXPECT_EQ(files.at("Urlaubsanspruch.csv"), "Pers.-Nr.;Jahr;Tage;Übertrag\n1002;2025;30;2,5\n");
    // "-1:30" is stored as plain minutes: -(60 + 30) = -90.
    EXPECT_EQ(files.at("Startsalden.csv"), "Pers.-Nr.;Datum;Minuten\n1001;2025-12-01;-90\n");
    // Without --to an absence covers one day (29.12. to 29.12.); without --half its extent is
    // "ganz". The kind is stored as "Krank".
    EXPECT_EQ(files.at("Abwesenheiten.csv"),
              "Pers.-Nr.;Von;Bis;Art;Umfang\n1002;2025-12-22;2025-12-24;Urlaub;ganz\n"
              "1002;2025-12-29;2025-12-29;Krank;halb\n");
    // The lock is released and nothing else was touched.
    EXPECT_FALSE(fs::exists(Inst() / LockNoteFileName));
    // After all five changing runs no process still holds the data-file lock.
    EXPECT_FALSE(ProbeDataFileLock(Inst()).Held());

    // The lists read back.
    const TProcessRun absences =
        Ctl({"absence", "list", "--format", "csv", "--from", "25.12.2025", "--to", "31.12.2025"});
    ASSERT_EQ(absences.Code, 0) << absences.Err;
    EXPECT_EQ(absences.Out, "Pers.-Nr.,Mitarbeiter,Von,Bis,Art,Umfang\r\n"
                            "1002,Anna Schröder,29.12.2025,29.12.2025,Krank,halb\r\n");

    // Ist is the Arbeitszeit of the working-time record, day for day.
    const TProcessRun times =
        Ctl({"report", "times", "--from", "01.12.2025", "--to", "31.12.2025", "--format", "csv"});
    ASSERT_EQ(times.Code, 0) << times.Err;
    // worked sums the times report's "Arbeitszeit (Min.)" per Pers.-Nr., the Ist the account
    // report must match. The column is found by its header, and empty cells (days without work)
    // are skipped.
    std::map<std::string, int> worked;
    const auto timeRows = CsvRows(times.Out);
    ASSERT_FALSE(timeRows.empty());
    const auto workColumn =
        std::find(timeRows[0].begin(), timeRows[0].end(), "Arbeitszeit (Min.)") -
        timeRows[0].begin();
    for (size_t r = 1; r < timeRows.size(); ++r)
        if (!timeRows[r][static_cast<size_t>(workColumn)].empty())
            worked[timeRows[r][0]] += std::stoi(timeRows[r][static_cast<size_t>(workColumn)]);

    const TProcessRun report = Ctl({"report", "account", "--month", "2025-12", "--format", "csv"});
    ASSERT_EQ(report.Code, 0) << report.Err;
    // A clean account report writes nothing to standard error, not even a warning.
    EXPECT_EQ(report.Err, "");
    const auto rows = CsvRows(report.Out);
    // One header row plus four employees.
    ASSERT_EQ(rows.size(), 5u) << report.Out;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Pers.-Nr.", "Mitarbeiter", "Monat", "Soll (Min.)",
                                                 "Ist (Min.)", "Gutschrift (Min.)", "Saldo (Min.)",
                                                 "Saldo gesamt (Min.)", "Urlaub genommen",
                                                 "Urlaub Rest", "Krank (Tage)", "Hinweise"}));
    // byNr lets the checks pick employees by number, while rows[1] and rows[2] show the order: by
    // name, so Anna Schmidt (1003) comes before Anna Schröder (1002).
    std::map<std::string, std::vector<std::string>> byNr;
    for (size_t r = 1; r < rows.size(); ++r)
        byNr[rows[r][0]] = rows[r];
    // Every employee has the default target; by name.
    EXPECT_EQ(rows[1][1], "Anna Schmidt");
    EXPECT_EQ(rows[2][1], "Anna Schröder");

    // December 2025 in Bavaria: 23 weekdays, 25. and 26. holidays, 24. a half
    // company day. Anna Schröder: 18 days of 480 and 3 Fridays of 360, less
    // 240 on the 24th; three days of leave (the 24th credits its half Soll),
    // half a day sick.
    const std::vector<std::string>& anna = byNr.at("1002");
    const int annaIst = worked["1002"];
    ASSERT_GT(annaIst, 0);
    // 18 × 480 = 8640 for Monday to Thursday, plus 3 × 360 = 1080 for the Fridays 5., 12. and 19.
    // (the 26. is a holiday), minus 240 for the half day on Wednesday the 24th, gives 9480.
    const int annaSoll = 18 * 480 + 3 * 360 - 240;
    // Leave on 22. and 23.12. credits 2 × 480 = 960, leave on the 24th credits its half Soll of
    // 240, and the half sick day on Monday the 29th credits 240, for 1440 in all.
    const int annaCredit = 2 * 480 + 240 + 240;
    EXPECT_EQ(anna[2], "12.2025");
    EXPECT_EQ(anna[3], std::to_string(annaSoll));
    EXPECT_EQ(anna[4], std::to_string(annaIst));
    EXPECT_EQ(anna[5], std::to_string(annaCredit));
    // The month's balance is Ist + credit − Soll. The running total (column 7) is the same,
    // because 1002 has no start balance.
    EXPECT_EQ(anna[6], std::to_string(annaIst + annaCredit - annaSoll));
    EXPECT_EQ(anna[7], std::to_string(annaIst + annaCredit - annaSoll));
    // The 24th counts as a whole day of leave taken, although only half its Soll is credited: 3
    // days.
    EXPECT_EQ(anna[8], "3");
    // The rest is the entitlement plus the carry-over minus the leave taken: 30 + 2,5 − 3 = 29,5,
    // printed with a decimal comma.
    EXPECT_EQ(anna[9], "29,5");
    EXPECT_EQ(anna[10], "0,5");

    // Jürgen Müller from his start balance; Anna Schmidt without bookings.
    const int defaultSoll = 21 * 480 - 240;
    const std::vector<std::string>& juergen = byNr.at("1001");
    EXPECT_EQ(juergen[3], std::to_string(defaultSoll));
    EXPECT_EQ(juergen[4], std::to_string(worked["1001"]));
    // Jürgen Müller's running total starts from his −90 start balance dated 01.12.2025.
    EXPECT_EQ(juergen[7], std::to_string(-90 + worked["1001"] - defaultSoll));
    // With no leave entitlement set, "Urlaub Rest" stays empty rather than showing zero.
    EXPECT_EQ(juergen[9], "");
    const std::vector<std::string>& schmidt = byNr.at("1003");
    EXPECT_EQ(schmidt[4], "0");
    // Without bookings or absences the balance is simply minus the Soll: −9840.
    EXPECT_EQ(schmidt[6], std::to_string(-defaultSoll));

    // JSON: minutes as numbers, below zero too.
    const TProcessRun json =
        Ctl({"report", "account", "--month", "2025-12", "--employee", "1003", "--format", "json"});
    ASSERT_EQ(json.Code, 0) << json.Err;
    // The JSON keys match the CSV headers. Minutes are unquoted numbers, negative ones too, while
    // "Monat" stays a string.
    EXPECT_TRUE(Has(json.Out, "\"Saldo (Min.)\": " + std::to_string(-defaultSoll) + ",\n"))
        << json.Out;
    EXPECT_TRUE(Has(json.Out, "\"Monat\": \"12.2025\",\n")) << json.Out;

    // One employee by name.
    const TProcessRun one =
        Ctl({"report", "account", "--month", "12.2025", "--employee", "Bäcker", "--format", "csv"});
    ASSERT_EQ(one.Code, 0) << one.Err;
    ASSERT_EQ(CsvRows(one.Out).size(), 2u) << one.Out;
    EXPECT_EQ(CsvRows(one.Out)[1][0], "1004");

    // Removing the sick day takes it out of the report.
    ASSERT_EQ(Ctl({"absence", "remove", "--employee", "1002", "--from", "29.12.2025"}).Code, 0);
    EXPECT_EQ(ReadFileBytes(Inst() / "Abwesenheiten.csv"),
              "Pers.-Nr.;Von;Bis;Art;Umfang\n1002;2025-12-22;2025-12-24;Urlaub;ganz\n");
}

TEST_F(CtlAccountTest, BadInputIsRefusedNamingTheValueAndWritesNothing)
{
    // A leave from 1. to 5.12. gives the overlap case something to collide with, and makes the
    // snapshot hold a non-empty absence file.
    ASSERT_EQ(Ctl({"absence", "add", "--employee", "1002", "--from", "01.12.2025", "--to",
                   "05.12.2025", "--kind", "Urlaub"})
                  .Code,
              0);
    const auto before = Files();
    struct TCase
    {
        QStringList Args;
        // The fragment the error must name: quoted values are echoed in quotes, while dates and
        // the clashing range (here 01.12.2025 bis 05.12.2025) appear bare.
        const char* Named;
    } cases[] = {
        {{"target", "set", "--employee", "1002", "--from", "01.01.2026", "--minutes",
          "8:00,-30,8:00,8:00,8:00,0,0"},
         "\"-30\""},
        {{"target", "set", "--employee", "1002", "--from", "01.01.2026", "--minutes",
          "8:00,8:00,8:00,8:00,25:00,0,0"},
         "\"25:00\""},
        {{"target", "set", "--employee", "1002", "--from", "01.01.2100", "--minutes",
          "8:00,8:00,8:00,8:00,8:00,0,0"},
         "01.01.2100"},
        {{"absence", "add", "--employee", "1002", "--from", "10.12.2025", "--to", "08.12.2025",
          "--kind", "Krank"},
         "08.12.2025"},
        {{"absence", "add", "--employee", "1002", "--from", "05.12.2025", "--to", "08.12.2025",
          "--kind", "Krank"},
         "01.12.2025 bis 05.12.2025"},
        {{"absence", "add", "--employee", "1002", "--from", "10.12.2025", "--kind", "Ferien"},
         "\"Ferien\""},
        {{"absence", "add", "--employee", "1002", "--from", "31.12.1899", "--kind", "Urlaub"},
         "31.12.1899"},
        {{"absence", "add", "--employee", "9999", "--from", "10.12.2025", "--kind", "Urlaub"},
         "9999"},
        {{"leave", "set", "--employee", "1002", "--year", "2100", "--days", "30"}, "\"2100\""},
        {{"leave", "set", "--employee", "1002", "--year", "2026", "--days", "30,3"}, "\"30,3\""},
        {{"balance", "set", "--employee", "1002", "--date", "01.01.2026", "--minutes", "viel"},
         "\"viel\""},
        {{"holidays", "--year", "2026", "--state", "XX"}, "\"XX\""},
        {{"holidays", "--year", "1899"}, "\"1899\""},
        {{"report", "account", "--month", "2100-01"}, "\"2100-01\""},
    };
    // Every refused call must exit with 1, print nothing on standard output, and leave all four
    // account files byte for byte as before.
    for (const TCase& c : cases) {
        const TProcessRun run = Ctl(c.Args);
        const std::string call = c.Args.join(' ').toStdString();
        EXPECT_EQ(run.Code, 1) << call << "\n" << run.Err;
        EXPECT_TRUE(Has(run.Err, c.Named)) << call << "\n" << run.Err;
        EXPECT_EQ(run.Out, "") << call;
        EXPECT_EQ(Files(), before) << call;
    }
    // No refused call leaves the lock behind.
    EXPECT_FALSE(ProbeDataFileLock(Inst()).Held());
}

TEST_F(CtlAccountTest, AHeldLockChangesNothing)
{
    // This test process holds the lock, as a running window would.
    ASSERT_TRUE(TakeDataFileLock(Inst(), SystemClock().Now()));
    const TProcessRun run =
        Ctl({"absence", "add", "--employee", "1002", "--from", "01.12.2025", "--kind", "Urlaub"});
    // It is released right after the run and before the checks, so the test's own lock never
    // outlives the call it is meant to block.
    LiftDataFileLock(Inst());
    // Exit code 3 means the changing command found the lock held; it must not even create the
    // absence file.
    EXPECT_EQ(run.Code, 3) << run.Err;
    EXPECT_FALSE(fs::exists(Inst() / "Abwesenheiten.csv"));
}

TEST_F(CtlAccountTest, HolidaysOfTheConfiguredStateWithCompanyDays)
{
    const TProcessRun run = Ctl({"holidays", "--year", "2026", "--format", "csv"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const auto rows = CsvRows(run.Out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Datum", "Feiertag", "Umfang"}));
    // Bavaria: 12 statutory holidays, and the company's 24.12.
    EXPECT_EQ(rows.size(), 1u + 12u + 1u) << run.Out;
    // Rows end in CRLF, statutory holidays count as "ganz", and the company day appears as
    // "Betriebstag" with its configured extent "halb".
    for (const char* line :
         {"06.01.2026,Heilige Drei Könige,ganz\r\n", "04.06.2026,Fronleichnam,ganz\r\n",
          "24.12.2026,Betriebstag,halb\r\n", "26.12.2026,2. Weihnachtstag,ganz\r\n"})
        EXPECT_TRUE(Has(run.Out, line)) << line << run.Out;
    // Another state asked for: Saxony's Buß- und Bettag, no Fronleichnam.
    const TProcessRun sn = Ctl({"holidays", "--year", "2026", "--state", "SN", "--format", "csv"});
    ASSERT_EQ(sn.Code, 0) << sn.Err;
    EXPECT_TRUE(Has(sn.Out, "18.11.2026,Buß- und Bettag,ganz")) << sn.Out;
    EXPECT_FALSE(Has(sn.Out, "Fronleichnam")) << sn.Out;
}

TEST_F(CtlAccountTest, PdfShowsTheDaysAndTheAccountBlock)
{
    // Without pdfinfo and pdftotext the PDF cannot be read back, so the test is skipped rather
    // than failed.
    if (!PdfToolsAvailable())
        GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) fehlen";
    ASSERT_EQ(Ctl({"absence", "add", "--employee", "1002", "--from", "22.12.2025", "--to",
                   "23.12.2025", "--kind", "Urlaub"})
                  .Code,
              0);
    const fs::path pdf = Dir / "zeitkonto.pdf";
    const TProcessRun run = Ctl({"report", "account", "--month", "2025-12", "--employee", "1002",
                                 "--format", "pdf", "--output", Q(pdf)});
    ASSERT_EQ(run.Code, 0) << run.Err;
    // One employee's month fits on a single page; page 1 is the whole text.
    ASSERT_EQ(PdfPageCount(pdf), 1);
    const std::string t = PdfPageText(pdf, 1);
    // Day lines show Soll and Ist as h:mm, the half day's 4:00, and a holiday's 0:00. "Urlaub
    // genommen" counts the two days of leave added above.
    for (const char* part :
         {"Zeitkonto 12.2025", "Anna Schröder", "Pers.-Nr. 1002", "Mo 22.12.2025 8:00 0:00 Urlaub",
          "Mi 24.12.2025 4:00", "Betriebstag (halb)", "Do 25.12.2025 0:00 0:00 1. Weihnachtstag",
          "Saldo gesamt", "Urlaub genommen 2 Tage"})
        EXPECT_TRUE(Has(t, part)) << part << "\n" << t;
}

TEST_F(CtlAccountTest, TheRecordShowsSollAbsencesAndHolidaysPerDay)
{
    // "Berufsschule" is one of the kinds of absence; it takes up a working day without a booking.
    ASSERT_EQ(Ctl({"absence", "add", "--employee", "1002", "--from", "03.12.2025", "--kind",
                   "Berufsschule"})
                  .Code,
              0);
    const TProcessRun run = Ctl({"report", "times", "--from", "01.12.2025", "--to", "31.12.2025",
                                 "--employee", "1002", "--format", "csv"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const auto rows = CsvRows(run.Out);
    ASSERT_FALSE(rows.empty());
    const std::vector<std::string> headers = {
        "Pers.-Nr.",          "Mitarbeiter", "Datum",       "Beginn",   "Ende",      "Pause (Min.)",
        "Arbeitszeit (Min.)", "Soll (Min.)", "Abwesenheit", "Feiertag", "Buchungen", "Hinweise"};
    EXPECT_EQ(rows[0], headers);
    std::map<std::string, std::vector<std::string>> byDate;
    for (size_t r = 1; r < rows.size(); ++r)
        byDate[rows[r][2]] = rows[r];
    // Every weekday owes, so every weekday has a row; weekends without
    // bookings have none; holidays have theirs.
    EXPECT_EQ(byDate.size(), 23u) << run.Out;
    EXPECT_EQ(byDate.count("06.12.2025"), 0u);
    struct TCase
    {
        const char* Date;
        const char* Begin;
        const char* Work;
        const char* Soll;
        const char* Absence;
        const char* Holiday;
        const char* Bookings;
    } cases[] = {
        {"01.12.2025", "07:06", "501", "480", "", "", "2"},
        {"03.12.2025", "", "0", "480", "Berufsschule", "", "0"},
        {"04.12.2025", "", "0", "480", "", "", "0"},
        {"24.12.2025", "", "0", "240", "", "Betriebstag (halb)", "0"},
        {"25.12.2025", "", "0", "0", "", "1. Weihnachtstag", "0"},
        {"31.12.2025", "07:00", "435", "480", "", "", "1"},
    };
    // The map holds at most one row per date, so the ASSERT only ensures the date is present. The
    // indexes 3 and 6 to 10 follow the header vector above.
    for (const TCase& c : cases) {
        ASSERT_EQ(byDate.count(c.Date), 1u) << c.Date;
        const std::vector<std::string>& row = byDate.at(c.Date);
        EXPECT_EQ(row[3], c.Begin) << c.Date;
        EXPECT_EQ(row[6], c.Work) << c.Date;
        EXPECT_EQ(row[7], c.Soll) << c.Date;
        EXPECT_EQ(row[8], c.Absence) << c.Date;
        EXPECT_EQ(row[9], c.Holiday) << c.Date;
        EXPECT_EQ(row[10], c.Bookings) << c.Date;
    }

    // The skip comes after the CSV checks, so without PDF tools those checks still count.
    if (!PdfToolsAvailable())
        GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) fehlen";
    const fs::path pdf = Dir / "nachweis.pdf";
    ASSERT_EQ(Ctl({"report", "times", "--from", "01.12.2025", "--to", "31.12.2025", "--employee",
                   "1002", "--format", "pdf", "--output", Q(pdf)})
                  .Code,
              0);
    std::string text;
    // All pages are joined with a space, so every part is searched across the whole document.
    for (int page = 1; page <= PdfPageCount(pdf); ++page)
        text += PdfPageText(pdf, page) + " ";
    // In the PDF the school day shows 0:00 worked against 8:00 Soll, and the record closes with
    // the account block and the employer's signature line.
    for (const char* part :
         {"Arbeitszeitnachweis Dezember 2025", "Soll", "Abwesenheit/Feiertag",
          "Mi 03.12.2025 0:00 8:00 Berufsschule", "Do 25.12.2025 0:00 0:00 1. Weihnachtstag",
          "Zeitkonto", "Saldo gesamt", "Urlaub genommen 0 Tage", "Datum, Unterschrift Arbeitgeber"})
        EXPECT_TRUE(Has(text, part)) << part << "\n" << text;
}

// Offices run the tool as normal users: the files are written and the lock
// released by an unprivileged user, who then owns the new file.
TEST_F(CtlAccountTest, AnUnprivilegedUserWritesTheFiles)
{
    // Only root can hand files to another user and start the tool as that user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the tool as another user";
    // The id used for both user and group.
    const uid_t nobody = 65534;
    // Everything below the temporary folder, and the folder itself, is handed to that user, so the
    // tool can rewrite existing files and create new ones.
    for (const fs::path& p : fs::recursive_directory_iterator(Dir.Path()))
        ::chown(p.c_str(), nobody, nobody);
    ::chown(Dir.Path().c_str(), nobody, nobody);
    // Every ancestor folder short of the root gets execute permission for others, so the
    // unprivileged user can reach the installation path.
    for (fs::path p = Dir.Path().parent_path(); p != p.root_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    // setpriv starts the tool with real and effective user and group set to that id and no
    // supplementary groups.
    const TProcessRun run = RunProcess(
        "setpriv",
        {"--reuid=65534", "--regid=65534", "--clear-groups", QUARNELCTL_EXE, "--dir", Q(Inst()),
         "absence", "add", "--employee", "1002", "--from", "01.12.2025", "--kind", "Urlaub"},
        {}, {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QUARNEL_DIR"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    struct stat st
    {};
    // The absence file did not exist before, so its owner shows who created it.
    ASSERT_EQ(::stat((Inst() / "Abwesenheiten.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    // The lock taken by the unprivileged run has been released.
    EXPECT_FALSE(ProbeDataFileLock(Inst()).Held());
}

} // namespace
