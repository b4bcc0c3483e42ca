#pragma once

#include "persist/TempFiles.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// A byte stream with a position and a size. Read and Write move at most the
// given number of bytes and answer how many they moved.
//
// The object stream moves values of a few bytes at a time, millions of them
// for a scan list. A stream that buffers therefore opens its buffer to Read
// and Write: the bytes ready to be read (FReadNext to FReadEnd) and the room
// left for bytes to be written (FWriteNext to FWriteEnd). Whatever does not
// fit goes through DoRead and DoWrite, which also move the windows.
class TStream
{
public:
    virtual ~TStream() = default;

    size_t Read(void* buffer, size_t count)
    {
        if (count <= static_cast<size_t>(FReadEnd - FReadNext)) {
            std::memcpy(buffer, FReadNext, count);
            FReadNext += count;
            return count;
        }
        return DoRead(buffer, count);
    }
    size_t Write(const void* buffer, size_t count)
    {
        if (count <= static_cast<size_t>(FWriteEnd - FWriteNext)) {
            std::memcpy(FWriteNext, buffer, count);
            FWriteNext += count;
            return count;
        }
        return DoWrite(buffer, count);
    }
    // Bytes that Read hands out without asking the source; never more than
    // are left before the end.
    size_t ReadAhead() const { return static_cast<size_t>(FReadEnd - FReadNext); }
    virtual int64_t Position() const = 0;
    virtual int64_t Size() const = 0;
    virtual void Seek(int64_t position) = 0;

protected:
    // Read and Write for what the windows do not hold.
    virtual size_t DoRead(void* buffer, size_t count) = 0;
    virtual size_t DoWrite(const void* buffer, size_t count) = 0;

    const char* FReadNext = nullptr;
    const char* FReadEnd = nullptr;
    char* FWriteNext = nullptr;
    char* FWriteEnd = nullptr;
};

class TMemoryStream final : public TStream
{
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : FData(std::move(bytes)) {}

    int64_t Position() const override { return static_cast<int64_t>(FPos); }
    int64_t Size() const override { return static_cast<int64_t>(FData.size()); }
    void Seek(int64_t position) override;

    const std::string& Bytes() const { return FData; }

protected:
    size_t DoRead(void* buffer, size_t count) override;
    size_t DoWrite(const void* buffer, size_t count) override;

private:
    std::string FData;
    size_t FPos = 0;
};

// A buffered file. Open for reading raises EFOpenError when the file cannot
// be opened; Create truncates or creates the file (and can read it back).
//
// The buffer is its own rather than stdio's, open to TStream's windows:
// stdio's locking per call cost more than the copying. Bytes written are
// held in the buffer until it is full, Flush or Close; a write error shows
// at that moment.
class TFileStream : public TStream
{
public:
    enum class TMode
    {
        Read,
        Create
    };

    TFileStream(const std::filesystem::path& path, TMode mode);
    // Takes over a descriptor open for reading and writing (a file just
    // created); the stream closes it.
    TFileStream(int fd, const std::filesystem::path& path);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Position() const override;
    int64_t Size() const override;
    void Seek(int64_t position) override;

    // Pushes buffered bytes to the file and, with sync, to the disk.
    // Raises EWriteError on failure.
    void Flush(bool sync = false);
    // Closes the file, raising EWriteError when buffered bytes could not be
    // written. The destructor closes silently.
    void Close();

    const std::filesystem::path& Path() const { return FPath; }

protected:
    int Fd() const { return FFd; }
    size_t DoRead(void* buffer, size_t count) override;
    size_t DoWrite(const void* buffer, size_t count) override;

private:
    bool Writing() const { return FWriteEnd != nullptr; }
    // Writes the pending bytes out and closes the write window; false
    // (errno set) when the file did not take them all, which keeps the rest
    // pending.
    bool WritePending();
    // Forgets read-ahead bytes and puts the file's offset back to the
    // position.
    void DropReadAhead();

    std::filesystem::path FPath;
    int FFd = -1;
    // The file's own offset: where the read-ahead bytes end, or where the
    // pending bytes to write begin.
    int64_t FOffset = 0;
    int64_t FSize = 0; // the file's size as far as passed-on bytes show
    std::unique_ptr<char[]> FBuffer;
};

// Writes a file so that it is never seen half-written: the bytes go to a
// temporary file in the same directory (CreateTemporaryFileFor: exclusive,
// unpredictable name), and Commit flushes it to the disk and renames it over
// the target. Without Commit (an error midway) the temporary file is removed
// and the target stays as it was. A replaced file keeps its group and mode;
// a new one gets the shared mode of its folder (SharedFiles.h).
//
// A target that is a symbolic link is refused (EFOpenError naming it): a
// link planted in a shared folder must not send the data elsewhere. With
// followLink a link is written through instead: its final target is
// replaced and the link stays (for files the user names).
class TReplacingFileStream final : public TFileStream
{
public:
    explicit TReplacingFileStream(const std::filesystem::path& target, bool followLink = false);
    ~TReplacingFileStream() override;

    // Raises EWriteError or EInOutError; the target is then unchanged.
    void Commit();

    // Flushes the bytes written and answers whether the target holds the very
    // same bytes (then there is nothing to replace). Raises EWriteError.
    bool SameAsTarget();
    // The file that Commit replaces (the link's target when one is followed).
    const std::filesystem::path& Target() const { return FTarget; }

    // For the holder of the data-file lock: Commit replaces the target even
    // when it is write-protected, and the new file gets this mode.
    void SetTargetMode(std::filesystem::perms mode) { FTargetMode = mode; }

private:
    TReplacingFileStream(const std::filesystem::path& finalTarget, std::nullptr_t);
    TReplacingFileStream(const TTemporaryFile& temp, const std::filesystem::path& finalTarget);

    std::filesystem::path FTarget;
    std::optional<std::filesystem::perms> FTargetMode;
    bool FCommitted = false;
};

// Copies a file, replacing the target. Raises EInOutError on failure.
void CopyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// Copies a file to a new file (exclusive create, no link followed at either
// end), with the shared mode of its folder, synced to the disk. Raises
// EInOutError; a partial copy is removed.
void CopyFileExclusive(const std::filesystem::path& from, const std::filesystem::path& to);
// Creates a directory with its parents when missing, each with the shared
// mode of its parent (SharedFiles.h). Raises EInOutError.
void ForceDirectories(const std::filesystem::path& dir);

// Where a link leads in the end (every link along the chain resolved, a
// missing final file allowed); the path itself when it is no link. Raises
// EFOpenError for a loop.
std::filesystem::path FinalLinkTarget(const std::filesystem::path& path);
