// Runs the real quarnelctl and the scanner simulator on a demo installation
// made by the real quarnel-demo.

#include "ErpFixture.h"
#include "ProcessRun.h"
#include "TestSupport.h"
#include "booking/DomainData.h"
#include "booking/Settings.h"
#include "booking/SettingsFile.h"
#include "persist/DateTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>

namespace {

using TResult = TProcessRun;

using TEnvironment = std::vector<std::pair<std::string, std::string>>;

// The variables that point the scanner access at the simulator serving the
// scanners of the demo installation inst, as quarnel-demo prints them.
TEnvironment SimulatorEnvironment(const std::filesystem::path& inst)
{
    // The same three name/value pairs in this order are what SetUp expects quarnel-demo to print,
    // one export line each; both the simulator folder and its registry lie under inst/scanners, so
    // each demo installation brings its own simulated scanners.
    return {{"QUARNEL_CSP2_LIBRARY", QUARNEL_SCANSIM_LIBRARY},
            {"QUARNEL_SCANNER_SIM", (inst / "scanners").string()},
            {"QUARNEL_SCANNER_REGISTRY", (inst / "scanners" / "registry.txt").string()}};
}

// Runs program with args in an environment that holds none of Quarnel's
// variables but those given.
TResult RunProgram(const QString& program, const QStringList& args, const TEnvironment& variables)
{
    // A map keyed by name lets a later pair with the same name replace an earlier one before
    // RunProcess receives the environment.
    std::map<QString, QString> env;
    for (const auto& [name, value] : variables)
        env[QString::fromStdString(name)] = QString::fromStdString(value);
    return RunProcess(program, args, env);
}

// Passes the tool an explicit environment; an empty one leaves the scanner variables unset, as the
// tests of demo.env and of ERP documents need.
TResult Ctl(const std::filesystem::path& inst, QStringList args, const TEnvironment& env)
{
    // The path is prepended before "--dir" so that the final order is "--dir", inst, then the
    // caller's arguments; swapping these two lines would put the path ahead of its option.
    args.prepend(QString::fromStdString(inst.string()));
    args.prepend("--dir");
    return RunProgram(QUARNELCTL_EXE, args, env);
}

// quarnel-demo with args, in an environment without Quarnel's variables.
TResult Demo(const QStringList& args)
{
    return RunProgram(QUARNEL_DEMO_EXE, args, {});
}

// The tool on the demo installation dir/inst, pointed at its simulated
// scanners through the environment.
TResult Ctl(const TTempDir& dir, QStringList args)
{
    // Builds the environment from the same installation folder the --dir argument names, so the
    // tool and the simulator always agree on which installation they use.
    return Ctl(dir / "inst", std::move(args), SimulatorEnvironment(dir / "inst"));
}

// Splits text at each occurrence of end, CRLF by default as in the export file; a last piece
// without a separator still counts, but a separator right at the end adds no empty line. For
// example "a\r\nb" gives {"a", "b"}, "a\r\n" gives {"a"} and "" gives no lines.
std::vector<std::string> Lines(const std::string& text, const char* end = "\r\n")
{
    std::vector<std::string> lines;
    size_t start = 0, n = std::strlen(end);
    while (start < text.size()) {
        size_t at = text.find(end, start);
        // When no separator is left, at is npos and at - start is huge, which substr clamps to the
        // rest of the text.
        lines.push_back(text.substr(start, at - start));
        if (at == std::string::npos)
            break;
        start = at + n;
    }
    return lines;
}

// Keeps only the permission bits; a failing stat is recorded as a non-fatal test failure rather
// than ending the test.
unsigned ModeOf(const std::filesystem::path& file)
{
    struct stat st;
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_mode & 0777;
}

// Each test gets its own temporary folder with a demo installation under Dir/inst, made afresh by
// the real quarnel-demo, and a Monday against which the export dates are checked.
class CtlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the target folder is passed, with an environment free of Quarnel's variables, so
        // the run must succeed on its own and print nothing but the exports.
        TResult demo = Demo({QString::fromStdString(Inst().string())});
        ASSERT_EQ(demo.Code, 0) << demo.Err;
        std::string exports;
        for (const auto& [name, value] : SimulatorEnvironment(Inst()))
            exports += "export " + name + "='" + value + "'\n";
        // The exact comparison fixes the printed form: one line per variable, the value in single
        // quotes, in SimulatorEnvironment's order.
        EXPECT_EQ(demo.Out, exports);
        TDateTime today = DateOf(SystemClock().Now());
        // Subtracting DayOfTheWeek(today) - 1 steps back to the day numbered 1 of this week, and 7
        // more to the same day a week earlier; on a day numbered 3 that is 2 + 7 = 9 days back.
        Monday = today - (DayOfTheWeek(today) - 1) - 7;
    }
    std::filesystem::path Inst() const { return Dir / "inst"; }
    // Formats Monday + day as the ddmmyyyy date that opens each export line: Day(0) is that
    // Monday, Day(3) the Thursday after it.
    std::string Day(int day) const { return FormatDateTime("ddmmyyyy", Monday + day); }

    TTempDir Dir;
    // Zero until SetUp computes it, so Day is meaningful only inside a test body.
    TDateTime Monday = 0;
};

TEST_F(CtlTest, ReadListExportAndCheckTheDemoWeek)
{
    // The read-out must report all three simulated scanners on standard error before anything else
    // can be checked.
    TResult read = Ctl(Dir, {"read-scanners"});
    ASSERT_EQ(read.Code, 0) << read.Err;
    EXPECT_NE(read.Err.find("Info: Es wurden die Daten aus 3 Scannern ausgelesen\n"),
              std::string::npos)
        << read.Err;

    TResult list = Ctl(Dir, {"list", "bookings", "--format", "json"});
    ASSERT_EQ(list.Code, 0) << list.Err;
    QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(list.Out)).array();
    ASSERT_EQ(rows.size(), 40); // eight bookings a day, one left open on Friday
    int open = 0;
    for (const auto& value : rows) {
        QJsonObject row = value.toObject();
        // Exactly one booking may be open; both its German text column and its English raw field
        // are checked, the text being empty while the raw value is null.
        if (row["Incomplete"].toBool()) {
            ++open;
            EXPECT_EQ(row["Mitarbeiter"].toString(), QString("Günter Groß"));
            EXPECT_EQ(row["Ende"].toString(), QString(""));
            EXPECT_TRUE(row["End"].isNull());
        }
        // The subject and customer come from the installation's ERP data, so this row shows
        // whether bookings are joined to their documents.
        if (row["Employee"].toInt() == 1003 && row["Project"].toString() == "P1215/25") {
            EXPECT_EQ(row["Betreff"].toString(), QString("Elektroinstallation Lindenstraße 15"));
            EXPECT_EQ(row["Kunde"].toString(), QString("Krämer"));
            EXPECT_EQ(row["Mitarbeiter"].toString(), QString("Björn Weiß"));
        }
    }
    EXPECT_EQ(open, 1);

    auto exportFile = Dir / "export.csv";
    TResult exported = Ctl(Dir, {"export", QString::fromStdString(exportFile.string())});
    ASSERT_EQ(exported.Code, 0) << exported.Err;
    // The count printed is 39, the 40 bookings less the one left open on Friday.
    EXPECT_EQ(exported.Out, "39\n");
    std::string bytes = ReadFileBytes(exportFile);
    // The file must end in CRLF; cutting those two bytes off before splitting keeps Lines from
    // seeing the last record as followed by anything.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    std::vector<std::string> lines = Lines(bytes.substr(0, bytes.size() - 2));
    EXPECT_EQ(lines.size(), 39u);
    // Putting the lines into a set and still counting 39 proves that no record was written twice.
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), 39u);
    // Matches whole lines only, so a record differing in any field counts as missing.
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // The personal scanner needs no badge; Monday's badge carries wage type 2;
    // a cost centre scanned by number and one by name.
    EXPECT_TRUE(has(Day(0) + ";1003;121525;;06:45;10:15;;;0;;001;Scannerzeit;;;;;")) << bytes;
    EXPECT_TRUE(has(Day(0) + ";1004;122025;;07:16;13:00;;;0;;002;Scannerzeit;;;;;")) << bytes;
    EXPECT_TRUE(has(Day(1) + ";1001;120225;;07:09;16:07;;;0;;001;Scannerzeit;;;;;0200")) << bytes;
    EXPECT_TRUE(has(Day(3) + ";1003;121525;;06:55;10:15;;;0;;001;Scannerzeit;;;;;0100")) << bytes;
    EXPECT_TRUE(has(Day(2) + ";1002;;0301/25;12:03;16:15;;;0;;001;Scannerzeit;;;;;")) << bytes;

    // Exported bookings are not exported again.
    TResult again = Ctl(Dir, {"export", QString::fromStdString((Dir / "again.csv").string())});
    ASSERT_EQ(again.Code, 0) << again.Err;
    // A second export right after the first finds nothing left and prints 0.
    EXPECT_EQ(again.Out, "0\n");
    EXPECT_EQ(ReadFileBytes(Dir / "again.csv"), "");

    TResult archive = Ctl(Dir, {"list", "archive", "--format", "json"});
    // The 39 exported bookings now appear in the archive.
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(archive.Out)).array().size(), 39);

    TResult check = Ctl(Dir, {"check"});
    EXPECT_EQ(check.Code, 0) << check.Err;
    // The export leaves the scan list itself with all 117 scans and 40 bookings.
    EXPECT_NE(check.Out.find("Scanlist.bin: 117 Scans, 40 Buchungen"), std::string::npos)
        << check.Out;
    // The owner's write bit on Scanlist.bin serves as the lock (see the test below); finding it
    // set means the commands released the lock.
    EXPECT_EQ(ModeOf(Inst() / "Scanlist.bin") & 0200, 0200u);
}

TEST_F(CtlTest, HeldLockChangesNothingButListWorks)
{
    ASSERT_EQ(Ctl(Dir, {"read-scanners"}).Code, 0);
    auto scanList = Inst() / "Scanlist.bin";
    ASSERT_EQ(::chmod(scanList.c_str(), 0444), 0); // another PC holds the lock
    std::string before = ReadFileBytes(scanList);
    // The error_code form keeps a failing directory walk from throwing; the set of all paths shows
    // whether any command created or removed a file.
    auto listing = [&] {
        std::set<std::string> names;
        std::error_code ec;
        for (auto& e : std::filesystem::recursive_directory_iterator(Inst(), ec))
            names.insert(e.path().string());
        return names;
    };
    const std::set<std::string> filesBefore = listing();
    auto exportFile = Dir / "locked.csv";
    // Every command that would change data, from read-out to export, must refuse with exit code 3.
    const std::vector<QStringList> changing = {
        {"read-scanners"},
        {"pickup"},
        {"rebuild"},
        {"reorganize", "--yes"},
        {"export", QString::fromStdString(exportFile.string())}};
    for (const auto& args : changing) {
        TResult r = Ctl(Dir, args);
        EXPECT_EQ(r.Code, 3) << args.join(' ').toStdString();
        // The lock was set without a note (by hand or by an older version).
        EXPECT_EQ(r.Err, "Fehler: Die Daten sind gesperrt. Wer die Sperre hält, ist nicht "
                         "bekannt. Der Befehl wurde nicht ausgeführt und hat nichts geändert "
                         "(Rückgabewert 3). Läuft das Programm nicht mehr, hebt \"quarnelctl "
                         "unlock --yes\" die Sperre auf.\n");
    }
    // The refused commands must leave the scan list's bytes and its read-only mode as they were,
    // and create no export file.
    EXPECT_EQ(ReadFileBytes(scanList), before);
    EXPECT_EQ(ModeOf(scanList), 0444u);
    EXPECT_FALSE(std::filesystem::exists(exportFile));
    EXPECT_EQ(listing(), filesBefore); // no backup copy, no exchange file touched

    // Listing only reads, so it still works while the lock is held and leaves the mode untouched.
    TResult list = Ctl(Dir, {"list", "scans"});
    EXPECT_EQ(list.Code, 0) << list.Err;
    // Lines drops the trailing newline, so the count is exactly header plus rows.
    EXPECT_EQ(Lines(list.Out, "\n").size(), 1u + 116u); // header and the Code 128 scans
    EXPECT_EQ(ModeOf(scanList), 0444u);
}

TEST_F(CtlTest, DamagedScanListIsReportedAndNeverOverwritten)
{
    ASSERT_EQ(Ctl(Dir, {"read-scanners"}).Code, 0);
    auto scanList = Inst() / "Scanlist.bin";
    std::string good = ReadFileBytes(scanList);
    // Cutting the file to half its length damages it in a way that can be reproduced.
    std::string damaged = good.substr(0, good.size() / 2);
    WriteFileBytes(scanList, damaged);

    TResult check = Ctl(Dir, {"check"});
    EXPECT_EQ(check.Code, 1);
    EXPECT_NE(check.Err.find("Fehler: Scanlist.bin ist beschädigt oder nicht lesbar ("),
              std::string::npos)
        << check.Err;

    // Each writing command must fail with exit code 1, keep the damaged bytes unchanged and give
    // the write bit back.
    for (const auto& args : std::vector<QStringList>{{"rebuild"}, {"read-scanners"}, {"pickup"}}) {
        TResult r = Ctl(Dir, args);
        EXPECT_EQ(r.Code, 1) << args.join(' ').toStdString();
        EXPECT_EQ(ReadFileBytes(scanList), damaged);
        EXPECT_EQ(ModeOf(scanList) & 0200, 0200u) << "the lock was left set";
    }
    // Unlike a held lock, damage also stops listing.
    EXPECT_EQ(Ctl(Dir, {"list", "bookings"}).Code, 1);
}

TEST_F(CtlTest, ConfirmationsNeedYes)
{
    ASSERT_EQ(Ctl(Dir, {"read-scanners"}).Code, 0);
    std::string before = ReadFileBytes(Inst() / "Scanlist.bin");
    // Without --yes, reorganize exits 1, names the missing option and leaves the scan list byte
    // for byte as it was.
    TResult r = Ctl(Dir, {"reorganize"});
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Err.find("--yes"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(Inst() / "Scanlist.bin"), before);

    std::string sim = ReadFileBytes(Inst() / "scanners" / "COM3.sim");
    // clear-scanners likewise changes nothing in the simulator file without --yes; with it, no
    // "packet" text remains there.
    EXPECT_EQ(Ctl(Dir, {"clear-scanners"}).Code, 1);
    EXPECT_EQ(ReadFileBytes(Inst() / "scanners" / "COM3.sim"), sim);
    TResult cleared = Ctl(Dir, {"clear-scanners", "--yes"});
    EXPECT_EQ(cleared.Code, 0) << cleared.Err;
    EXPECT_EQ(ReadFileBytes(Inst() / "scanners" / "COM3.sim").find("packet"), std::string::npos);

    // Scans that were already read into Scanlist.bin are still there after the scanners are
    // cleared, so reorganising still yields all 40 project bookings.
    TResult reorganized = Ctl(Dir, {"reorganize", "--yes"});
    EXPECT_EQ(reorganized.Code, 0) << reorganized.Err;
    EXPECT_NE(reorganized.Out.find("Projektbuchungen: 40"), std::string::npos) << reorganized.Out;
}

TEST_F(CtlTest, UsageErrors)
{
    // Each of these must end with exit code 2: no command, an unknown command, export without a
    // file, an unknown format, an unknown list target and an unknown option.
    for (const auto& args : std::vector<QStringList>{{},
                                                     {"frobnicate"},
                                                     {"export"},
                                                     {"list", "bookings", "--format", "xml"},
                                                     {"list", "nothing"},
                                                     {"rebuild", "--bogus"}}) {
        TResult r = Ctl(Dir, args);
        EXPECT_EQ(r.Code, 2) << args.join(' ').toStdString();
    }
    // Help on a subcommand exits 0 even though export otherwise requires a file.
    EXPECT_EQ(Ctl(Dir, {"export", "--help"}).Code, 0);
}

// Progress appears on standard error only when that is a terminal.
TEST_F(CtlTest, ProgressOnATerminal)
{
    // Reading the scanners first gives the export something to write.
    ASSERT_EQ(Ctl(Dir, {"read-scanners"}).Code, 0);
    std::string inst = Inst().string(), file = (Dir / "tty.csv").string();
    int master = -1;
    // forkpty makes a pseudo-terminal the child's standard input, output and error; the child runs
    // the tool directly and exits with 127 only if exec fails.
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(QUARNELCTL_EXE, QUARNELCTL_EXE, "--dir", inst.c_str(), "export", file.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string output;
    char buffer[4096];
    // The master side carries standard output and standard error mixed; reading stops at end of
    // data or on an error, either of which ends the loop once the child side has closed.
    for (;;) {
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("Export: "), std::string::npos) << output;

    // Run through RunProcess, standard error is not a terminal, so no progress text may appear.
    TResult piped = Ctl(Dir, {"export", QString::fromStdString((Dir / "pipe.csv").string())});
    EXPECT_EQ(piped.Err.find("Export: "), std::string::npos) << piped.Err;
}

// Monday's badge of employee 1004 carries wage type 2. Reading the scanners
// again adds nothing, and reorganising, which rebuilds every current
// booking from the scans, keeps the wage type on that day's bookings.
TEST_F(CtlTest, WageTypeSurvivesASecondReadOutAndReorganising)
{
    // Both read-outs must print the same totals, so the second one adds no scans or bookings.
    for (int run = 0; run < 2; ++run) {
        TResult read = Ctl(Dir, {"read-scanners"});
        ASSERT_EQ(read.Code, 0) << read.Err;
        EXPECT_EQ(read.Out, "Scans: 117, Projektbuchungen: 40, Archiv: 0\n") << run;
    }
    TResult reorganized = Ctl(Dir, {"reorganize", "--yes"});
    ASSERT_EQ(reorganized.Code, 0) << reorganized.Err;
    EXPECT_EQ(reorganized.Out, "Scans: 117, Projektbuchungen: 40, Archiv: 0\n");

    TResult list = Ctl(Dir, {"list", "bookings", "--format", "json"});
    ASSERT_EQ(list.Code, 0) << list.Err;
    // The JSON list shows dates as dd.mm.yyyy, so Monday is formatted the same way for comparison.
    const std::string monday = FormatDateTime("dd.mm.yyyy", Monday);
    std::set<std::string> wageTwo;
    for (const auto& value : QJsonDocument::fromJson(QByteArray::fromStdString(list.Out)).array()) {
        QJsonObject row = value.toObject();
        // Collects every booking whose Lohnart is not 001; exactly the two listed Monday bookings
        // may remain.
        if (row["Lohnart"].toString() != "001")
            wageTwo.insert(row["Datum"].toString().toStdString() + " " +
                           row["Projekt"].toString().toStdString() + " " +
                           row["Lohnart"].toString().toStdString());
    }
    EXPECT_EQ(wageTwo,
              (std::set<std::string>{monday + " P1220/25$2 002", monday + " A0305/25$2 002"}));
}

// Whoever can write to the installation folder must not choose the library
// the tool loads: a demo.env found there is never read, by any command that
// reaches the scanners.
TEST_F(CtlTest, ADemoEnvInTheInstallationIsIgnored)
{
    std::string lines; // the form earlier versions took over
    for (const auto& [name, value] : SimulatorEnvironment(Inst()))
        lines += name + "=" + value + "\n";
    // The file holds the variables as NAME=value lines, one per variable.
    WriteFileBytes(Inst() / "demo.env", lines);
    const std::string sim = ReadFileBytes(Inst() / "scanners" / "COM3.sim");

    // With an empty environment the tool must not reach the simulator: no scanner is reported and
    // the read-out finds 0 scans.
    TResult read = Ctl(Inst(), {"read-scanners"}, {});
    EXPECT_EQ(read.Err.find("Scannern ausgelesen"), std::string::npos) << read.Err;
    EXPECT_NE(read.Out.find("Scans: 0, "), std::string::npos) << read.Out;
    // The results of these two commands are not checked; only the unchanged simulator file below
    // matters.
    Ctl(Inst(), {"set-scanner-time"}, {});
    Ctl(Inst(), {"clear-scanners", "--yes"}, {});
    EXPECT_EQ(ReadFileBytes(Inst() / "scanners" / "COM3.sim"), sim);

    // Exported by the caller, the same variables reach the simulator.
    TResult exported = Ctl(Dir, {"read-scanners"});
    EXPECT_NE(exported.Err.find("Info: Es wurden die Daten aus 3 Scannern ausgelesen\n"),
              std::string::npos)
        << exported.Err;
}

TEST(QuarnelDemo, OnlyIntoANewOrEmptyFolderUnlessForced)
{
    TTempDir dir;
    const auto inst = dir / "inst";
    // A settings file with CRLF line ends that must come back unchanged after the refused run.
    const std::string ini = "[config]\r\nVordaDataPath=/srv/erp/\r\n";
    std::filesystem::create_directories(inst);
    WriteFileBytes(inst / "Quarnel.ini", ini);
    auto listing = [](const std::filesystem::path& folder) {
        std::set<std::string> names;
        for (auto& e : std::filesystem::recursive_directory_iterator(folder))
            names.insert(e.path().lexically_relative(folder).string());
        return names;
    };
    const QString instArg = QString::fromStdString(inst.string());

    // A folder that already holds a file is refused with exit code 1, the exact message and no
    // output on standard output.
    TResult refused = Demo({instArg});
    EXPECT_EQ(refused.Code, 1);
    EXPECT_EQ(refused.Err, "Fehler: Der Ordner " + inst.string() +
                               " ist nicht leer; die Demo-Installation wird nur in einem leeren "
                               "Ordner angelegt (mit --force trotzdem).\n");
    EXPECT_EQ(refused.Out, "");
    // Comparing the whole listing shows that nothing at all was added.
    EXPECT_EQ(listing(inst), std::set<std::string>{"Quarnel.ini"}) << "not even a log";
    EXPECT_EQ(ReadFileBytes(inst / "Quarnel.ini"), ini);

    // A file where the folder should be is no empty folder either.
    WriteFileBytes(dir / "file", "x");
    EXPECT_EQ(Demo({QString::fromStdString((dir / "file").string())}).Code, 1);
    EXPECT_EQ(ReadFileBytes(dir / "file"), "x");

    // With --force the demo overwrites the existing Quarnel.ini and adds its own files such as
    // PersScanner.bin.
    TResult forced = Demo({instArg, "--force"});
    EXPECT_EQ(forced.Code, 0) << forced.Err;
    EXPECT_NE(ReadFileBytes(inst / "Quarnel.ini"), ini);
    EXPECT_TRUE(std::filesystem::exists(inst / "PersScanner.bin"));

    std::filesystem::create_directories(dir / "empty");
    // An existing but empty folder is accepted without --force.
    TResult empty = Demo({QString::fromStdString((dir / "empty").string())});
    EXPECT_EQ(empty.Code, 0) << empty.Err;
    EXPECT_TRUE(std::filesystem::exists(dir / "empty" / "Quarnel.ini"));
}

// What the demo script does: a shell exports the lines quarnel-demo
// prints and the tool then reads the simulated scanners, whatever the
// folder's name holds.
TEST(QuarnelDemo, AShellTakesThePrintedExports)
{
    TTempDir dir;
    // The name holds a space, a single quote and $HOME, so the printed lines must quote the path
    // for the shell to get it back unchanged.
    const auto inst = dir / "Demo 'Müller' $HOME";
    // In the script $0 is quarnelctl, $1 the folder and $2 quarnel-demo; set -e stops on a failing
    // demo, eval runs the printed exports and exec starts the tool with them in its environment.
    TResult r =
        RunProgram("/bin/sh",
                   {"-c",
                    "set -e; env=$(\"$2\" \"$1\"); eval \"$env\"; "
                    "exec \"$0\" --dir \"$1\" read-scanners",
                    QUARNELCTL_EXE, QString::fromStdString(inst.string()), QUARNEL_DEMO_EXE},
                   {});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(r.Err.find("Info: Es wurden die Daten aus 3 Scannern ausgelesen\n"),
              std::string::npos)
        << r.Err;
    // The folder's own copy of the lines sets the same when sourced.
    TResult sourced = RunProgram("/bin/sh",
                                 {"-c", ". \"$1/demo.env\"; printf %s \"$QUARNEL_SCANNER_SIM\"",
                                  "sh", QString::fromStdString(inst.string())},
                                 {});
    EXPECT_EQ(sourced.Out, (inst / "scanners").string());
}

// From 2026 on the ERP's year letters follow 'Z' with '[' ... '`'; a booking
// of each year shows its document's subject and customer.
TEST(CtlDocuments, BookingsFrom2025To2031ShowTheirDocuments)
{
    TTempDir dir;
    const auto inst = dir / "inst";
    // Each two-digit year is paired with the document whose third character stands for that year.
    const struct
    {
        const char* Year;
        const char* Document;
    } years[] = {{"25", "PZ01201"}, {"26", "P[01201"}, {"27", "P\\01201"}, {"28", "P]01201"},
                 {"29", "P^01201"}, {"30", "P_01201"}, {"31", "P`01201"}};
    // The ERP fixture has a single person, 1001, and one document per year, each with a subject
    // and customer that name the year.
    TErpFixture erp;
    erp.Personal = {{"1001", "Anna", false}};
    for (const auto& y : years)
        erp.Documents.push_back({y.Document, "", std::string("Dach 20") + y.Year,
                                 std::string("Kunde ") + y.Year, false});
    // 2000's document; the letter after '`' would name it without regard to case.
    erp.Documents.push_back({"PA01201", "", "Dach 2000", "Kunde 00", false});
    // A lower-case twin carrying the texts "falsch"; it must never be shown for the project of
    // 2000.
    erp.Documents.push_back({"Pa01201", "", "falsch", "falsch", false});
    WriteErpFixture(inst / "erp", erp);
    TzeSettings settings;
    // VordaDataPath points at the fixture's ERP folder and ends with a slash.
    settings.VordaDataPath = (inst / "erp").string() + "/";
    SaveSettings(settings, inst);

    RegisterDomainClasses();
    TzeScanList scans;
    TzeProjektBuchungslist bookings;
    // All scans fall on one day, 7 December 2026, starting with "M1001" at 06:00.
    const TDateTime day = EncodeDate(2026, 12, 7);
    scans.AddScan("S1", "M1001", "Code 128", day + 6.0 / 24, "");
    std::vector<std::string> projects;
    for (const auto& y : years)
        projects.push_back(std::string("P1201/") + y.Year);
    projects.push_back("P1201/00");
    projects.push_back("P1201/32");
    // One project per hour from 07:00; the nine projects fill 07:00 to 15:00, before a last scan
    // "E" at 17:00.
    for (size_t i = 0; i < projects.size(); ++i)
        scans.AddScan("S1", projects[i], "Code 128", day + (7.0 + static_cast<double>(i)) / 24, "");
    scans.AddScan("S1", "E", "Code 128", day + 17.0 / 24, "");
    // The scan list is saved with no bookings, so the bookings checked below come only from
    // rebuild.
    SaveScanList(inst / "Scanlist.bin", scans, bookings);

    // Both runs use an empty environment, since no scanners are involved.
    TResult rebuilt = Ctl(inst, {"rebuild"}, {});
    ASSERT_EQ(rebuilt.Code, 0) << rebuilt.Err;
    TResult list = Ctl(inst, {"list", "bookings", "--format", "json"}, {});
    ASSERT_EQ(list.Code, 0) << list.Err;
    std::map<std::string, std::pair<std::string, std::string>> shown;
    for (const auto& value : QJsonDocument::fromJson(QByteArray::fromStdString(list.Out)).array()) {
        QJsonObject row = value.toObject();
        shown[row["Projekt"].toString().toStdString()] = {row["Betreff"].toString().toStdString(),
                                                          row["Kunde"].toString().toStdString()};
    }
    // One row per project means every scanned project, including the unknown year 32, produced a
    // booking.
    ASSERT_EQ(shown.size(), projects.size()) << list.Out;
    for (const auto& y : years) {
        auto texts = shown[std::string("P1201/") + y.Year];
        EXPECT_EQ(texts.first, std::string("Dach 20") + y.Year);
        EXPECT_EQ(texts.second, std::string("Kunde ") + y.Year);
    }
    // The project of 2000 finds the upper-case document, not its lower-case twin.
    EXPECT_EQ(shown["P1201/00"].first, "Dach 2000");
    // A year without a document shows "nicht gefunden" as both subject and customer.
    EXPECT_EQ(shown["P1201/32"].first, "nicht gefunden");
    EXPECT_EQ(shown["P1201/32"].second, "nicht gefunden");

    // The text table shows the same.
    TResult text = Ctl(inst, {"list", "bookings"}, {});
    // The plain text table must show the same subject as the JSON.
    EXPECT_NE(text.Out.find("Dach 2026"), std::string::npos) << text.Out;
}

} // namespace
