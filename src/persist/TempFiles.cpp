/*
 * Builds, creates, recognises and removes the temporary files that replacing writes go through.
 * TemporaryPathFor makes a fresh random name, and CreateTemporaryFileFor turns it into a file
 * created exclusively, retrying under new names while the names are taken. TemporaryFileOwner
 * reads a name back into its writer's process id and whether the computer part matches this
 * computer. RemoveStaleTemporaryFiles uses that to delete files whose writer here has stopped.
 * WriteFileWhole writes through TReplacingFileStream, which itself uses these temporary files.
 */
#include "persist/TempFiles.h"

#include "persist/Errors.h"
#include "persist/Processes.h"
#include "persist/SharedFiles.h"
#include "persist/Streams.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>

namespace fs = std::filesystem;

namespace {

const std::string TempSuffix = ".tmp";

// At most 18 digits, so the value always fits a long long and std::stoll in TemporaryFileOwner
// cannot overflow; empty text is no number.
bool AllDigits(std::string_view text)
{
    if (text.empty() || text.size() > 18)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The longest file name the folder's file system takes.
size_t NameLimit(const fs::path& dir)
{
    // An empty parent (a bare file name) means the current directory; when pathconf gives no
    // positive limit, 255 is used.
    long limit = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

} // namespace

fs::path TemporaryPathFor(const fs::path& target)
{
    // The last part is random: a colleague who may write the folder cannot
    // plant links for the names a process will use next.
    static std::random_device random;
    // Two draws joined into 64 bits; the modulo keeps n below 10^15, at most 15 digits, well
    // inside what AllDigits accepts when the name is read back.
    const unsigned long long n =
        (static_cast<unsigned long long>(random()) << 32 | random()) % 1000000000000000ull;
    const std::string suffix = "." + ComputerName() + "-" + std::to_string(CurrentProcessId()) +
                               "-" + std::to_string(n) + TempSuffix;
    std::string name = target.filename().string();
    const size_t limit = NameLimit(target.parent_path());
    // Only the target's part is shortened, never the suffix. Example: limit 255, suffix 40 bytes,
    // name 230 bytes: 270 > 255, so keep is 215. When the suffix leaves no more than one byte of
    // room, one byte of the name is kept.
    if (name.size() + suffix.size() > limit) {
        size_t keep = limit > suffix.size() + 1 ? limit - suffix.size() : 1;
        // Never in the middle of a UTF-8 sequence.
        while (keep > 1 && keep < name.size() &&
               (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
        name.resize(std::min(keep, name.size()));
    }
    return target.parent_path() / (name + suffix);
}

TTemporaryFile CreateTemporaryFileFor(const fs::path& target)
{
    // Something already there under a fresh random name was planted: try
    // another name, never that one.
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path temp;
        {
            // The static random_device inside TemporaryPathFor is shared by all threads, so the
            // whole name generation runs under this lock.
            static std::mutex mutex; // random_device is not thread-safe
            std::lock_guard<std::mutex> lock(mutex);
            temp = TemporaryPathFor(target);
        }
        const int fd = CreateFileExclusive(temp);
        if (fd >= 0)
            return {fd, temp};
        // Only EEXIST leads to another attempt; any other failure is raised at once with its errno
        // text. After 16 taken names the loop gives up.
        if (errno != EEXIST)
            throw EFOpenError("Datei \"" + temp.string() + "\" kann nicht erstellt werden. " +
                              std::strerror(errno));
    }
    throw EFOpenError("Im Ordner \"" + target.parent_path().string() +
                      "\" kann keine temporäre Datei angelegt werden: jeder Name ist belegt.");
}

std::optional<TTemporaryFileOwner> TemporaryFileOwner(const fs::path& file)
{
    // Parsed from the right. Example: "data.xml.pc1-4242-123.tmp" gives stem
    // "data.xml.pc1-4242-123", counter "123", pid "4242" and prefix "data.xml.pc1", whose end
    // ".pc1" is compared with this computer's name.
    std::string name = file.filename().string();
    if (name.size() <= TempSuffix.size() ||
        name.compare(name.size() - TempSuffix.size(), TempSuffix.size(), TempSuffix) != 0)
        return std::nullopt;
    std::string stem = name.substr(0, name.size() - TempSuffix.size());
    size_t lastDash = stem.rfind('-');
    // A dash at position 0 is refused before lastDash - 1 is used, which would otherwise wrap
    // around.
    if (lastDash == std::string::npos || lastDash == 0)
        return std::nullopt;
    size_t pidDash = stem.rfind('-', lastDash - 1);
    if (pidDash == std::string::npos)
        return std::nullopt;
    std::string_view counter = std::string_view(stem).substr(lastDash + 1);
    std::string_view pid = std::string_view(stem).substr(pidDash + 1, lastDash - pidDash - 1);
    if (!AllDigits(counter) || !AllDigits(pid))
        return std::nullopt;
    const std::string prefix = stem.substr(0, pidDash);
    size_t dot = prefix.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == prefix.size())
        return std::nullopt; // no "<target>.<computer>"
    const std::string host = "." + ComputerName();
    TTemporaryFileOwner owner;
    owner.Pid = std::stoll(std::string(pid));
    // At least one character of target name must come before the computer part.
    owner.ThisComputer = prefix.size() > host.size() &&
                         prefix.compare(prefix.size() - host.size(), host.size(), host) == 0;
    return owner;
}

int RemoveStaleTemporaryFiles(const fs::path& dir, const std::vector<fs::path>& keep)
{
    int removed = 0;
    std::error_code ec;
    // A directory that cannot be opened sets ec and yields no entries, so 0 is answered.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError))
            continue;
        std::optional<TTemporaryFileOwner> owner = TemporaryFileOwner(entry.path());
        // Left alone: names not in the temporary format, other computers' files, and files whose
        // writer still runs.
        if (!owner || !owner->ThisComputer || IsProcessRunning(owner->Pid))
            continue;
        if (std::any_of(keep.begin(), keep.end(), [&](const fs::path& kept) {
                std::error_code same;
                // equivalent compares file identity, so a kept path spelled another way still
                // matches; an error counts as not the same file.
                return fs::equivalent(kept, entry.path(), same);
            }))
            continue;
        std::error_code removeError;
        if (fs::remove(entry.path(), removeError))
            ++removed;
    }
    return removed;
}

std::string WriteFileWhole(const std::filesystem::path& file, std::string_view bytes)
{
    try {
        TReplacingFileStream out(file);
        // errno may be 0 after a short write, so EIO's text is answered then. Returning here skips
        // Commit, so the stream removes its temporary file and the target stays as it was.
        if (out.Write(bytes.data(), bytes.size()) != bytes.size())
            return std::strerror(errno ? errno : EIO);
        out.Commit();
    } catch (const std::exception& e) {
        // Any failure, including Commit's, becomes its message; success answers the empty text.
        return e.what();
    }
    return {};
}
