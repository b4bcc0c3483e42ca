// quarnelctl ended by SIGTERM at many moments of a rebuild and of an export
// on some 100,000 scans: it stops at a safe point or finishes, never leaves
// the lock, and the lists and the export file on disk always agree.

#include "TestSupport.h"
#include "booking/DataFileLock.h"
#include "booking/DomainData.h"
#include "booking/ExportFile.h"
#include "booking/ZePersonalScanner.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// How a run ended: exited with Code, or killed by Signal.
struct TRun
{
    int Code = -1;
    int Signal = 0;
    std::string Err;
};

std::vector<std::string> CtlEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QUARNEL_", 0) != 0)
            env.emplace_back(*e);
    return env;
}

// Runs quarnelctl --dir inst args; sends SIGTERM after delay unless that is
// negative. posix_spawn and waitpid, so that a process the signal killed
// before it watched signals is told apart from one that crashed.
TRun RunCtl(const fs::path& inst, const std::vector<std::string>& args, microseconds delay,
            const fs::path& errFile)
{
    std::vector<std::string> argStrings = {QUARNELCTL_EXE, "--dir", inst.string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = CtlEnvironment();
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    TRun run;
    if (spawned != 0)
        return run;
    if (delay.count() >= 0) {
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGTERM); // a finished child is a zombie until waited for
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status))
        run.Code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.Signal = WTERMSIG(status);
    run.Err = ReadFileBytes(errFile);
    return run;
}

std::vector<std::string> LinesOf(const fs::path& file)
{
    std::vector<std::string> lines;
    std::error_code ec;
    if (!fs::exists(file, ec))
        return lines;
    const std::string bytes = ReadFileBytes(file);
    EXPECT_TRUE(bytes.empty() || bytes.substr(bytes.size() - 2) == "\r\n")
        << file << ": a truncated last line";
    for (size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

bool AnyFileEndingIn(const fs::path& dir, const std::string& suffix)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

// A demo installation whose week of scans is repeated for 855 weeks back:
// 100,035 scans. Built once for the suite.
class CtlSignalTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterDomainClasses();
        Dir = new TTempDir;
        const fs::path inst = Inst();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QProcess demo;
        demo.setProcessEnvironment(env);
        demo.start(QUARNEL_DEMO_EXE, {QString::fromStdString(inst.string())});
        ASSERT_TRUE(demo.waitForFinished(60000));
        ASSERT_EQ(demo.exitCode(), 0);
        env.insert("QUARNEL_CSP2_LIBRARY", QUARNEL_SCANSIM_LIBRARY);
        env.insert("QUARNEL_SCANNER_SIM", QString::fromStdString((inst / "scanners").string()));
        env.insert("QUARNEL_SCANNER_REGISTRY",
                   QString::fromStdString((inst / "scanners" / "registry.txt").string()));
        QProcess read;
        read.setProcessEnvironment(env);
        read.start(QUARNELCTL_EXE,
                   {"--dir", QString::fromStdString(inst.string()), "--quiet", "read-scanners"});
        ASSERT_TRUE(read.waitForFinished(60000));
        ASSERT_EQ(read.exitCode(), 0) << read.readAllStandardError().toStdString();

        auto lists = LoadScanList(inst / "Scanlist.bin");
        const int week = lists.Scans->Count();
        ASSERT_EQ(week, 117);
        struct TWeekScan
        {
            std::string Scanner, Barcode, CodeType, Text;
            TDateTime Time;
        };
        std::vector<TWeekScan> scans;
        for (int i = 0; i < week; ++i) {
            const TzeScan* s = lists.Scans->Item(i);
            scans.push_back({s->ScannerId, s->Barcode, s->CodeType, s->BookingText, s->ScanTime});
        }
        for (int back = 1; back < 855; ++back)
            for (const TWeekScan& s : scans)
                lists.Scans->AddScan(s.Scanner, s.Barcode, s.CodeType, s.Time - 7.0 * back, s.Text);
        ASSERT_EQ(lists.Scans->Count(), 100035);
        TzeProjektBuchungslist none;
        SaveScanList(inst / "Scanlist.bin", *lists.Scans, none);
        WithoutBookings = new std::string(ReadFileBytes(inst / "Scanlist.bin"));
        auto scanners = LoadPersonalScanners(inst / "PersScanner.bin");
        lists.Bookings->Clear();
        lists.Bookings->RebuildFromScans(*lists.Scans, *scanners, {});
        Rebuilt = lists.Bookings->Count();
        SaveScanList(inst / "Scanlist.bin", *lists.Scans, *lists.Bookings);
        WithBookings = new std::string(ReadFileBytes(inst / "Scanlist.bin"));
    }
    static void TearDownTestSuite()
    {
        delete WithBookings;
        delete WithoutBookings;
        delete Dir;
    }
    void SetUp() override
    {
        ASSERT_NE(WithBookings, nullptr) << "the installation could not be prepared";
        Seed = std::random_device{}();
        Random.seed(Seed);
    }

    static fs::path Inst() { return *Dir / "inst"; }

    // Back to the given lists: no lock, no backups piling up.
    static void Reset(const std::string& scanList)
    {
        LiftDataFileLock(Inst());
        WriteFileBytes(Inst() / "Scanlist.bin", scanList);
        std::error_code ec;
        fs::remove_all(Inst() / "Archiv", ec);
    }

    // The runs of a command, each given SIGTERM at another moment: trial i
    // of n at a random time within the i-th of n equal parts of 1.1 times
    // its undisturbed duration (the last parts reach past its end).
    // check looks at the installation after each run.
    void SignalAtManyMoments(const std::vector<std::string>& args, const std::string& prepared,
                             int trials, const std::function<void(const TRun&)>& check)
    {
        SCOPED_TRACE("seed " + std::to_string(Seed));
        // The shorter of two undisturbed runs: the first one also reads
        // the files into the cache.
        microseconds total = microseconds::max();
        for (int run = 0; run < 2; ++run) {
            Reset(prepared);
            const auto start = steady_clock::now();
            TRun clean = RunCtl(Inst(), args, microseconds(-1), *Dir / "err.txt");
            total = std::min(total, duration_cast<microseconds>(steady_clock::now() - start));
            ASSERT_EQ(clean.Code, 0) << clean.Err;
            check(clean);
        }
        const long long part = total.count() * 11 / 10 / trials;
        int stopped = 0, finished143 = 0, exited0 = 0, killedEarly = 0;
        for (int trial = 0; trial < trials; ++trial) {
            Reset(prepared);
            const microseconds delay(part * trial +
                                     std::uniform_int_distribution<long long>(0, part)(Random));
            SCOPED_TRACE("SIGTERM after " + std::to_string(delay.count()) + " µs of " +
                         std::to_string(total.count()));
            TRun run = RunCtl(Inst(), args, delay, *Dir / "err.txt");
            // Before it watches signals the tool holds no lock, and SIGTERM
            // ends it as the shell's 143; afterwards it answers 143 itself.
            EXPECT_TRUE(run.Code == 0 || run.Code == 143 || run.Signal == SIGTERM)
                << "exit " << run.Code << ", signal " << run.Signal << "\n"
                << run.Err;
            if (run.Code == 143) {
                EXPECT_NE(run.Err.find("Abgebrochen: Signal SIGTERM; "), std::string::npos)
                    << run.Err;
            }
            const bool stoppedHere =
                run.Err.find("es wurde nichts gespeichert") != std::string::npos;
            stopped += stoppedHere;
            finished143 += run.Code == 143 && !stoppedHere;
            exited0 += run.Code == 0;
            killedEarly += run.Signal == SIGTERM;
            // Stopped at a safe point: not a byte of the lists was written.
            if (stoppedHere) {
                EXPECT_EQ(ReadFileBytes(Inst() / "Scanlist.bin"), prepared);
            }
            ExpectUnlocked();
            check(run);
        }
        // The spread reaches the safe points, not only the ends.
        EXPECT_GT(stopped, 0);
        RecordProperty("stopped_at_a_safe_point", stopped);
        RecordProperty("ran_to_the_end_with_143", finished143);
        RecordProperty("exited_0", exited0);
        RecordProperty("killed_before_watching", killedEarly);
    }

    static void ExpectUnlocked()
    {
        const TLockState lock = ProbeDataFileLock(Inst());
        EXPECT_FALSE(lock.Held()) << "note " << lock.NotePresent << ", attribute "
                                  << lock.Attribute;
        EXPECT_TRUE((fs::status(Inst() / "Scanlist.bin").permissions() & fs::perms::owner_write) !=
                    fs::perms::none);
        EXPECT_FALSE(fs::exists(Inst() / ExportJournalFileName));
        EXPECT_FALSE(AnyFileEndingIn(Inst(), ".tmp"));
    }

    static inline TTempDir* Dir = nullptr;
    static inline std::string* WithoutBookings = nullptr;
    static inline std::string* WithBookings = nullptr;
    static inline int Rebuilt = 0;
    unsigned Seed = 0;
    std::mt19937 Random;
};

TEST_F(CtlSignalTest, ARebuildIsSavedWholeOrNotAtAll)
{
    ASSERT_GT(Rebuilt, 30000);
    SignalAtManyMoments({"rebuild"}, *WithoutBookings, 14, [&](const TRun& run) {
        auto lists = LoadScanList(Inst() / "Scanlist.bin");
        EXPECT_EQ(lists.Scans->Count(), 100035);
        const int bookings = lists.Bookings->Count();
        EXPECT_TRUE(bookings == 0 || bookings == Rebuilt) << bookings << " bookings";
        if (run.Code == 0) {
            EXPECT_EQ(bookings, Rebuilt);
        }
    });
}

TEST_F(CtlSignalTest, AnExportIsFinishedOrRolledBack)
{
    const fs::path file = *Dir / "export.csv";
    size_t exportable = 0;
    SignalAtManyMoments({"export", file.string()}, *WithBookings, 14, [&](const TRun& run) {
        const std::vector<std::string> lines = LinesOf(file);
        auto lists = LoadScanList(Inst() / "Scanlist.bin");
        size_t marked = 0;
        for (int i = 0; i < lists.Bookings->Count(); ++i)
            marked += (*lists.Bookings)[i]->ExportedAt != 0;
        EXPECT_EQ(lines.size(), marked);
        if (exportable == 0) // the undisturbed run
            exportable = lines.size();
        EXPECT_TRUE(lines.empty() || lines.size() == exportable) << lines.size() << " lines";
        if (run.Code == 0) {
            EXPECT_EQ(lines.size(), exportable);
        }
        EXPECT_FALSE(AnyFileEndingIn(Dir->Path(), ".tmp"));
        std::error_code ec;
        fs::remove(file, ec);
    });
    EXPECT_GT(exportable, 30000u);
}

// A read-only command takes no lock: SIGTERM simply ends it.
TEST_F(CtlSignalTest, AListEndsWithoutALock)
{
    Reset(*WithBookings);
    for (int delay : {5, 40, 150}) {
        SCOPED_TRACE(delay);
        TRun run =
            RunCtl(Inst(), {"list", "scans", "--all"}, milliseconds(delay), *Dir / "err.txt");
        EXPECT_TRUE(run.Code == 0 || run.Signal == SIGTERM)
            << "exit " << run.Code << ", signal " << run.Signal;
        ExpectUnlocked();
        EXPECT_EQ(ReadFileBytes(Inst() / "Scanlist.bin"), *WithBookings);
    }
}

} // namespace
