/*
 * Tests the day figures, export times, order hours, period reports and working-time law checks
 * built from a booking list. Each test fills a TzeProjektBuchungslist through Fill, then runs
 * CountedBookings, which splits it into counted spans and held-back entries. Those spans feed
 * WorkDays, OrderHours or the report builders, with rounding and break rules taken from
 * TzeSettings. The reference day is a Monday and Today falls one week later, which decides what
 * DontExportToday holds back.
 */
#include "booking/WorkRecords.h"

#include "booking/BreakLaw.h"
#include "booking/Employees.h"
#include "booking/ExportPreview.h"
#include "booking/MasterData.h"
#include "booking/Settings.h"
#include "booking/WorkReports.h"
#include "booking/WorkingTime.h"
#include "booking/ZeProjektBuchung.h"

#include <gtest/gtest.h>

namespace {

// Monday 6 October 2014; the export runs a week later.
const TDateTime Monday = EncodeDate(2014, 10, 6);
// One week after the Monday, so DontExportToday holds back only bookings of Today or later and
// none from the test week.
const TDateTime Today = Monday + 7;

TDateTime At(int h, int m, int s = 0)
{
    return EncodeTime(h, m, s);
}

// Breaks 09:00-09:15 and 12:00-12:30 from Monday to Friday.
TzeSettings DemoBreaks()
{
    // Day indices 1 to 5 are Monday to Friday. Saturday, Sunday and the third break slot keep
    // their defaults.
    TzeSettings s;
    for (int d = 1; d <= 5; ++d) {
        s.Pausen[d][1] = {true, At(9, 0), At(9, 15)};
        s.Pausen[d][2] = {true, At(12, 0), At(12, 30)};
    }
    return s;
}

struct TBooking
{
    TDateTime Begin, End; // End 0: incomplete
    const char* Project = "P1201/14";
    // Exported bookings are marked as exported the day before Today. They act as archive entries
    // that still count for their day.
    bool Exported = false;
    const char* CostCentre = "";
    int32_t Employee = 1002;
};

void Fill(TzeProjektBuchungslist& list, const std::vector<TBooking>& bookings)
{
    for (const TBooking& b : bookings) {
        // AddBooking returns the index of the new entry, which list[] turns into the booking the
        // export mark is set on.
        TzeProjektBuchung* booking = list[list.AddBooking(b.Employee, "S1", b.Project, b.Begin,
                                                          b.Begin, b.End, "", b.CostCentre)];
        if (b.Exported)
            booking->SetExportedAt(Today - 1);
    }
}

std::vector<TWorkDay> DaysOf(const TzeProjektBuchungslist& list, const TzeSettings& settings)
{
    // All tests use the project format nnnn/jj. WorkDays turns the counted spans and the held-back
    // notes into TWorkDay entries, one per date in these tests.
    TCountedBookings counted = CountedBookings(list, settings, "nnnn/jj", Today);
    return WorkDays(counted.Spans, counted.HeldBack, settings);
}

// --- the figures of a day ---

TEST(WorkRecords, DayFigures)
{
    // 07:00–10:00 plus 10:20–15:00 gives 180 + 280 = 460 minutes. The 20-minute gap counts as
    // pause, for the law as well. A 10-minute gap gives 470 work and 10 pause but, being under 15
    // minutes, 0 for the law.
    const TzeSettings none;
    // One booking 07:00–16:00 is 540 minutes less the 15 + 30 configured break minutes, 495. Two
    // bookings 07:00–12:00 and 12:30–16:00 give 300 + 210 less breakfast, also 495, with the
    // 30-minute gap plus breakfast making 45 pause.
    const TzeSettings breaks = DemoBreaks();
    TzeSettings proportional = DemoBreaks();
    // The same breaks deducted in part per booking. This only removes the project-change note.
    proportional.PausenAnteilig = true;
    // In the project-change case, 07:06:30 to 16:12:20 counts in whole minutes as 07:06 to 16:12,
    // which is 546 minutes, and less 45 break minutes gives 501. The note comes because lunch
    // 12:00–12:30 holds the change at 12:00:40.
    const TDateTime m = Monday;
    // Begin and End are the texts DayTimeText shows. Counted is the number of bookings that
    // entered the figures, with held-back and empty ones left out.
    struct TCase
    {
        const char* Name;
        const TzeSettings& Settings;
        std::vector<TBooking> Bookings;
        const char *Begin, *End;
        int Work, Pause, LawPause, Counted;
        std::vector<std::string> Notes;
    } cases[] = {
        {"a gap between bookings is pause",
         none,
         {{m + At(7, 0), m + At(10, 0)}, {m + At(10, 20), m + At(15, 0)}},
         "07:00",
         "15:00",
         460,
         20,
         20,
         2,
         {}},
        {"a gap under 15 minutes is pause, but none for the law",
         none,
         {{m + At(7, 0), m + At(10, 0)}, {m + At(10, 10), m + At(15, 0)}},
         "07:00",
         "15:00",
         470,
         10,
         0,
         2,
         {}},
        {"overlapping bookings count their minutes once",
         none,
         {{m + At(7, 0), m + At(12, 0)}, {m + At(11, 0), m + At(13, 0), "P1202/14"}},
         "07:00",
         "13:00",
         360,
         0,
         0,
         2,
         {"Buchungen überschneiden sich 11:00–12:00: die Minuten zählen einmal"}},
        {"configured breaks inside one booking",
         breaks,
         {{m + At(7, 0), m + At(16, 0)}},
         "07:00",
         "16:00",
         495,
         45,
         45,
         1,
         {}},
        {"a break over a project change is pause, but the export deducts it from neither",
         breaks,
         {{m + At(7, 6, 30), m + At(12, 0, 40), "P1210/25"},
          {m + At(12, 0, 40), m + At(16, 12, 20), "A0301/25"}},
         "07:06",
         "16:12",
         501,
         45,
         45,
         2,
         {"Pause 12:00–12:30 liegt über einem Projektwechsel und wird beim Export nicht "
          "abgezogen"}},
        {"the same with the breaks deducted in part: no note",
         proportional,
         {{m + At(7, 6, 30), m + At(12, 0, 40), "P1210/25"},
          {m + At(12, 0, 40), m + At(16, 12, 20), "A0301/25"}},
         "07:06",
         "16:12",
         501,
         45,
         45,
         2,
         {}},
        {"a clean lunch between two bookings is no project change",
         breaks,
         {{m + At(7, 0), m + At(12, 0)}, {m + At(12, 30), m + At(16, 0), "P1202/14"}},
         "07:00",
         "16:00",
         495,
         45,
         45,
         2,
         {}},
        {"a booking past midnight counts on its begin's day",
         none,
         {{m + At(22, 0), m + 1 + At(2, 0)}},
         "22:00",
         "02:00",
         240,
         0,
         0,
         1,
         {"Ende 02:00 am 07.10.2014"}},
        {"archive and current bookings of one day together",
         none,
         {{m + At(7, 0), m + At(10, 0), "P1201/14", true}, {m + At(10, 0), m + At(15, 0)}},
         "07:00",
         "15:00",
         480,
         0,
         0,
         2,
         {}},
        {"a booking held back is a note, not a figure",
         none,
         {{m + At(7, 0), m + At(10, 0)}, {m + At(10, 0), 0, "P1202/14"}},
         "07:00",
         "10:00",
         180,
         0,
         0,
         1,
         {"nicht berücksichtigt: unvollständig (Ende fehlt)"}},
        {"a booking that ends at its begin is left out and noted",
         none,
         {{m + At(7, 0), m + At(7, 0), "P1202/14"}, {m + At(8, 0), m + At(9, 0)}},
         "08:00",
         "09:00",
         60,
         0,
         0,
         1,
         {"nicht berücksichtigt: Ende 07:00 nicht nach Beginn 07:00 (P1202/14)"}},
    };
    // Each case must give exactly one day, the Monday. A booking ending past midnight stays on its
    // begin's day, shows its end as 02:00 and adds a note with the next day's date.
    for (const TCase& c : cases) {
        TzeProjektBuchungslist list;
        Fill(list, c.Bookings);
        const std::vector<TWorkDay> days = DaysOf(list, c.Settings);
        ASSERT_EQ(days.size(), 1u) << c.Name;
        const TWorkDay& d = days[0];
        EXPECT_EQ(d.Date, Monday) << c.Name;
        EXPECT_EQ(DayTimeText(d.Date, d.Begin), c.Begin) << c.Name;
        EXPECT_EQ(DayTimeText(d.Date, d.End), c.End) << c.Name;
        EXPECT_EQ(d.WorkMinutes, c.Work) << c.Name;
        EXPECT_EQ(d.PauseMinutes, c.Pause) << c.Name;
        EXPECT_EQ(d.LawPauseMinutes, c.LawPause) << c.Name;
        EXPECT_EQ(d.Bookings, c.Counted) << c.Name;
        EXPECT_EQ(d.Notes, c.Notes) << c.Name;
    }
}

TEST(WorkRecords, ADayOfHeldBackBookingsOnlyHasNotesAndNoFigures)
{
    TzeProjektBuchungslist list;
    // The incomplete Monday booking still yields a day, with no counted booking and only its note,
    // ahead of Tuesday's 60 minutes.
    Fill(list, {{Monday + At(7, 0), 0}, {Monday + 1 + At(7, 0), Monday + 1 + At(8, 0)}});
    const std::vector<TWorkDay> days = DaysOf(list, TzeSettings());
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].Bookings, 0);
    EXPECT_EQ(days[0].Notes,
              std::vector<std::string>{"nicht berücksichtigt: unvollständig (Ende fehlt)"});
    EXPECT_EQ(days[1].Bookings, 1);
    EXPECT_EQ(days[1].WorkMinutes, 60);
}

// Counted are the times the export writes: the first/last rounding of the
// whole day, archive entries included, whole minutes as the line shows.
TEST(WorkRecords, CountedBookingsTakeTheExportTimes)
{
    TzeSettings settings;
    settings.RoundFirstAndLast.Enabled = true; // quarter hour, 5 minutes
    settings.DontExportToday = true;
    TzeProjektBuchungslist list;
    // The archive booking begins at 07:04:59, within five minutes of 07:00, so the day's first
    // begin rounds down. 16:56 is four minutes before 17:00, so the last end rounds up. 10:00:59
    // only loses its seconds.
    Fill(list, {{Monday + At(7, 4, 59), Monday + At(10, 0, 59), "P1201/14", true},
                {Monday + At(10, 0, 59), Monday + At(16, 56)},
                {Today + At(7, 0), Today + At(8, 0)}});
    const TCountedBookings counted = CountedBookings(list, settings, "nnnn/jj", Today);
    ASSERT_EQ(counted.Spans.size(), 2u);
    EXPECT_EQ(MinuteStampTime(counted.Spans[0].Begin), "07:00"); // first of day, rounded
    EXPECT_EQ(MinuteStampTime(counted.Spans[0].End), "10:00");   // seconds cut
    EXPECT_EQ(MinuteStampTime(counted.Spans[1].End), "17:00");   // last of day, rounded
    ASSERT_EQ(counted.HeldBack.size(), 1u);
    // The Today booking is held back with a note and never counted.
    EXPECT_EQ(counted.HeldBack[0].Date, Today);
    EXPECT_EQ(counted.HeldBack[0].Text,
              "nicht berücksichtigt: von heute oder später: \"Aktuellen Tag nicht exportieren\" "
              "ist eingeschaltet");

    // A period sees the same times: the flags still come from the whole day.
    const TCountedBookings monday =
        CountedBookings(list, settings, "nnnn/jj", Today, Monday, Monday,
                        [](const TzeProjektBuchung& b) { return b.ExportedAt == 0; });
    // The filter keeps only the current booking, yet rounding still looks at the whole day. Its
    // begin 10:00 is not the day's first and stays, while its end is the day's last and rounds to
    // 17:00. The period ends on the Monday, so the Today booking is not held back here.
    ASSERT_EQ(monday.Spans.size(), 1u);
    EXPECT_EQ(MinuteStampTime(monday.Spans[0].Begin), "10:00"); // not first: stays
    EXPECT_EQ(MinuteStampTime(monday.Spans[0].End), "17:00");
    EXPECT_TRUE(monday.HeldBack.empty());
}

// --- the break-law check over the days ---

// The demo's Anna Schröder changes project inside her lunch break every
// day: she had her break, so no § 4 note.
TEST(WorkRecords, AnnaSchroederHadHerLunch)
{
    TzeProjektBuchungslist list;
    for (int day = 0; day < 5; ++day) {
        // Shifts of 0, 7, 3, 10 and 6 minutes move each day's times, while each project change at
        // 12:shift:40 stays inside the 12:00–12:30 lunch.
        const int shift = (day * 7) % 11;
        const TDateTime d = Monday + day;
        Fill(list, {{d + At(7, shift + 6, 30), d + At(12, shift, 40), "P1210/25"},
                    {d + At(12, shift, 40), d + At(16, 12 + shift, 20), "A0301/25"}});
    }
    const TzeSettings settings = DemoBreaks();
    const std::vector<TWorkSpan> spans = WorkSpans(list, settings, "nnnn/jj", Today);
    // A lunch spanning a project change still counts as her break, so the law check finds nothing
    // over the five days.
    EXPECT_TRUE(CheckBreakLaw(spans, settings, Monday, Monday + 4).empty());

    // The export deducts her lunch from neither booking; the preview says so.
    const TExportPreview preview =
        ComputeExportPreview(list, settings, "nnnn/jj", Today + At(10, 0));
    EXPECT_TRUE(preview.Warnings.empty());
    // One project-change note per day, five in all, and no warnings.
    ASSERT_EQ(preview.Notes.size(), 5u);
    EXPECT_EQ(preview.Notes[0].Text, "Pause 12:00–12:30 liegt über einem Projektwechsel und wird "
                                     "beim Export nicht abgezogen");
    EXPECT_EQ(preview.Days[0].BreakMinutes, 15); // only breakfast lies whole in a booking
    const TExportPreviewTable warnings =
        ExportPreviewTable(preview, TExportPreviewPart::Warnings, settings, TzeMasterData());
    // The warnings part of the table holds one row for each of the five notes.
    EXPECT_EQ(warnings.Rows.size(), 5u);
}

// With "Pausen anteilig abziehen" each booking gets the break minutes that
// lie inside it; without, only breaks it holds whole.
TEST(WorkRecords, ProportionalBreaksInTheExportTimes)
{
    TzeSettings settings = DemoBreaks();
    struct TCase
    {
        TDateTime Begin, End;
        bool Proportional;
        int Breaks;
    } cases[] = {
        {At(12, 15), At(16, 0), false, 0},     {At(12, 15), At(16, 0), true, 15},
        {At(7, 0), At(12, 0, 40), false, 15},  {At(7, 0), At(12, 0, 40), true, 16},
        {At(12, 0, 40), At(16, 12), true, 29}, {At(7, 0), At(16, 0), true, 45},
        {At(13, 0), At(16, 0), true, 0},
    };
    // 12:15–16:00 holds no break whole, so it gets 0, but 15 lunch minutes in part. 07:00–12:00:40
    // holds breakfast whole (15), and in part its 40 seconds of lunch add one minute (16).
    // 12:00:40–16:12 gets 29 of lunch's 30 minutes, 07:00–16:00 gets all 45, and 13:00–16:00 gets
    // none.
    for (const TCase& c : cases) {
        settings.PausenAnteilig = c.Proportional;
        TzeProjektBuchungslist list;
        Fill(list, {{Monday + c.Begin, Monday + c.End}});
        EXPECT_EQ(ExportTimes(*list[0], settings, {}).BreakMinutes, c.Breaks)
            << FormatDateTime("hh:nn:ss", c.Begin) << " " << c.Proportional;
    }
}

// --- hours per order ---

TEST(WorkRecords, OrderHoursLessTheBreaksInsideEachBooking)
{
    TzeProjektBuchungslist list;
    // The $2 suffix does not split the order: P1201/14$2 and the archive booking P1201/14 add up
    // to one row for employee 1002.
    Fill(list, {{Monday + At(7, 0), Monday + At(12, 10), "P1201/14$2", false, "Montage"},
                {Monday + At(12, 10), Monday + At(16, 0), "P1201/14", true, "Montage"},
                {Monday + At(7, 0), Monday + At(8, 0), "P1201/14", false, "Werkstatt", 1001},
                {Monday + 1 + At(7, 0), Monday + 1 + At(8, 0), "A0301/14", false, "", 1001}});
    const TzeSettings settings = DemoBreaks();
    // Breaks are deducted in part per booking here, even though PausenAnteilig stays off in
    // DemoBreaks.
    const std::vector<TOrderHours> hours =
        OrderHours(CountedBookings(list, settings, "nnnn/jj", Today).Spans, settings);
    // In this data the rows come by project and then by employee, so A0301/14 comes first.
    ASSERT_EQ(hours.size(), 3u);
    EXPECT_EQ(hours[0].Project, "A0301/14");
    EXPECT_EQ(hours[1].Project, "P1201/14");
    EXPECT_EQ(hours[1].Employee, 1001);
    EXPECT_EQ(hours[1].CostCentre, "Werkstatt");
    EXPECT_EQ(hours[1].Minutes, 60);
    // 07:00-12:10 less 15 + 10 break minutes, 12:10-16:00 less 20.
    EXPECT_EQ(hours[2].Employee, 1002);
    EXPECT_EQ(hours[2].Minutes, 285 + 210);
    EXPECT_EQ(hours[2].Bookings, 2);
}

// --- the report of a period ---

// The hours per order for any number of employees in the period, built
// whole and line by line: the names of the employees come from the master
// data however many there are.
TEST(WorkReports, OrdersReportForAnyNumberOfEmployees)
{
    TzeMasterData data;
    // The report rows take employee names from these entries by personnel number.
    data.PersonalList->Entries = {{"Anna Schröder", 1002}, {"Jürgen Müller", 1001}};
    struct TCase
    {
        const char* Name;
        std::vector<TBooking> Bookings;
        std::vector<std::vector<std::string>> Rows; // Pers.-Nr., Mitarbeiter, Minuten, Buchungen
        int Minutes;
    } cases[] = {
        {"none", {}, {}, 0},
        {"one employee, one booking",
         {{Monday + At(7, 0), Monday + At(8, 0)}},
         {{"1002", "Anna Schröder", "60", "1"}},
         60},
        {"one employee, several bookings",
         {{Monday + At(7, 0), Monday + At(8, 0)},
          {Monday + At(8, 0), Monday + At(9, 0)},
          {Monday + 1 + At(7, 0), Monday + 1 + At(7, 30)}},
         {{"1002", "Anna Schröder", "150", "3"}},
         150},
        {"two employees",
         {{Monday + At(7, 0), Monday + At(8, 0)},
          {Monday + At(7, 0), Monday + At(7, 45), "P1201/14", false, "", 1001}},
         {{"1002", "Anna Schröder", "60", "1"}, {"1001", "Jürgen Müller", "45", "1"}},
         105},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TzeProjektBuchungslist list;
        Fill(list, c.Bookings);
        const TzeSettings settings;
        const TOrdersReport report =
            BuildOrdersReport(list, settings, data, Today, Monday, Monday + 6, "", {});
        EXPECT_EQ(report.Minutes, c.Minutes);
        // Every booking here is on P1201/14, so there is at most one order.
        EXPECT_EQ(report.Orders.size(), c.Rows.empty() ? 0u : 1u);
        auto shortRows = [](const std::vector<std::vector<std::string>>& rows) {
            std::vector<std::vector<std::string>> result;
            for (const auto& r : rows)
                result.push_back({r.at(3), r.at(4), r.at(6), r.at(7)});
            return result;
        };
        EXPECT_EQ(shortRows(OrdersReportRows(report)), c.Rows);

        // 99 shows whether OrdersReportLines writes the order count.
        size_t orders = 99;
        const std::unique_ptr<TReportRowCursor> cursor =
            OrdersReportLines(list, settings, data, Today, Monday, Monday + 6, "", {}, &orders);
        EXPECT_EQ(orders, report.Orders.size());
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> row;
        // The cursor is read with Next and then Row. It must give the same rows as
        // OrdersReportRows does for the whole report.
        while (cursor->Next()) {
            cursor->Row(row);
            rows.push_back(row);
        }
        EXPECT_EQ(shortRows(rows), c.Rows);
        EXPECT_FALSE(OrdersReportText(report).empty());
    }
}

TEST(WorkReports, WeekSumsAcrossAMonthBoundary)
{
    // Tuesday 30.09. and Wednesday 01.10.2014 lie in ISO week 40.
    const TDateTime tuesday = EncodeDate(2014, 9, 30);
    TzeProjektBuchungslist list;
    Fill(list, {{tuesday + At(7, 0), tuesday + At(15, 0)},
                {tuesday + 1 + At(7, 0), tuesday + 1 + At(12, 0)},
                {Monday + At(7, 0), Monday + At(9, 0)}});
    TzeMasterData data;
    data.PersonalList->Entries.push_back({"Anna Schröder", 1002});

    // tuesday - 1 to tuesday + 5 runs from Monday to Sunday of week 40: 480 + 300 = 780 minutes in
    // one week.
    const TTimesReport week =
        BuildTimesReport(list, TzeSettings(), data, Today, tuesday - 1, tuesday + 5);
    ASSERT_EQ(week.Employees.size(), 1u);
    ASSERT_EQ(week.Employees[0].Weeks.size(), 1u);
    EXPECT_EQ(week.Employees[0].Weeks[0].WorkMinutes, 780);
    EXPECT_EQ(WeekText(week.Employees[0].Weeks[0]), "KW 40 (29.09.–05.10.2014)");

    // For the following month each week is cut to the days inside it. Week 40 holds only
    // Wednesday's 300 minutes and week 41 the Monday's 120, 420 in all.
    const TTimesReport october = BuildTimesReport(
        list, TzeSettings(), data, Today, EncodeDate(2014, 10, 1), EncodeDate(2014, 10, 31));
    EXPECT_EQ(TimesReportTitle(october), "Arbeitszeitnachweis Oktober 2014");
    const auto& weeks = october.Employees.at(0).Weeks;
    ASSERT_EQ(weeks.size(), 2u);
    EXPECT_EQ(WeekText(weeks[0]), "KW 40 (01.10.–05.10.2014)");
    EXPECT_EQ(weeks[0].WorkMinutes, 300); // September's Tuesday is not in it
    EXPECT_EQ(WeekText(weeks[1]), "KW 41 (06.10.–12.10.2014)");
    EXPECT_EQ(weeks[1].WorkMinutes, 120);
    EXPECT_EQ(october.Employees[0].WorkMinutes, 420);
    // Two rows, matching the two weeks of the one employee.
    EXPECT_EQ(TimesReportRows(october).size(), 2u);
}

// The period a report takes when none is given, and that of a month picked.
TEST(WorkReports, MonthsOfTheCalendar)
{
    struct TCase
    {
        TDateTime Day;
        TDateTime First, Last;         // MonthOf
        TDateTime PrevFirst, PrevLast; // PreviousMonth
    } cases[] = {
        {EncodeDate(2026, 1, 12), EncodeDate(2026, 1, 1), EncodeDate(2026, 1, 31),
         EncodeDate(2025, 12, 1), EncodeDate(2025, 12, 31)},
        {EncodeDate(2025, 12, 31), EncodeDate(2025, 12, 1), EncodeDate(2025, 12, 31),
         EncodeDate(2025, 11, 1), EncodeDate(2025, 11, 30)},
        {EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31),
         EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 29)},
        {EncodeDate(2026, 3, 31) + At(23, 59), EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31),
         EncodeDate(2026, 2, 1), EncodeDate(2026, 2, 28)},
        {EncodeDate(2024, 2, 10), EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 29),
         EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 31)},
    };
    // The cases cover a year boundary, a leap-year February, a time of day on a month's last day
    // and a month's first day. MonthOf gives the first and last day of the month that holds Day,
    // and PreviousMonth those of the month before.
    for (const TCase& c : cases) {
        SCOPED_TRACE(FormatDateTime("dd.mm.yyyy", c.Day));
        EXPECT_EQ(MonthOf(c.Day), std::pair(c.First, c.Last));
        EXPECT_EQ(PreviousMonth(c.Day), std::pair(c.PrevFirst, c.PrevLast));
    }
}

// An employee is named by number (of the master data or of the bookings)
// or by name, whole or in part; the list offered to choose from holds each
// number once, by name.
TEST(WorkReports, EmployeesByNumberOrName)
{
    TzeMasterData data;
    // The same employee listed twice with one number must neither make a name ambiguous nor double
    // the offered list.
    data.PersonalList->Entries = {{"Anna Schröder", 1002},
                                  {"Anna Schmidt", 1003},
                                  {"Jürgen Müller", 1001},
                                  {"Jürgen Müller", 1001}};
    TzeProjektBuchungslist list;
    // Employee 2000 exists only in the bookings. The -1 of the incomplete booking is not offered
    // below.
    Fill(list, {{Monday + At(7, 0), Monday + At(8, 0)},
                {Monday + At(7, 0), Monday + At(8, 0), "P1201/14", false, "", 2000},
                {Monday + At(7, 0), 0, "P1201/14", false, "", -1}});
    struct TCase
    {
        const char* Text;
        std::optional<int32_t> Nr;
        const char* Error;
    } cases[] = {
        {"1002", 1002, ""},
        {" 2000 ", 2000, ""}, // only in the bookings
        {"9", std::nullopt, "Einen Mitarbeiter mit der Personalnummer 9 gibt es nicht."},
        {"anna schröder", 1002, ""},
        {"Müll", 1001, ""}, // a part, named twice with one number
        {"Anna", std::nullopt,
         "\"Anna\" passt auf mehrere Mitarbeiter: Anna Schröder (1002), Anna Schmidt (1003). "
         "Bitte die Personalnummer angeben."},
        {"Kurt", std::nullopt, "Einen Mitarbeiter \"Kurt\" gibt es in den ERP-Stammdaten nicht."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        std::string error;
        // The text is trimmed. A number is looked up in the master data and the bookings, while a
        // name ignores case and may be a part of one. When several numbers fit, the error lists
        // them. On failure the result is nullopt with an explanation; on success the error stays
        // empty.
        EXPECT_EQ(ResolveEmployee(c.Text, data, list, error), c.Nr);
        EXPECT_EQ(error, c.Error);
    }

    std::vector<std::pair<int32_t, std::string>> offered;
    for (const TReportEmployee& e : ReportEmployees(data, list))
        offered.emplace_back(e.Nr, e.Name);
    // Entries are ordered by name as compared here, so 2000, named by its own number, comes before
    // the letters.
    EXPECT_EQ(offered, (std::vector<std::pair<int32_t, std::string>>{{2000, "2000"},
                                                                     {1003, "Anna Schmidt"},
                                                                     {1002, "Anna Schröder"},
                                                                     {1001, "Jürgen Müller"}}));
}

} // namespace

// § 3 ArbZG and Sunday work: a long day, the 24-week average of the working
// days (Monday to Saturday, a day without work counting 0) at the period's
// last working day, and work on a Sunday.
TEST(WorkRecords, TheThirdRuleLongDaysTheAverageAndSundays)
{
    // A working day from 07:00 with its work and 60 minutes of breaks.
    auto day = [](TDateTime date, int work) {
        TWorkDay d;
        d.Employee = 1001;
        d.Date = date;
        d.Bookings = 1;
        // Turns the day count into minutes and adds 07:00. Rounding instead of truncating keeps a
        // product just below a whole number from losing a minute.
        d.Begin = static_cast<TMinuteStamp>(std::llround(date * 1440)) + 7 * 60;
        d.End = d.Begin + work + 60;
        d.WorkMinutes = work;
        d.LawPauseMinutes = 60;
        return d;
    };
    // Monday + 5 is a Saturday, and 30 more weeks keep it a Saturday while leaving room for the 24
    // weeks before it.
    const TDateTime saturday = Monday + 5 + 7 * 30; // the last day of the periods below
    ASSERT_EQ(DayOfTheWeek(saturday), 6);
    // Every working day of the 24 weeks up to saturday with work minutes.
    auto weeks = [&](int work, bool saturdays) {
        std::vector<TWorkDay> days;
        // From the Sunday 24 weeks back plus one day up to saturday is 168 days, exactly 24 weeks;
        // the Sundays are skipped.
        for (TDateTime d = saturday - 24 * 7 + 1; d <= saturday; d += 1)
            if (DayOfTheWeek(d) <= 5 || (saturdays && DayOfTheWeek(d) == 6))
                days.push_back(day(d, work));
        return days;
    };
    using K = TBreakLawWarning::TKind;
    struct TCase
    {
        const char* Name;
        std::vector<TWorkDay> Days;
        TDateTime From;
        std::vector<std::pair<K, TDateTime>> Expected;
    };
    const TDateTime wednesday = saturday - 3, sunday = saturday + 1;
    // 601 minutes exceed ten hours and 600 do not. Any Sunday work warns, and a long Sunday gives
    // LongDay before Sunday. Six days of 490 give an average above 480, while 480 does not.
    const std::vector<TCase> cases = {
        {"601 minutes", {day(wednesday, 601)}, saturday - 5, {{K::LongDay, wednesday}}},
        {"600 minutes", {day(wednesday, 600)}, saturday - 5, {}},
        {"Sunday", {day(sunday, 120)}, sunday, {{K::Sunday, sunday}}},
        {"long Sunday", {day(sunday, 630)}, sunday, {{K::LongDay, sunday}, {K::Sunday, sunday}}},
        {"average 490 over six days", weeks(490, true), saturday - 5, {{K::Average, saturday}}},
        {"average 480 over six days", weeks(480, true), saturday - 5, {}},
        // 5 × 560 / 6 = 466: the free Saturdays count with 0.
        {"560 on five days", weeks(560, false), saturday - 5, {}},
        // The period's last working day is Friday: the note goes there.
        {"average, Saturday free",
         [&] {
             // After the last Saturday is dropped and Friday set to 600, 142 × 490 + 600 = 70180
             // minutes over 144 working days is about 487, still above 480. The warning moves to
             // Friday, the last day with work, and 600 gives no LongDay.
             auto days = weeks(490, true);
             days.pop_back();
             days.back().WorkMinutes = 600;
             return days;
         }(),
         saturday - 5,
         {{K::Average, saturday - 1}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The Sunday cases need the period to reach Sunday; all the others end on saturday.
        const TDateTime to = c.Name == std::string("Sunday") || c.Name == std::string("long Sunday")
                                 ? sunday
                                 : saturday;
        const std::vector<TBreakLawWarning> warnings = CheckBreakLaw(c.Days, c.From, to);
        std::vector<std::pair<K, TDateTime>> found;
        for (const TBreakLawWarning& w : warnings)
            found.emplace_back(w.Kind, w.Date);
        EXPECT_EQ(found, c.Expected);
    }
    TBreakLawWarning w;
    // Each kind has its fixed German text.
    const std::pair<K, const char*> texts[] = {
        {K::LongDay, "§ 3 ArbZG: mehr als 10 Stunden Arbeitszeit"},
        {K::Average, "§ 3 ArbZG: Durchschnitt der letzten 24 Wochen über 8 Stunden je Werktag"},
        {K::Sunday, "Sonntagsarbeit"}};
    for (const auto& [kind, text] : texts) {
        w.Kind = kind;
        EXPECT_EQ(BreakLawWarningText(w), text);
    }
}
