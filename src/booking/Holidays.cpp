/*
 * Builds the days off of a year for one federal state. StatutoryHolidays derives the legal
 * holidays from fixed dates and from distances to EasterSunday. ParseCompanyDay and CompanyDays
 * turn [Betriebstage] lines into TCompanyDay values, and HolidaysOfYear merges both lists into one
 * sorted by date. Company days are parsed once, without a year, and can then be applied to any
 * year; a day that does not exist in that year is skipped there, not reported. FederalStates is
 * the one table that IsFederalState and UnknownStateText read.
 */
#include "booking/Holidays.h"

#include <algorithm>
#include <charconv>

namespace {

// True only when every character from from to to is part of the number, so "1a" or an empty range
// fails instead of reading a prefix; to past the end fails too.
bool ReadNumber(const std::string& text, size_t from, size_t to, int& value)
{
    if (from >= to || to > text.size())
        return false;
    const auto [end, ec] = std::from_chars(text.data() + from, text.data() + to, value);
    return ec == std::errc() && end == text.data() + to;
}

// The Wednesday before 23 November.
TDateTime RepentanceDay(int year)
{
    // Starts on 22 November and steps back to the first day with DayOfTheWeek 3. For 2024, the
    // 22nd is a Friday, so the loop steps back two days to 20.11.
    TDateTime day = EncodeDate(year, 11, 22);
    while (DayOfTheWeek(day) != 3)
        day -= 1;
    return day;
}

bool In(const std::string& state, std::initializer_list<const char*> states)
{
    return std::any_of(states.begin(), states.end(), [&](const char* s) { return state == s; });
}

} // namespace

const std::vector<std::string>& FederalStates()
{
    static const std::vector<std::string> states = {"BW", "BY", "BE", "BB", "HB", "HH", "HE", "MV",
                                                    "NI", "NW", "RP", "SL", "SN", "ST", "SH", "TH"};
    return states;
}

bool IsFederalState(const std::string& text)
{
    const auto& states = FederalStates();
    return std::find(states.begin(), states.end(), text) != states.end();
}

std::string UnknownStateText(const std::string& text)
{
    std::string list;
    for (const std::string& s : FederalStates())
        list += (list.empty() ? "" : ", ") + s;
    return "Unbekanntes Bundesland \"" + text + "\" (" + list + ").";
}

// Worked for 2024: a=10, b=20, c=24, d=5, e=0, f=1, g=6, h=4, i=6, k=0, l=5, m=0, then
// (4+5+114)=123 gives month 123/31=3 and day 123%31+1=31, so 31 March.
TDateTime EasterSunday(int year)
{
    // Anonymous Gregorian algorithm (Meeus/Jones/Butcher).
    const int a = year % 19, b = year / 100, c = year % 100;
    const int d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return EncodeDate(year, month, day);
}

std::vector<THoliday> StatutoryHolidays(int year, const std::string& s)
{
    std::vector<THoliday> days;
    // Statutory entries are never half days and never company days.
    auto add = [&](TDateTime date, const char* name) {
        days.push_back({date, name, false, false});
    };
    auto fixed = [&](int month, int day, const char* name) {
        add(EncodeDate(year, month, day), name);
    };
    const TDateTime easter = EasterSunday(year);

    fixed(1, 1, "Neujahr");
    if (In(s, {"BW", "BY", "ST"}))
        fixed(1, 6, "Heilige Drei Könige");
    if ((s == "BE" && year >= 2019) || (s == "MV" && year >= 2023))
        fixed(3, 8, "Internationaler Frauentag");
    add(easter - 2, "Karfreitag");
    if (s == "BB")
        add(easter, "Ostersonntag");
    add(easter + 1, "Ostermontag");
    fixed(5, 1, "Tag der Arbeit");
    if (s == "BE" && (year == 2020 || year == 2025))
        fixed(5, 8, "Tag der Befreiung");
    add(easter + 39, "Christi Himmelfahrt");
    if (s == "BB")
        add(easter + 49, "Pfingstsonntag");
    add(easter + 50, "Pfingstmontag");
    if (In(s, {"BW", "BY", "HE", "NW", "RP", "SL"}))
        add(easter + 60, "Fronleichnam");
    if (s == "SL")
        fixed(8, 15, "Mariä Himmelfahrt");
    if (s == "TH" && year >= 2019)
        fixed(9, 20, "Weltkindertag");
    fixed(10, 3, "Tag der Deutschen Einheit");
    // 2017, the 500th year of the Reformation, was a holiday everywhere.
    if (year == 2017 || In(s, {"BB", "MV", "SN", "ST", "TH"}) ||
        (year >= 2018 && In(s, {"HB", "HH", "NI", "SH"})))
        fixed(10, 31, "Reformationstag");
    if (In(s, {"BW", "BY", "NW", "RP", "SL"}))
        fixed(11, 1, "Allerheiligen");
    if (s == "SN")
        add(RepentanceDay(year), "Buß- und Bettag");
    fixed(12, 25, "1. Weihnachtstag");
    fixed(12, 26, "2. Weihnachtstag");
    // Entries are added in calendar order only roughly (Easter-based days move), so the list is
    // sorted by date before returning.
    std::stable_sort(days.begin(), days.end(),
                     [](const THoliday& a, const THoliday& b) { return a.Date < b.Date; });
    return days;
}

// On any failure, day is left untouched and error holds the message; day is assigned only once
// both key and value are read.
bool ParseCompanyDay(const std::string& key, const std::string& value, TCompanyDay& day,
                     std::string& error)
{
    TCompanyDay d;
    bool read = false;
    // The key shape picks the format by its length and separator positions; any other shape leaves
    // read false and falls through to the date error.
    if (key.size() == 6 && key[2] == '.' && key[5] == '.') // 24.12.
        read = ReadNumber(key, 0, 2, d.Day) && ReadNumber(key, 3, 5, d.Month);
    else if (key.size() == 10 && key[4] == '-' && key[7] == '-') // 2026-12-28
        read = ReadNumber(key, 0, 4, d.Year) && ReadNumber(key, 5, 7, d.Month) &&
               ReadNumber(key, 8, 10, d.Day);
    else if (key.size() == 10 && key[2] == '.' && key[5] == '.') // 28.12.2026
        read = ReadNumber(key, 0, 2, d.Day) && ReadNumber(key, 3, 5, d.Month) &&
               ReadNumber(key, 6, 10, d.Year);
    // An every-year day is checked against 2000, a leap year, so 29.02. is accepted; a dated day
    // must lie in FirstCalendarYear ... LastCalendarYear and exist in its own year.
    TDateTime probe = 0;
    // A day that exists in some year (29.02. in leap years).
    if (read)
        read = d.Year == 0 ? TryEncodeDate(2000, d.Month, d.Day, probe)
                           : d.Year >= FirstCalendarYear && d.Year <= LastCalendarYear &&
                                 TryEncodeDate(d.Year, d.Month, d.Day, probe);
    if (!read) {
        error = "Betriebstag \"" + key + "\": kein Datum (TT.MM. oder JJJJ-MM-TT).";
        return false;
    }
    // The value must match exactly, with no trimming or case folding: "Frei" is an error.
    if (value == "frei" || value == "ganz")
        d.Half = false;
    else if (value == "halb")
        d.Half = true;
    else {
        error = "Betriebstag " + key + ": \"" + value + "\" ist weder frei noch halb.";
        return false;
    }
    day = d;
    return true;
}

std::vector<TCompanyDay> CompanyDays(const std::vector<std::pair<std::string, std::string>>& lines,
                                     std::vector<std::string>* errors)
{
    std::vector<TCompanyDay> days;
    // Lines are read independently, so one bad line costs only its own day; without errors the bad
    // lines are silently dropped.
    for (const auto& [key, value] : lines) {
        TCompanyDay day;
        std::string error;
        if (ParseCompanyDay(key, value, day, error))
            days.push_back(day);
        else if (errors)
            errors->push_back(error);
    }
    return days;
}

// Company entries are appended after the statutory ones, so indexes from statutory on are company
// days until the final sort.
std::vector<THoliday> HolidaysOfYear(int year, const std::string& state,
                                     const std::vector<TCompanyDay>& companyDays)
{
    std::vector<THoliday> days = StatutoryHolidays(year, state);
    const size_t statutory = days.size();
    for (const TCompanyDay& c : companyDays) {
        TDateTime date = 0;
        // Skips days of other years and days that do not exist in this year, such as 29.02. in
        // 2025.
        if ((c.Year != 0 && c.Year != year) || !TryEncodeDate(year, c.Month, c.Day, date))
            continue;
        // A date already present is either a statutory holiday, which stays a whole day, or an
        // earlier company line of the same day.
        const bool taken = std::any_of(days.begin(), days.end(),
                                       [&](const THoliday& h) { return h.Date == date; });
        if (taken) {
            // A dated line after an every-year one of the same day wins: the
            // administrator made an exception for that year.
            for (size_t i = statutory; i < days.size(); ++i)
                if (days[i].Date == date && c.Year != 0)
                    days[i].Half = c.Half;
            continue;
        }
        days.push_back({date, CompanyDayName, c.Half, true});
    }
    std::stable_sort(days.begin(), days.end(),
                     [](const THoliday& a, const THoliday& b) { return a.Date < b.Date; });
    return days;
}
