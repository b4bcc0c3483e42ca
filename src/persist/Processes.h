#pragma once

#include <optional>
#include <string>

// This computer, this user and the processes on it, as the data-file lock
// note and the names of temporary files record them.

// The host name; "unbekannt" when the system gives none.
std::string ComputerName();
// The login name of the effective user; its number when it has no name.
std::string UserName();
long long CurrentProcessId();
// True when a process with that id runs on this computer (also one of
// another user). Ids of 0 and below never run.
bool IsProcessRunning(long long pid);
// When the running process with that id started, in seconds since the Unix
// epoch; none when it does not run or the system does not tell.
std::optional<long long> ProcessStartTime(long long pid);
