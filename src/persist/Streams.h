#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// A byte stream with a position and a size. Read and Write move at most the
// given number of bytes and answer how many they moved.
class TStream
{
public:
    virtual ~TStream() = default;
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t count) = 0;
    virtual int64_t Position() const = 0;
    virtual int64_t Size() const = 0;
    virtual void Seek(int64_t position) = 0;
};

class TMemoryStream final : public TStream
{
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : FData(std::move(bytes)) {}

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Position() const override { return static_cast<int64_t>(FPos); }
    int64_t Size() const override { return static_cast<int64_t>(FData.size()); }
    void Seek(int64_t position) override;

    const std::string& Bytes() const { return FData; }

private:
    std::string FData;
    size_t FPos = 0;
};

// A buffered file. Open for reading raises EFOpenError when the file cannot
// be opened; Create truncates or creates the file.
class TFileStream : public TStream
{
public:
    enum class TMode
    {
        Read,
        Create
    };

    TFileStream(const std::filesystem::path& path, TMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Position() const override { return FPos; }
    int64_t Size() const override { return FSize; }
    void Seek(int64_t position) override;

    // Pushes buffered bytes to the file and, with sync, to the disk.
    // Raises EWriteError on failure.
    void Flush(bool sync = false);
    // Closes the file, raising EWriteError when buffered bytes could not be
    // written. The destructor closes silently.
    void Close();

    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
    FILE* FFile = nullptr;
    int64_t FPos = 0;
    int64_t FSize = 0;
    std::unique_ptr<char[]> FBuffer;
};

// Writes a file so that it is never seen half-written: the bytes go to a
// temporary file in the same directory (TemporaryPathFor), and Commit flushes it to the disk
// and renames it over the target. Without Commit (an error midway) the
// temporary file is removed and the target stays as it was.
class TReplacingFileStream final : public TFileStream
{
public:
    explicit TReplacingFileStream(const std::filesystem::path& target);
    ~TReplacingFileStream() override;

    // Raises EWriteError or EInOutError; the target is then unchanged.
    void Commit();

    // For the holder of the data-file lock: Commit replaces the target even
    // when it is write-protected, and the new file gets this mode.
    void SetTargetMode(std::filesystem::perms mode) { FTargetMode = mode; }

private:
    std::filesystem::path FTarget;
    std::optional<std::filesystem::perms> FTargetMode;
    bool FCommitted = false;
};

// Copies a file, replacing the target. Raises EInOutError on failure.
void CopyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// Creates a directory with its parents when missing. Raises EInOutError.
void ForceDirectories(const std::filesystem::path& dir);
