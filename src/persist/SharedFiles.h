#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

// Files in a folder that several users of one group share. Every file and
// folder the program creates there keeps the folder's group and is group
// readable and writable when the folder is, whatever the umask; nothing is
// world-writable. Modes are set on the open descriptor (fchmod), never
// through a path that a planted link could redirect.

// The process umask, read without changing it.
unsigned ProcessUmask();

// The mode a new file (or, with directory, folder) in dir gets.
mode_t SharedFileMode(const std::filesystem::path& dir, bool directory = false);

// Gives the open file the group of dir (where this user may) and mode.
// Answers false (errno set) when the mode cannot be set; a group that cannot
// be given is no error (the user is not a member of it).
bool ApplySharedMode(int fd, const std::filesystem::path& dir, mode_t mode);

// Creates path exclusively (never through a link, never an existing file)
// for writing, with SharedFileMode of its folder. Answers the descriptor, or
// -1 with errno set (EEXIST when anything is there, also a link).
int CreateFileExclusive(const std::filesystem::path& path);

// Creates the folder dir (not its parents) with SharedFileMode of its parent.
// Answers false with errno set; EEXIST when anything is there.
bool CreateSharedDirectory(const std::filesystem::path& dir);
// Creates dir and its missing parents as shared folders. Raises
// EInOutError.
void ForceSharedDirectories(const std::filesystem::path& dir);

// Path names a symbolic link (not followed).
bool IsSymbolicLink(const std::filesystem::path& path);

// The text for a failed write: "Datenträger voll" for a full disk or an
// exhausted quota, else the system's text.
std::string WriteErrorText(int error);
