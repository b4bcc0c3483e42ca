/*
 * Checks how DetermineRunMode picks the mode from the arguments and from a lock held in the write
 * bits of Scanlist.bin in the data directory. Terminal switches decide alone and leave the file as
 * it is. Otherwise a start with a writable file clears every write bit (0664 becomes 0444) and
 * gets rmNormal, and any later start sees the read-only file and gets rmReadOnly. That holds until
 * ReleaseDataFileLock gives the owner write back.
 */
#include "booking/RunMode.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

unsigned ModeOf(const std::filesystem::path& path)
{
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    // Keeps only the permission, setuid, setgid and sticky bits, so a regular file with st_mode
    // 0100444 compares as 0444.
    return st.st_mode & 07777;
}

TEST(RunMode, CommandLineSelectsTheTerminals)
{
    TTempDir dir;
    struct
    {
        std::vector<std::string> args;
        TRunMode mode;
    } cases[] = {
        {{"/I"}, rmInputTerminal}, {{"-i"}, rmInputTerminal}, {{"/i", "/S"}, rmInputTerminal},
        {{"/S"}, rmManualScan},    {{"-s"}, rmManualScan},    {{"/s"}, rmManualScan},
        {{"/d", "/S"}, rmNormal},  {{"/X"}, rmNormal},        {{}, rmNormal},
        {{"/IS"}, rmNormal},
    };
    // Only the first argument decides, in either letter case and with / or -: {"/i", "/S"} gives
    // the input terminal, while {"/d", "/S"} and the combined "/IS" fall back to normal.
    for (auto& c : cases)
        EXPECT_EQ(DetermineRunMode(c.args, dir.Path()), c.mode)
            << (c.args.empty() ? std::string("(none)") : c.args.front());
    // None of that took a lock: there is no data file.
    EXPECT_FALSE(std::filesystem::exists(dir / "Scanlist.bin"));
}

TEST(RunMode, LockIsTheWriteBitsOfTheDataFile)
{
    TTempDir dir;
    auto file = dir / "Scanlist.bin";
    WriteFileBytes(file, "x");
    ::chmod(file.c_str(), 0664);

    EXPECT_EQ(DetermineRunMode({}, dir.Path()), rmNormal);
    EXPECT_EQ(ModeOf(file), 0444u);
    EXPECT_TRUE(IsDataFileLocked(dir.Path()));
    EXPECT_EQ(DetermineRunMode({}, dir.Path()), rmReadOnly);
    EXPECT_EQ(ModeOf(file), 0444u);
    // Terminals never touch the lock.
    EXPECT_EQ(DetermineRunMode({"/I"}, dir.Path()), rmInputTerminal);
    EXPECT_EQ(ModeOf(file), 0444u);

    ReleaseDataFileLock(dir.Path());
    unsigned mode = ModeOf(file);
    EXPECT_NE(mode & 0200u, 0u);
    EXPECT_EQ(mode & 0444u, 0444u); // read bits kept
    EXPECT_FALSE(IsDataFileLocked(dir.Path()));
    EXPECT_EQ(DetermineRunMode({}, dir.Path()), rmNormal);
}

TEST(RunMode, ReleaseKeepsOtherBitsAndIgnoresAMissingFile)
{
    TTempDir dir;
    EXPECT_NO_THROW(ReleaseDataFileLock(dir.Path()));
    auto file = dir / "Scanlist.bin";
    WriteFileBytes(file, "x");
    ::chmod(file.c_str(), 0500); // owner read and execute only
    // With no write bit, 0500 already counts as locked, so this start gets rmReadOnly. The release
    // then adds only owner write, giving 0700 rather than a fixed mode.
    EXPECT_EQ(DetermineRunMode({}, dir.Path()), rmReadOnly);
    ReleaseDataFileLock(dir.Path());
    EXPECT_EQ(ModeOf(file), 0700u);
}

} // namespace
