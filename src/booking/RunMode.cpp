#include "booking/RunMode.h"

#include "booking/DomainData.h"
#include "persist/Errors.h"
#include "persist/Text.h"

#include <sys/stat.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr fs::perms WriteBits =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

// Read without changing it: umask() alone can only be read by setting it,
// which would race with threads creating files.
mode_t ProcessUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

} // namespace

bool IsDataFileLocked(const fs::path& dir)
{
    std::error_code ec;
    fs::file_status status = fs::status(dir / ScanListFileName, ec);
    return !ec && fs::is_regular_file(status) &&
           (status.permissions() & WriteBits) == fs::perms::none;
}

TRunMode DetermineRunMode(const std::vector<std::string>& args, const fs::path& dir)
{
    if (!args.empty()) {
        std::string first = UpperAscii(args.front());
        if (first == "/I" || first == "-I")
            return rmInputTerminal;
        if (first == "/S" || first == "-S")
            return rmManualScan;
    }
    fs::path file = dir / ScanListFileName;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return rmNormal;
    if (IsDataFileLocked(dir))
        return rmReadOnly;
    fs::permissions(file, WriteBits, fs::perm_options::remove, ec);
    if (ec)
        throw EInOutError("Der Schreibschutz von \"" + file.string() +
                          "\" kann nicht gesetzt werden: " + ec.message());
    return rmNormal;
}

void ReleaseDataFileLock(const fs::path& dir)
{
    fs::path file = dir / ScanListFileName;
    std::error_code ec;
    fs::file_status status = fs::status(file, ec);
    if (ec || !fs::is_regular_file(status))
        return;
    // Write permission comes back wherever read permission is, as far as the
    // umask lets a new file have it: the permissions the file had before it
    // was locked, for files the program created itself.
    fs::perms mode = status.permissions();
    auto bits = static_cast<unsigned>(mode);
    unsigned write = (bits & 0444u) >> 1 & ~static_cast<unsigned>(ProcessUmask());
    if (write == 0)
        write = 0200u;
    fs::permissions(file, static_cast<fs::perms>(write), fs::perm_options::add, ec);
    if (ec)
        throw EInOutError("Der Schreibschutz von \"" + file.string() +
                          "\" kann nicht aufgehoben werden: " + ec.message());
}
