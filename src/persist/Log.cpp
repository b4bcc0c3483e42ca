#include "persist/Log.h"

#include "persist/Errors.h"
#include "persist/InstallDir.h"
#include "persist/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

void Log(const std::string& text, TGlobalLogType level)
{
    std::string line = FormatLogLine(SystemClock().Now(), text, level);
    std::string kind, message;
    std::filesystem::path path = LogFilePath();
    // Appended to, and the file must exist: Log never creates it. Append
    // mode lets processes and threads that share the file add whole lines.
    std::error_code ec;
    FILE* f = nullptr;
    if (std::filesystem::exists(path, ec))
        f = std::fopen(path.c_str(), "ab");
    else
        errno = ENOENT;
    if (f) {
        std::string entry = line + "\r\n";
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
    if (!ec && size >= maxBytes && keep > 0) {
        fs::remove(Numbered(path, keep), ec);
        for (int n = keep - 1; n >= 1; --n)
            if (fs::exists(Numbered(path, n), ec))
                fs::rename(Numbered(path, n), Numbered(path, n + 1), ec);
        fs::rename(path, Numbered(path, 1), ec);
    }
    FILE* f = std::fopen(path.c_str(), "ab");
    if (!f)
        throw EFOpenError("Cannot open file \"" + path.string() + "\". " + std::strerror(errno));
    std::fclose(f);
}

void CreateLogFile()
{
    std::filesystem::path path = LogFilePath();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw EFOpenError("Cannot create file \"" + path.string() + "\". " + std::strerror(errno));
    std::fclose(f);
    Log("Logfile angelegt", ltInfo);
}
