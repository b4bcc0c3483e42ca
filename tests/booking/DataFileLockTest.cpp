#include "booking/DataFileLock.h"
#include "TestSupport.h"
#include "booking/DomainData.h"
#include "booking/RunMode.h"
#include "persist/Processes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

namespace fs = std::filesystem;

namespace {

const TDateTime Monday = EncodeDateTime(2015, 3, 2, 7, 0, 0);

class DataFileLockTest : public ::testing::Test
{
protected:
    void SetUp() override { WriteFileBytes(Data, "lists"); }
    void WriteNote(const std::string& computer, long long pid)
    {
        TLockNote note{computer, "anna", pid, Monday};
        WriteFileBytes(Dir / LockNoteFileName, FormatLockNote(note));
    }
    unsigned Mode() const
    {
        struct stat st;
        EXPECT_EQ(::stat(Data.c_str(), &st), 0);
        return st.st_mode & 0777;
    }

    TTempDir Dir;
    fs::path Data = Dir / "Scanlist.bin";
};

TEST_F(DataFileLockTest, NoteNamesTheHolderAndGoesWithTheRelease)
{
    ::chmod(Data.c_str(), 0644);
    ASSERT_TRUE(TakeDataFileLock(Dir.Path(), Monday));
    EXPECT_EQ(Mode(), 0444u);
    std::optional<TLockNote> note = ReadLockNote(Dir.Path());
    ASSERT_TRUE(note);
    EXPECT_EQ(note->Computer, ComputerName());
    EXPECT_EQ(note->User, UserName());
    EXPECT_EQ(note->Pid, CurrentProcessId());
    EXPECT_EQ(note->Since, Monday);
    EXPECT_EQ(ReadFileBytes(Dir / LockNoteFileName),
              "Computer=" + ComputerName() + "\nUser=" + UserName() + "\nPid=" +
                  std::to_string(CurrentProcessId()) + "\nSince=2015-03-02 07:00:00\nStarted=" +
                  std::to_string(*ProcessStartTime(CurrentProcessId())) + "\n");

    TLockState held;
    EXPECT_FALSE(TakeDataFileLock(Dir.Path(), Monday, &held));
    EXPECT_TRUE(held.Attribute);
    ASSERT_TRUE(held.Holder);
    EXPECT_FALSE(held.Stale());
    EXPECT_EQ(LockHolderText(held),
              "Die Sperre hält der Benutzer \"" + UserName() + "\" auf diesem PC (Prozess " +
                  std::to_string(CurrentProcessId()) + ") seit 02.03.2015 07:00:00.");
    held.Holder->Computer = "buero-2";
    EXPECT_EQ(LockHolderText(held),
              "Die Sperre hält der Benutzer \"" + UserName() + "\" am PC \"buero-2\" (Prozess " +
                  std::to_string(CurrentProcessId()) + ") seit 02.03.2015 07:00:00.");

    ReleaseDataFileLock(Dir.Path());
    EXPECT_FALSE(fs::exists(Dir / LockNoteFileName));
    EXPECT_EQ(Mode(), 0644u);
    EXPECT_FALSE(ProbeDataFileLock(Dir.Path()).Held());
}

TEST_F(DataFileLockTest, NoteParsing)
{
    TLockNote note{"buero-1", "Günter", 4711, Monday + 0.5};
    std::optional<TLockNote> back = ParseLockNote(FormatLockNote(note));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Computer, "buero-1");
    EXPECT_EQ(back->User, "Günter");
    EXPECT_EQ(back->Pid, 4711);
    EXPECT_EQ(back->Since, Monday + 0.5);
    EXPECT_TRUE(ParseLockNote("Computer=a\r\nPid=3\r\n")); // written elsewhere with CR LF
    EXPECT_FALSE(ParseLockNote(""));
    EXPECT_FALSE(ParseLockNote("Computer=a\nPid=x\n"));
    EXPECT_FALSE(ParseLockNote("Pid=3\n"));
}

// Who holds the lock decides what a start may do with it.
TEST_F(DataFileLockTest, HoldersRunningGoneOrUnknown)
{
    const long long ended = EndedProcessId();
    struct
    {
        const char* what;
        bool attribute;
        const char* computer; // none: no note
        long long pid;
        bool taken, stale;
    } cases[] = {
        // A running process of this computer (pid 1 always runs).
        {"running holder", true, "", 1, false, false},
        {"running holder while taking", false, "", 1, false, false},
        // Its process is gone: the start offers to lift the lock.
        {"stale holder", true, "", ended, false, true},
        // Gone while taking or releasing: a leftover, removed silently.
        {"leftover note", false, "", ended, true, false},
        // Another computer: nothing tells whether it still runs.
        {"other computer", true, "elsewhere", ended, false, false},
        {"other computer while taking", false, "elsewhere", ended, false, false},
        // An older version or a hand: attribute without note.
        {"unknown holder", true, nullptr, 0, false, false},
    };
    for (const auto& c : cases) {
        ::chmod(Data.c_str(), c.attribute ? 0444 : 0644);
        fs::remove(Dir / LockNoteFileName);
        if (c.computer)
            WriteNote(*c.computer ? c.computer : ComputerName(), c.pid);
        TLockState held;
        EXPECT_EQ(TakeDataFileLock(Dir.Path(), Monday, &held), c.taken) << c.what;
        if (c.taken) {
            EXPECT_TRUE(ReadLockNote(Dir.Path())->ThisProcess()) << c.what;
            EXPECT_EQ(Mode(), 0444u) << c.what;
            ReleaseDataFileLock(Dir.Path());
            continue;
        }
        EXPECT_TRUE(held.Held()) << c.what;
        EXPECT_EQ(held.Stale(), c.stale) << c.what;
        EXPECT_EQ(held.Holder.has_value(), c.computer != nullptr) << c.what;
        if (!c.computer) {
            EXPECT_EQ(LockHolderText(held), "Wer die Sperre hält, ist nicht bekannt.");
        }
        // Refused: nothing changed.
        EXPECT_EQ(Mode(), c.attribute ? 0444u : 0644u) << c.what;
        if (c.computer) {
            EXPECT_EQ(ReadLockNote(Dir.Path())->Pid, c.pid) << c.what;
        }
        // Lifting clears both, whoever held it.
        LiftDataFileLock(Dir.Path());
        EXPECT_FALSE(ProbeDataFileLock(Dir.Path()).Held()) << c.what;
        EXPECT_EQ(Mode(), 0644u) << c.what;
    }
}

// A process id the system gave to another process does not make the lock's
// holder run: the holder died and the lock is stale. The note records when
// its process started; the start times come from /proc.
TEST_F(DataFileLockTest, AnIdTakenByAnotherProcessIsStale)
{
    const long long ended = EndedProcessId();
    EXPECT_FALSE(ProcessStartTime(ended));
    std::optional<long long> own = ProcessStartTime(CurrentProcessId());
    ASSERT_TRUE(own);
    EXPECT_LE(*own, static_cast<long long>(::time(nullptr)));
    EXPECT_GT(*own, static_cast<long long>(::time(nullptr)) - 24 * 3600);
    std::optional<long long> init = ProcessStartTime(1);
    ASSERT_TRUE(init);
    EXPECT_EQ(CurrentLockNote(Monday).Started, *own);

    struct
    {
        const char* what;
        long long pid;
        long long started;
        bool stale;
    } cases[] = {
        {"the holder runs", 1, *init, false},
        {"its id is another process's", 1, *init + 600, true},
        {"its id is gone", ended, *own, true},
        {"a note of an older version, the id runs", 1, 0, false},
        {"this process, whatever the note says", CurrentProcessId(), *own - 600, false},
    };
    for (const auto& c : cases) {
        TLockNote note{ComputerName(), "anna", c.pid, Monday, c.started};
        std::optional<TLockNote> read = ParseLockNote(FormatLockNote(note));
        ASSERT_TRUE(read) << c.what;
        EXPECT_EQ(read->Started, c.started) << c.what;
        EXPECT_EQ(read->Stale(), c.stale) << c.what;
        EXPECT_EQ(read->Running(), !c.stale) << c.what;
        note.Computer = "buero-2";
        EXPECT_FALSE(note.Stale()) << c.what;
        EXPECT_FALSE(note.Running()) << c.what;
    }
}

// Without Scanlist.bin no attribute can be set; the note alone keeps a
// second process out, so a new installation cannot get two writers.
TEST_F(DataFileLockTest, NoteLocksAnInstallationWithoutDataFile)
{
    fs::remove(Data);
    WriteNote(ComputerName(), 1);
    TLockState held;
    EXPECT_FALSE(TakeDataFileLock(Dir.Path(), Monday, &held));
    EXPECT_EQ(DetermineRunMode({}, Dir.Path()), rmReadOnly);
    fs::remove(Dir / LockNoteFileName);
    EXPECT_EQ(DetermineRunMode({}, Dir.Path()), rmNormal);
    EXPECT_FALSE(fs::exists(Data));
    EXPECT_TRUE(fs::exists(Dir / LockNoteFileName));
}

TEST_F(DataFileLockTest, TakingTheLockRemovesLeftoverTemporaryFiles)
{
    const std::string here = "." + ComputerName() + "-";
    const fs::path dead =
        Dir / ("Scanlist.bin" + here + std::to_string(EndedProcessId()) + "-0.tmp");
    const fs::path alive =
        Dir / ("Scanlist.bin" + here + std::to_string(CurrentProcessId()) + "-99.tmp");
    WriteFileBytes(dead, std::string(1000, 'x'));
    WriteFileBytes(alive, "y");
    ASSERT_TRUE(TakeDataFileLock(Dir.Path(), Monday));
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(alive));
}

// Many processes start at the same moment: exactly one gets the lock, with
// and without a data file. Testing and setting the attribute let several
// through.
TEST_F(DataFileLockTest, ExactlyOneOfManyProcessesStartingAtOnceGetsTheLock)
{
    for (bool dataFile : {true, false}) {
        for (int round = 0; round < 15; ++round) {
            LiftDataFileLock(Dir.Path());
            if (dataFile)
                ::chmod(Data.c_str(), 0644);
            else
                fs::remove(Data);
            // Children wait for go, report, and stay alive until release:
            // a winner that ended would leave a note of a process that no
            // longer runs, which the next start may rightly take over.
            int go[2], results[2], release[2];
            ASSERT_EQ(::pipe(go), 0);
            ASSERT_EQ(::pipe(results), 0);
            ASSERT_EQ(::pipe(release), 0);
            std::vector<pid_t> children;
            for (int i = 0; i < 6; ++i) {
                pid_t child = ::fork();
                if (child == 0) {
                    ::close(go[1]);
                    ::close(release[1]);
                    char c;
                    (void)!::read(go[0], &c, 1);
                    char result = '2';
                    try {
                        result = TakeDataFileLock(Dir.Path(), Monday) ? '0' : '1';
                    } catch (...) {
                    }
                    (void)!::write(results[1], &result, 1);
                    (void)!::read(release[0], &c, 1);
                    ::_exit(0);
                }
                children.push_back(child);
            }
            ::close(go[0]);
            ::close(go[1]); // all children start now
            ::close(results[1]);
            ::close(release[0]);
            int winners = 0, errors = 0;
            for (size_t i = 0; i < children.size(); ++i) {
                char result = '2';
                (void)!::read(results[0], &result, 1);
                winners += result == '0';
                errors += result == '2';
            }
            ::close(release[1]);
            ::close(results[0]);
            for (pid_t child : children)
                ::waitpid(child, nullptr, 0);
            EXPECT_EQ(winners, 1) << "round " << round << (dataFile ? "" : " without data file");
            EXPECT_EQ(errors, 0);
        }
    }
}

} // namespace
