/*
 * Creates files and folders in folders that a group shares, so that each new entry takes the
 * folder's group and gets group write whenever the folder has it. SharedFileMode works out the
 * mode from the umask and the folder's group-write bit. ApplySharedMode then sets the group and
 * mode on an open descriptor. CreateFileExclusive and CreateSharedDirectory first create their
 * entry for the owner only and apply the shared mode afterwards, removing or failing on error.
 * ForceSharedDirectories walks up the path recursively and creates the outermost missing folder
 * first.
 */
#include "persist/SharedFiles.h"

#include "persist/Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

unsigned ProcessUmask()
{
    // umask() can only be read by setting it, which would race with threads
    // creating files.
    std::ifstream status("/proc/self/status");
    std::string line;
    // The Umask line holds the mask in octal, so it is parsed with base 8.
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
    // Without /proc or without the line, the usual default 022 is assumed.
    return 022;
}

mode_t SharedFileMode(const fs::path& dir, bool directory)
{
    const unsigned base = directory ? 0777u : 0666u;
    // Example: umask 077 and a file in a group-writable folder give 0666 & ~077 = 0600, then 0600
    // | 0060 = 0660; the final & ~0002 never lets others write.
    unsigned mode = base & ~ProcessUmask();
    struct stat st;
    if (::stat(dir.empty() ? "." : dir.c_str(), &st) == 0 && (st.st_mode & S_IWGRP))
        mode |= base & 0070u;
    return static_cast<mode_t>(mode & ~0002u);
}

bool ApplySharedMode(int fd, const fs::path& dir, mode_t mode)
{
    struct stat folder, file;
    if (::stat(dir.empty() ? "." : dir.c_str(), &folder) == 0 && ::fstat(fd, &file) == 0 &&
        file.st_gid != folder.st_gid) {
        // Fails for a group the user is not a member of: the file keeps the
        // user's group then, and the check command tells.
        [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
    }
    // A setgid folder hands the bit on to its folders; keep it there.
    mode_t keep = 0;
    if (::fstat(fd, &file) == 0 && S_ISDIR(file.st_mode))
        keep = file.st_mode & S_ISGID;
    return ::fchmod(fd, mode | keep) == 0;
}

int CreateFileExclusive(const fs::path& path)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    const fs::path dir = path.parent_path();
    if (!ApplySharedMode(fd, dir, SharedFileMode(dir))) {
        // errno is saved across close and unlink, so the caller sees why the mode could not be
        // set.
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

bool CreateSharedDirectory(const fs::path& dir)
{
    // Made as 0700 first; the shared mode is set on the descriptor, not through the path.
    if (::mkdir(dir.c_str(), 0700) != 0)
        return false;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const fs::path parent = dir.parent_path();
    const bool done = ApplySharedMode(fd, parent, SharedFileMode(parent, true));
    const int error = errno;
    ::close(fd);
    errno = error;
    return done;
}

void ForceSharedDirectories(const fs::path& dir)
{
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        return;
    // The root's parent is the root itself, which ends the recursion.
    if (dir.has_parent_path() && dir.parent_path() != dir)
        ForceSharedDirectories(dir.parent_path());
    // EEXIST is accepted when another process made the folder meanwhile, but only if it is a real
    // folder and not a link.
    if (!CreateSharedDirectory(dir) &&
        !(errno == EEXIST && fs::is_directory(dir, ec) && !IsSymbolicLink(dir)))
        throw EInOutError("Verzeichnis \"" + dir.string() +
                          "\" kann nicht erstellt werden: " + std::strerror(errno));
}

bool IsSymbolicLink(const fs::path& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string WriteErrorText(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return "Datenträger voll";
    return std::strerror(error ? error : EIO);
}
