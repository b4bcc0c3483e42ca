/*
 * Converts between day-count date times and calendar parts, Qt dates and formatted text. The whole
 * part of a value counts days from the zero date and the fraction is the time of day.
 * DecodeDateTime is the common path for DayOfTheWeek's fallback, ToQDateTime and FormatDateTime.
 * Locale helpers fall back to German when the system reports the C locale.
 */
#include "persist/DateTime.h"

#include "persist/Errors.h"

#include <cmath>

namespace {

constexpr qint64 ZeroDateJulianDay = 2415019; // 30 December 1899

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: year 1900 has a February of 28 days, year 2000 one of 29.
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month - 1];
}

// Appends value with leading zeros up to width digits. Lists of a million
// rows format three dates and times per row, so the usual values take no
// detour through a string of their own.
void AppendPadded(std::string& out, int value, int width)
{
    // Fast path for 0 to 99999: value 7 with width 2 gives "07". Negative or larger values take
    // std::to_string, whose minus sign counts toward the width.
    if (value >= 0 && value < 100000 && width <= 5) {
        char digits[5];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        for (int k = n; k < width; ++k)
            out += '0';
        while (n > 0)
            out += digits[--n];
        return;
    }
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width)
        out.append(static_cast<size_t>(width) - s.size(), '0');
    out += s;
}

} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    // Checking the day against the month first means QDate is only built for dates that exist.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    // The zero date's Julian day is subtracted, so that date encodes as 0 and each later day adds
    // 1.
    result = static_cast<double>(QDate(year, month, day).toJulianDay() - ZeroDateJulianDay);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return false;
    result = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError("Ungültiges Argument für Datumskodierung");
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    TDateTime result;
    if (!TryEncodeTime(hour, minute, second, millisecond, result))
        throw EConvertError("Ungültiges Argument für Zeitkodierung");
    return result;
}

bool IsStoredDateTimeValid(TDateTime value)
{
    // 1 January 1899 is day -363; a negative value's fraction is its time
    // of day, so the whole day -363 counts. 1 January 10000 is 2958466.
    return std::isfinite(value) && value > -364.0 && value < 2958466.0;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond)
{
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, millisecond);
}

TDateTimeParts DecodeDateTime(TDateTime value)
{
    TDateTimeParts parts;
    if (!std::isfinite(value))
        return parts;
    // Truncation is toward zero, so a negative value keeps its fraction in its own day.
    qint64 days = static_cast<qint64>(std::trunc(value));
    qint64 ms = TimeOfDayMSecs(value);
    if (ms >= static_cast<qint64>(MSecsPerDay)) {
        // Rounding reached midnight: that is the start of the next day.
        ms -= static_cast<qint64>(MSecsPerDay);
        // Away from zero, in the direction the fraction moves within that day.
        days += value >= 0 ? 1 : -1;
    }
    // Civil date from the day count (proleptic Gregorian), without QDate:
    // the booking key order decodes dates in every comparison.
    qint64 z = days + 693899; // days since 0000-03-01
    // An era is 400 years of 146097 days; the adjusted division floors negative counts. Tracing
    // day 0: z 693899, era 4, doe 109511, yoe 299, doy 304, mp 9, which gives day 30, month 12 and
    // year 1899.
    qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    qint64 doe = z - era * 146097;
    qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    qint64 mp = (5 * doy + 2) / 153;
    parts.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    parts.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // The year counts from March, so January and February belong to the following year.
    parts.Year = static_cast<int>(yoe + era * 400 + (parts.Month <= 2 ? 1 : 0));
    parts.Hour = static_cast<int>(ms / 3600000);
    parts.Minute = static_cast<int>(ms / 60000 % 60);
    parts.Second = static_cast<int>(ms / 1000 % 60);
    parts.Millisecond = static_cast<int>(ms % 1000);
    return parts;
}

int DayOfTheWeek(TDateTime value)
{
    // From the day count, as DecodeDateTime rounds it: 30 December 1899 was
    // a Saturday. Dates outside the years 1 to 9999 take the calendar's way.
    if (std::isfinite(value) && value > -693594 && value < 2958466) {
        qint64 days = static_cast<qint64>(std::trunc(value));
        if (TimeOfDayMSecs(value) >= static_cast<qint64>(MSecsPerDay))
            days += value >= 0 ? 1 : -1;
        if (days >= -693593 && days <= 2958465)
            return static_cast<int>(((days + 5) % 7 + 7) % 7) + 1;
    }
    TDateTimeParts p = DecodeDateTime(value);
    return QDate(p.Year, p.Month, p.Day).dayOfWeek();
}

QDateTime ToQDateTime(TDateTime value)
{
    TDateTimeParts p = DecodeDateTime(value);
    return QDateTime(QDate(p.Year, p.Month, p.Day),
                     QTime(p.Hour, p.Minute, p.Second, p.Millisecond));
}

TDateTime FromQDate(const QDate& value)
{
    return static_cast<double>(value.toJulianDay() - ZeroDateJulianDay);
}

TDateTime FromQDateTime(const QDateTime& value)
{
    QTime t = value.time();
    return FromQDate(value.date()) + t.msecsSinceStartOfDay() / MSecsPerDay;
}

std::string FormatDateTime(std::string_view pattern, TDateTime value)
{
    TDateTimeParts p = DecodeDateTime(value);
    std::string out;
    out.reserve(pattern.size() + 4);
    size_t i = 0;
    auto run = [&](char c) {
        size_t n = 0;
        // The OR with 0x20 makes letters case-insensitive, so "DD" counts like "dd".
        while (i + n < pattern.size() && (pattern[i + n] | 0x20) == c)
            ++n;
        return n;
    };
    while (i < pattern.size()) {
        char c = pattern[i];
        char lower = static_cast<char>(c | 0x20);
        if (c == '"' || c == '\'') {
            // Quoted text is copied literally; an unclosed quote takes the rest of the pattern.
            size_t end = pattern.find(c, i + 1);
            if (end == std::string_view::npos)
                end = pattern.size();
            out.append(pattern.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t n = (lower >= 'a' && lower <= 'z') ? run(lower) : 0;
        switch (n ? lower : '\0') {
        case 'd':
            // One or two d's give the number, three the short day name, and four or more the long
            // one.
            if (n == 1 || n == 2)
                AppendPadded(out, p.Day, static_cast<int>(n));
            else {
                int dow = QDate(p.Year, p.Month, p.Day).dayOfWeek();
                out += UserLocale()
                           .dayName(dow, n == 3 ? QLocale::ShortFormat : QLocale::LongFormat)
                           .toStdString();
            }
            break;
        // m is always the month; minutes use n.
        case 'm':
            AppendPadded(out, p.Month, n >= 2 ? 2 : 1);
            break;
        case 'y':
            // Two or fewer y's give the year modulo 100 in two digits; more give four digits.
            AppendPadded(out, n <= 2 ? p.Year % 100 : p.Year, n <= 2 ? 2 : 4);
            break;
        case 'h':
            AppendPadded(out, p.Hour, n >= 2 ? 2 : 1);
            break;
        case 'n':
            AppendPadded(out, p.Minute, n >= 2 ? 2 : 1);
            break;
        case 's':
            AppendPadded(out, p.Second, n >= 2 ? 2 : 1);
            break;
        case 'z':
            // Three or more z's pad to three digits; one or two give the plain number.
            AppendPadded(out, p.Millisecond, n >= 3 ? 3 : 1);
            break;
        default:
            // An unknown letter or a non-letter is copied singly, so a run like "xx" is copied one
            // character at a time.
            out += c;
            i += 1;
            continue;
        }
        i += n;
    }
    return out;
}

QLocale UserLocale()
{
    QLocale system = QLocale::system();
    // A C locale gives German formats and names instead of the C defaults.
    if (system.language() == QLocale::C)
        return QLocale(QLocale::German, QLocale::Germany);
    return system;
}

QString ShortDateFormatOf(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Two-digit year formats are widened to four digits.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString LongTimeFormatOf(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // 't' is the time zone in Qt formats; removing it and trimming drops the zone and its blank.
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QString UserShortDateFormat()
{
    return ShortDateFormatOf(UserLocale());
}

QString UserLongTimeFormat()
{
    return LongTimeFormatOf(UserLocale());
}

TDateTime TSystemClock::Now() const
{
    return FromQDateTime(QDateTime::currentDateTime());
}

const IClock& SystemClock()
{
    // Built on first call and shared by every later caller.
    static TSystemClock clock;
    return clock;
}
