// quarnelctl killed at random points, two of it at once, on a full disk,
// on a read-only installation and on files that are not what they should
// be: nothing lost, nothing doubled, every file loadable afterwards, every
// failure said on standard error with a non-zero exit.

#include "TestSupport.h"
#include "booking/DataFileLock.h"
#include "booking/DomainData.h"
#include "booking/ExportFile.h"
#include "erp/ExchangeFiles.h"
#include "persist/Processes.h"

#include <QDate>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct TResult
{
    int Code = -1; // -1: killed or crashed
    std::string Out, Err;
};

// The test's environment without Quarnel's variables; for a demo
// installation the simulator serving its scanners (as quarnel-demo
// prints them); then extra.
QProcessEnvironment CtlEnvironment(const fs::path& inst,
                                   const std::map<QString, QString>& extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QUARNEL_DIR", "QUARNEL_CSP2_LIBRARY", "QUARNEL_SCANNER_SIM",
                             "QUARNEL_SCANNER_REGISTRY", "QUARNEL_TEST_WRITE_FAULT"})
        env.remove(name);
    if (fs::exists(inst / "scanners" / "registry.txt")) {
        env.insert("QUARNEL_CSP2_LIBRARY", QUARNEL_SCANSIM_LIBRARY);
        env.insert("QUARNEL_SCANNER_SIM", QString::fromStdString((inst / "scanners").string()));
        env.insert("QUARNEL_SCANNER_REGISTRY",
                   QString::fromStdString((inst / "scanners" / "registry.txt").string()));
    }
    for (const auto& [name, value] : extra)
        env.insert(name, value);
    return env;
}

void StartCtl(QProcess& process, const fs::path& inst, const QStringList& args,
              const std::map<QString, QString>& env = {})
{
    process.setProcessEnvironment(CtlEnvironment(inst, env));
    process.start(QUARNELCTL_EXE,
                  QStringList{"--dir", QString::fromStdString(inst.string())} + args);
    EXPECT_TRUE(process.waitForStarted(10000));
}

TResult Finish(QProcess& process)
{
    EXPECT_TRUE(process.waitForFinished(60000));
    TResult r;
    r.Code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.Out = process.readAllStandardOutput().toStdString();
    r.Err = process.readAllStandardError().toStdString();
    return r;
}

TResult Ctl(const fs::path& inst, const QStringList& args,
            const std::map<QString, QString>& env = {})
{
    QProcess process;
    StartCtl(process, inst, args, env);
    return Finish(process);
}

// Starts the command and kills it (SIGKILL) after the given time; answers
// whether it was still running then.
bool KillAfter(const fs::path& inst, const QStringList& args, std::chrono::microseconds delay)
{
    QProcess process;
    StartCtl(process, inst, args);
    std::this_thread::sleep_for(delay);
    bool running = process.state() != QProcess::NotRunning &&
                   ::kill(static_cast<pid_t>(process.processId()), SIGKILL) == 0;
    process.waitForFinished(60000);
    return running && process.exitStatus() == QProcess::CrashExit;
}

// The command run under strace, which kills it (SIGKILL) at the n-th call
// of one of the system calls (all threads counted). Code -1: it was killed.
TResult CtlKilledAt(const fs::path& inst, const QStringList& args, const QString& calls, int n)
{
    QProcess process;
    QProcessEnvironment env = CtlEnvironment(inst);
    // LeakSanitizer cannot run under ptrace and would fail the run at its
    // end; the sanitizer build's other checks stay on.
    QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "detect_leaks=0");
    process.setProcessEnvironment(env);
    process.start("strace",
                  QStringList{"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls, "-e",
                              "inject=" + calls + ":signal=SIGKILL:when=" + QString::number(n),
                              QUARNELCTL_EXE, "--dir", QString::fromStdString(inst.string())} +
                      args);
    EXPECT_TRUE(process.waitForStarted(10000));
    TResult r = Finish(process);
    if (r.Code == 128 + SIGKILL)
        r.Code = -1;
    return r;
}

// strace is installed and may trace here (containers may forbid ptrace).
bool StraceWorks()
{
    QProcess process;
    process.start("strace", {"-f", "-qq", "-o", "/dev/null", "true"});
    return process.waitForStarted(10000) && process.waitForFinished(10000) &&
           process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

std::vector<std::string> LinesOf(const fs::path& file)
{
    std::vector<std::string> lines;
    std::error_code ec;
    if (!fs::exists(file, ec))
        return lines;
    std::string bytes = ReadFileBytes(file);
    EXPECT_TRUE(bytes.empty() || bytes.substr(bytes.size() - 2) == "\r\n")
        << file << ": a truncated last line";
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos)
            break;
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> FilesEndingIn(const fs::path& dir, const std::string& suffix)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    return names;
}

int MarkedBookings(const fs::path& inst)
{
    auto lists = LoadScanList(inst / "Scanlist.bin");
    int marked = 0;
    for (int i = 0; i < lists.Bookings->Count(); ++i)
        marked += (*lists.Bookings)[i]->ExportedAt != 0;
    return marked;
}

// A demo installation after one read-out: 117 scans, 40 bookings of which
// 39 can be exported.
class CtlSafetyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterDomainClasses(); }
    void SetUp() override
    {
        QProcess demo;
        demo.setProcessEnvironment(CtlEnvironment(fs::path()));
        demo.start(QUARNEL_DEMO_EXE, {QString::fromStdString(Inst().string())});
        ASSERT_TRUE(demo.waitForFinished(60000));
        ASSERT_EQ(demo.exitCode(), 0);
        TResult read = Ctl(Inst(), {"read-scanners"});
        ASSERT_EQ(read.Code, 0) << read.Err;
        Prepared = ReadFileBytes(Inst() / "Scanlist.bin");
        Seed = std::random_device{}();
        Random.seed(Seed);
    }

    fs::path Inst() const { return Dir / "inst"; }

    // Back to the prepared lists, no lock, no exports.
    void Reset()
    {
        LiftDataFileLock(Inst());
        WriteFileBytes(Inst() / "Scanlist.bin", Prepared);
    }

    // Exchange files with content of their own: two manual scans and a
    // bookings file with two bookings. Answers what must arrive.
    struct TExpected
    {
        std::vector<std::pair<std::string, TDateTime>> Badges; // scans of "manual"
        std::vector<std::pair<int32_t, TDateTime>> Bookings;   // employee, scan begin
    };
    TExpected WriteExchangeFiles(int round)
    {
        TExpected expected;
        const TDateTime day = EncodeDate(2015, 3, 2) + round;
        TTickSeededRandom random(static_cast<uint32_t>(Random()));
        for (int i = 0; i < 2; ++i) {
            const int32_t employee = 5000 + round * 10 + i;
            const TDateTime at = day + 0.3 + i * 0.01;
            TzeManualScan scan(employee, "P1234/15", "", at, "");
            WriteManualScan(Inst(), scan, random);
            expected.Badges.emplace_back("M" + std::to_string(employee), at);
        }
        std::vector<std::unique_ptr<TzeProjektBuchung>> bookings;
        std::vector<TzeProjektBuchung*> pointers;
        for (int i = 0; i < 2; ++i) {
            const int32_t employee = 7000 + round * 10 + i;
            const TDateTime at = day + 0.4;
            bookings.push_back(std::make_unique<TzeProjektBuchung>(employee, "Terminal", "P1234/15",
                                                                   at, at, at + 0.1, "", ""));
            pointers.push_back(bookings.back().get());
            expected.Bookings.emplace_back(employee, at);
        }
        TFixedClock clock(day + 0.5);
        WriteManualBookings(Inst(), pointers, clock);
        return expected;
    }

    bool ExchangeFilesWaiting() const
    {
        return !FilesEndingIn(Inst(), ".scn").empty() || !FilesEndingIn(Inst(), ".mbn").empty();
    }

    // Picks up until no exchange file waits, lifting a stale lock.
    void PickUpEverything()
    {
        for (int i = 0; i < 6 && ExchangeFilesWaiting(); ++i) {
            TResult r = Ctl(Inst(), {"pickup", "--yes"});
            ASSERT_EQ(r.Code, 0) << r.Err;
        }
        EXPECT_FALSE(ExchangeFilesWaiting());
    }

    // Every scan and booking of the exchange files is in Scanlist.bin exactly
    // once, and every file is in Archiv.
    void ExpectArrivedOnce(const TExpected& expected)
    {
        auto lists = LoadScanList(Inst() / "Scanlist.bin");
        for (const auto& [badge, at] : expected.Badges) {
            int found = 0;
            for (int i = 0; i < lists.Scans->Count(); ++i) {
                const TzeScan* s = lists.Scans->Item(i);
                found += s->ScannerId == "manual" && s->Barcode == badge && s->ScanTime == at;
            }
            EXPECT_EQ(found, 1) << badge;
        }
        for (const auto& [employee, at] : expected.Bookings) {
            int found = 0;
            for (int i = 0; i < lists.Bookings->Count(); ++i) {
                const TzeProjektBuchung* b = (*lists.Bookings)[i];
                found += b->Employee == employee && b->ScanBegin == at;
            }
            EXPECT_EQ(found, 1) << employee;
        }
    }

    // After a kill every file loads, and the next command (which lifts the
    // stale lock) leaves no lock, no note and no temporary file behind.
    void ExpectLoadableAndClean()
    {
        EXPECT_NO_THROW(LoadScanList(Inst() / "Scanlist.bin"));
        EXPECT_NO_THROW(LoadPersonalScanners(Inst() / "PersScanner.bin"));
        for (const auto& file : WaitingExchangeFiles(Inst()))
            EXPECT_NO_THROW(VerifyExchangeFile(file)) << file;
        EXPECT_TRUE(FilesEndingIn(Inst(), ".bsy").empty());
    }
    void ExpectNoLeftovers()
    {
        EXPECT_FALSE(ProbeDataFileLock(Inst()).Held());
        EXPECT_EQ(FilesEndingIn(Inst(), ".tmp"), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(Inst() / ExportJournalFileName));
        EXPECT_FALSE(fs::exists(Inst() / RecoveryFileName));
    }

    // How long a command takes here, to kill it anywhere within that time.
    std::chrono::microseconds Duration(const QStringList& args,
                                       const std::function<void()>& prepare)
    {
        prepare();
        QElapsedTimer timer;
        timer.start();
        TResult r = Ctl(Inst(), args);
        EXPECT_EQ(r.Code, 0) << r.Err;
        return std::chrono::microseconds(timer.nsecsElapsed() / 1000);
    }
    std::chrono::microseconds Within(std::chrono::microseconds total)
    {
        return std::chrono::microseconds(
            std::uniform_int_distribution<long long>(0, total.count() * 11 / 10)(Random));
    }

    TTempDir Dir;
    std::string Prepared;
    unsigned Seed = 0;
    std::mt19937 Random;
};

TEST_F(CtlSafetyTest, KilledDuringAReadOutLosesNothing)
{
    SCOPED_TRACE("seed " + std::to_string(Seed));
    auto emptyLists = [&] {
        LiftDataFileLock(Inst());
        TzeScanList scans;
        TzeProjektBuchungslist bookings;
        SaveScanList(Inst() / "Scanlist.bin", scans, bookings);
    };
    auto total = Duration({"read-scanners"}, emptyLists);
    int killed = 0;
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        emptyLists();
        killed += KillAfter(Inst(), {"read-scanners"}, Within(total));
        ExpectLoadableAndClean();
        // The read-out reached the disk whole or not at all.
        auto lists = LoadScanList(Inst() / "Scanlist.bin");
        const int scans = lists.Scans->Count(), bookings = lists.Bookings->Count();
        EXPECT_TRUE((scans == 0 && bookings == 0) || (scans == 117 && bookings == 40))
            << scans << " scans, " << bookings << " bookings";
        // The scanners still hold their scans: a read-out of the untouched
        // lists gets all of them.
        TResult r = Ctl(Inst(), {scans == 0 ? "read-scanners" : "rebuild", "--yes"});
        ASSERT_EQ(r.Code, 0) << r.Err;
        EXPECT_NE(r.Out.find("Scans: 117, Projektbuchungen: 40"), std::string::npos) << r.Out;
        ExpectNoLeftovers();
    }
    EXPECT_GT(killed, 0);
}

TEST_F(CtlSafetyTest, KilledDuringAPickUpLosesNothing)
{
    SCOPED_TRACE("seed " + std::to_string(Seed));
    auto total = Duration({"pickup"}, [&] { WriteExchangeFiles(99); });
    PickUpEverything();
    int killed = 0;
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        TExpected expected = WriteExchangeFiles(trial);
        killed += KillAfter(Inst(), {"pickup"}, Within(total));
        ExpectLoadableAndClean();
        PickUpEverything();
        ExpectArrivedOnce(expected);
        ExpectNoLeftovers();
    }
    EXPECT_GT(killed, 0);
}

TEST_F(CtlSafetyTest, KilledDuringAnExportWritesEveryLineOnce)
{
    SCOPED_TRACE("seed " + std::to_string(Seed));
    const fs::path first = Dir / "first.csv", second = Dir / "second.csv";
    auto total = Duration({"export", QString::fromStdString(first.string())}, [&] { Reset(); });
    int killed = 0;
    for (int trial = 0; trial < 15; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Reset();
        fs::remove(first);
        fs::remove(second);
        killed +=
            KillAfter(Inst(), {"export", QString::fromStdString(first.string())}, Within(total));
        ExpectLoadableAndClean();
        TResult r = Ctl(Inst(), {"export", QString::fromStdString(second.string()), "--yes"});
        ASSERT_EQ(r.Code, 0) << r.Err;
        // The interrupted export either reached the disk whole, marks and
        // file (finished by the next start when only the rename was
        // missing), or not at all.
        std::vector<std::string> lines = LinesOf(first), rest = LinesOf(second);
        lines.insert(lines.end(), rest.begin(), rest.end());
        EXPECT_EQ(lines.size(), 39u);
        EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), 39u);
        EXPECT_EQ(MarkedBookings(Inst()), 39);
        EXPECT_EQ(FilesEndingIn(Dir.Path(), ".tmp"), std::vector<std::string>{});
        ExpectNoLeftovers();
    }
    EXPECT_GT(killed, 0);
}

// A large Scanlist.bin, so that the kill often hits the save itself.
TEST_F(CtlSafetyTest, KilledWhileSavingKeepsALoadableScanList)
{
    SCOPED_TRACE("seed " + std::to_string(Seed));
    {
        auto lists = LoadScanList(Inst() / "Scanlist.bin");
        for (int i = 0; i < 30000; ++i)
            lists.Scans->AddScan("S9", "P" + std::to_string(i), "Code 128",
                                 EncodeDate(2014, 1, 1) + i * OneMinute, "");
        SaveScanList(Inst() / "Scanlist.bin", *lists.Scans, *lists.Bookings);
        Prepared = ReadFileBytes(Inst() / "Scanlist.bin");
    }
    auto total = Duration({"pickup"}, [&] { Reset(); });
    int killed = 0;
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Reset();
        killed += KillAfter(Inst(), {"pickup"}, Within(total));
        ExpectLoadableAndClean();
        auto lists = LoadScanList(Inst() / "Scanlist.bin");
        EXPECT_EQ(lists.Scans->Count(), 30117);
        // The next lock removes what the killed save left.
        TResult r = Ctl(Inst(), {"pickup", "--yes"});
        ASSERT_EQ(r.Code, 0) << r.Err;
        ExpectNoLeftovers();
    }
    EXPECT_GT(killed, 0);
}

// Two changing commands at once: the one that does not get the lock ends at
// once with exit code 3 and touches nothing; the other does its work.
TEST_F(CtlSafetyTest, TwoCommandsAtOnceNeitherLoseNorDouble)
{
    SCOPED_TRACE("seed " + std::to_string(Seed));
    const std::vector<std::pair<QStringList, QStringList>> pairs = {
        {{"pickup"}, {"export", "A"}},  {{"export", "A"}, {"export", "B"}},
        {{"pickup"}, {"pickup"}},       {{"read-scanners"}, {"pickup"}},
        {{"export", "A"}, {"rebuild"}},
    };
    int bothRan = 0, oneLocked = 0;
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Reset();
        for (const char* name : {"A.csv", "B.csv", "rest.csv"})
            fs::remove(Dir / name);
        TExpected expected = WriteExchangeFiles(trial);
        auto args = [&](QStringList a) {
            for (QString& s : a)
                if (s == "A" || s == "B")
                    s = QString::fromStdString((Dir / (s.toStdString() + ".csv")).string());
            return a;
        };
        const auto& pair = pairs[static_cast<size_t>(trial) % pairs.size()];
        QProcess first, second;
        StartCtl(first, Inst(), args(pair.first));
        StartCtl(second, Inst(), args(pair.second));
        TResult a = Finish(first), b = Finish(second);
        for (const TResult* r : {&a, &b}) {
            EXPECT_TRUE(r->Code == 0 || r->Code == 3) << r->Code << " " << r->Err;
            if (r->Code == 3) {
                // The other one runs here: named as on this computer.
                EXPECT_EQ(r->Err.rfind("Fehler: Die Daten sind gesperrt. Die Sperre hält der "
                                       "Benutzer \"" +
                                           UserName() + "\" auf diesem PC",
                                       0),
                          0u)
                    << r->Err;
            }
        }
        EXPECT_TRUE(a.Code == 0 || b.Code == 0);
        bothRan += a.Code == 0 && b.Code == 0;
        oneLocked += a.Code == 3 || b.Code == 3;
        ExpectLoadableAndClean();
        ExpectNoLeftovers();

        PickUpEverything();
        ExpectArrivedOnce(expected);
        TResult rest = Ctl(Inst(), {"export", QString::fromStdString((Dir / "rest.csv").string())});
        ASSERT_EQ(rest.Code, 0) << rest.Err;
        std::vector<std::string> lines;
        for (const char* name : {"A.csv", "B.csv", "rest.csv"}) {
            std::vector<std::string> more = LinesOf(Dir / name);
            lines.insert(lines.end(), more.begin(), more.end());
        }
        // The prepared bookings and the two of the bookings file.
        EXPECT_EQ(lines.size(), 41u);
        EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size());
        EXPECT_EQ(MarkedBookings(Inst()), static_cast<int>(lines.size()));
    }
    RecordProperty("both ran", bothRan);
    RecordProperty("one locked out", oneLocked);
}

// Mounts a small file system of its own (root only) and fills it.
class TSmallDisk
{
public:
    explicit TSmallDisk(const fs::path& dir, const char* size) : FDir(dir)
    {
        fs::create_directories(dir);
        std::string options = std::string("size=") + size;
        FMounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TSmallDisk()
    {
        if (FMounted)
            ::umount2(FDir.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return FMounted; }
    // Takes all space but roughly keep bytes.
    void Fill(size_t keep)
    {
        fs::path filler = FDir / "filler";
        std::ofstream out(filler, std::ios::binary | std::ios::app);
        std::string block(4096, 'x');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush())
            ;
        out.close();
        std::error_code ec;
        uintmax_t size = fs::file_size(filler, ec);
        fs::resize_file(filler, size > keep ? size - keep : 0, ec);
    }
    void Free() { fs::remove(FDir / "filler"); }

private:
    fs::path FDir;
    bool FMounted = false;
};

TEST_F(CtlSafetyTest, FullDiskLosesNothingAndMarksNothingUnwritten)
{
    // The installation on a disk that fills up.
    TSmallDisk disk(Dir / "disk", "2m");
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root); the fault-injection test "
                        "covers the same paths";
    const fs::path inst = Dir / "disk" / "inst";
    fs::copy(Inst(), inst, fs::copy_options::recursive);
    fs::remove_all(inst / "Archiv");
    const std::string before = ReadFileBytes(inst / "Scanlist.bin");
    const fs::path exportFile = Dir / "export.csv";
    // Exchange files of their own in that installation.
    TTickSeededRandom random(3);
    TzeManualScan scan(4242, "P1234/15", "", EncodeDate(2015, 3, 2) + 0.3, "");
    fs::path scanFile = WriteManualScan(inst, scan, random);
    disk.Fill(2048);

    TResult pickup = Ctl(inst, {"pickup"});
    EXPECT_EQ(pickup.Code, 1);
    EXPECT_NE(pickup.Err.find("Fehler: "), std::string::npos) << pickup.Err;
    TResult exported = Ctl(inst, {"export", QString::fromStdString(exportFile.string())});
    EXPECT_EQ(exported.Code, 1);
    EXPECT_FALSE(fs::exists(exportFile));
    EXPECT_EQ(ReadFileBytes(inst / "Scanlist.bin"), before);
    EXPECT_TRUE(fs::exists(scanFile)); // not archived: its scans were not saved
    EXPECT_FALSE(ProbeDataFileLock(inst).Held());
    EXPECT_EQ(FilesEndingIn(inst, ".tmp"), std::vector<std::string>{});

    disk.Free();
    TResult again = Ctl(inst, {"pickup"});
    ASSERT_EQ(again.Code, 0) << again.Err;
    EXPECT_FALSE(fs::exists(scanFile));
    EXPECT_EQ(Ctl(inst, {"export", QString::fromStdString(exportFile.string())}).Code, 0);
    EXPECT_EQ(LinesOf(exportFile).size(), 39u);
    EXPECT_EQ(MarkedBookings(inst), 39);

    // The export target fills up: no file, no marks.
    TSmallDisk target(Dir / "target", "64k");
    ASSERT_TRUE(target.Mounted());
    Reset();
    target.Fill(512);
    const fs::path full = Dir / "target" / "export.csv";
    TResult onFull = Ctl(Inst(), {"export", QString::fromStdString(full.string())});
    EXPECT_EQ(onFull.Code, 1);
    EXPECT_NE(onFull.Err.find("Fehler: "), std::string::npos);
    EXPECT_FALSE(fs::exists(full));
    EXPECT_EQ(FilesEndingIn(Dir / "target", ".tmp"), std::vector<std::string>{});
    EXPECT_EQ(MarkedBookings(Inst()), 0);
    target.Free();
    ASSERT_EQ(Ctl(Inst(), {"export", QString::fromStdString(full.string())}).Code, 0);
    EXPECT_EQ(LinesOf(full).size(), 39u);
    EXPECT_EQ(MarkedBookings(Inst()), 39);
}

#if QUARNEL_TEST_HOOKS
// The same paths on any machine: the n-th write fails as on a full disk.
TEST_F(CtlSafetyTest, AFailingWriteAnywhereLeavesAConsistentInstallation)
{
    const fs::path exportFile = Dir / "export.csv";
    int failures = 0;
    for (long long n = 1; n < 3200; n += n < 12 ? 1 : 151) {
        SCOPED_TRACE("write " + std::to_string(n));
        Reset();
        fs::remove(exportFile);
        TExpected expected = WriteExchangeFiles(static_cast<int>(n % 50));
        const std::map<QString, QString> fault = {{"QUARNEL_TEST_WRITE_FAULT", QString::number(n)}};
        TResult pickup = Ctl(Inst(), {"pickup"}, fault);
        TResult exported =
            Ctl(Inst(), {"export", QString::fromStdString(exportFile.string())}, fault);
        for (const TResult* r : {&pickup, &exported}) {
            EXPECT_TRUE(r->Code == 0 || r->Code == 1) << r->Err;
            if (r->Code == 1) {
                ++failures;
                EXPECT_NE(r->Err.find("Fehler: "), std::string::npos) << r->Err;
            }
        }
        ExpectLoadableAndClean();
        EXPECT_FALSE(ProbeDataFileLock(Inst()).Held());
        // A file taken over is archived only when its scans are saved.
        if (pickup.Code == 1) {
            EXPECT_EQ(FilesEndingIn(Inst(), ".scn").size(), 2u);
        }
        // Marks only with the complete file, the file only with its marks.
        std::vector<std::string> lines = LinesOf(exportFile);
        EXPECT_EQ(MarkedBookings(Inst()), static_cast<int>(lines.size()));
        // A complete export succeeds: a failure after it (saving
        // PersScanner.bin) is a warning.
        EXPECT_EQ(exported.Code == 0, !lines.empty()) << exported.Err;
        if (exported.Code == 0) {
            EXPECT_TRUE(fs::exists(exportFile));
        }
        // Every write error names its file.
        for (const TResult* r : {&pickup, &exported}) {
            EXPECT_EQ(r->Err.find("Stream-Schreibfehler"), std::string::npos) << r->Err;
        }

        PickUpEverything();
        ExpectArrivedOnce(expected);
        ExpectNoLeftovers();
    }
    EXPECT_GT(failures, 10);
}

// Every file the tool writes, on a disk that is full from the n-th write on,
// for every n until the command gets through: exit 1 naming the file and
// "Datenträger voll", no crash, no temporary file, and every file that was
// there before is as it was.
TEST_F(CtlSafetyTest, AFullDiskAtEveryWriteOfEveryWriterKeepsThePreviousFiles)
{
    const fs::path out = Dir / "out";
    fs::create_directory(out);
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    const QString yearAgo = QDate::currentDate().addYears(-1).toString("dd.MM.yyyy");
    struct TWriter
    {
        const char* Name;
        QStringList Args;
        fs::path Written;          // changed by the command that gets through
        std::string Previous = {}; // planted before the runs, if not empty
        bool EmptyLists = false;   // start from an empty Scanlist.bin
    };
    const std::vector<TWriter> writers = {
        {"Scanlist.bin, PersScanner.bin, lock note, backup",
         {"read-scanners"},
         Inst() / "Scanlist.bin",
         "",
         true},
        {"export file and marks", {"export", Q(out / "export.csv")}, out / "export.csv"},
        {"report csv",
         {"report", "times", "--from", yearAgo, "--to", today, "--format", "csv", "--output",
          Q(out / "times.csv")},
         out / "times.csv",
         "alter Bericht\r\n"},
        {"report pdf",
         {"report", "times", "--from", yearAgo, "--to", today, "--format", "pdf", "--output",
          Q(out / "times.pdf")},
         out / "times.pdf",
         "alter Bericht\r\n"},
        {"Sollzeiten.csv",
         {"target", "set", "--employee", "1001", "--from", today, "--minutes",
          "8:00,8:00,8:00,8:00,6:00,0,0"},
         Inst() / "Sollzeiten.csv"},
    };
    // The bytes of every file under the folder but the logs and the journal
    // (appended by design, the failure included) and the backups (a failed
    // save may leave its copy).
    auto snapshot = [](const fs::path& dir) {
        std::map<fs::path, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            const fs::path rel = fs::relative(e.path(), dir);
            if (e.is_regular_file() && e.path().extension() != ".log" && *rel.begin() != "Archiv" &&
                *rel.begin() != "Journal")
                files[rel] = ReadFileBytes(e.path());
        }
        return files;
    };
    auto temporaries = [](const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().extension() == ".tmp")
                names.push_back(e.path().string());
        return names;
    };

    TzeScanList noScans;
    TzeProjektBuchungslist noBookings;
    for (const TWriter& writer : writers) {
        SCOPED_TRACE(writer.Name);
        Reset();
        if (writer.EmptyLists)
            SaveScanList(Inst() / "Scanlist.bin", noScans, noBookings);
        if (!writer.Previous.empty())
            WriteFileBytes(writer.Written, writer.Previous);
        const std::string before = fs::exists(writer.Written) ? ReadFileBytes(writer.Written) : "";
        int faults = 0;
        bool through = false;
        // Every write of the first ones, then ever wider steps: the data file
        // alone takes thousands of writes.
        for (long long n = 1; n <= 200000 && !through; n += n < 24 ? 1 : n / 6) {
            SCOPED_TRACE("write " + std::to_string(n));
            const std::map<fs::path, std::string> inst = snapshot(Inst());
            const std::map<fs::path, std::string> outside = snapshot(out);
            TResult r =
                Ctl(Inst(), writer.Args, {{"QUARNEL_TEST_WRITE_FAULT", QString::number(n)}});
            ASSERT_TRUE(r.Code == 0 || r.Code == 1) << "crashed or killed: " << r.Code << r.Err;
            const bool full = r.Err.find("Datenträger voll") != std::string::npos;
            through = r.Code == 0 && !full;
            EXPECT_EQ(temporaries(Dir.Path()), std::vector<std::string>{});
            EXPECT_FALSE(ProbeDataFileLock(Inst()).Held());
            if (through)
                break;
            ++faults;
            // A write error names its file by its full path.
            EXPECT_TRUE(full) << r.Err;
            EXPECT_NE(r.Err.find(Dir.Path().string()), std::string::npos) << r.Err;
            if (r.Code == 1) {
                EXPECT_EQ(snapshot(Inst()), inst);
                EXPECT_EQ(snapshot(out), outside);
            }
        }
        EXPECT_TRUE(through) << "still failing after 200000 writes";
        EXPECT_GT(faults, 0) << "no write of this writer went through the fault hook";
        ASSERT_TRUE(fs::exists(writer.Written));
        EXPECT_NE(ReadFileBytes(writer.Written), before) << "the command wrote nothing";
    }
}
#endif

// Things that are not what they should be: a clear error on standard error,
// a non-zero exit, no abort.
TEST_F(CtlSafetyTest, WrongThingsAreNotReportedAsFine)
{
    const fs::path ini = Inst() / "Quarnel.ini";
    const std::string settings = ReadFileBytes(ini);
    fs::remove(ini);
    fs::create_directory(ini);
    TResult check = Ctl(Inst(), {"check"});
    EXPECT_EQ(check.Code, 1);
    EXPECT_EQ(check.Out.find("Quarnel.ini: gelesen"), std::string::npos) << check.Out;
    EXPECT_NE(check.Err.find("Quarnel.ini"), std::string::npos) << check.Err;
    for (const auto& args : std::vector<QStringList>{{"list", "scans"}, {"pickup"}}) {
        TResult r = Ctl(Inst(), args);
        EXPECT_EQ(r.Code, 1) << args.join(' ').toStdString();
        EXPECT_NE(r.Err.find("Fehler: "), std::string::npos) << r.Err;
    }
    fs::remove(ini);
    WriteFileBytes(ini, settings);

    const fs::path data = Inst() / "Scanlist.bin";
    fs::remove(data);
    fs::create_directory(data);
    for (const auto& args : std::vector<QStringList>{{"list", "scans"}, {"check"}, {"pickup"}}) {
        TResult r = Ctl(Inst(), args);
        EXPECT_EQ(r.Code, 1) << args.join(' ').toStdString();
        EXPECT_NE(r.Err.find("Scanlist.bin"), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out.find("Scanlist.bin: 0 Scans"), std::string::npos) << r.Out;
    }
    EXPECT_TRUE(fs::is_directory(data));
    fs::remove(data);
    WriteFileBytes(data, Prepared);

    // A damaged stream says so once, on standard error; standard output
    // stays what the command promises.
    TzeScanList list;
    TMemoryStream stream;
    TNoxWriteReader writer(stream);
    writer.WriteObject(&list);
    std::string nested;
    for (int i = 0; i < 50000; ++i)
        nested += stream.Bytes().substr(0, 9) + HexBytes("01 00 00 00");
    WriteFileBytes(data, nested);
    TResult list1 = Ctl(Inst(), {"list", "scans", "--format", "csv"});
    EXPECT_EQ(list1.Code, 1);
    EXPECT_EQ(list1.Out, "");
    EXPECT_NE(list1.Err.find("beschädigt"), std::string::npos) << list1.Err;
    WriteFileBytes(data, Prepared);
}

TEST_F(CtlSafetyTest, ReadOnlyInstallation)
{
    const fs::path mounted = Dir / "ro";
    fs::create_directory(mounted);
    if (::mount(Inst().c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a bind mount is not possible here (needs root)";
    if (::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
        0) {
        ::umount(mounted.c_str());
        GTEST_SKIP() << "a read-only remount is not possible here";
    }
    const std::string before = ReadFileBytes(Inst() / "Scanlist.bin");
    QProcess demo;
    demo.setProcessEnvironment(CtlEnvironment(fs::path()));
    demo.start(QUARNEL_DEMO_EXE, {QString::fromStdString((mounted / "sub").string())});
    const TResult demoRun = Finish(demo);
    for (const auto& [args, r] : std::vector<std::pair<QStringList, TResult>>{
             {{"pickup"}, Ctl(mounted, {"pickup"})},
             {{"read-scanners"}, Ctl(mounted, {"read-scanners"})},
             {{"export", QString::fromStdString((Dir / "x.csv").string())},
              Ctl(mounted, {"export", QString::fromStdString((Dir / "x.csv").string())})},
             {{"quarnel-demo"}, demoRun}}) {
        EXPECT_EQ(r.Code, 1) << args.join(' ').toStdString() << r.Err;
        EXPECT_NE(r.Err.find("Fehler: "), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("Read-only file system"), std::string::npos) << r.Err;
    }
    TResult list = Ctl(mounted, {"list", "scans"});
    EXPECT_EQ(list.Code, 0) << list.Err;
    ::umount(mounted.c_str());
    EXPECT_EQ(ReadFileBytes(Inst() / "Scanlist.bin"), before);
    EXPECT_FALSE(fs::exists(Dir / "x.csv"));
}

TEST_F(CtlSafetyTest, UnlockNamesTheHolderAndRefusesWhileItRuns)
{
    TResult free = Ctl(Inst(), {"unlock"});
    EXPECT_EQ(free.Code, 0);
    EXPECT_EQ(free.Out, "Die Daten sind nicht gesperrt.\n");

    // Held by a process that runs on this computer: this one.
    ASSERT_TRUE(TakeDataFileLock(Inst(), EncodeDateTime(2015, 3, 2, 7, 0, 0)));
    const std::string holder = "Die Sperre hält der Benutzer \"" + UserName() +
                               "\" auf diesem PC (Prozess " + std::to_string(CurrentProcessId()) +
                               ") seit 02.03.2015 07:00:00.\n";
    TResult running = Ctl(Inst(), {"unlock", "--yes"});
    EXPECT_EQ(running.Code, 3);
    EXPECT_EQ(running.Out, holder);
    EXPECT_NE(running.Err.find("läuft noch"), std::string::npos) << running.Err;
    EXPECT_TRUE(ProbeDataFileLock(Inst()).Held());

    // Its process is gone: unlock lifts it, but only with --yes.
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    TLockNote note = *ReadLockNote(Inst());
    note.Pid = child;
    WriteFileBytes(Inst() / LockNoteFileName, FormatLockNote(note));
    TResult declined = Ctl(Inst(), {"unlock"});
    EXPECT_EQ(declined.Code, 1);
    EXPECT_TRUE(ProbeDataFileLock(Inst()).Held());
    TResult lifted = Ctl(Inst(), {"unlock", "--yes"});
    EXPECT_EQ(lifted.Code, 0) << lifted.Err;
    EXPECT_NE(lifted.Out.find("(Prozess " + std::to_string(child) + ")"), std::string::npos);
    EXPECT_NE(lifted.Out.find("Sperre aufgehoben."), std::string::npos);
    EXPECT_FALSE(ProbeDataFileLock(Inst()).Held());
    EXPECT_EQ(Ctl(Inst(), {"pickup"}).Code, 0);

    // A lock without a note is lifted the same way.
    ::chmod((Inst() / "Scanlist.bin").c_str(), 0444);
    TResult unknown = Ctl(Inst(), {"unlock", "--yes"});
    EXPECT_EQ(unknown.Code, 0);
    EXPECT_NE(unknown.Out.find("Wer die Sperre hält, ist nicht bekannt."), std::string::npos);
    EXPECT_FALSE(ProbeDataFileLock(Inst()).Held());
}

// A lock whose holder was a process of this computer that no longer runs
// (its id gone, or given to a process that started at another time) is
// lifted by the next changing command with an "Info:" line naming it. A
// holder that runs, or one on another computer, keeps the lock: the
// command ends with 3 and says whose lock it is and what it did; check
// says the same without claiming the holder is unknown.
TEST_F(CtlSafetyTest, LockMessagesNameTheHolderAndAStaleOneIsLifted)
{
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const TDateTime since = EncodeDateTime(2015, 3, 2, 7, 0, 0);
    const long long init = ProcessStartTime(1).value_or(0);
    const std::string here = "auf diesem PC";
    struct
    {
        const char* what;
        std::string computer;
        long long pid, started;
        bool lifted;
        std::string where;
    } cases[] = {
        {"holder gone", ComputerName(), child, init, true, here},
        // This test process runs, but it is not the one that took the lock.
        {"id taken by another process", ComputerName(), CurrentProcessId(),
         ProcessStartTime(CurrentProcessId()).value_or(0) - 600, true, here},
        {"holder runs", ComputerName(), 1, init, false, here},
        {"other computer", "buero-2", child, init, false, "am PC \"buero-2\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        ::chmod((Inst() / "Scanlist.bin").c_str(), 0444);
        const TLockNote note{c.computer, "anna", c.pid, since, c.started};
        WriteFileBytes(Inst() / LockNoteFileName, FormatLockNote(note));
        const std::string holder = "Die Sperre hält der Benutzer \"anna\" " + c.where +
                                   " (Prozess " + std::to_string(c.pid) + ") seit " +
                                   "02.03.2015 07:00:00.";

        TResult check = Ctl(Inst(), {"check"});
        EXPECT_NE(check.Err.find("Scanlist.bin ist gesperrt. " + holder), std::string::npos)
            << check.Err;
        EXPECT_EQ(check.Err.find("unbekannt"), std::string::npos) << check.Err;
        EXPECT_EQ(check.Err.find("warten"), std::string::npos) << check.Err;
        EXPECT_EQ(check.Code, c.lifted ? 0 : 3) << check.Err;

        TResult rebuild = Ctl(Inst(), {"rebuild"});
        EXPECT_EQ(rebuild.Err.find("anderen PC"), std::string::npos) << rebuild.Err;
        if (c.lifted) {
            EXPECT_EQ(rebuild.Code, 0) << rebuild.Err;
            EXPECT_NE(rebuild.Err.find("Info: Sperre eines nicht mehr laufenden Programms "
                                       "aufgehoben: Benutzer \"anna\" auf diesem PC (Prozess " +
                                       std::to_string(c.pid) + ") seit 02.03.2015 07:00:00.\n"),
                      std::string::npos)
                << rebuild.Err;
            EXPECT_FALSE(ProbeDataFileLock(Inst()).Held());
        } else {
            EXPECT_EQ(rebuild.Code, 3);
            EXPECT_NE(rebuild.Err.find("Fehler: Die Daten sind gesperrt. " + holder +
                                       " Der Befehl wurde nicht ausgeführt und hat nichts "
                                       "geändert (Rückgabewert 3)."),
                      std::string::npos)
                << rebuild.Err;
            EXPECT_EQ(rebuild.Err.find("quarnelctl unlock --yes") != std::string::npos,
                      c.computer != ComputerName())
                << rebuild.Err;
            EXPECT_EQ(ReadLockNote(Inst())->Pid, c.pid);
            EXPECT_EQ(ReadFileBytes(Inst() / "Scanlist.bin"), Prepared);
        }
    }
    LiftDataFileLock(Inst());
}

// A window that runs and holds the lock keeps its unsaved changes in its
// recovery copy: the reading commands show them and say whose state they
// show in one "Info:" line; check tells the running window from an unclean
// end ("läuft").
TEST_F(CtlSafetyTest, ReadingCommandsShowTheRunningWindowsUnsavedChanges)
{
    const QStringList report = {"report", "times",      "--from",   "01.01.2000",
                                "--to",   "31.12.2099", "--format", "csv"};
    const TResult saved = Ctl(Inst(), report);
    ASSERT_EQ(saved.Code, 0) << saved.Err;
    ASSERT_GT(std::count(saved.Out.begin(), saved.Out.end(), '\n'), 1) << saved.Out;

    // The window's day: in the recovery copy only, Scanlist.bin still empty.
    {
        TScanListContent lists = LoadScanList(Inst() / "Scanlist.bin");
        TzePersonalScannerList none;
        SaveRecoveryCopy(Inst() / RecoveryFileName, *lists.Scans, *lists.Bookings, none);
        TzeScanList scans;
        TzeProjektBuchungslist bookings;
        SaveScanList(Inst() / "Scanlist.bin", scans, bookings);
        fs::last_write_time(Inst() / "Scanlist.bin",
                            fs::last_write_time(Inst() / RecoveryFileName) -
                                std::chrono::seconds(60));
    }
    const TLockNote note{ComputerName(), "anna", 1, EncodeDateTime(2015, 3, 2, 7, 0, 0),
                         ProcessStartTime(1).value_or(0)};
    WriteFileBytes(Inst() / LockNoteFileName, FormatLockNote(note));
    ::chmod((Inst() / "Scanlist.bin").c_str(), 0444);
    const std::string holder =
        "Quarnel läuft beim Benutzer \"anna\" auf diesem PC (Prozess 1) seit 02.03.2015 07:00:00";

    const TResult running = Ctl(Inst(), report);
    EXPECT_EQ(running.Code, 0) << running.Err;
    EXPECT_EQ(running.Out, saved.Out);
    EXPECT_EQ(running.Err, "Info: " + holder +
                               "; gezeigt wird sein aktueller Stand mit den noch nicht "
                               "gespeicherten Änderungen (Scanlist.recovery).\n");

    const TResult check = Ctl(Inst(), {"check"});
    EXPECT_EQ(check.Code, 3) << check.Err;
    EXPECT_NE(check.Err.find("Quarnel läuft dort."), std::string::npos) << check.Err;
    EXPECT_NE(check.Out.find("Scanlist.recovery vom "), std::string::npos) << check.Out;
    EXPECT_NE(check.Out.find(": Quarnel läuft beim Benutzer \"anna\""), std::string::npos)
        << check.Out;
    EXPECT_EQ(check.Err.find("nicht ordnungsgemäß"), std::string::npos) << check.Err;

    // The holder gone: the copy is what an unclean end left, the commands
    // read the saved state and say nothing about a holder.
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const TLockNote gone{ComputerName(), "anna", child, EncodeDateTime(2015, 3, 2, 7, 0, 0),
                         ProcessStartTime(1).value_or(0)};
    WriteFileBytes(Inst() / LockNoteFileName, FormatLockNote(gone));
    const TResult afterCrash = Ctl(Inst(), report);
    EXPECT_EQ(afterCrash.Err.find("Info: Quarnel läuft"), std::string::npos) << afterCrash.Err;
    EXPECT_EQ(std::count(afterCrash.Out.begin(), afterCrash.Out.end(), '\n'), 1)
        << afterCrash.Out; // the header alone
    const TResult unclean = Ctl(Inst(), {"check"});
    EXPECT_NE(unclean.Err.find("nicht ordnungsgemäß beendet"), std::string::npos) << unclean.Err;
    LiftDataFileLock(Inst());
    fs::remove(Inst() / RecoveryFileName);
}

// A recovery copy of a window that did not end normally: check names it
// with its time and the way to take it over; the changing commands refuse
// until then.
TEST_F(CtlSafetyTest, CheckReportsAWaitingRecoveryCopy)
{
    const fs::path copy = Inst() / RecoveryFileName;
    WriteFileBytes(copy, "lists of a window");
    const auto listTime = fs::last_write_time(Inst() / "Scanlist.bin");
    fs::last_write_time(copy, listTime + std::chrono::seconds(90));
    TResult check = Ctl(Inst(), {"check"});
    EXPECT_EQ(check.Code, 1);
    EXPECT_NE(check.Err.find("Fehler: Scanlist.recovery vom "), std::string::npos) << check.Err;
    EXPECT_NE(check.Err.find("nicht ordnungsgemäß beendet"), std::string::npos) << check.Err;
    EXPECT_NE(check.Err.find(copy.string()), std::string::npos) << check.Err;
    EXPECT_NE(check.Err.find("--yes"), std::string::npos) << check.Err;
    TResult pickup = Ctl(Inst(), {"pickup"});
    EXPECT_EQ(pickup.Code, 1);
    EXPECT_TRUE(fs::exists(copy));

    // Older than Scanlist.bin: a leftover the next start archives, no
    // problem.
    fs::last_write_time(copy, listTime - std::chrono::seconds(90));
    check = Ctl(Inst(), {"check"});
    EXPECT_EQ(check.Err.find("Scanlist.recovery"), std::string::npos) << check.Err;
    EXPECT_NE(check.Out.find("Scanlist.recovery: älter als Scanlist.bin"), std::string::npos)
        << check.Out;
    EXPECT_EQ(check.Code, 0) << check.Err;
}

// Folders named like exchange files are never taken over; check and the
// pick-up name them and fail, the files beside them are still taken.
TEST_F(CtlSafetyTest, FoldersNamedLikeExchangeFilesAreNamed)
{
    const std::vector<std::string> names = {"MS55.scn", "manual__2015.mbn", "autoscan_x.bin"};
    for (const std::string& name : names)
        fs::create_directory(Inst() / name);
    TExpected expected = WriteExchangeFiles(1);
    TResult check = Ctl(Inst(), {"check"});
    EXPECT_EQ(check.Code, 1);
    TResult pickup = Ctl(Inst(), {"pickup"});
    EXPECT_EQ(pickup.Code, 1);
    for (const std::string& name : names) {
        const std::string text =
            "Fehler: \"" + (Inst() / name).string() + "\" ist ein Ordner, keine Austauschdatei";
        EXPECT_NE(check.Err.find(text), std::string::npos) << check.Err;
        EXPECT_NE(pickup.Err.find(text), std::string::npos) << pickup.Err;
        EXPECT_TRUE(fs::is_directory(Inst() / name));
    }
    for (const std::string& name : names)
        fs::remove(Inst() / name);
    PickUpEverything();
    ExpectArrivedOnce(expected);
}

// Killed at every rename of a run, and at every fsync of an export (its
// file's among them), with the export file inside and outside the
// installation: the next command runs without unlock, the export's lines
// and the marked bookings agree, and no scan or booking is lost or doubled.
TEST_F(CtlSafetyTest, KilledAtEveryRenameOrSyncLosesNothing)
{
    if (!StraceWorks())
        GTEST_SKIP() << "strace cannot trace here (not installed, or ptrace forbidden)";
    const QString renames = "rename,renameat,renameat2";
    const fs::path inside = Inst() / "zeiten.csv", outside = Dir / "out" / "zeiten.csv";
    fs::create_directories(outside.parent_path());
    struct
    {
        const char* what;
        QStringList args;
        QString calls;
        fs::path exportFile; // empty: no export
        bool exchangeFiles;
    } cases[] = {
        {"export inside",
         {"export", QString::fromStdString(inside.string())},
         renames,
         inside,
         false},
        {"export outside",
         {"export", QString::fromStdString(outside.string())},
         renames,
         outside,
         false},
        {"export inside, fsync",
         {"export", QString::fromStdString(inside.string())},
         "fsync",
         inside,
         false},
        {"export outside, fsync",
         {"export", QString::fromStdString(outside.string())},
         "fsync",
         outside,
         false},
        {"rebuild", {"rebuild"}, renames, {}, false},
        {"pickup", {"pickup"}, renames, {}, true},
        {"read-scanners", {"read-scanners"}, renames, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // What the lists hold after each run, killed or not, once everything
        // waiting was taken: the same every time.
        std::set<std::pair<int, int>> counts;
        int killed = 0;
        for (int n = 1; n <= 60; ++n) {
            SCOPED_TRACE("killed at call " + std::to_string(n));
            Reset();
            // The rest goes beside the killed export's file, whose folder
            // that export cleans of a killed one's temporary file.
            const fs::path second =
                c.exportFile.empty() ? fs::path() : c.exportFile.parent_path() / "rest.csv";
            for (const fs::path& file : {inside, outside, second})
                fs::remove(file);
            TExpected expected;
            if (c.exchangeFiles)
                expected = WriteExchangeFiles(0);
            TResult run = CtlKilledAt(Inst(), c.args, c.calls, n);
            if (run.Code != -1) {
                // Fewer calls than n: the whole run, which must succeed.
                EXPECT_EQ(run.Code, 0) << run.Err;
            } else {
                ++killed;
                ExpectLoadableAndClean();
                // The next command lifts the dead holder's lock by itself.
                TResult next = Ctl(Inst(), {"pickup"});
                EXPECT_EQ(next.Code, 0) << next.Err;
                EXPECT_EQ(next.Err.find("Fehler"), std::string::npos) << next.Err;
            }
            if (!c.exportFile.empty()) {
                // The killed export reached the disk whole (file and marks)
                // or not at all; the next export writes the rest.
                const std::vector<std::string> first = LinesOf(c.exportFile);
                EXPECT_EQ(MarkedBookings(Inst()), static_cast<int>(first.size()));
                EXPECT_TRUE(first.empty() || first.size() == 39u) << first.size();
                TResult rest = Ctl(Inst(), {"export", QString::fromStdString(second.string())});
                ASSERT_EQ(rest.Code, 0) << rest.Err;
                std::vector<std::string> lines = LinesOf(second);
                lines.insert(lines.end(), first.begin(), first.end());
                EXPECT_EQ(lines.size(), 39u);
                EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), 39u);
                EXPECT_EQ(MarkedBookings(Inst()), 39);
                EXPECT_EQ(FilesEndingIn(outside.parent_path(), ".tmp"), std::vector<std::string>{});
                EXPECT_EQ(FilesEndingIn(Dir.Path(), ".tmp"), std::vector<std::string>{});
            }
            PickUpEverything();
            if (c.exchangeFiles)
                ExpectArrivedOnce(expected);
            ExpectNoLeftovers();
            auto lists = LoadScanList(Inst() / "Scanlist.bin");
            counts.emplace(lists.Scans->Count(), lists.Bookings->Count());
            if (run.Code != -1)
                break;
        }
        EXPECT_GT(killed, 0);
        EXPECT_EQ(counts.size(), 1u) << "the lists differ between kills";
    }
}

} // namespace
