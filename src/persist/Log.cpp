/*
 * Writes the program's text log. Each entry gets a time stamp in the user's locale, a level, and
 * the user and process that wrote it, and is appended to a configured file that is opened and
 * closed for each entry. The path lives in a function-local static that SetLogFilePath sets; until
 * it is set, Log fails as it would on a missing file. Log never creates the file, so
 * CreateLogFile, which rotates it by size and creates it through PrepareAppendingLogFile, must run
 * first. Log reports its own failures on the diagnostic stream, which is standard output by
 * default.
 */
#include "persist/Log.h"

#include "persist/Errors.h"
#include "persist/InstallDir.h"
#include "persist/Processes.h"
#include "persist/SharedFiles.h"
#include "persist/Text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// Indexed by TGlobalLogType; FormatLogLine maps any value outside ltDebug..ltError to the INFO
// entry.
const char* const LevelNames[4] = {"DEBUG", "INFO", "WARNUNG", "FEHLER"};

namespace {

std::filesystem::path& ConfiguredPath()
{
    static std::filesystem::path path;
    return path;
}

FILE*& DiagnosticStream()
{
    static FILE* out = stdout;
    return out;
}

// Appends ".n" to the whole file name and keeps the extension, so quarnel.log with 2 gives
// quarnel.log.2.
std::filesystem::path Numbered(const std::filesystem::path& path, int n)
{
    std::filesystem::path numbered = path;
    numbered += "." + std::to_string(n);
    return numbered;
}

} // namespace

std::filesystem::path LogFilePath()
{
    return ConfiguredPath();
}

std::filesystem::path ProgramLogFile(const std::filesystem::path& dir)
{
    std::filesystem::path exe = ExecutablePath();
    // When the executable is unknown the name falls back to quarnel; replace_extension then turns
    // quarnel or quarnel.bin into quarnel.log.
    std::filesystem::path name = exe.empty() ? std::filesystem::path("quarnel") : exe.filename();
    name.replace_extension(".log");
    return dir / name;
}

void SetLogFilePath(const std::filesystem::path& path)
{
    ConfiguredPath() = path;
}

std::string FormatLogLine(TDateTime now, const std::string& text, TGlobalLogType level)
{
    QDateTime dt = ToQDateTime(now);
    QLocale locale = UserLocale();
    QString stamp = locale.toString(dt.date(), UserShortDateFormat());
    if (dt.time().hour() != 0 || dt.time().minute() != 0 || dt.time().second() != 0)
        stamp += QLatin1Char(' ') + locale.toString(dt.time(), UserLongTimeFormat());
    int index = level >= ltDebug && level <= ltError ? level : ltInfo;
    return FromQ(stamp) + " - " + LevelNames[index] + " - " + text;
}

std::string LogSource()
{
    // Several users' programs may write one log: each line names its writer.
    static const std::string source =
        UserName() + " (Prozess " + std::to_string(CurrentProcessId()) + ")";
    return source;
}

void Log(const std::string& text, TGlobalLogType level)
{
    std::string line = FormatLogLine(SystemClock().Now(), text, level);
    // The source goes in before the first " - ", right after the time stamp: "<stamp> - INFO - x"
    // becomes "<stamp> - user (Prozess 42) - INFO - x". When there is no separator, min clamps to
    // the end and the source is appended.
    line.insert(std::min(line.find(" - "), line.size()), " - " + LogSource());
    std::string kind, message;
    std::filesystem::path path = LogFilePath();
    // Appended to, and the file must exist: Log never creates it. Append
    // mode lets processes and threads that share the file add whole lines.
    std::error_code ec;
    FILE* f = nullptr;
    // An empty or missing path sets ENOENT, so the report below reads like a failed open.
    if (std::filesystem::exists(path, ec))
        f = std::fopen(path.c_str(), "ab");
    else
        errno = ENOENT;
    if (f) {
        std::string entry = line + "\r\n";
        // The write and the close must both succeed; fclose flushes the buffer, so a full disk may
        // show up only there.
        bool written = std::fwrite(entry.data(), 1, entry.size(), f) == entry.size();
        int closed = std::fclose(f);
        if (written && closed == 0)
            return;
        kind = "EInOutError";
        message = std::strerror(errno);
    } else {
        kind = "EFOpenError";
        message =
            std::string("Cannot open file \"") + path.string() + "\". " + std::strerror(errno);
    }
    WriteDiagnosticLine("Fehler beim speichern des Startlogs " + kind + ", Message " + message +
                        ", wanna write " + line);
}

void SetDiagnosticOutput(FILE* out)
{
    DiagnosticStream() = out;
}

// A null stream drops the line; each line is flushed at once.
void WriteDiagnosticLine(const std::string& line)
{
    FILE* out = DiagnosticStream();
    if (!out)
        return;
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

void PrepareAppendingLogFile(const std::filesystem::path& path, std::uintmax_t maxBytes, int keep)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    // Example with keep 5: path.5 is removed, path.4 down to path.1 each move up by one, and path
    // becomes path.1. Each step's error is ignored through ec, and a file whose size cannot be
    // read is not rotated.
    if (!ec && size >= maxBytes && keep > 0) {
        fs::remove(Numbered(path, keep), ec);
        for (int n = keep - 1; n >= 1; --n)
            if (fs::exists(Numbered(path, n), ec))
                fs::rename(Numbered(path, n), Numbered(path, n + 1), ec);
        fs::rename(path, Numbered(path, 1), ec);
    }
    // Created with the shared mode of the folder, never through a link.
    int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only the process whose O_EXCL open created the file applies the folder's shared mode to it.
    if (fd >= 0) {
        ApplySharedMode(fd, path.parent_path(), SharedFileMode(path.parent_path()));
        ::close(fd);
        return;
    }
    // An existing file is opened once more, without creating it, to prove it can be written. Any
    // other error, or a failure of this open, raises EFOpenError with the system's message.
    if (errno == EEXIST)
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError("Cannot open file \"" + path.string() + "\". " + std::strerror(errno));
    ::close(fd);
}

void CreateLogFile()
{
    const std::filesystem::path path = LogFilePath();
    // /dev/null is logged to directly and is not rotated or created.
    if (path == "/dev/null") {
        Log("Logfile angelegt", ltInfo);
        return;
    }
    PrepareAppendingLogFile(path, ProgramLogLimit, ProgramLogFilesKept);
    Log("Logfile angelegt", ltInfo);
}
