/*
 * Reads and writes the process settings record as an INI file in a given directory through
 * SimpleIni. LoadSettings starts from the record's defaults, may first rename an older .ini file
 * into place, and lets ReadSettings fill each field through TIniValues, which keeps the current
 * value when a key is missing or unreadable. SaveSettings parses the existing file first, lets
 * WriteSettings overwrite or drop keys, then restores one blank line between sections, the old
 * line ends and byte order mark before replacing the file. Time fields go through the locale's
 * formats with fixed fallbacks.
 */
#include "booking/SettingsFile.h"

#include "booking/Settings.h"
#include "persist/Errors.h"
#include "persist/SharedFiles.h"
#include "persist/Streams.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"

#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const SecConfig = "config";
const char* const SecPausen = "Pausen";
const char* const SecKern = "Kernarbeitszeit";
const char* const SecRound = "RoundFirstAndLast";
const char* const SecCompanyDays = "Betriebstage";

const char* const ChooseCaption = "Bitte Konfigurationsdatei wählen";
const char* const ChooseText =
    "Sehr geehrter Anwender,\r\n\r\nin älteren Quarnel Versionen wurde die Konfiguration in INI "
    "Dateien\r\nabgelegt, welche dem Namen der Programmdatei entsprach.\r\nAktuell wird der Name "
    "Quarnel.ini verwendet, welche auf Ihrem System\r\naber nicht existiert.\r\n\r\nBitte wählen "
    "Sie, welche der vorhandenen INI Dateien zu\r\nQuarnel.ini umbenannt und in Zukunft verwendet "
    "werden soll.";
const char* const ChooseListLabel = "vorhandene INI Dateien";

// Put back in front of the saved text when the old file began with it, because the ini is saved
// without a signature.
const char* const Utf8Bom = "\xEF\xBB\xBF";

// The same widening and clean-up as the user's formats of DateTime.h, for
// any locale.
QTime TimeFromFraction(TDateTime timeOfDay)
{
    // Rounded to whole milliseconds and taken modulo a day, so a value just short of 1
    // (0.9999999999) wraps to 00:00 instead of giving an invalid time; 0.5 gives 12:00:00.
    auto ms = static_cast<int>(std::llround(TimeOf(timeOfDay) * MSecsPerDay) %
                               static_cast<long long>(MSecsPerDay));
    return QTime::fromMSecsSinceStartOfDay(ms);
}

TDateTime FractionFromTime(const QTime& time)
{
    // Inverse of TimeFromFraction at millisecond precision: 12:00 gives 0.5.
    return time.msecsSinceStartOfDay() / MSecsPerDay;
}

// KeyName("Beginn", 3, "") gives "Beginn3".
std::string KeyName(const char* prefix, int a, const char* suffix)
{
    return prefix + std::to_string(a) + suffix;
}

// Day and break number are joined without separator: day 2, break 1, "S_Time" gives "P21S_Time",
// unambiguous only while both stay single digits.
std::string BreakKey(int day, int n, const char* suffix)
{
    return "P" + std::to_string(day) + std::to_string(n) + suffix;
}

// False when the file cannot be opened or the read fails; an empty file gives true and empty
// bytes.
bool ReadBytes(const fs::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad())
        return false;
    bytes = out.str();
    return true;
}

// The directory part of a file name as the program's Windows heritage
// knows it: up to and including the last '\', '/' or ':'.
std::string DirectoryPart(const std::string& fileName)
{
    // "daten\\pers.dat" gives "daten\\"; a name without any separator gives an empty text.
    size_t pos = fileName.find_last_of("\\/:");
    return pos == std::string::npos ? std::string() : fileName.substr(0, pos + 1);
}

// Typed reads of one parsed ini; it holds references, so it must not outlive the ini or the locale
// it was built from.
class TIniValues
{
public:
    TIniValues(const CSimpleIniA& ini, const QLocale& locale) : FIni(ini), FLocale(locale) {}

    const char* Raw(const char* section, const std::string& key) const
    {
        return FIni.GetValue(section, key.c_str(), nullptr);
    }

    // A key present with an empty value yields the empty text, not def.
    std::string Text(const char* section, const std::string& key, const std::string& def) const
    {
        const char* v = Raw(section, key);
        return v ? std::string(v) : def;
    }

    // Only a leading '1' is true: "1" and "10" read true, "0", "yes" and "true" read false; a
    // missing or empty value keeps def.
    bool Bool(const char* section, const std::string& key, bool def) const
    {
        const char* v = Raw(section, key);
        if (!v || !*v)
            return def;
        return v[0] == '1';
    }

    int Integer(const char* section, const std::string& key, int def) const
    {
        const char* v = Raw(section, key);
        int value = 0;
        return v && TryStrToInt(v, value) ? value : def;
    }

    // Values outside the range of the field's number control are taken to
    // its nearest bound, as that control would show them.
    int Integer(const char* section, const std::string& key, int def, int min, int max) const
    {
        return std::clamp(Integer(section, key, def), min, max);
    }

    TDateTime CoreTime(const char* section, const std::string& key, TDateTime def) const
    {
        const char* v = Raw(section, key);
        TDateTime t = 0;
        return v && ParseCoreTime(v, FLocale, t) ? t : def;
    }

    // Unlike CoreTime there is no default: a missing or unreadable break time, a bare date
    // included, becomes 0, midnight.
    TDateTime BreakTime(const char* section, const std::string& key) const
    {
        const char* v = Raw(section, key);
        TDateTime t = 0;
        return v && ParseBreakTime(v, FLocale, t) ? t : 0;
    }

private:
    const CSimpleIniA& FIni;
    const QLocale& FLocale;
};

// Expects s to hold the defaults, as LoadSettings ensures: each field's current value is its
// fallback, and Betriebstage is appended to, so a second call would list the company days twice.
void ReadSettings(TzeSettings& s, const CSimpleIniA& ini, const QLocale& locale)
{
    TIniValues v(ini, locale);

    // Without VordaDataPath the path comes from the directory of the old Personaldatei key plus
    // "..\\"; with neither key this is "..\\", the default.
    if (const char* path = v.Raw(SecConfig, "VordaDataPath"))
        s.VordaDataPath = path;
    else
        s.VordaDataPath = DirectoryPart(v.Text(SecConfig, "Personaldatei", {})) + "..\\";
    s.ProjectNumberFormat = v.Text(SecConfig, "ProjectNumberFormat", s.ProjectNumberFormat);
    s.LastExportName = v.Text(SecConfig, "LastExportName", s.LastExportName);
    s.AutoReadManual = v.Bool(SecConfig, "AutoReadManual", s.AutoReadManual);
    // Clamped: 0 becomes 1, 1000000 becomes 999999.
    s.AutoReadInterval = v.Integer(SecConfig, "AutoReadInterval", s.AutoReadInterval, 1, 999999);
    s.LohnartErfassen = v.Bool(SecConfig, "LohnartErfassen", s.LohnartErfassen);
    s.KostenstelleErfassen = v.Bool(SecConfig, "KostenstelleErfassen", s.KostenstelleErfassen);
    s.BuchungstextErfassen = v.Bool(SecConfig, "BuchungstextErfassen", s.BuchungstextErfassen);
    s.KostenartErfassen = v.Bool(SecConfig, "KostenartErfassen", s.KostenartErfassen);
    s.TreeDropDown = v.Bool(SecConfig, "TreeDropDown", s.TreeDropDown);
    s.TimeScanStart = v.Bool(SecConfig, "TimeScanStart", s.TimeScanStart);
    s.DontExportToday = v.Bool(SecConfig, "DontExportToday", s.DontExportToday);
    s.KommenScan = v.Text(SecConfig, "KommenScan", s.KommenScan);
    s.OldItems = v.Integer(SecConfig, "OldItems", s.OldItems, 1, 99999999);
    s.Bundesland = v.Text(SecConfig, "Bundesland", s.Bundesland);
    s.Sollzeit = v.Text(SecConfig, "Sollzeit", s.Sollzeit);
    CSimpleIniA::TNamesDepend keys;
    if (ini.GetAllKeys(SecCompanyDays, keys)) {
        // GetAllKeys does not list keys in file order, so they are sorted by load order to keep
        // the sequence the file had.
        keys.sort(CSimpleIniA::Entry::LoadOrder());
        for (const auto& key : keys)
            s.Betriebstage.emplace_back(key.pItem, v.Text(SecCompanyDays, key.pItem, {}));
    }
    s.Aufbewahrung = v.Integer(SecConfig, "Aufbewahrung", s.Aufbewahrung, 2, 100);

    // Index 0 of days and breaks keeps its zero default.
    for (int d = 1; d <= 7; ++d)
        for (int n = 1; n <= 3; ++n) {
            auto& pause = s.Pausen[d][n];
            pause.S_Time = v.BreakTime(SecPausen, BreakKey(d, n, "S_Time"));
            pause.E_Time = v.BreakTime(SecPausen, BreakKey(d, n, "E_Time"));
            pause.Enable = v.Bool(SecPausen, BreakKey(d, n, "enable"), false);
        }
    s.PausenAnteilig = v.Bool(SecPausen, "PausenAnteilig", false);

    auto& core = s.Kernarbeitszeit;
    core.Enabled = v.Bool(SecKern, "Enabled", false);
    // Older files held one core time for Monday to Friday.
    const TDateTime legacyBegin = v.CoreTime(SecKern, "Beginn", 0);
    const TDateTime legacyEnd = v.CoreTime(SecKern, "Ende", 0);
    for (int d = 1; d <= 7; ++d) {
        core.Beginn[d] = v.CoreTime(SecKern, KeyName("Beginn", d, ""), d <= 5 ? legacyBegin : 0);
        core.Ende[d] = v.CoreTime(SecKern, KeyName("Ende", d, ""), d <= 5 ? legacyEnd : 0);
    }
    // Karenz and the rounding values are read without clamping.
    core.Karenz = v.Integer(SecKern, "Karenz", core.Karenz);
    core.Runden = v.Bool(SecKern, "Runden", core.Runden);

    auto& round = s.RoundFirstAndLast;
    round.Enabled = v.Bool(SecRound, "Enabled", round.Enabled);
    round.RoundToStart = v.Integer(SecRound, "RoundToStart", round.RoundToStart);
    round.KarenzzeitStart = v.Integer(SecRound, "KarenzzeitStart", round.KarenzzeitStart);
    round.RoundToStop = v.Integer(SecRound, "RoundToStop", round.RoundToStop);
    round.KarenzzeitStop = v.Integer(SecRound, "KarenzzeitStop", round.KarenzzeitStop);
}

// SetValue reports failure with a negative code, which becomes an EWriteError naming the key.
void Put(CSimpleIniA& ini, const char* section, const std::string& key, const std::string& value)
{
    if (ini.SetValue(section, key.c_str(), value.c_str()) < 0)
        throw EWriteError("Der Wert " + key +
                          " kann nicht in die Konfiguration übernommen werden.");
}

// Written as "1" or "0", the forms TIniValues::Bool reads back; a string literal passed to Put
// would pick this overload over std::string, so text is always wrapped in std::string.
void Put(CSimpleIniA& ini, const char* section, const std::string& key, bool value)
{
    Put(ini, section, key, std::string(value ? "1" : "0"));
}

void Put(CSimpleIniA& ini, const char* section, const std::string& key, int value)
{
    Put(ini, section, key, std::to_string(value));
}

// A break time that still reads as the same time of day keeps its text, so
// that a file of an older release saved unchanged stays byte for byte the
// same; a changed or new one is written as a time of day.
void PutBreakTime(CSimpleIniA& ini, const std::string& key, TDateTime timeOfDay,
                  const QLocale& locale)
{
    const char* old = ini.GetValue(SecPausen, key.c_str(), nullptr);
    TDateTime was = 0;
    // Older releases wrote midnight as the bare date ("30.12.1899").
    const bool readable =
        old && (ParseBreakTime(old, locale, was) || (*old && !std::strchr(old, ':')));
    // Compared as QTime after rounding to milliseconds: an old "30.12.1899" and a new 0 both give
    // 00:00, so the old text stays.
    if (readable && TimeFromFraction(was) == TimeFromFraction(timeOfDay))
        return;
    Put(ini, SecPausen, key, FormatBreakTime(timeOfDay, locale));
}

void WriteSettings(const TzeSettings& s, CSimpleIniA& ini, const QLocale& locale)
{
    // Personaldatei is emptied and VordaDataPath written, so the next read takes VordaDataPath
    // directly instead of deriving it.
    Put(ini, SecConfig, "Personaldatei", std::string());
    Put(ini, SecConfig, "VordaDataPath", s.VordaDataPath);
    Put(ini, SecConfig, "LastExportName", s.LastExportName);
    Put(ini, SecConfig, "ProjectNumberFormat", s.ProjectNumberFormat);
    Put(ini, SecConfig, "OldItems", s.OldItems);
    // Only a changed period is written, so files of older versions keep
    // their bytes.
    if (s.Aufbewahrung != TzeSettings().Aufbewahrung)
        Put(ini, SecConfig, "Aufbewahrung", s.Aufbewahrung);
    else
        ini.Delete(SecConfig, "Aufbewahrung");
    Put(ini, SecConfig, "KommenScan", s.KommenScan);
    Put(ini, SecConfig, "AutoReadManual", s.AutoReadManual);
    Put(ini, SecConfig, "AutoReadInterval", s.AutoReadInterval);
    Put(ini, SecConfig, "LohnartErfassen", s.LohnartErfassen);
    Put(ini, SecConfig, "KostenstelleErfassen", s.KostenstelleErfassen);
    Put(ini, SecConfig, "BuchungstextErfassen", s.BuchungstextErfassen);
    Put(ini, SecConfig, "KostenartErfassen", s.KostenartErfassen);
    Put(ini, SecConfig, "TreeDropDown", s.TreeDropDown);
    Put(ini, SecConfig, "TimeScanStart", s.TimeScanStart);
    Put(ini, SecConfig, "DontExportToday", s.DontExportToday);
    // The account's keys only where used, so that files of installations
    // without an account keep their bytes.
    for (auto [key, value] : {std::pair("Bundesland", &s.Bundesland), {"Sollzeit", &s.Sollzeit}})
        if (!value->empty() || ini.GetValue(SecConfig, key, nullptr))
            Put(ini, SecConfig, key, *value);

    for (int d = 1; d <= 7; ++d)
        for (int n = 1; n <= 3; ++n) {
            const auto& pause = s.Pausen[d][n];
            PutBreakTime(ini, BreakKey(d, n, "S_Time"), pause.S_Time, locale);
            PutBreakTime(ini, BreakKey(d, n, "E_Time"), pause.E_Time, locale);
            Put(ini, SecPausen, BreakKey(d, n, "enable"), pause.Enable);
        }
    // Written only when on, so that files of installations that never
    // switched it on keep their bytes.
    if (s.PausenAnteilig)
        Put(ini, SecPausen, "PausenAnteilig", true);
    else
        ini.Delete(SecPausen, "PausenAnteilig");

    const auto& core = s.Kernarbeitszeit;
    Put(ini, SecKern, "Enabled", core.Enabled);
    for (int d = 1; d <= 7; ++d) {
        Put(ini, SecKern, KeyName("Beginn", d, ""), FormatCoreTime(core.Beginn[d], locale));
        Put(ini, SecKern, KeyName("Ende", d, ""), FormatCoreTime(core.Ende[d], locale));
    }
    Put(ini, SecKern, "Karenz", core.Karenz);
    Put(ini, SecKern, "Runden", core.Runden);

    const auto& round = s.RoundFirstAndLast;
    Put(ini, SecRound, "Enabled", round.Enabled);
    Put(ini, SecRound, "RoundToStart", round.RoundToStart);
    Put(ini, SecRound, "KarenzzeitStart", round.KarenzzeitStart);
    Put(ini, SecRound, "RoundToStop", round.RoundToStop);
    Put(ini, SecRound, "KarenzzeitStop", round.KarenzzeitStop);

    // The company days follow the other sections in a new file.
    CSimpleIniA::TNamesDepend oldDays;
    // Company days no longer in the record are removed, matched without regard to case as
    // CSimpleIniA compares keys; the rest are then rewritten with the record's values.
    ini.GetAllKeys(SecCompanyDays, oldDays);
    for (const auto& key : oldDays) {
        const std::string name = key.pItem;
        const bool kept =
            std::any_of(s.Betriebstage.begin(), s.Betriebstage.end(),
                        [&](const auto& day) { return SameTextNoCase(day.first, name); });
        if (!kept)
            ini.Delete(SecCompanyDays, name.c_str());
    }
    // New keys land at the end of the section, and the section itself comes last when the file had
    // none, since it is created after the others.
    for (const auto& [key, value] : s.Betriebstage)
        Put(ini, SecCompanyDays, key, value);
}

// SimpleIni separates sections by two empty lines and ends lines as the
// platform does. The file has one empty line between sections and the line
// ends it had before.
std::string NormalizeLayout(const std::string& raw, const std::string& lineEnd)
{
    // Each run of empty lines becomes one, leading and trailing empty lines vanish, and every kept
    // line, the last included, ends with lineEnd: "[a]\n\n\nx=1" with "\r\n" gives
    // "[a]\r\n\r\nx=1\r\n".
    std::string out;
    bool pendingBlank = false;
    size_t pos = 0;
    while (pos < raw.size()) {
        size_t end = raw.find('\n', pos);
        if (end == std::string::npos)
            end = raw.size();
        std::string line = raw.substr(pos, end - pos);
        pos = end + 1;
        // The '\r' is stripped so CRLF and LF input split the same way.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            // A blank before any output is dropped; one after output is written only if another
            // line follows.
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank)
            out += lineEnd;
        pendingBlank = false;
        out += line;
        out += lineEnd;
    }
    return out;
}

std::string LineEndOf(const std::string& bytes)
{
    // Only the first line end decides: LF without CR before it gives "\n"; CRLF, no line end or an
    // empty file give "\r\n".
    size_t lf = bytes.find('\n');
    if (lf != std::string::npos && (lf == 0 || bytes[lf - 1] != '\r'))
        return "\n";
    return "\r\n";
}

bool StartsWithBom(const std::string& bytes)
{
    return bytes.compare(0, 3, Utf8Bom) == 0;
}

bool ParseDateTimeTime(const QString& text, const QLocale& locale, const QString& format,
                       TDateTime& timeOfDay)
{
    QDateTime value = locale.toDateTime(text, format);
    if (!value.isValid())
        return false;
    timeOfDay = FractionFromTime(value.time());
    return true;
}

bool ParseTime(const QString& text, const QLocale& locale, const QString& format,
               TDateTime& timeOfDay)
{
    QTime value = locale.toTime(text, format);
    if (!value.isValid())
        return false;
    timeOfDay = FractionFromTime(value);
    return true;
}

} // namespace

// Break times are written time-only, like core times; PutBreakTime keeps older date-and-time texts
// that still mean the same time.
std::string FormatBreakTime(TDateTime timeOfDay, const QLocale& locale)
{
    return FormatCoreTime(timeOfDay, locale);
}

std::string FormatCoreTime(TDateTime timeOfDay, const QLocale& locale)
{
    return FromQ(locale.toString(TimeFromFraction(timeOfDay), LongTimeFormatOf(locale)));
}

bool ParseCoreTime(std::string_view text, const QLocale& locale, TDateTime& timeOfDay)
{
    // Empty after trimming gives false. The locale's long and short time formats go first, then
    // fixed "H:mm:ss" and "H:mm" in the C locale, so "7:30" reads in any locale; the first match
    // wins.
    const QString t = ToQ(Trim(text));
    if (t.isEmpty())
        return false;
    const QLocale c = QLocale::c();
    return ParseTime(t, locale, LongTimeFormatOf(locale), timeOfDay) ||
           ParseTime(t, locale, locale.timeFormat(QLocale::ShortFormat), timeOfDay) ||
           ParseTime(t, c, QStringLiteral("H:mm:ss"), timeOfDay) ||
           ParseTime(t, c, QStringLiteral("H:mm"), timeOfDay);
}

bool ParseBreakTime(std::string_view text, const QLocale& locale, TDateTime& timeOfDay)
{
    const QString t = ToQ(Trim(text));
    if (t.isEmpty())
        return false;
    const QLocale c = QLocale::c();
    // Each locale date format is followed by a space and the long time format; the final
    // ParseCoreTime also accepts a bare time, but a bare date matches nothing.
    const QString time = QLatin1Char(' ') + LongTimeFormatOf(locale);
    // Only the time of day is kept; the date just has to be readable.
    return ParseDateTimeTime(t, locale, ShortDateFormatOf(locale) + time, timeOfDay) ||
           ParseDateTimeTime(t, locale, locale.dateFormat(QLocale::ShortFormat) + time,
                             timeOfDay) ||
           ParseDateTimeTime(t, c, QStringLiteral("d.M.yyyy H:mm:ss"), timeOfDay) ||
           ParseDateTimeTime(t, c, QStringLiteral("d.M.yy H:mm:ss"), timeOfDay) ||
           ParseCoreTime(text, locale, timeOfDay);
}

void TakeOverOldSettingsFile(const fs::path& dir, IUserDialogs& ui)
{
    std::error_code ec;
    // Nothing to do when the settings file exists; an error while testing counts as absent.
    if (fs::exists(dir / SettingsFileName, ec))
        return;
    std::vector<std::string> names;
    // A listing error ends the scan quietly with what was found; entries whose type cannot be read
    // are kept as files.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError))
            continue;
        const fs::path& path = it->path();
        if (SameTextNoCase(path.extension().string(), ".ini"))
            names.push_back(path.filename().string());
    }
    // Directory listings come in no useful order on every system; the user
    // chooses from a sorted list.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return CompareTextNoCase(a, b) < 0;
    });
    // One candidate is taken without asking, none changes nothing, several go to the user; a
    // negative or out-of-range choice renames nothing.
    int chosen = -1;
    if (names.size() == 1)
        chosen = 0;
    else if (names.size() > 1)
        chosen = ui.Choose(ChooseCaption, ChooseText, ChooseListLabel, names);
    if (chosen < 0 || chosen >= static_cast<int>(names.size()))
        return;
    std::error_code renameError;
    // A failed rename is ignored; LoadSettings then finds no file and keeps the defaults.
    fs::rename(dir / names[static_cast<size_t>(chosen)], dir / SettingsFileName, renameError);
}

void LoadSettings(TzeSettings& settings, const fs::path& dir, IUserDialogs& ui,
                  const QLocale& locale)
{
    // Reset first so keys absent from the file keep their defaults and Betriebstage starts empty.
    settings = TzeSettings{};
    TakeOverOldSettingsFile(dir, ui);
    const fs::path path = dir / SettingsFileName;
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    // Only a path that exists but is no regular file throws; a missing or unreadable file, or one
    // SimpleIni cannot parse, leaves the defaults.
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw EFOpenError("\"" + path.string() + "\" ist keine Datei.");
    std::string bytes;
    if (!ReadBytes(path, bytes))
        return;
    // SimpleIni's constructor flags: UTF-8, no repeated keys, no multi-line values.
    CSimpleIniA ini(true, false, false);
    if (ini.LoadData(bytes) < 0)
        return;
    ReadSettings(settings, ini, locale);
}

void SaveSettings(const TzeSettings& settings, const fs::path& dir, const QLocale& locale)
{
    ForceDirectories(dir);
    const fs::path path = dir / SettingsFileName;
    std::string existing;
    std::error_code ec;
    // The existing file is parsed first so keys, sections and comments this code does not write
    // survive; a missing file starts from empty text and ends with CRLF and no byte order mark.
    if (fs::exists(path, ec) && !ReadBytes(path, existing))
        throw EFOpenError("Datei \"" + path.string() + "\" kann nicht gelesen werden.");
    CSimpleIniA ini(true, false, false);
    // Keys are written as key=value, without spaces around '='.
    ini.SetSpaces(false);
    if (ini.LoadData(existing) < 0)
        throw EReadError("Datei \"" + path.string() + "\" kann nicht gelesen werden.");
    WriteSettings(settings, ini, locale);
    std::string raw;
    if (ini.Save(raw, false) < 0)
        throw EWriteError("Fehler beim Schreiben von \"" + path.string() + "\"");
    std::string bytes = NormalizeLayout(raw, LineEndOf(existing));
    if (StartsWithBom(existing))
        bytes.insert(0, Utf8Bom);

    // Commit follows only a complete write; a short write throws before it, with errno read for
    // the message.
    TReplacingFileStream file(path);
    if (file.Write(bytes.data(), bytes.size()) != bytes.size())
        throw EWriteError("Fehler beim Schreiben von \"" + path.string() +
                          "\": " + WriteErrorText(errno));
    file.Commit();
}
