#pragma once

#include "persist/DateTime.h"

#include <filesystem>
#include <optional>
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

// The data-file lock is the note Scanlist.lock naming its holder, with the
// read-only attribute of Scanlist.bin as a courtesy to older versions, see
// DataFileLock.h.

// "/I" or "-I" as the first argument (without the program path, compared
// upper-cased) selects the input terminal, "/S" or "-S" the manual scan
// terminal; none for every other command line.
std::optional<TRunMode> TerminalRunMode(const std::vector<std::string>& args);

// The terminal modes by the command line; else the lock is taken
// (TakeDataFileLock) for rmNormal, or rmReadOnly when another holds it.
// Without Scanlist.bin no attribute is set, but the note still keeps a
// second process out.
TRunMode DetermineRunMode(const std::vector<std::string>& args, const std::filesystem::path& dir,
                          const IClock& clock = SystemClock());

// Clears the read-only attribute of Scanlist.bin where this user may,
// keeping the other permission bits (nothing when the file does not exist
// or belongs to another user), and deletes this process's lock note.
void ReleaseDataFileLock(const std::filesystem::path& dir);

// Scanlist.bin exists and carries the read-only attribute.
bool IsDataFileLocked(const std::filesystem::path& dir);
