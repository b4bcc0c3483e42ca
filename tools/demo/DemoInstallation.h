#pragma once

#include "persist/DateTime.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// A complete demo installation in one folder: Quarnel.ini pointing at an ERP
// data directory "erp" beside it (employees with German names, cost centres,
// cost types, projects and orders), PersScanner.bin with one personal
// scanner, and three simulated scanners holding a working week of scans (the
// Monday to Friday before the clock's week) with their registry file.
struct TDemoInstallation
{
    std::filesystem::path Dir;
    std::filesystem::path ErpDir;
    std::filesystem::path ScannerFolder;
    std::filesystem::path RegistryFile;
    // The variables that point the scanner access at the simulator. The
    // tools never read them from a file: whoever runs the demo exports them
    // (see DemoEnvironmentScript).
    std::vector<std::pair<std::string, std::string>> Environment;
    int ScanCount = 0;
};

// Written into the demo folder for a shell to source ("export NAME='value'"
// lines, the text of DemoEnvironmentScript). Nothing of Quarnel reads it.
inline constexpr const char* DemoEnvFileName = "demo.env";

// Writes the installation into dir (created when missing; files of an
// earlier demo are replaced). simulatorLibrary is the scanner simulator's
// library file. Raises std::runtime_error or the library's errors on failure.
TDemoInstallation CreateDemoInstallation(const std::filesystem::path& dir,
                                         const std::filesystem::path& simulatorLibrary,
                                         const IClock& clock);

// The demo's variables as shell commands, one "export NAME='value'" line
// each, values quoted for a POSIX shell.
std::string DemoEnvironmentScript(const TDemoInstallation& demo);
