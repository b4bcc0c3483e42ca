/*
 * Provides byte streams: a memory stream over a vector, a buffered file stream, and a stream that
 * writes a temporary file and replaces its target with it on Commit. TFileStream has one 64 KiB
 * buffer that holds either read-ahead (FReadNext..FReadEnd) or pending writes
 * (FWriteNext..FWriteEnd). FOffset tracks the descriptor's offset, and Position is derived from
 * FOffset and those pointers. A read first flushes pending writes, and a write first drops the
 * read-ahead, so the two uses never overlap. The copy helpers move whole files, either overwriting
 * or strictly exclusive, and raise EInOutError.
 */
#include "persist/Streams.h"

#include "persist/Errors.h"
#include "persist/FaultInjection.h"
#include "persist/SharedFiles.h"
#include "persist/TempFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr size_t FileBufferSize = 1 << 16;
}

size_t TMemoryStream::DoRead(void* buffer, size_t count)
{
    // A position beyond the end, as left by Seek, reads nothing.
    size_t n = FPos < FData.size() ? std::min(count, FData.size() - FPos) : 0;
    if (n)
        std::memcpy(buffer, FData.data() + FPos, n);
    FPos += n;
    return n;
}

size_t TMemoryStream::DoWrite(const void* buffer, size_t count)
{
    // Writing after a seek past the end fills the gap with zero bytes, since resize
    // value-initialises them.
    if (FPos > FData.size())
        FData.resize(FPos);
    if (FPos + count > FData.size())
        FData.resize(FPos + count);
    if (count)
        std::memcpy(FData.data() + FPos, buffer, count);
    FPos += count;
    return count;
}

void TMemoryStream::Seek(int64_t position)
{
    FPos = position < 0 ? 0 : static_cast<size_t>(position);
}

TFileStream::TFileStream(const std::filesystem::path& path, TMode mode) : FPath(path)
{
    // Write mode truncates an existing file; mode 0666 is narrowed by the umask.
    int flags = mode == TMode::Read ? O_RDONLY : O_RDWR | O_CREAT | O_TRUNC;
    do
        FFd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    while (FFd < 0 && errno == EINTR);
    if (FFd < 0) {
        const char* what = mode == TMode::Read ? "geöffnet" : "erstellt";
        throw EFOpenError("Datei \"" + path.string() + "\" kann nicht " + what + " werden. " +
                          std::strerror(errno));
    }
    // Only a regular file gives a size; a pipe or device keeps FSize as it is.
    if (mode == TMode::Read) {
        struct stat st;
        if (::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode))
            FSize = st.st_size;
    }
    FBuffer = std::make_unique<char[]>(FileBufferSize);
}

TFileStream::TFileStream(int fd, const std::filesystem::path& path) : FPath(path), FFd(fd)
{
    FBuffer = std::make_unique<char[]>(FileBufferSize);
}

TFileStream::~TFileStream()
{
    if (FFd >= 0) {
        WritePending();
        ::close(FFd);
    }
}

int64_t TFileStream::Position() const
{
    if (Writing())
        return FOffset + (FWriteNext - FBuffer.get());
    // Reading: the descriptor is ahead by the unread read-ahead. Example: FOffset 65536 with 100
    // bytes unread gives 65436.
    return FOffset - (FReadEnd - FReadNext);
}

int64_t TFileStream::Size() const
{
    // Buffered bytes past the last known size count before they are flushed.
    return std::max(FSize, Position());
}

bool TFileStream::WritePending()
{
    if (!Writing())
        return true;
    const size_t pending = static_cast<size_t>(FWriteNext - FBuffer.get());
    size_t done = 0;
    while (done < pending) {
        ssize_t n = ::write(FFd, FBuffer.get() + done, pending - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            // Keep what was not taken, so that a later flush can try again.
            std::memmove(FBuffer.get(), FBuffer.get() + done, pending - done);
            FWriteNext = FBuffer.get() + (pending - done);
            FOffset += static_cast<int64_t>(done);
            FSize = std::max(FSize, FOffset);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    FOffset += static_cast<int64_t>(done);
    FSize = std::max(FSize, FOffset);
    // With both pointers cleared, the next write opens a fresh window.
    FWriteNext = FWriteEnd = nullptr;
    return true;
}

void TFileStream::DropReadAhead()
{
    if (FReadNext == FReadEnd)
        return;
    // Position is taken before the pointers are cleared; lseek then moves the descriptor back from
    // the end of the read-ahead to the logical position.
    FOffset = Position();
    FReadNext = FReadEnd = nullptr;
    ::lseek(FFd, static_cast<off_t>(FOffset), SEEK_SET);
}

size_t TFileStream::DoRead(void* buffer, size_t count)
{
    // Pending writes go out first, so that the read sees them and the buffer is free.
    if (FFd < 0 || !WritePending())
        return 0;
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        if (FReadNext == FReadEnd) {
            // Large reads go straight to the caller; small ones refill.
            bool direct = count - done >= FileBufferSize;
            char* target = direct ? out + done : FBuffer.get();
            size_t want = direct ? count - done : FileBufferSize;
            ssize_t n = ::read(FFd, target, want);
            if (n < 0 && errno == EINTR)
                continue;
            // End of file or an error ends the read early; the short count is what ReadBuf turns
            // into EReadError.
            if (n <= 0)
                break;
            FOffset += n;
            if (direct) {
                done += static_cast<size_t>(n);
                continue;
            }
            FReadNext = FBuffer.get();
            FReadEnd = FBuffer.get() + n;
        }
        size_t n = std::min(count - done, static_cast<size_t>(FReadEnd - FReadNext));
        std::memcpy(out + done, FReadNext, n);
        FReadNext += n;
        done += n;
    }
    return done;
}

size_t TFileStream::DoWrite(const void* buffer, size_t count)
{
    // An injected fault answers 0 bytes, which the caller reports as a failed write.
    if (FFd < 0 || InjectedWriteFault())
        return 0;
    // The read-ahead is dropped first, so that the write lands at the logical position.
    DropReadAhead();
    const char* in = static_cast<const char*>(buffer);
    size_t done = 0;
    // Bypassing the buffer is only allowed with nothing pending, otherwise the bytes would reach
    // the file out of order.
    if (!Writing() && count >= FileBufferSize) {
        // Nothing waits: a large write goes to the file without a copy.
        while (done < count) {
            ssize_t n = ::write(FFd, in + done, count - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        FOffset += static_cast<int64_t>(done);
        FSize = std::max(FSize, FOffset);
        return done;
    }
    while (done < count) {
        if (!Writing()) {
            FWriteNext = FBuffer.get();
            FWriteEnd = FBuffer.get() + FileBufferSize;
        }
        size_t n = std::min(count - done, static_cast<size_t>(FWriteEnd - FWriteNext));
        std::memcpy(FWriteNext, in + done, n);
        FWriteNext += n;
        done += n;
        // Once the window is full it is flushed; if the flush fails, the partial count returned
        // tells the caller.
        if (FWriteNext == FWriteEnd && !WritePending())
            break;
    }
    // With the full-disk hook set every write is counted: none may slip
    // through the open window without coming here.
    if (WriteFaultArmed() && Writing())
        FWriteEnd = FWriteNext;
    return done;
}

void TFileStream::Seek(int64_t position)
{
    // Pending writes must reach the file before the offset moves; on any failure the position
    // stays as it was.
    if (FFd < 0 || position < 0 || !WritePending())
        return;
    if (::lseek(FFd, static_cast<off_t>(position), SEEK_SET) < 0)
        return;
    // The read-ahead belonged to the old position and is dropped.
    FReadNext = FReadEnd = nullptr;
    FOffset = position;
}

void TFileStream::Flush(bool sync)
{
    if (FFd < 0)
        return;
    // With sync the data is also pushed to the disk; any failure raises EWriteError with errno's
    // text.
    if (InjectedWriteFault() || !WritePending() || (sync && ::fsync(FFd) != 0))
        throw EWriteError("Fehler beim Schreiben von \"" + FPath.string() +
                          "\": " + WriteErrorText(errno));
}

void TFileStream::Close()
{
    if (FFd < 0)
        return;
    // errno is saved before close can change it, so the write error is reported rather than
    // close's.
    bool written = !InjectedWriteFault() && WritePending();
    int error = errno;
    int fd = FFd;
    // The descriptor and both windows are released even when the write failed, so a second Close
    // does nothing.
    FFd = -1;
    FReadNext = FReadEnd = nullptr;
    FWriteNext = FWriteEnd = nullptr;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        throw EWriteError("Fehler beim Schreiben von \"" + FPath.string() +
                          "\": " + WriteErrorText(error));
}

namespace {

std::filesystem::path ReplacedTarget(const std::filesystem::path& target, bool followLink)
{
    // A plain file or a missing path is used as is; a link is refused unless it may be followed.
    if (!IsSymbolicLink(target))
        return target;
    if (!followLink)
        throw EFOpenError("\"" + target.string() +
                          "\" ist eine Verknüpfung; ihr wird nicht gefolgt, die Datei wird "
                          "nicht geschrieben.");
    return FinalLinkTarget(target);
}

} // namespace

std::filesystem::path FinalLinkTarget(const std::filesystem::path& path)
{
    std::filesystem::path current = path;
    // The limit of 40 hops ends link cycles; a relative link target is resolved against the folder
    // of the link.
    for (int hops = 0; hops < 40; ++hops) {
        if (!IsSymbolicLink(current))
            return current;
        std::error_code ec;
        std::filesystem::path next = std::filesystem::read_symlink(current, ec);
        if (ec)
            throw EFOpenError("Die Verknüpfung \"" + current.string() +
                              "\" kann nicht gelesen werden: " + ec.message());
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    throw EFOpenError("\"" + path.string() + "\": zu viele Verknüpfungen hintereinander.");
}

// The delegating constructors resolve the target, create a temporary file for it and open the
// stream on that descriptor.
TReplacingFileStream::TReplacingFileStream(const std::filesystem::path& target, bool followLink)
    : TReplacingFileStream(ReplacedTarget(target, followLink), nullptr)
{}

TReplacingFileStream::TReplacingFileStream(const std::filesystem::path& finalTarget, std::nullptr_t)
    : TReplacingFileStream(CreateTemporaryFileFor(finalTarget), finalTarget)
{}

TReplacingFileStream::TReplacingFileStream(const TTemporaryFile& temp,
                                           const std::filesystem::path& finalTarget)
    : TFileStream(temp.Fd, temp.Path), FTarget(finalTarget)
{}

TReplacingFileStream::~TReplacingFileStream()
{
    // Without Commit the temporary file is removed and the target stays untouched.
    if (!FCommitted) {
        std::error_code ec;
        std::filesystem::remove(Path(), ec);
    }
}

bool TReplacingFileStream::SameAsTarget()
{
    // Everything buffered must be in the file before pread reads it; pread does not move the
    // stream's offset.
    Flush(false);
    const int target = ::open(FTarget.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (target < 0)
        return false;
    struct stat st;
    // Sizes must match first; the loop then compares the two files chunk by chunk and stops at the
    // first difference or short read.
    bool same = ::fstat(target, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == Size();
    std::unique_ptr<char[]> mine = std::make_unique<char[]>(FileBufferSize);
    std::unique_ptr<char[]> theirs = std::make_unique<char[]>(FileBufferSize);
    for (off_t at = 0; same && at < st.st_size;) {
        const ssize_t a = ::pread(Fd(), mine.get(), FileBufferSize, at);
        const ssize_t b = ::pread(target, theirs.get(), FileBufferSize, at);
        same =
            a > 0 && a == b && std::memcmp(mine.get(), theirs.get(), static_cast<size_t>(a)) == 0;
        at += a > 0 ? a : 0;
    }
    ::close(target);
    return same;
}

void TReplacingFileStream::Commit()
{
    // The new file takes the old one's group and permissions, set on the
    // descriptor. A file without any write permission (the read-only
    // attribute) is not replaced, just as opening it for writing would fail.
    struct stat old;
    const bool exists = ::lstat(FTarget.c_str(), &old) == 0;
    if (exists && S_ISLNK(old.st_mode))
        throw EFOpenError("\"" + FTarget.string() +
                          "\" ist eine Verknüpfung; ihr wird nicht gefolgt, die Datei wird nicht "
                          "geschrieben.");
    if (exists) {
        // The old file's group is taken over, except group 0, which only a process whose effective
        // group is 0 hands on.
        if (old.st_gid != 0 || ::getegid() == 0) {
            [[maybe_unused]] int ignored = ::fchown(Fd(), static_cast<uid_t>(-1), old.st_gid);
        }
    }
    // An explicitly set mode wins; otherwise the old file's bits are taken without others' write
    // (07775).
    if (FTargetMode) {
        if (::fchmod(Fd(), static_cast<mode_t>(*FTargetMode) & 07777) != 0)
            throw EInOutError("Die Rechte von \"" + Path().string() +
                              "\" können nicht gesetzt werden: " + std::strerror(errno));
    } else if (exists) {
        // Example: a target with mode 0444 has no write bit and is refused.
        if ((old.st_mode & 0222) == 0)
            throw EFOpenError("Datei \"" + FTarget.string() + "\" ist schreibgeschützt.");
        [[maybe_unused]] int ignored = ::fchmod(Fd(), old.st_mode & 07775);
    }
    // Data reaches the disk before the rename, so the target never names a file with missing
    // contents.
    Flush(true);
    Close();
    std::error_code ec;
    std::filesystem::rename(Path(), FTarget, ec);
    if (ec)
        throw EInOutError("Datei \"" + FTarget.string() +
                          "\" kann nicht ersetzt werden: " + ec.message());
    // Set right after the rename, so the destructor does not try to remove the temporary name.
    FCommitted = true;
    // Make the rename itself durable.
    int dir = ::open(FTarget.parent_path().empty() ? "." : FTarget.parent_path().c_str(),
                     O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void CopyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code ec;
    // An injected fault is reported as a full disk without copying.
    if (InjectedWriteFault())
        ec = std::make_error_code(std::errc::no_space_on_device);
    else
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        throw EInOutError("Datei \"" + from.string() + "\" kann nicht nach \"" + to.string() +
                          "\" kopiert werden: " + ec.message());
}

void CopyFileExclusive(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Raises EInOutError with the write error's text; nothing after a call to fail runs.
    auto fail = [&](int error) {
        throw EInOutError("Datei \"" + from.string() + "\" kann nicht nach \"" + to.string() +
                          "\" kopiert werden: " + WriteErrorText(error));
    };
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        fail(errno);
    // Never overwrites: an existing target, also a link, fails with EEXIST.
    const int out = CreateFileExclusive(to);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        fail(error);
    }
    std::unique_ptr<char[]> buffer = std::make_unique<char[]>(FileBufferSize);
    int error = 0;
    for (;;) {
        ssize_t n = ::read(in, buffer.get(), FileBufferSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        // Writes are retried until the whole chunk is written; a zero-byte write counts as EIO.
        for (ssize_t done = 0; done < n && !error;) {
            if (InjectedWriteFault()) {
                error = errno;
                break;
            }
            ssize_t w = ::write(out, buffer.get() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                error = w < 0 ? errno : EIO;
            else
                done += w;
        }
        if (error)
            break;
    }
    // The copy reaches the disk before close; the first error found is the one reported.
    if (!error && ::fsync(out) != 0)
        error = errno;
    ::close(in);
    if (::close(out) != 0 && !error)
        error = errno;
    // A failed copy leaves no partial target behind.
    if (error) {
        ::unlink(to.c_str());
        fail(error);
    }
}

void ForceDirectories(const std::filesystem::path& dir)
{
    ForceSharedDirectories(dir);
}
