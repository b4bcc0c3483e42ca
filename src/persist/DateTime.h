#pragma once

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

// Date-time values are doubles counting days since 30 December 1899 with the
// time of day as the fraction, as every file of the system stores them.
using TDateTime = double;

inline constexpr double SecsPerDay = 86400.0;
inline constexpr double MSecsPerDay = 86400000.0;
inline constexpr double OneSecond = 1.0 / SecsPerDay;
inline constexpr double OneMinute = 60.0 / SecsPerDay;

struct TDateTimeParts
{
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result);
// Both raise EConvertError for values that are no valid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond = 0);

// A value a file may hold: finite and within the years 1899 to 9999. Other
// values come only from damaged or crafted files.
bool IsStoredDateTimeValid(TDateTime value);

// Splits a value into its parts. The time is rounded to the millisecond
// first, so 07:00 stored as 0.2916666... reads as 07:00:00.000 and not as
// 06:59:59.999.
TDateTimeParts DecodeDateTime(TDateTime value);

// The whole days (the date) and the time of day of a value. For values
// before 30 December 1899 the time of day is the absolute fraction.
inline TDateTime DateOf(TDateTime value)
{
    return std::trunc(value);
}
inline TDateTime TimeOf(TDateTime value)
{
    return std::fabs(value - std::trunc(value));
}
// 1 = Monday ... 7 = Sunday.
int DayOfTheWeek(TDateTime value);

// The time of day of a value in whole milliseconds, rounded half away from
// zero as DecodeDateTime rounds it: 0 ... 86,400,000, the last for a value
// that rounds up to the next midnight. Inline and without a library call
// for the range of dates: the walks over ten years of records decode
// several times per record. The difference of a value and its whole days
// is exact there, and so is the test of the rest against one half.
inline int64_t TimeOfDayMSecs(TDateTime value)
{
    if (value > -1e9 && value < 1e9) {
        const double ms = TimeOf(value) * MSecsPerDay;
        const auto whole = static_cast<int64_t>(ms);
        return ms - static_cast<double>(whole) >= 0.5 ? whole + 1 : whole;
    }
    return std::llround(TimeOf(value) * MSecsPerDay);
}

QDateTime ToQDateTime(TDateTime value);
TDateTime FromQDateTime(const QDateTime& value);
TDateTime FromQDate(const QDate& value);

// Formats with the patterns the views and files use: d, dd, ddd (short day
// name of the user's locale), dddd, m, mm (month), yy, yyyy, h, hh, n, nn
// (minute), s, ss, z, zzz; text in double or single quotes is copied as it
// stands, any other character too.
std::string FormatDateTime(std::string_view pattern, TDateTime value);

// The locale whose formats the program writes: the system's, or German where
// the system has no regional settings (the C locale), as the offices that
// use this program work in German.
QLocale UserLocale();
// The short date format of a locale (Qt pattern syntax) with the year
// widened to four digits, as the offices' systems show it.
QString ShortDateFormatOf(const QLocale& locale);
// The long time format of a locale without a time-zone part.
QString LongTimeFormatOf(const QLocale& locale);
// The same for the user's locale.
QString UserShortDateFormat();
QString UserLongTimeFormat();

// Source of the current local time. Code that stamps or compares with "now"
// takes a clock so that tests can hand in a fixed one.
class IClock
{
public:
    virtual ~IClock() = default;
    virtual TDateTime Now() const = 0;
};

class TSystemClock final : public IClock
{
public:
    TDateTime Now() const override;
};

const IClock& SystemClock();

class TFixedClock final : public IClock
{
public:
    explicit TFixedClock(TDateTime now) : FNow(now) {}
    TDateTime Now() const override { return FNow; }
    void Set(TDateTime now) { FNow = now; }

private:
    TDateTime FNow;
};
