#include "persist/Streams.h"

#include "persist/Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace {
constexpr size_t FileBufferSize = 1 << 16;
}

size_t TMemoryStream::Read(void* buffer, size_t count)
{
    size_t n = FPos < FData.size() ? std::min(count, FData.size() - FPos) : 0;
    if (n)
        std::memcpy(buffer, FData.data() + FPos, n);
    FPos += n;
    return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count)
{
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
    int flags = mode == TMode::Read ? O_RDONLY : O_RDWR | O_CREAT | O_TRUNC;
    do
        FFd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    while (FFd < 0 && errno == EINTR);
    if (FFd < 0) {
        const char* what = mode == TMode::Read ? "geöffnet" : "erstellt";
        throw EFOpenError("Datei \"" + path.string() + "\" kann nicht " + what + " werden. " +
                          std::strerror(errno));
    }
    if (mode == TMode::Read) {
        struct stat st;
        if (::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode))
            FSize = st.st_size;
    }
    FBuffer = std::make_unique<char[]>(FileBufferSize);
}

TFileStream::~TFileStream()
{
    if (FFd >= 0) {
        WritePending();
        ::close(FFd);
    }
}

bool TFileStream::WritePending()
{
    if (!FWriting)
        return true;
    size_t done = 0;
    while (done < FEnd) {
        ssize_t n = ::write(FFd, FBuffer.get() + done, FEnd - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            // Keep what was not taken, so that a later flush can try again.
            std::memmove(FBuffer.get(), FBuffer.get() + done, FEnd - done);
            FEnd -= done;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    FEnd = 0;
    FWriting = false;
    return true;
}

void TFileStream::DropReadAhead()
{
    if (FWriting || FBegin == FEnd)
        return;
    FBegin = FEnd = 0;
    ::lseek(FFd, static_cast<off_t>(FPos), SEEK_SET);
}

size_t TFileStream::Read(void* buffer, size_t count)
{
    if (FFd < 0 || (FWriting && !WritePending()))
        return 0;
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        if (FBegin == FEnd) {
            // Large reads go straight to the caller; small ones refill.
            bool direct = count - done >= FileBufferSize;
            char* target = direct ? out + done : FBuffer.get();
            size_t want = direct ? count - done : FileBufferSize;
            ssize_t n = ::read(FFd, target, want);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            if (direct) {
                done += static_cast<size_t>(n);
                FPos += n;
                continue;
            }
            FBegin = 0;
            FEnd = static_cast<size_t>(n);
        }
        size_t n = std::min(count - done, FEnd - FBegin);
        std::memcpy(out + done, FBuffer.get() + FBegin, n);
        FBegin += n;
        done += n;
        FPos += static_cast<int64_t>(n);
    }
    return done;
}

size_t TFileStream::Write(const void* buffer, size_t count)
{
    if (FFd < 0)
        return 0;
    DropReadAhead();
    const char* in = static_cast<const char*>(buffer);
    size_t done = 0;
    if (FEnd == 0 && count >= FileBufferSize) {
        // Nothing waits: a large write goes to the file without a copy.
        while (done < count) {
            ssize_t n = ::write(FFd, in + done, count - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
    } else {
        FWriting = true;
        while (done < count) {
            if (FEnd == FileBufferSize) {
                if (!WritePending())
                    break;
                FWriting = true;
            }
            size_t n = std::min(count - done, FileBufferSize - FEnd);
            std::memcpy(FBuffer.get() + FEnd, in + done, n);
            FEnd += n;
            done += n;
        }
    }
    FPos += static_cast<int64_t>(done);
    if (FPos > FSize)
        FSize = FPos;
    return done;
}

void TFileStream::Seek(int64_t position)
{
    if (FFd < 0 || position < 0 || !WritePending())
        return;
    if (::lseek(FFd, static_cast<off_t>(position), SEEK_SET) < 0)
        return;
    FBegin = FEnd = 0;
    FPos = position;
}

void TFileStream::Flush(bool sync)
{
    if (FFd < 0)
        return;
    if (!WritePending() || (sync && ::fsync(FFd) != 0))
        throw EWriteError("Fehler beim Schreiben von \"" + FPath.string() +
                          "\": " + std::strerror(errno));
}

void TFileStream::Close()
{
    if (FFd < 0)
        return;
    bool written = WritePending();
    int error = errno;
    int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        throw EWriteError("Fehler beim Schreiben von \"" + FPath.string() +
                          "\": " + std::strerror(error));
}

std::filesystem::path TReplacingFileStream::TempPathFor(const std::filesystem::path& target)
{
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = target;
    temp += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    return temp;
}

TReplacingFileStream::TReplacingFileStream(const std::filesystem::path& target)
    : TFileStream(TempPathFor(target), TMode::Create), FTarget(target)
{}

TReplacingFileStream::~TReplacingFileStream()
{
    if (!FCommitted) {
        std::error_code ec;
        std::filesystem::remove(Path(), ec);
    }
}

void TReplacingFileStream::Commit()
{
    Flush(true);
    Close();
    std::error_code ec;
    // The new file takes the old one's permissions. A file without any write
    // permission (the read-only attribute) is not replaced, just as opening
    // it for writing would fail.
    auto status = std::filesystem::status(FTarget, ec);
    if (!ec && std::filesystem::exists(status)) {
        using std::filesystem::perms;
        perms mode = status.permissions();
        if ((mode & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none)
            throw EFOpenError("Datei \"" + FTarget.string() + "\" ist schreibgeschützt.");
        std::filesystem::permissions(Path(), mode, ec);
    }
    ec.clear();
    std::filesystem::rename(Path(), FTarget, ec);
    if (ec)
        throw EInOutError("Datei \"" + FTarget.string() +
                          "\" kann nicht ersetzt werden: " + ec.message());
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
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        throw EInOutError("Datei \"" + from.string() + "\" kann nicht nach \"" + to.string() +
                          "\" kopiert werden: " + ec.message());
}

void ForceDirectories(const std::filesystem::path& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir))
        throw EInOutError("Verzeichnis \"" + dir.string() +
                          "\" kann nicht erstellt werden: " + ec.message());
}
