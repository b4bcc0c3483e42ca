/*
 * Decides at start how the process runs, from the command line first and otherwise from whether
 * the data-file lock can be taken, and tests or releases that lock.
 */
#include "booking/RunMode.h"

#include "booking/DataFileLock.h"
#include "booking/DomainData.h"
#include "persist/Errors.h"
#include "persist/Text.h"

namespace fs = std::filesystem;

namespace {

constexpr fs::perms WriteBits =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

} // namespace

// Locked means no write bit for owner, group or others; a missing file, a non-regular file or a
// status error give false.
bool IsDataFileLocked(const fs::path& dir)
{
    std::error_code ec;
    fs::file_status status = fs::status(dir / ScanListFileName, ec);
    return !ec && fs::is_regular_file(status) &&
           (status.permissions() & WriteBits) == fs::perms::none;
}

std::optional<TRunMode> TerminalRunMode(const std::vector<std::string>& args)
{
    if (!args.empty()) {
        std::string first = UpperAscii(args.front());
        if (first == "/I" || first == "-I")
            return rmInputTerminal;
        if (first == "/S" || first == "-S")
            return rmManualScan;
    }
    return std::nullopt;
}

TRunMode DetermineRunMode(const std::vector<std::string>& args, const fs::path& dir,
                          const IClock& clock)
{
    // Terminal modes return before the lock is tried, so they never take it.
    if (std::optional<TRunMode> terminal = TerminalRunMode(args))
        return *terminal;
    return TakeDataFileLock(dir, clock.Now()) ? rmNormal : rmReadOnly;
}

void ReleaseDataFileLock(const fs::path& dir)
{
    ReleaseAttribute(dir);
    RemoveOwnLockNote(dir);
}
