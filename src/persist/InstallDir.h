#pragma once

#include <filesystem>

// The running executable's full path.
std::filesystem::path ExecutablePath();

// The installation directory: where Quarnel.ini, Scanlist.bin,
// PersScanner.bin, the exchange files and Archiv lie. It is the executable's
// directory unless the environment variable QUARNEL_DIR names another, or a
// caller (the command-line tool's --dir) has set an override.
std::filesystem::path InstallationDir();
void SetInstallationDirOverride(const std::filesystem::path& dir);

// A file of the installation directory, e.g. InstallationFile("Scanlist.bin").
std::filesystem::path InstallationFile(const std::filesystem::path& name);
