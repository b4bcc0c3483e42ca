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

} // namespace

std::filesystem::path LogFilePath()
{
    if (!ConfiguredPath().empty())
        return ConfiguredPath();
    std::filesystem::path exe = ExecutablePath();
    std::filesystem::path name = exe.empty() ? std::filesystem::path("quarnel") : exe.filename();
    name.replace_extension(".log");
    return InstallationDir() / name;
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
    std::printf("Fehler beim speichern des Startlogs %s, Message %s, wanna write %s\n",
                kind.c_str(), message.c_str(), line.c_str());
    std::fflush(stdout);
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
