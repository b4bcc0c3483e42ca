/*
 * Checks the holiday calendar against tables kept in the test. EasterSunday is compared with
 * published Easter dates, and StatutoryHolidays for every state and every year from 2024 to 2030
 * is compared with a list that Expected builds from the Published rows. Year-dependent holidays
 * are checked one date at a time. Configured company days are parsed by CompanyDays and then
 * merged into a year by HolidaysOfYear. State codes are validated by IsFederalState. The PrintTo
 * overload lets failing comparisons of THoliday vectors show readable entries instead of raw
 * bytes.
 */
#include "booking/Holidays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>

// gtest finds this overload by argument type and uses it in failure output. Half adds "(halb)" and
// CompanyDay adds "[Betriebstag]", so flag mismatches can be seen in the message.
void PrintTo(const THoliday& h, std::ostream* os)
{
    *os << FormatDateTime("dd.mm.yyyy", h.Date) << " " << h.Name << (h.Half ? " (halb)" : "")
        << (h.CompanyDay ? " [Betriebstag]" : "");
}

namespace {

// Shorthand so the tables below stay one row per year.
TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// The published dates of the movable feasts, 2024 to 2030.
struct TMovable
{
    // Each row holds the year and then its eight movable dates in a fixed order, and the aggregate
    // initialisers in Published must follow that order.
    int Year;
    TDateTime Karfreitag, Ostersonntag, Ostermontag, Himmelfahrt, Pfingstsonntag, Pfingstmontag,
        Fronleichnam, BussUndBettag;
};
// Serves both as the reference for EasterSunday and as the source of every movable date in
// Expected. Adding a year here extends both tests at once.
const TMovable Published[] = {
    {2024, D(2024, 3, 29), D(2024, 3, 31), D(2024, 4, 1), D(2024, 5, 9), D(2024, 5, 19),
     D(2024, 5, 20), D(2024, 5, 30), D(2024, 11, 20)},
    {2025, D(2025, 4, 18), D(2025, 4, 20), D(2025, 4, 21), D(2025, 5, 29), D(2025, 6, 8),
     D(2025, 6, 9), D(2025, 6, 19), D(2025, 11, 19)},
    {2026, D(2026, 4, 3), D(2026, 4, 5), D(2026, 4, 6), D(2026, 5, 14), D(2026, 5, 24),
     D(2026, 5, 25), D(2026, 6, 4), D(2026, 11, 18)},
    {2027, D(2027, 3, 26), D(2027, 3, 28), D(2027, 3, 29), D(2027, 5, 6), D(2027, 5, 16),
     D(2027, 5, 17), D(2027, 5, 27), D(2027, 11, 17)},
    {2028, D(2028, 4, 14), D(2028, 4, 16), D(2028, 4, 17), D(2028, 5, 25), D(2028, 6, 4),
     D(2028, 6, 5), D(2028, 6, 15), D(2028, 11, 22)},
    {2029, D(2029, 3, 30), D(2029, 4, 1), D(2029, 4, 2), D(2029, 5, 10), D(2029, 5, 20),
     D(2029, 5, 21), D(2029, 5, 31), D(2029, 11, 21)},
    {2030, D(2030, 4, 19), D(2030, 4, 21), D(2030, 4, 22), D(2030, 5, 30), D(2030, 6, 9),
     D(2030, 6, 10), D(2030, 6, 20), D(2030, 11, 20)},
};

// Exactly sixteen codes. The table test first asserts that FederalStates yields this same set.
const std::set<std::string> All = {"BW", "BY", "BE", "BB", "HB", "HH", "HE", "MV",
                                   "NI", "NW", "RP", "SL", "SN", "ST", "SH", "TH"};

// The published holiday table of a state for the years 2024 to 2030.
std::vector<THoliday> Expected(const TMovable& y, const std::string& state)
{
    // One table row: a holiday's date and name, and the set of states that keep it; an empty set
    // keeps it nowhere.
    struct TEntry
    {
        TDateTime Date;
        const char* Name;
        std::set<std::string> States;
    };
    const int year = y.Year;
    // Tag der Befreiung gets a state set only in 2025, so it falls out in the other years. For a
    // code outside All, every set misses and the result is empty.
    const std::vector<TEntry> table = {
        {D(year, 1, 1), "Neujahr", All},
        {D(year, 1, 6), "Heilige Drei Könige", {"BW", "BY", "ST"}},
        {D(year, 3, 8), "Internationaler Frauentag", {"BE", "MV"}},
        {y.Karfreitag, "Karfreitag", All},
        {y.Ostersonntag, "Ostersonntag", {"BB"}},
        {y.Ostermontag, "Ostermontag", All},
        {D(year, 5, 1), "Tag der Arbeit", All},
        {D(year, 5, 8), "Tag der Befreiung",
         year == 2025 ? std::set<std::string>{"BE"} : std::set<std::string>{}},
        {y.Himmelfahrt, "Christi Himmelfahrt", All},
        {y.Pfingstsonntag, "Pfingstsonntag", {"BB"}},
        {y.Pfingstmontag, "Pfingstmontag", All},
        {y.Fronleichnam, "Fronleichnam", {"BW", "BY", "HE", "NW", "RP", "SL"}},
        {D(year, 8, 15), "Mariä Himmelfahrt", {"SL"}},
        {D(year, 9, 20), "Weltkindertag", {"TH"}},
        {D(year, 10, 3), "Tag der Deutschen Einheit", All},
        {D(year, 10, 31),
         "Reformationstag",
         {"BB", "HB", "HH", "MV", "NI", "SN", "ST", "SH", "TH"}},
        {D(year, 11, 1), "Allerheiligen", {"BW", "BY", "NW", "RP", "SL"}},
        {y.BussUndBettag, "Buß- und Bettag", {"SN"}},
        {D(year, 12, 25), "1. Weihnachtstag", All},
        {D(year, 12, 26), "2. Weihnachtstag", All},
    };
    // Statutory entries carry Half and CompanyDay as false, matching what StatutoryHolidays is
    // expected to return.
    std::vector<THoliday> days;
    for (const TEntry& e : table)
        if (e.States.count(state))
            days.push_back({e.Date, e.Name, false, false});
    // Sorting by date puts the movable feasts in calendar order among the fixed ones whatever
    // their table position. Being stable, it keeps table order for any entries that share a date,
    // so the comparison is exact.
    std::stable_sort(days.begin(), days.end(),
                     [](const THoliday& a, const THoliday& b) { return a.Date < b.Date; });
    return days;
}

// Every published Easter Sunday must match, and so must the two ends of the year range.
TEST(HolidaysTest, EasterSundayMatchesPublishedDates)
{
    for (const TMovable& y : Published)
        EXPECT_EQ(EasterSunday(y.Year), y.Ostersonntag) << y.Year;
    // Far ends of the range the account accepts.
    EXPECT_EQ(EasterSunday(1900), D(1900, 4, 15));
    EXPECT_EQ(EasterSunday(2099), D(2099, 4, 12));
}

TEST(HolidaysTest, EveryStateMatchesThePublishedTables2024To2030)
{
    // ASSERT stops here if a state is missing or extra, so that the loop does not report the same
    // gap once per year.
    ASSERT_EQ(std::set<std::string>(FederalStates().begin(), FederalStates().end()), All);
    // The whole vector is compared at once, so order, names and both flags must all agree for each
    // of the 7 × 16 pairs.
    for (const TMovable& y : Published)
        for (const std::string& state : FederalStates())
            EXPECT_EQ(StatutoryHolidays(y.Year, state), Expected(y, state))
                << state << " " << y.Year;
}

TEST(HolidaysTest, YearDependentHolidays)
{
    // True only if one entry has both this date and this name, so a different holiday on the same
    // date does not count.
    auto has = [](int year, const std::string& state, TDateTime date, const std::string& name) {
        const auto days = StatutoryHolidays(year, state);
        return std::any_of(days.begin(), days.end(),
                           [&](const THoliday& h) { return h.Date == date && h.Name == name; });
    };
    struct TCase
    {
        int Year;
        const char* State;
        int Month, Day;
        const char* Name;
        bool Holiday;
    } cases[] = {
        // 2017 everywhere, before 2018 only in the eastern states
        {2017, "BY", 10, 31, "Reformationstag", true},
        {2017, "NW", 10, 31, "Reformationstag", true},
        {2016, "HB", 10, 31, "Reformationstag", false},
        {2018, "HB", 10, 31, "Reformationstag", true},
        {2018, "BY", 10, 31, "Reformationstag", false},
        {2016, "SN", 10, 31, "Reformationstag", true},
        {2018, "BE", 3, 8, "Internationaler Frauentag", false},
        {2019, "BE", 3, 8, "Internationaler Frauentag", true},
        {2022, "MV", 3, 8, "Internationaler Frauentag", false},
        {2023, "MV", 3, 8, "Internationaler Frauentag", true},
        {2023, "BB", 3, 8, "Internationaler Frauentag", false},
        {2018, "TH", 9, 20, "Weltkindertag", false},
        {2019, "TH", 9, 20, "Weltkindertag", true},
        {2020, "BE", 5, 8, "Tag der Befreiung", true},
        {2021, "BE", 5, 8, "Tag der Befreiung", false},
        {2025, "BE", 5, 8, "Tag der Befreiung", true},
        {2025, "BB", 5, 8, "Tag der Befreiung", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(has(c.Year, c.State, D(c.Year, c.Month, c.Day), c.Name), c.Holiday)
            << c.State << " " << c.Year << " " << c.Name;
    // Without a state: the nine nationwide holidays (and 2017's extra one).
    EXPECT_EQ(StatutoryHolidays(2026, "").size(), 9u);
    EXPECT_EQ(StatutoryHolidays(2017, "").size(), 10u);
}

TEST(HolidaysTest, CompanyDaysJoinTheStatutoryOnes)
{
    std::vector<std::string> errors;
    // Entries take "dd.mm." for every year or "yyyy-mm-dd" for one date, with status "halb" or
    // "frei". "29.02." is accepted without an error, while "32.12." and the status "vielleicht"
    // are reported and skipped.
    const std::vector<TCompanyDay> days = CompanyDays({{"24.12.", "halb"},
                                                       {"31.12.", "halb"},
                                                       {"2026-12-28", "frei"},
                                                       {"26.12.", "frei"},
                                                       {"29.02.", "frei"},
                                                       {"32.12.", "frei"},
                                                       {"2026-12-29", "vielleicht"}},
                                                      &errors);
    // Exactly two errors, in input order, each quoting the offending text.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("\"32.12.\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("\"vielleicht\""), std::string::npos) << errors[1];

    // Merges the statutory NW holidays of 2026 with the company days that apply in that year.
    const auto y2026 = HolidaysOfYear(2026, "NW", days);
    // Returns the first entry on that date, or nullptr, so the null-Name cases can assert that no
    // day off exists.
    auto find = [](const std::vector<THoliday>& list, TDateTime date) -> const THoliday* {
        for (const THoliday& h : list)
            if (h.Date == date)
                return &h;
        return nullptr;
    };
    struct TCase
    {
        TDateTime Date;
        const char* Name; // null: no day off
        bool Half;
        bool CompanyDay;
    } cases[] = {
        {D(2026, 12, 24), CompanyDayName, true, true},
        {D(2026, 12, 28), CompanyDayName, false, true},
        {D(2026, 12, 31), CompanyDayName, true, true},
        // The statutory holiday stays what it is.
        {D(2026, 12, 26), "2. Weihnachtstag", false, false},
        {D(2026, 12, 29), nullptr, false, false},
    };
    for (const TCase& c : cases) {
        const THoliday* h = find(y2026, c.Date);
        if (!c.Name) {
            EXPECT_EQ(h, nullptr) << FormatDateTime("dd.mm.yyyy", c.Date);
            continue;
        }
        ASSERT_NE(h, nullptr) << FormatDateTime("dd.mm.yyyy", c.Date);
        EXPECT_EQ(h->Name, c.Name);
        EXPECT_EQ(h->Half, c.Half);
        EXPECT_EQ(h->CompanyDay, c.CompanyDay);
    }
    // The merged list must stay in date order even though the company days are added after the
    // statutory ones.
    EXPECT_TRUE(
        std::is_sorted(y2026.begin(), y2026.end(),
                       [](const THoliday& a, const THoliday& b) { return a.Date < b.Date; }));
    // The dated day belongs to 2026 only; 29.02. only to leap years.
    const auto y2027 = HolidaysOfYear(2027, "NW", days);
    EXPECT_EQ(find(y2027, D(2027, 12, 28)), nullptr);
    EXPECT_NE(find(y2027, D(2027, 12, 24)), nullptr);
    // 2028 is a leap year, so 29.02. appears there as a company day.
    EXPECT_EQ(find(HolidaysOfYear(2028, "NW", days), D(2028, 2, 29))->Name, CompanyDayName);
}

TEST(HolidaysTest, StateCodes)
{
    // Accepted codes are exact upper-case members of All. Lower case, empty, unknown, three-letter
    // and "DE" are rejected.
    for (const char* code : {"BY", "TH", "SH"})
        EXPECT_TRUE(IsFederalState(code)) << code;
    for (const char* code : {"", "by", "XX", "BYX", "DE"})
        EXPECT_FALSE(IsFederalState(code)) << code;
    // The error text quotes the rejected code.
    EXPECT_NE(UnknownStateText("XX").find("\"XX\""), std::string::npos);
}

} // namespace
