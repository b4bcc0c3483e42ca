#pragma once

#include "persist/DateTime.h"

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

// Appends one entry "time - level - text" and a CR LF to the log file,
// opening and closing the file for each entry. Never fails towards its
// caller: a failure is reported as one line on standard output.
void Log(const std::string& text, TGlobalLogType level = ltInfo);

// Deletes the log file (a failed deletion is ignored), creates it empty and
// logs "Logfile angelegt". A failure to create the file raises EFOpenError.
void CreateLogFile();

// The log file: the installation directory + the executable's name with
// ".log". Tests and tools may point it elsewhere.
std::filesystem::path LogFilePath();
void SetLogFilePath(const std::filesystem::path& path);

// The entry as Log writes it, without the line end. The time stamp is the
// short date and long time of the user's locale separated by a blank, or the
// date alone when the time is 00:00:00 to the second.
std::string FormatLogLine(TDateTime now, const std::string& text, TGlobalLogType level);
