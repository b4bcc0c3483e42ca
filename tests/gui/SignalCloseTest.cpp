// The program ended from outside: logout and shutdown send SIGTERM, Ctrl+C
// SIGINT, a closed terminal SIGHUP. The window closes as its close button
// does and asks nothing; a second signal during that close ends the
// process at once.

#include "ErpInstallation.h"
#include "TestSupport.h"
#include "booking/DataFileLock.h"
#include "booking/DomainData.h"
#include "booking/Settings.h"
#include "booking/SettingsFile.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

const TDateTime Monday = EncodeDate(2015, 3, 2);

// ERP data, a settings file pointing at them and one open booking.
void WriteInstallation(const TTempDir& dir)
{
    WriteSmallErpInstallation(dir.Path());
    TzeScanList scans;
    TzeProjektBuchungslist bookings;
    bookings.AddBooking(1, "S1", "P1234/14", Monday + EncodeTime(7, 0, 0),
                        Monday + EncodeTime(7, 0, 0), 0, "", "");
    SaveScanList(dir / "Scanlist.bin", scans, bookings);
}

struct TSignalled
{
    bool NormalExit = false;
    int ExitCode = -1;
    std::string Log;
};

// Runs the program with its end typed into the booking, waits until the
// edit is done and sends the signals, one right after the other.
TSignalled EditAndSignal(const TTempDir& dir, const std::vector<int>& signalNumbers)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUARNEL_DIR", QString::fromStdString(dir.Path().string()));
    env.insert("QUARNEL_TEST_EDIT", "0:4=16:30:00");
    process.setProcessEnvironment(env);
    process.start(QUARNEL_SCREENSHOTS_EXE, QStringList{});
    EXPECT_TRUE(process.waitForStarted(10000));
    const std::filesystem::path log = dir / "quarnel-screenshots.log";
    bool edited = false;
    for (int i = 0; i < 300 && !edited; ++i) {
        edited = ReadFileBytes(log).find("Testbearbeitung ausgeführt") != std::string::npos;
        if (!edited)
            QThread::msleep(100);
    }
    EXPECT_TRUE(edited) << ReadFileBytes(log);
    for (int signal : signalNumbers)
        ::kill(static_cast<pid_t>(process.processId()), signal);
    EXPECT_TRUE(process.waitForFinished(30000));
    TSignalled run;
    run.NormalExit = process.exitStatus() == QProcess::NormalExit;
    run.ExitCode = process.exitCode();
    run.Log = ReadFileBytes(log);
    return run;
}

bool Writable(const std::filesystem::path& file)
{
    struct stat st;
    return ::stat(file.c_str(), &st) == 0 && (st.st_mode & 0200) != 0;
}

} // namespace

TEST(SignalClose, EachSignalSavesTheEditReleasesTheLockAndEndsWithZero)
{
    RegisterDomainClasses(); // this program's main() knows no records
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        TTempDir dir;
        WriteInstallation(dir);
        TSignalled run = EditAndSignal(dir, {signal});
        EXPECT_TRUE(run.NormalExit);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_NE(run.Log.find(" empfangen: Quarnel wird beendet"), std::string::npos) << run.Log;
        EXPECT_NE(run.Log.find("finalizing Zeiterfassung_mainU"), std::string::npos) << run.Log;
        EXPECT_FALSE(std::filesystem::exists(dir / LockNoteFileName));
        EXPECT_TRUE(Writable(dir / "Scanlist.bin"));
        EXPECT_FALSE(std::filesystem::exists(dir / RecoveryFileName));
        TScanListContent saved = LoadScanList(dir / "Scanlist.bin");
        ASSERT_EQ(saved.Bookings->Count(), 1);
        EXPECT_EQ((*saved.Bookings)[0]->End, Monday + EncodeTime(16, 30, 0));
    }
}

// The second signal ends the process where it is: the data file is the old
// one or the new one, whole, and the recovery copy holds the edit for the
// next start. Two different signals, so that the kernel cannot merge them
// into one: SIGINT is delivered first, SIGTERM comes during its close.
TEST(SignalClose, SecondSignalEndsAtOnceAndLeavesTheRecoveryCopy)
{
    RegisterDomainClasses();
    TTempDir dir;
    WriteInstallation(dir);
    TSignalled run = EditAndSignal(dir, {SIGINT, SIGTERM});
    EXPECT_FALSE(run.NormalExit && run.ExitCode == 0) << run.Log;
    TScanListContent saved = LoadScanList(dir / "Scanlist.bin");
    ASSERT_EQ(saved.Bookings->Count(), 1);
    const TDateTime end = (*saved.Bookings)[0]->End;
    EXPECT_TRUE(end == 0 || end == Monday + EncodeTime(16, 30, 0)) << end;
    ASSERT_TRUE(std::filesystem::exists(dir / RecoveryFileName));
}
