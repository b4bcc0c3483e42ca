// A normal run killed at random points while it writes its recovery copy
// or saves at its close: the next start has every change the run had
// completed, once, and every file loads.

#include "TestSupport.h"
#include "booking/DataFileLock.h"
#include "booking/DomainData.h"
#include "session/Session.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>

#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Number of changes the helper is asked to make; CountScan finds change i as a scan whose barcode
// is "P" followed by i.
const int Changes = 25;

struct THelperRun
{
    // Stays -1 when no numeric line was printed; otherwise it holds the last number printed, since
    // each later line overwrites it.
    int Acknowledged = -1; // the last change the helper reported complete
    bool Closed = false;
    bool Killed = false;
};

// A negative killAfter lets the helper run to its end. Otherwise it sleeps that long and sends
// SIGKILL only if the helper still runs. On stdout, "closed" marks a normal close, and every other
// line is read with stoi as a change number.
THelperRun RunHelper(const fs::path& dir, std::chrono::microseconds killAfter)
{
    QProcess process;
    process.start(QUARNEL_KILL_HELPER,
                  {QString::fromStdString(dir.string()), QString::number(Changes)});
    EXPECT_TRUE(process.waitForStarted(10000));
    if (killAfter.count() >= 0) {
        std::this_thread::sleep_for(killAfter);
        if (process.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    }
    EXPECT_TRUE(process.waitForFinished(60000));
    THelperRun run;
    // A helper that ended before the signal reached it counts as not killed, even though a kill
    // delay was given.
    run.Killed = process.exitStatus() == QProcess::CrashExit;
    std::istringstream out(process.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(out, line);) {
        if (line == "closed")
            run.Closed = true;
        else
            run.Acknowledged = std::stoi(line);
    }
    // The exit code is only meaningful after a normal exit.
    if (!run.Killed) {
        EXPECT_EQ(process.exitCode(), 0);
    }
    return run;
}

// Counting matters here: for i = 3 it counts "P3" barcodes, so 0 means the change was lost and 2
// means it was applied twice.
int CountScan(const TzeScanList& scans, int i)
{
    int found = 0;
    for (int k = 0; k < scans.Count(); ++k)
        found += scans.Item(k)->Barcode == "P" + std::to_string(i);
    return found;
}

TEST(SessionKill, KilledWhileWritingTheCopyOrSavingLosesNoCompletedChange)
{
    TTempDir dir;
    // A list large enough that writing it takes a while.
    {
        TzeScanList scans;
        TzeProjektBuchungslist bookings;
        for (int i = 0; i < 20000; ++i)
            scans.AddScan("S2", "M" + std::to_string(i), "Code 128",
                          EncodeDate(2014, 1, 1) + i * OneMinute, "");
        SaveScanList(dir / "Scanlist.bin", scans, bookings);
    }
    const std::string prepared = ReadFileBytes(dir / "Scanlist.bin");
    // Each trial starts from the same prepared Scanlist.bin, with no recovery copy and no lock, so
    // no trial inherits the state of an earlier one.
    auto reset = [&] {
        LiftDataFileLock(dir.Path());
        fs::remove(dir / RecoveryFileName);
        WriteFileBytes(dir / "Scanlist.bin", prepared);
    };
    QElapsedTimer timer;
    timer.start();
    // The unkilled run gives the duration in microseconds. Kill delays are drawn from 10% to 110%
    // of it; a total of 2,000,000 gives 200,000 to 2,200,000, so some helpers finish first.
    THelperRun full = RunHelper(dir.Path(), std::chrono::microseconds(-1));
    const long long total = timer.nsecsElapsed() / 1000;
    ASSERT_TRUE(full.Closed);
    ASSERT_EQ(full.Acknowledged, Changes - 1);

    // The seed is traced so the drawn delays of a failing run can be drawn again.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int killed = 0;
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        reset();
        auto delay = std::chrono::microseconds(
            std::uniform_int_distribution<long long>(total / 10, total * 11 / 10)(random));
        THelperRun run = RunHelper(dir.Path(), delay);
        killed += run.Killed;

        // The next start: lift the dead run's lock, take its last session.
        TRecordingDialogs ui;
        TzeSession session(dir.Path(), ui);
        TzeSession::TStartOptions options;
        options.TakeOverOldSettings = false;
        options.LoadMasterData = false;
        options.Documents = TzeSession::TDocumentLoad::None;
        ASSERT_NO_THROW(session.StartUp(options));
        ASSERT_EQ(session.RunMode(), rmNormal);
        if (run.Closed) {
            EXPECT_TRUE(ui.Messages.empty()); // nothing to recover after a normal close
        }
        for (int i = 0; i < Changes; ++i) {
            int found = CountScan(session.Scans(), i);
            // An acknowledged change must appear exactly once. A later one may have been written
            // before the kill, but never twice.
            if (i <= run.Acknowledged) {
                EXPECT_EQ(found, 1) << "change " << i << " of " << run.Acknowledged;
            } else {
                EXPECT_LE(found, 1) << "change " << i;
            }
        }
        // All 20000 prepared scans must survive, plus at most one scan per change.
        EXPECT_GE(session.Scans().Count(), 20000);
        EXPECT_LE(session.Scans().Count(), 20000 + Changes);
        session.ShutDown({});
        // The close saved it all; nothing of the dead run is left.
        EXPECT_FALSE(fs::exists(dir / RecoveryFileName));
        EXPECT_FALSE(ProbeDataFileLock(dir.Path()).Held());
        for (const auto& e : fs::directory_iterator(dir.Path()))
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
    // At least one of the 12 trials must really have been killed.
    EXPECT_GT(killed, 0);
}

} // namespace
