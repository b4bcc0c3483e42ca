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
    // The variables that point the scanner access at the simulator, in the
    // order they are written to demo.env.
    std::vector<std::pair<std::string, std::string>> Environment;
    int ScanCount = 0;
};

inline constexpr const char* DemoEnvFileName = "demo.env";

// Writes the installation into dir (created when missing; files of an
// earlier demo are replaced). simulatorLibrary is the scanner simulator's
// library file. Raises std::runtime_error or the library's errors on failure.
TDemoInstallation CreateDemoInstallation(const std::filesystem::path& dir,
                                         const std::filesystem::path& simulatorLibrary,
                                         const IClock& clock);

// Sets the variables of dir/demo.env that are not set in the environment.
void ApplyDemoEnvironment(const std::filesystem::path& dir);
