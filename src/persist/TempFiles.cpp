#include "persist/TempFiles.h"

#include "persist/Processes.h"

#include <atomic>
#include <cctype>

namespace fs = std::filesystem;

namespace {

const std::string TempSuffix = ".tmp";

bool AllDigits(std::string_view text)
{
    if (text.empty() || text.size() > 18)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

fs::path TemporaryPathFor(const fs::path& target)
{
    static std::atomic<unsigned> counter{0};
    fs::path temp = target;
    temp += "." + ComputerName() + "-" + std::to_string(CurrentProcessId()) + "-" +
            std::to_string(counter++) + TempSuffix;
    return temp;
}

std::optional<TTemporaryFileOwner> TemporaryFileOwner(const fs::path& file)
{
    std::string name = file.filename().string();
    if (name.size() <= TempSuffix.size() ||
        name.compare(name.size() - TempSuffix.size(), TempSuffix.size(), TempSuffix) != 0)
        return std::nullopt;
    std::string stem = name.substr(0, name.size() - TempSuffix.size());
    size_t lastDash = stem.rfind('-');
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
    owner.ThisComputer = prefix.size() > host.size() &&
                         prefix.compare(prefix.size() - host.size(), host.size(), host) == 0;
    return owner;
}

int RemoveStaleTemporaryFiles(const fs::path& dir)
{
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError))
            continue;
        std::optional<TTemporaryFileOwner> owner = TemporaryFileOwner(entry.path());
        if (!owner || !owner->ThisComputer || IsProcessRunning(owner->Pid))
            continue;
        std::error_code removeError;
        if (fs::remove(entry.path(), removeError))
            ++removed;
    }
    return removed;
}
