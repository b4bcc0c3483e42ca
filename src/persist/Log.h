#pragma once

#include "persist/DateTime.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

enum TGlobalLogType
{
    ltDebug = 0,
    ltInfo = 1,
    ltWarning = 2,
    ltError = 3
};

extern const char* const LevelNames[4];

// Appends one entry "time - user (Prozess pid) - level - text" and a CR LF
// to the log file,
// opening and closing the file for each entry. Never fails towards its
// caller: a failure is reported as one line on the diagnostic output.
void Log(const std::string& text, TGlobalLogType level = ltInfo);

// Begins the program's log: the file is kept and appended to (another
// user's program may be writing it), rotated by size as
// PrepareAppendingLogFile does, then "Logfile angelegt" is logged. A failure
// to create the file raises EFOpenError.
inline constexpr std::uintmax_t ProgramLogLimit = 1024 * 1024;
inline constexpr int ProgramLogFilesKept = 5;
void CreateLogFile();

// A log that lives across runs (the command-line tool's): when path has
// grown to maxBytes or more it becomes path.1, an older path.1 becomes
// path.2 and so on up to path.<keep>, the oldest one is deleted; then path
// is created when missing. Entries are appended to it. Raises EFOpenError
// when the file cannot be created.
void PrepareAppendingLogFile(const std::filesystem::path& path, std::uintmax_t maxBytes, int keep);

// Where Log reports its own failures and the object streams the error of an
// object they could not read, one line each: standard output unless
// changed; null drops them. The command-line tool keeps its standard
// output for its data and reports such errors itself.
void SetDiagnosticOutput(FILE* out);
void WriteDiagnosticLine(const std::string& line);

// The log file, as the program's entry point, a tool or a test has set it;
// none until then (an entry then fails as on a missing file).
std::filesystem::path LogFilePath();
void SetLogFilePath(const std::filesystem::path& path);
// The program's own log in the installation directory dir: the
// executable's name with ".log".
std::filesystem::path ProgramLogFile(const std::filesystem::path& dir);

// The entry as Log writes it, without the line end. The time stamp is the
// short date and long time of the user's locale separated by a blank, or the
// date alone when the time is 00:00:00 to the second.
std::string FormatLogLine(TDateTime now, const std::string& text, TGlobalLogType level);
