#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Temporary files are written beside the file they become, named after it,
// this computer and this process: "<target>.<computer>-<pid>-<n>.tmp", n a
// random number so that nobody can tell the next name in advance. A
// process killed while writing leaves such a file behind; the name tells a
// later process whether its writer can still be running. Where that name
// would be longer than the folder's file system allows, the target's name is
// cut short in front of the suffix (at a character boundary), so every name
// the file system accepts can be written through a temporary file.

std::filesystem::path TemporaryPathFor(const std::filesystem::path& target);

// A temporary file for target, created exclusively under a fresh name (never
// through a link or over anything already there), with the shared mode of
// its folder (SharedFiles.h). Raises EFOpenError.
struct TTemporaryFile
{
    int Fd = -1;
    std::filesystem::path Path;
};
TTemporaryFile CreateTemporaryFileFor(const std::filesystem::path& target);

// Writes bytes as the whole file or not at all: a temporary file beside it
// takes its name only when complete, so a failure leaves an earlier file as
// it was and no temporary file behind. Answers why it failed, else the
// empty text.
std::string WriteFileWhole(const std::filesystem::path& file, std::string_view bytes);

struct TTemporaryFileOwner
{
    bool ThisComputer = false;
    long long Pid = 0;
};
// The writer of a temporary file named as above, or none for other names.
std::optional<TTemporaryFileOwner> TemporaryFileOwner(const std::filesystem::path& file);

// Removes the temporary files in dir whose writer ran on this computer and
// no longer runs; files of other computers are left alone, and so are those
// in keep (a killed export's file, which its journal still needs). Answers
// how many were removed. Errors are ignored (a file that cannot be removed
// stays).
int RemoveStaleTemporaryFiles(const std::filesystem::path& dir,
                              const std::vector<std::filesystem::path>& keep = {});
