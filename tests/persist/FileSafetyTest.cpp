/*
 * Checks the file-safety helpers, in five groups. Temporary names take the form
 * target.computer-pid-n.tmp and parse back into an owner. Stale temporaries left by ended
 * processes on this computer are removed. The process and computer queries answer as expected.
 * Replacing writes that fail at any step under simulated write faults leave no trace. Stored
 * date-time values are checked against their range. Tests create their files inside a TTempDir and
 * check the folder's contents afterwards.
 */
#include "TestSupport.h"
#include "persist/DateTime.h"
#include "persist/Errors.h"
#include "persist/FaultInjection.h"
#include "persist/Processes.h"
#include "persist/Streams.h"
#include "persist/TempFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fs = std::filesystem;

namespace {

TEST(TempFiles, NameCarriesComputerAndProcess)
{
    TTempDir dir;
    fs::path temp = TemporaryPathFor(dir / "Scanlist.bin");
    EXPECT_EQ(temp.parent_path(), dir.Path());
    // rfind with position 0 can only match at the start, so this asserts the name begins with the
    // target name, a dot, the computer name and a hyphen.
    EXPECT_EQ(temp.filename().string().rfind("Scanlist.bin." + ComputerName() + "-", 0), 0u);
    std::optional<TTemporaryFileOwner> owner = TemporaryFileOwner(temp);
    ASSERT_TRUE(owner);
    EXPECT_TRUE(owner->ThisComputer);
    EXPECT_EQ(owner->Pid, CurrentProcessId());
    EXPECT_NE(TemporaryPathFor(dir / "Scanlist.bin"), temp); // a new name each time

    // Each case gives a name, whether TemporaryFileOwner must parse it, and the owner it must
    // report. The first case shows that a computer name containing dots and hyphens still yields
    // process 17. The others lack a part, have an empty or non-numeric part, or carry something
    // after .tmp.
    struct
    {
        const char* name;
        bool parsed, thisComputer;
        long long pid;
    } cases[] = {
        {"Scanlist.bin.other-pc.example-17-3.tmp", true, false, 17},
        {"Scanlist-17-3.tmp", false, false, 0}, // no computer part
        {"Scanlist.-17-3.tmp", false, false, 0},
        {"Scanlist.bin.pc-x-3.tmp", false, false, 0}, // no process id
        {"Scanlist.bin.pc-17-3.tmp.bak", false, false, 0},
        {"Scanlist.bin", false, false, 0},
        {"export.tmp", false, false, 0},
    };
    for (const auto& c : cases) {
        std::optional<TTemporaryFileOwner> o = TemporaryFileOwner(c.name);
        EXPECT_EQ(o.has_value(), c.parsed) << c.name;
        // Owner fields are compared only when both the parse and the case expect one, so a wrong
        // parse is reported once by the line above.
        if (o && c.parsed) {
            EXPECT_EQ(o->ThisComputer, c.thisComputer) << c.name;
            EXPECT_EQ(o->Pid, c.pid) << c.name;
        }
    }
}

TEST(TempFiles, StaleFilesOfThisComputerAreRemovedOthersStay)
{
    TTempDir dir;
    const std::string here = "." + ComputerName() + "-";
    // EndedProcessId gives an id that IsProcessRunning reports as not running (see the Processes
    // test), which makes files named with it stale.
    const long long ended = EndedProcessId();
    const fs::path dead = dir / ("Scanlist.bin" + here + std::to_string(ended) + "-0.tmp");
    const fs::path deadOther = dir / ("PersScanner.bin" + here + std::to_string(ended) + "-4.tmp");
    const fs::path alive =
        dir / ("Scanlist.bin" + here + std::to_string(CurrentProcessId()) + "-1.tmp");
    const fs::path otherComputer =
        dir / ("Scanlist.bin.elsewhere-" + std::to_string(ended) + "-0.tmp");
    const fs::path plain = dir / "Scanlist.bin";
    for (const fs::path& f : {dead, deadOther, alive, otherComputer, plain})
        WriteFileBytes(f, "x");
    // A directory with a stale-looking name must be left alone.
    fs::create_directory(dir / ("Archiv" + here + std::to_string(ended) + "-0.tmp"));

    // Two removals: dead and deadOther, which share this computer and the ended process though
    // their targets differ. alive belongs to this process, otherComputer to another computer, and
    // plain has no temporary form.
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.Path()), 2);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(deadOther));
    EXPECT_TRUE(fs::exists(alive));
    EXPECT_TRUE(fs::exists(otherComputer)); // its writer may run on that computer
    EXPECT_TRUE(fs::exists(plain));
    EXPECT_TRUE(fs::is_directory(dir / ("Archiv" + here + std::to_string(ended) + "-0.tmp")));
}

TEST(Processes, RunningAndEnded)
{
    EXPECT_TRUE(IsProcessRunning(CurrentProcessId()));
    // Process 1 is expected to exist on the test machine, while 0 and a negative id are reported
    // as not running.
    EXPECT_TRUE(IsProcessRunning(1));
    EXPECT_FALSE(IsProcessRunning(EndedProcessId()));
    EXPECT_FALSE(IsProcessRunning(0));
    EXPECT_FALSE(IsProcessRunning(-5));
    EXPECT_FALSE(ComputerName().empty());
    EXPECT_FALSE(UserName().empty());
}

#if QUARNEL_TEST_HOOKS
// A full disk, simulated: every write from the n-th on fails. A replacing
// write leaves the target as it was and no temporary file, whichever write
// fails.
TEST(FaultInjection, FailedReplacementLeavesTheTargetAndNoTemporaryFile)
{
    TTempDir dir;
    const fs::path target = dir / "data.bin";
    // The target starts with three known bytes so each failed attempt can be checked against them.
    WriteFileBytes(target, "old");
    // One replacement: ten writes of ten bytes, then Commit. A short write is turned into an
    // exception, like the stream's own failures.
    auto replace = [&] {
        TReplacingFileStream stream(target);
        for (int i = 0; i < 10; ++i)
            if (stream.Write("0123456789", 10) != 10)
                throw EWriteError("write");
        stream.Commit();
    };
    // Ten writes, the flush and the close: every one of them can fail.
    for (long long n = 1; n <= 12; ++n) {
        SetWriteFaultAt(n);
        EXPECT_THROW(replace(), EQuarnelError) << n;
        SetWriteFaultAt(0);
        EXPECT_EQ(ReadFileBytes(target), "old") << n;
        // Counting the directory's entries checks that only the target is left and no temporary
        // file from the failed attempt remains.
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 1) << n;
    }
    // With the fault placed after the twelfth write the replacement completes, and the target
    // holds the 100 new bytes.
    SetWriteFaultAt(13);
    replace();
    SetWriteFaultAt(0);
    EXPECT_EQ(ReadFileBytes(target).size(), 100u);

    SetWriteFaultAt(1);
    // The same holds for a copy: when its first write fails, no destination file remains.
    EXPECT_THROW(CopyFileReplacing(target, dir / "copy.bin"), EInOutError);
    SetWriteFaultAt(0);
    EXPECT_FALSE(fs::exists(dir / "copy.bin"));
}
#endif

TEST(DateTime, StoredValuesLieBetween1899And9999)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct
    {
        double value;
        bool valid;
    } cases[] = {
        {0, true},
        {EncodeDate(1899, 1, 1), true},
        {EncodeDate(1899, 1, 1) - 0.5, true}, // 1 January 1899, 12:00
        {EncodeDate(1898, 12, 31), false},
        {EncodeDateTime(2015, 3, 2, 7, 0, 0), true},
        {EncodeDateTime(9999, 12, 31, 23, 59, 59), true},
        {EncodeDate(9999, 12, 31) + 1, false},
        {1e300, false},
        {-1e300, false},
        {inf, false},
        {-inf, false},
        {std::nan(""), false},
    };
    // The cases cover the bounds: the first day of 1899, the last second of 9999, the day on
    // either side of the range, and huge, infinite and NaN values, all of which must be refused.
    for (const auto& c : cases)
        EXPECT_EQ(IsStoredDateTimeValid(c.value), c.valid) << c.value;
}

} // namespace
