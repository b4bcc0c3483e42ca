#include "persist/InstallDir.h"

#include <cstdlib>

std::filesystem::path ExecutablePath()
{
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

std::filesystem::path DefaultInstallationDir()
{
    if (const char* dir = std::getenv("QUARNEL_DIR"); dir && *dir)
        return std::filesystem::path(dir);
    return ExecutablePath().parent_path();
}
