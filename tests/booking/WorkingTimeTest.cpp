/*
 * Tests the time rules behind a booking export: rounding a moment to the minute, the lower and
 * upper points of a rounding grid, marking each employee's first and last booking of a date, and
 * the export begin, end and break minutes that ExportTimes derives from a booking and its
 * settings. MarkFirstAndLast and FirstAndLastOfDay decide the first and last flags. ExportTimes
 * reads those flags and never changes the booking. Each ExportTimes case builds fresh settings and
 * sets the flags on its booking directly.
 */
#include "booking/WorkingTime.h"

#include "booking/Settings.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Monday 6 October 2014.
const TDateTime Monday = EncodeDate(2014, 10, 6);

// Gives only a fraction of a day with no date, so adding it to Monday yields that moment on
// Monday; e.g. At(12, 0) is 0.5.
TDateTime At(int h, int m, int s = 0, int ms = 0)
{
    return EncodeTime(h, m, s, ms);
}

// Turns a dateless day fraction into whole minutes, rounding to the nearest so floating error
// cannot drop a minute; At(7, 30) gives 450 and a full day of 1.0 gives 1440.
long MinutesOf(TDateTime timeOfDay)
{
    return std::lround(timeOfDay * 1440.0);
}

// Formats through HourMinute, which shows a moment kept on its own date at the end of the day as
// "24:00".
std::string Clock(const TDayTime& t)
{
    return t.HourMinute();
}

// Exactly 30 seconds, even with 999 ms more, rounds down; only 31 seconds and above round up. The
// TDateTime form moves 23:59:31 onto the next date's midnight.
TEST(RoundToMinute, RoundsSecondsAboveThirtyUpAndKeepsTheDate)
{
    struct TCase
    {
        TDateTime In;
        TDateTime Expected;
    } cases[] = {
        {Monday + At(6, 54, 31), Monday + At(6, 55)},
        {Monday + At(6, 54, 30), Monday + At(6, 54)},
        {Monday + At(6, 54, 30, 999), Monday + At(6, 54)}, // milliseconds dropped
        {Monday + At(7, 0), Monday + At(7, 0)},
        {Monday + At(7, 59, 45), Monday + At(8, 0)},
        {Monday + At(23, 59, 30), Monday + At(23, 59)},
        {Monday + At(23, 59, 31), Monday + 1.0}, // the following midnight
    };
    for (const auto& c : cases) {
        TDateTime r = RoundToMinute(c.In);
        // Compares the TDayTime forms, not the raw doubles, so the check is on date and time of
        // day.
        EXPECT_EQ(TDayTime::FromDateTime(r), TDayTime::FromDateTime(c.Expected))
            << FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", c.In);
    }
}

TEST(RoundToMinute, SplitMomentKeeps24OnItsOwnDate)
{
    // Unlike the TDateTime form, the TDayTime form keeps 23:59:40 on Monday as 24:00 instead of
    // moving it to Tuesday.
    TDayTime t = RoundToMinute(TDayTime::FromDateTime(Monday + At(23, 59, 40)));
    EXPECT_EQ(t.Date, Monday);
    EXPECT_TRUE(t.Is24());
    EXPECT_EQ(t.HourMinute(), "24:00");
}

// The table's numbers give the spacing of each grid: 0 is 60 minutes, 1 is 30, 2 is 15, 3 is 10
// and 4 is 5. The time is first rounded to the minute. Down is the grid point at or below it, and
// Up is the next point strictly above it, so 07:00 on the hour grid gives 07:00 and 08:00. Up
// stops at 24:00: 23:59:31 rounds to 24:00, which makes both Down and Up 1440.
TEST(RoundingCandidates, GridTable)
{
    struct TCase
    {
        TDateTime Time;
        int Grid;
        int DownMinutes;
        int UpMinutes;
    } cases[] = {
        {At(7, 29), 0, 7 * 60, 8 * 60},
        {At(7, 0), 0, 7 * 60, 8 * 60}, // on the grid: Down is the time itself
        {At(7, 29), 1, 7 * 60, 7 * 60 + 30},
        {At(7, 30), 1, 7 * 60 + 30, 8 * 60},
        {At(7, 44), 2, 7 * 60 + 30, 7 * 60 + 45},
        {At(7, 44, 31), 2, 7 * 60 + 45, 8 * 60}, // rounded to 07:45 first
        {At(7, 59), 3, 7 * 60 + 50, 8 * 60},
        {At(7, 49), 3, 7 * 60 + 40, 7 * 60 + 50},
        {At(7, 57), 4, 7 * 60 + 55, 8 * 60},
        {At(7, 52), 4, 7 * 60 + 50, 7 * 60 + 55},
        {At(7, 59, 31), 0, 8 * 60, 9 * 60}, // a minute of 60 becomes the next hour
        {At(23, 50), 2, 23 * 60 + 45, 24 * 60},
        {At(22, 59, 31), 0, 23 * 60, 24 * 60},
        {At(23, 59, 31), 0, 24 * 60, 24 * 60},
        {Monday + At(7, 57), 4, 7 * 60 + 55, 8 * 60}, // the date is ignored
    };
    for (const auto& c : cases) {
        TRoundingCandidates r = RoundingCandidates(c.Time, c.Grid);
        // Down and Up carry no date. The Monday case expects 475, not a value that includes the
        // date.
        EXPECT_EQ(MinutesOf(r.Down), c.DownMinutes)
            << FormatDateTime("hh:nn:ss", c.Time) << " grid " << c.Grid;
        EXPECT_EQ(MinutesOf(r.Up), c.UpMinutes)
            << FormatDateTime("hh:nn:ss", c.Time) << " grid " << c.Grid;
    }
}

TEST(RoundingCandidates, GridOutsideRangeRaises)
{
    // Only grids 0 to 4 are accepted. ADD_FAILURE is reached only if no EQuarnelError is thrown,
    // and the message text is checked as well.
    for (int grid : {-1, 5, 100}) {
        try {
            RoundingCandidates(At(7, 0), grid);
            ADD_FAILURE() << "no error for grid " << grid;
        } catch (const EQuarnelError& e) {
            EXPECT_STREQ(e.what(), "unbekannter Index für Zeitrundung erste/letzte Buchung");
        }
    }
}

TzeProjektBuchung* Add(TzeProjektBuchungslist& list, int32_t employee, TDateTime begin,
                       TDateTime end)
{
    // The list takes ownership through the unique_ptr. The returned pointer is borrowed and stays
    // valid while the list keeps the booking. The begin is passed for both of the first two times.
    list.Add(
        std::make_unique<TzeProjektBuchung>(employee, "S1", "P1234/15", begin, begin, end, "", ""));
    return list[list.Count() - 1];
}

// Bookings are grouped by employee and date. A booking is first when no booking of its group
// begins strictly earlier, and last when none ends strictly later, so ties flag every tied
// booking. Row 1005's overnight booking is not first on Tuesday, since Tuesday's 03:00 booking is
// still marked first. Row 1006 differs from its neighbour by one second, which is enough to decide
// first and last.
TEST(MarkFirstAndLast, GroupsByEmployeeAndDate)
{
    TzeProjektBuchungslist list;
    const TDateTime tuesday = Monday + 1;
    struct TRow
    {
        int32_t Employee;
        TDateTime Begin;
        TDateTime End;
        bool First;
        bool Last;
    } rows[] = {
        {1001, Monday + At(7, 0), Monday + At(9, 0), true, false},
        {1001, Monday + At(9, 0), Monday + At(12, 0), false, false},
        {1001, Monday + At(12, 0), Monday + At(16, 0), false, true},
        // another employee on the same day has days of their own
        {1002, Monday + At(8, 0), Monday + At(10, 0), true, true},
        // two bookings that begin at the same time are both first, two that
        // end at the same time both last
        {1003, Monday + At(6, 30), Monday + At(11, 0), true, true},
        {1003, Monday + At(6, 30), Monday + At(11, 0), true, true},
        // an open booking (End 0) never makes another booking not last
        {1004, Monday + At(7, 0), Monday + At(15, 0), true, true},
        {1004, Monday + At(15, 0), 0, false, true},
        // a booking past midnight is first of the date it begins on and
        // last of the date it ends on
        {1005, Monday + At(22, 0), tuesday + At(2, 0), true, false},
        {1005, tuesday + At(3, 0), tuesday + At(4, 0), true, true},
        // seconds count: strictly earlier by one second is earlier
        {1006, Monday + At(7, 0, 1), Monday + At(8, 0), false, true},
        {1006, Monday + At(7, 0, 0), Monday + At(7, 59, 59), true, false},
    };
    for (const auto& r : rows)
        Add(list, r.Employee, r.Begin, r.End);
    // An exported booking takes part as well.
    list[2]->ExportedAt = Monday + 2;
    MarkFirstAndLast(list);
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list[i]->IsFirstOfDay, rows[i].First) << "row " << i;
        EXPECT_EQ(list[i]->IsLastOfDay, rows[i].Last) << "row " << i;
    }
}

// Far more employee days than the test's table holds at first, so it grows
// while it fills, and the days met before a growth must be found again.
TEST(MarkFirstAndLast, ManyEmployeeDays)
{
    TzeProjektBuchungslist list;
    // The 500 days and 20 employees give 10000 employee days. The extra 09:00–10:00 bookings lie
    // inside 08:00–12:00, so they can be neither first nor last.
    const int days = 500, employees = 20;
    for (int d = 0; d < days; ++d)
        for (int e = 0; e < employees; ++e)
            Add(list, 1000 + e, Monday + d + At(8, 0), Monday + d + At(12, 0));
    const int primaries = list.Count();
    // A second booking within the first on every third employee day,
    // appended after all the others: neither first nor last.
    for (int d = 0; d < days; ++d)
        for (int e = 0; e < employees; ++e)
            if ((d + e) % 3 == 0)
                Add(list, 1000 + e, Monday + d + At(9, 0), Monday + d + At(10, 0));
    // FirstAndLastOfDay returns flags by list index and is called before anything is marked. Both
    // results are checked against the same expectation, so they must agree.
    const std::vector<TFirstAndLast> flags = FirstAndLastOfDay(list);
    MarkFirstAndLast(list);
    for (int i = 0; i < list.Count(); ++i) {
        const bool primary = i < primaries;
        // ASSERT stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ(list[i]->IsFirstOfDay, primary) << i;
        ASSERT_EQ(list[i]->IsLastOfDay, primary) << i;
        ASSERT_EQ(flags[static_cast<size_t>(i)].First, primary) << i;
        ASSERT_EQ(flags[static_cast<size_t>(i)].Last, primary) << i;
    }
}

TEST(MarkFirstAndLast, ClearsStaleFlags)
{
    TzeProjektBuchungslist list;
    auto* early = Add(list, 1001, Monday + At(7, 0), Monday + At(9, 0));
    auto* late = Add(list, 1001, Monday + At(9, 0), Monday + At(16, 0));
    early->IsLastOfDay = true;
    late->IsFirstOfDay = true;
    // Both flags are overwritten, not only set: flags that were true before must come back false.
    MarkFirstAndLast(list);
    EXPECT_FALSE(early->IsLastOfDay);
    EXPECT_FALSE(late->IsFirstOfDay);
}

// Setup changes default-built settings. First and Last go straight onto the booking, bypassing
// MarkFirstAndLast. The expected begin and end are compared as HH:MM text.
struct TTimesCase
{
    const char* Name;
    std::function<void(TzeSettings&)> Setup;
    TDateTime Begin;
    TDateTime End;
    bool First;
    bool Last;
    const char* ExpectedBegin;
    const char* ExpectedEnd;
    int ExpectedBreaks;
};

void CoreTime(TzeSettings& s)
{
    // Index 1 serves Monday: the same times on Tuesday stay untouched. A begin or end within the
    // tolerance of 5 minutes of the core boundary is pulled onto it.
    s.Kernarbeitszeit.Enabled = true;
    s.Kernarbeitszeit.Runden = true;
    s.Kernarbeitszeit.Karenz = 5;
    s.Kernarbeitszeit.Beginn[1] = At(7, 0);
    s.Kernarbeitszeit.Ende[1] = At(16, 0);
}

void QuarterHour(TzeSettings& s)
{
    s.RoundFirstAndLast.Enabled = true;
    // Grid 2 is the quarter hour, with a tolerance of 5 minutes at both ends.
    s.RoundFirstAndLast.RoundToStart = 2;
    s.RoundFirstAndLast.KarenzzeitStart = 5;
    s.RoundFirstAndLast.RoundToStop = 2;
    s.RoundFirstAndLast.KarenzzeitStop = 5;
}

void MondayBreaks(TzeSettings& s)
{
    // Monday gets two breaks, of 15 and 30 minutes, for 45 in all.
    s.Pausen[1][1] = {true, At(9, 0), At(9, 15)};
    s.Pausen[1][2] = {true, At(12, 0), At(12, 30)};
}

TEST(ExportTimes, RulesTable)
{
    const TDateTime m = Monday;
    // A first booking goes to Down when at most the tolerance past it, otherwise to Up: 07:05
    // gives 07:00 and 07:06 gives 07:15. A last booking goes to Up when at most the tolerance
    // before it, otherwise to Down: 16:55 gives 17:00 and 16:54 gives 16:45. A break counts only
    // if it lies wholly between the rounded begin and end, bounds included, using the times of day
    // on the begin's weekday. Its length is rounded to the minute. A begin never rounds up to
    // 24:00, but an end can.
    const TTimesCase cases[] = {
        // core time, tolerance 5
        {"core begin early", CoreTime, m + At(6, 55), m + At(12, 0), false, false, "07:00", "12:00", 0},
        {"core begin late", CoreTime, m + At(7, 5), m + At(12, 0), false, false, "07:00", "12:00", 0},
        {"core 06:54:31 rounds to 06:55", CoreTime, m + At(6, 54, 31), m + At(12, 0), false, false, "07:00", "12:00", 0},
        {"core 06:54:30 rounds to 06:54", CoreTime, m + At(6, 54, 30), m + At(12, 0), false, false, "06:54", "12:00", 0},
        {"core end within", CoreTime, m + At(12, 0), m + At(16, 4), false, false, "12:00", "16:00", 0},
        {"core end outside", CoreTime, m + At(12, 0), m + At(16, 6), false, false, "12:00", "16:06", 0},
        {"core time of another weekday", CoreTime, m + 1 + At(6, 56), m + 1 + At(16, 3), false, false, "06:56", "16:03", 0},
        {"core without Runden", [](TzeSettings& s) { CoreTime(s); s.Kernarbeitszeit.Runden = false; },
         m + At(6, 56), m + At(16, 3), false, false, "06:56", "16:03", 0},
        {"core switched off", [](TzeSettings& s) { CoreTime(s); s.Kernarbeitszeit.Enabled = false; },
         m + At(6, 56), m + At(16, 3), false, false, "06:56", "16:03", 0},
        {"unset core end pulls onto midnight", [](TzeSettings& s) { CoreTime(s); s.Kernarbeitszeit.Ende[1] = 0; },
         m + At(22, 0), m + 1 + At(0, 3), false, false, "22:00", "00:00", 0},
        // first and last booking, quarter hour, tolerance 5
        {"first 07:04", QuarterHour, m + At(7, 4), m + At(9, 0), true, false, "07:00", "09:00", 0},
        {"first 07:05", QuarterHour, m + At(7, 5), m + At(9, 0), true, false, "07:00", "09:00", 0},
        {"first 07:06", QuarterHour, m + At(7, 6), m + At(9, 0), true, false, "07:15", "09:00", 0},
        {"first 07:00", QuarterHour, m + At(7, 0), m + At(9, 0), true, false, "07:00", "09:00", 0},
        {"first 07:05:31 rounds to 07:06", QuarterHour, m + At(7, 5, 31), m + At(9, 0), true, false, "07:15", "09:00", 0},
        {"last 16:56", QuarterHour, m + At(12, 0), m + At(16, 56), false, true, "12:00", "17:00", 0},
        {"last 16:55", QuarterHour, m + At(12, 0), m + At(16, 55), false, true, "12:00", "17:00", 0},
        {"last 16:54", QuarterHour, m + At(12, 0), m + At(16, 54), false, true, "12:00", "16:45", 0},
        {"first and last", QuarterHour, m + At(7, 4), m + At(16, 56), true, true, "07:00", "17:00", 0},
        {"neither first nor last", QuarterHour, m + At(7, 4), m + At(16, 56), false, false, "07:04", "16:56", 0},
        {"rounding switched off", [](TzeSettings& s) { QuarterHour(s); s.RoundFirstAndLast.Enabled = false; },
         m + At(7, 4), m + At(16, 56), true, true, "07:04", "16:56", 0},
        {"hour grid for the last", [](TzeSettings& s) { QuarterHour(s); s.RoundFirstAndLast.RoundToStop = 0; },
         m + At(12, 0), m + At(16, 56), false, true, "12:00", "17:00", 0},
        // core time comes before rounding: 07:06 is pulled to the core begin
        // 07:10 and then rounded up to 07:15 (the other order gives 07:10)
        {"core then rounding", [](TzeSettings& s) { CoreTime(s); s.Kernarbeitszeit.Beginn[1] = At(7, 10); QuarterHour(s); },
         m + At(7, 6), m + At(9, 0), true, false, "07:15", "09:00", 0},
        // breaks
        {"two breaks inside", MondayBreaks, m + At(7, 0), m + At(16, 0), false, false, "07:00", "16:00", 45},
        {"lunch only partly inside", MondayBreaks, m + At(12, 15), m + At(16, 0), false, false, "12:15", "16:00", 0},
        {"break exactly at begin and end", MondayBreaks, m + At(9, 0), m + At(9, 15), false, false, "09:00", "09:15", 15},
        {"switched-off break", [](TzeSettings& s) { MondayBreaks(s); s.Pausen[1][2].Enable = false; },
         m + At(7, 0), m + At(16, 0), false, false, "07:00", "16:00", 15},
        {"breaks of another weekday", MondayBreaks, m + 1 + At(7, 0), m + 1 + At(16, 0), false, false, "07:00", "16:00", 0},
        {"break length above 30 seconds", [](TzeSettings& s) { s.Pausen[1][1] = {true, At(9, 0), At(9, 15, 31)}; },
         m + At(7, 0), m + At(16, 0), false, false, "07:00", "16:00", 16},
        {"break length of 30 seconds", [](TzeSettings& s) { s.Pausen[1][1] = {true, At(9, 0), At(9, 15, 30)}; },
         m + At(7, 0), m + At(16, 0), false, false, "07:00", "16:00", 15},
        {"past midnight, break between the times of day", MondayBreaks, m + At(6, 0), m + 1 + At(10, 0), false, false, "06:00", "10:00", 15},
        {"past midnight, break outside the times of day", MondayBreaks, m + At(20, 0), m + 1 + At(6, 0), false, false, "20:00", "06:00", 0},
        {"breaks after rounding", [](TzeSettings& s) { MondayBreaks(s); QuarterHour(s); },
         m + At(9, 4), m + At(12, 26), true, true, "09:00", "12:30", 45},
        // 24:00
        {"last rounds up to 24:00", QuarterHour, m + At(22, 0), m + At(23, 56), false, true, "22:00", "24:00", 0},
        {"last 23:59:40 is 24:00", QuarterHour, m + At(22, 0), m + At(23, 59, 40), false, true, "22:00", "24:00", 0},
        {"core rounding of the end to 24:00", CoreTime, m + At(22, 0), m + At(23, 59, 45), false, false, "22:00", "24:00", 0},
        {"first does not round up to 24:00", [](TzeSettings& s) { QuarterHour(s); s.RoundFirstAndLast.KarenzzeitStart = 2; },
         m + At(23, 50), m + At(23, 58), true, true, "23:50", "24:00", 0},
        {"first 23:59:40 keeps its time", QuarterHour, m + At(23, 59, 40), m + 1 + At(1, 0), true, false, "23:59", "01:00", 0},
        {"core rounding keeps a begin of 23:59:45", CoreTime, m + At(23, 59, 45), m + 1 + At(1, 0), false, false, "23:59", "01:00", 0},
        {"break up to a rounded 24:00 end", [](TzeSettings& s) { QuarterHour(s); s.Pausen[1][3] = {true, At(23, 30), At(23, 58)}; },
         m + At(22, 0), m + At(23, 56), false, true, "22:00", "24:00", 28},
    };
    for (const auto& c : cases) {
        // Settings are built anew for each case so no setting leaks into the next.
        TzeSettings s;
        c.Setup(s);
        TzeProjektBuchung b(1001, "S1", "P1234/15", c.Begin, c.Begin, c.End, "", "");
        b.IsFirstOfDay = c.First;
        b.IsLastOfDay = c.Last;
        // The result holds the derived times and break minutes. The booking itself must stay as
        // built, which the last two checks confirm.
        TExportTimes t = ExportTimes(b, s);
        EXPECT_EQ(Clock(t.Begin), c.ExpectedBegin) << c.Name;
        EXPECT_EQ(Clock(t.End), c.ExpectedEnd) << c.Name;
        EXPECT_EQ(t.BreakMinutes, c.ExpectedBreaks) << c.Name;
        // The rules keep the dates and never touch the stored booking.
        EXPECT_EQ(t.Begin.Date, DateOf(c.Begin)) << c.Name;
        // FromDateTime is used here because a 24:00 end must keep its own date.
        EXPECT_EQ(t.End.Date, TDayTime::FromDateTime(c.End).Date) << c.Name;
        EXPECT_EQ(b.Begin, c.Begin) << c.Name;
        EXPECT_EQ(b.End, c.End) << c.Name;
    }
}

TEST(ExportTimes, WithoutRoundingTheSecondsStay)
{
    TzeSettings s;
    MondayBreaks(s);
    // 09:00:01 lies after the break start 09:00:00, so the break does not count.
    TzeProjektBuchung b(1001, "S1", "P1234/15", Monday + At(9, 0, 1), Monday + At(9, 0, 1),
                        Monday + At(10, 0, 20), "", "");
    TExportTimes t = ExportTimes(b, s);
    EXPECT_EQ(t.Begin.MSecs, (9 * 3600 + 1) * 1000);
    EXPECT_EQ(t.End.MSecs, (10 * 3600 + 20) * 1000);
    EXPECT_EQ(t.BreakMinutes, 0);
}

TEST(ExportTimes, GridOutsideRangeRaisesOnlyWhereItIsUsed)
{
    TzeSettings s;
    QuarterHour(s);
    // Grid 7 is outside 0 to 4. The begin grid stays valid, so only the stop rounding can raise.
    s.RoundFirstAndLast.RoundToStop = 7;
    TzeProjektBuchung b(1001, "S1", "P1234/15", Monday + At(7, 0), Monday + At(7, 0),
                        Monday + At(9, 0), "", "");
    b.IsFirstOfDay = true;
    // The booking is first but not last, so the bad stop grid is never read and nothing is raised.
    EXPECT_NO_THROW(ExportTimes(b, s));
    b.IsLastOfDay = true;
    EXPECT_THROW(ExportTimes(b, s), EQuarnelError);
    // Also where the end would round to 24:00.
    b.End = Monday + At(23, 59, 50);
    EXPECT_THROW(ExportTimes(b, s), EQuarnelError);
}

} // namespace
