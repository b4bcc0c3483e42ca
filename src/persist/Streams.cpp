#include "persist/Streams.h"

#include "persist/Errors.h"
#include "persist/FaultInjection.h"
#include "persist/TempFiles.h"

#include <fcntl.h>
#include <unistd.h>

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
    FFile = std::fopen(path.c_str(), mode == TMode::Read ? "rb" : "w+b");
    if (!FFile) {
        const char* what = mode == TMode::Read ? "geöffnet" : "erstellt";
        throw EFOpenError("Datei \"" + path.string() + "\" kann nicht " + what + " werden. " +
                          std::strerror(errno));
    }
    FBuffer = std::make_unique<char[]>(FileBufferSize);
    std::setvbuf(FFile, FBuffer.get(), _IOFBF, FileBufferSize);
    if (mode == TMode::Read) {
        std::fseek(FFile, 0, SEEK_END);
        FSize = std::ftell(FFile);
        std::fseek(FFile, 0, SEEK_SET);
        if (FSize < 0)
            FSize = 0;
    }
}

TFileStream::~TFileStream()
{
    if (FFile)
        std::fclose(FFile);
}

size_t TFileStream::Read(void* buffer, size_t count)
{
    if (!FFile)
        return 0;
    size_t n = std::fread(buffer, 1, count, FFile);
    FPos += static_cast<int64_t>(n);
    return n;
}

size_t TFileStream::Write(const void* buffer, size_t count)
{
    if (!FFile || InjectedWriteFault())
        return 0;
    size_t n = std::fwrite(buffer, 1, count, FFile);
    FPos += static_cast<int64_t>(n);
    if (FPos > FSize)
        FSize = FPos;
    return n;
}

void TFileStream::Seek(int64_t position)
{
    if (FFile && std::fseek(FFile, static_cast<long>(position), SEEK_SET) == 0)
        FPos = position;
}

void TFileStream::Flush(bool sync)
{
    if (!FFile)
        return;
    if (InjectedWriteFault() || std::fflush(FFile) != 0 || (sync && ::fsync(fileno(FFile)) != 0))
        throw EWriteError("Fehler beim Schreiben von \"" + FPath.string() +
                          "\": " + std::strerror(errno));
}

void TFileStream::Close()
{
    if (!FFile)
        return;
    FILE* f = FFile;
    FFile = nullptr;
    bool fault = InjectedWriteFault();
    if (std::fclose(f) != 0 || fault)
        throw EWriteError("Fehler beim Schreiben von \"" + FPath.string() +
                          "\": " + std::strerror(errno));
}

TReplacingFileStream::TReplacingFileStream(const std::filesystem::path& target)
    : TFileStream(TemporaryPathFor(target), TMode::Create), FTarget(target)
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
    if (FTargetMode) {
        std::filesystem::permissions(Path(), *FTargetMode, ec);
        if (ec)
            throw EInOutError("Die Rechte von \"" + Path().string() +
                              "\" können nicht gesetzt werden: " + ec.message());
    } else if (!ec && std::filesystem::exists(status)) {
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
    if (InjectedWriteFault())
        ec = std::make_error_code(std::errc::no_space_on_device);
    else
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
