#include "persist/InstallDir.h"

#include <cstdlib>
#include <mutex>

namespace {

std::filesystem::path& Override()
{
    static std::filesystem::path dir;
    return dir;
}

} // namespace

std::filesystem::path ExecutablePath()
{
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

std::filesystem::path InstallationDir()
{
    if (!Override().empty())
        return Override();
    if (const char* dir = std::getenv("QUARNEL_DIR"); dir && *dir)
        return std::filesystem::path(dir);
    return ExecutablePath().parent_path();
}

void SetInstallationDirOverride(const std::filesystem::path& dir)
{
    Override() = dir;
}

std::filesystem::path InstallationFile(const std::filesystem::path& name)
{
    return InstallationDir() / name;
}
