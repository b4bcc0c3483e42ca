// Two office users of one group share one installation folder: while the
// first user's window is open the second user's window only reads; once
// the first window has closed, the second user's window takes the lock and
// saves. Both windows run as real Unix users (runuser), so the test needs
// root and the users scripts/test.sh creates; it skips otherwise.

#include "ErpInstallation.h"
#include "TestSupport.h"
#include "booking/DataFileLock.h"
#include "booking/DomainData.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const TDateTime Monday = EncodeDate(2015, 3, 2);

std::string EnvText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Hands a file or folder to the user and the office group, group-writable
// and setgid for folders, as the administrator sets up the shared folder.
void GiveToOffice(const fs::path& path, uid_t owner, gid_t group)
{
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const mode_t mode = S_ISDIR(st.st_mode) ? 02775 : 0664;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

class OfficeUsersWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "runs the windows as the office users, which needs root";
        FUserA = EnvText("QUARNEL_TEST_USER_A");
        FUserB = EnvText("QUARNEL_TEST_USER_B");
        const std::string group = EnvText("QUARNEL_TEST_OFFICE_GROUP");
        const passwd* a = FUserA.empty() ? nullptr : ::getpwnam(FUserA.c_str());
        const passwd* b = FUserB.empty() ? nullptr : ::getpwnam(FUserB.c_str());
        const struct group* office = group.empty() ? nullptr : ::getgrnam(group.c_str());
        if (!a || !b || !office)
            GTEST_SKIP() << "office group and users missing (scripts/test.sh creates them "
                            "and names them in QUARNEL_TEST_OFFICE_GROUP, "
                            "QUARNEL_TEST_USER_A, QUARNEL_TEST_USER_B)";
        FUidA = a->pw_uid;
        FUidB = b->pw_uid;
        FGroup = office->gr_gid;

        // The program where the users may start it: the build folder may be
        // closed to them.
        ASSERT_EQ(::chmod(FTemp.Path().c_str(), 0755), 0);
        fs::create_directory(FTemp / "bin");
        FExe = FTemp / "bin" / fs::path(QUARNEL_SCREENSHOTS_EXE).filename();
        fs::copy_file(QUARNEL_SCREENSHOTS_EXE, FExe);
        ASSERT_EQ(::chmod(FExe.c_str(), 0755), 0);

        // The installation, made by root and handed to the group: ERP data
        // and one open booking for the second user to end.
        FDir = FTemp / "inst";
        fs::create_directory(FDir);
        WriteSmallErpInstallation(FDir);
        TzeScanList scans;
        TzeProjektBuchungslist bookings;
        bookings.AddBooking(1, "S1", "P1234/14", Monday + EncodeTime(7, 0, 0),
                            Monday + EncodeTime(7, 0, 0), 0, "", "");
        SaveScanList(FDir / "Scanlist.bin", scans, bookings);
        GiveToOffice(FDir, 0, FGroup);
        for (const auto& entry : fs::recursive_directory_iterator(FDir))
            GiveToOffice(entry.path(), 0, FGroup);
        for (const auto& [name, uid] : {std::pair{"config-a", FUidA}, {"config-b", FUidB}}) {
            fs::create_directory(FTemp / name);
            ASSERT_EQ(::chown((FTemp / name).c_str(), uid, FGroup), 0);
        }
    }

    // Starts the window as USER (umask 022, Debian's default); EDIT is
    // typed into a cell once the documents are in, AUTOCLOSE closes it.
    void Start(QProcess& process, const std::string& user, const char* config, const QString& edit,
               int autocloseMs)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUARNEL_DIR", QString::fromStdString(FDir.string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((FTemp / config).string()));
        if (!edit.isEmpty())
            env.insert("QUARNEL_TEST_EDIT", edit);
        if (autocloseMs > 0)
            env.insert("QUARNEL_AUTOCLOSE_MS", QString::number(autocloseMs));
        process.setProcessEnvironment(env);
        process.start("runuser", {"-u", QString::fromStdString(user), "--", "sh", "-c",
                                  "umask 022; exec \"$0\"", QString::fromStdString(FExe.string())});
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    std::string Log() const { return ReadFileBytes(FDir / "quarnel-screenshots.log"); }

    TTempDir FTemp;
    fs::path FDir, FExe;
    std::string FUserA, FUserB;
    uid_t FUidA = 0, FUidB = 0;
    gid_t FGroup = 0;
};

pid_t LockHolderPid(const fs::path& note)
{
    const std::string text = ReadFileBytes(note);
    const size_t at = text.find("Pid=");
    return at == std::string::npos ? 0 : static_cast<pid_t>(std::atoi(text.c_str() + at + 4));
}

} // namespace

TEST_F(OfficeUsersWindow, SecondUsersWindowWritesOnceTheFirstUsersWindowHasClosed)
{
    RegisterDomainClasses(); // this program's main() knows no records
    const std::string original = ReadFileBytes(FDir / "Scanlist.bin");

    // The first user's window takes the lock and stays open.
    QProcess first;
    Start(first, FUserA, "config-a", {}, 0);
    pid_t holder = 0;
    for (int i = 0; i < 300 && holder == 0; ++i) {
        holder = LockHolderPid(FDir / LockNoteFileName);
        if (holder == 0)
            QThread::msleep(100);
    }
    ASSERT_NE(holder, 0) << "the first window never took the lock: " << Log();
    EXPECT_NE(ReadFileBytes(FDir / LockNoteFileName).find("User=" + FUserA), std::string::npos);

    // Meanwhile the second user's window only reads: its edit is not saved
    // and the first user's lock stays.
    QProcess blocked;
    Start(blocked, FUserB, "config-b", "0:4=16:30:00", 1500);
    EXPECT_TRUE(blocked.waitForFinished(30000));
    EXPECT_EQ(blocked.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(blocked.exitCode(), 0) << Log();
    EXPECT_EQ(ReadFileBytes(FDir / "Scanlist.bin"), original);
    EXPECT_EQ(LockHolderPid(FDir / LockNoteFileName), holder);

    // The first window closes (a logout closes it as its close button
    // does) and gives the lock back.
    ASSERT_EQ(::kill(holder, SIGTERM), 0);
    EXPECT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0) << Log();
    EXPECT_FALSE(fs::exists(FDir / LockNoteFileName)) << Log();

    // Now the second user's window takes the lock and saves its edit.
    QProcess second;
    Start(second, FUserB, "config-b", "0:4=16:30:00", 3000);
    EXPECT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << Log();
    EXPECT_NE(Log().find("Testbearbeitung ausgeführt"), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(FDir / LockNoteFileName));
    TScanListContent saved = LoadScanList(FDir / "Scanlist.bin");
    ASSERT_EQ(saved.Bookings->Count(), 1);
    EXPECT_EQ((*saved.Bookings)[0]->End, Monday + EncodeTime(16, 30, 0));
    struct stat st;
    ASSERT_EQ(::stat((FDir / "Scanlist.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, FUidB);
    EXPECT_EQ(st.st_gid, FGroup);
    EXPECT_EQ(st.st_mode & 0060, 0060u) << "the first user could not write the next save";
}
