#pragma once

#include <filesystem>
#include <string>
#include <vector>

// How this process runs, decided once at start.
enum TRunMode
{
    rmNormal = 1,        // main window, owns the data-file lock
    rmReadOnly = 2,      // main window, another PC holds the lock; nothing is saved
    rmInputTerminal = 3, // input terminal window only
    rmManualScan = 4     // manual scan terminal window only
};

// The data-file lock is the read-only attribute of Scanlist.bin in the
// installation directory. On Linux a file without any write permission bit
// stands for the attribute.

// The first argument (without the program path), upper-cased, "/I" or "-I"
// selects the input terminal, "/S" or "-S" the manual scan terminal. Else the
// lock is tested: no Scanlist.bin gives rmNormal without a lock; a locked
// file gives rmReadOnly; otherwise the lock is taken and rmNormal returned.
TRunMode DetermineRunMode(const std::vector<std::string>& args, const std::filesystem::path& dir);

// Clears the read-only attribute of Scanlist.bin, keeping the other
// permission bits; nothing when the file does not exist.
void ReleaseDataFileLock(const std::filesystem::path& dir);

bool IsDataFileLocked(const std::filesystem::path& dir);
