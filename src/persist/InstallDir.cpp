/*
 * Follows the /proc/self/exe link; empty path on failure.
 */
#include "persist/InstallDir.h"

std::filesystem::path ExecutablePath()
{
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}
