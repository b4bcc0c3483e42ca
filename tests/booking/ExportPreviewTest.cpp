/*
 * Tests the single export decision that the export, the preview and the views share, then the
 * export preview, then the break-law check. DecideExport sorts each booking into one hold reason.
 * ExportTo writes only the bookings it lets through and reports how many were held back.
 * ComputeExportPreview gives, without changing the bookings, the written times of each line, the
 * totals per employee and day, the held-back bookings with their reasons, and the break-law
 * warnings. The fixture's list uses hand-computed times. Its preview is checked against those
 * numbers, against a real ExportTo run and against a golden CSV. CheckBreakLaw works on minute
 * spans produced by WorkSpans.
 */
#include "booking/ExportPreview.h"

#include "TestSupport.h"
#include "booking/MasterData.h"
#include "booking/Settings.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Errors.h"
#include "persist/Streams.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Golden files for the preview CSV, one folder per case.
const std::filesystem::path DataDir =
    std::filesystem::path(QUARNEL_BOOKING_TESTDATA) / "export-preview";

// Monday 6 October 2014.
const TDateTime Monday = EncodeDate(2014, 10, 6);

// Returns only a fraction of a day, so callers add it to a date such as Monday.
TDateTime At(int h, int m, int s = 0)
{
    return EncodeTime(h, m, s);
}

// Passes the begin twice to AddBooking, with empty text and cost centre. AddBooking's return value
// is used as the index into the list, so callers can set flags on the new booking directly.
TzeProjektBuchung* Add(TzeProjektBuchungslist& list, int32_t employee, const std::string& project,
                       TDateTime begin, TDateTime end)
{
    return list[list.AddBooking(employee, "S1", project, begin, begin, end, "", "")];
}

// --- the decision the export, the preview and the views share ---

TEST(DecideExport, EachReasonWithItsWords)
{
    // "Now" is two weeks after Monday at 10:30. The "today" cases begin at Monday + 14, "tomorrow"
    // at + 15 and "yesterday" at + 13.
    const TDateTime now = Monday + 14 + At(10, 30);
    TzeSettings dontExportToday;
    dontExportToday.DontExportToday = true;
    TzeSettings plain;
    // Hold and Text are the expected outcome. Text is empty for None and Exported, which give no
    // reason to show.
    struct TCase
    {
        const char* Name;
        int32_t Employee;
        const char* Project;
        TDateTime Begin, End;
        bool OutsideCore, ManuallyValid, Exported;
        const TzeSettings& Settings;
        const char* Format;
        TExportHold Hold;
        const char* Text;
    } cases[] = {
        {"complete", 1001, "P1234/15", Monday + At(7, 0), Monday + At(9, 0), false, false, false,
         plain, "nnnn/jj", TExportHold::None, ""},
        {"exported", 1001, "P1234/15", Monday + At(7, 0), Monday + At(9, 0), false, false, true,
         plain, "nnnn/jj", TExportHold::Exported, ""},
        {"no end", 1001, "P1234/15", Monday + At(7, 0), 0, false, false, false, plain, "nnnn/jj",
         TExportHold::Incomplete, "unvollständig: Ende fehlt"},
        {"no employee, no project", -1, "", Monday + At(7, 0), Monday + At(9, 0), false, false,
         false, plain, "nnnn/jj", TExportHold::Incomplete,
         "unvollständig: Mitarbeiter und Projekt fehlen"},
        {"nothing", 0, "", 0, 0, false, false, false, plain, "nnnn/jj", TExportHold::Incomplete,
         "unvollständig: Mitarbeiter, Projekt, Beginn und Ende fehlen"},
        {"not valid", 1001, "P1234/15", Monday + At(7, 0), Monday + At(9, 0), true, false, false,
         plain, "nnnn/jj", TExportHold::NotValid,
         "nicht gültig: außerhalb der Kernarbeitszeit und nicht von Hand als gültig markiert"},
        {"valid by hand", 1001, "P1234/15", Monday + At(7, 0), Monday + At(9, 0), true, true, false,
         plain, "nnnn/jj", TExportHold::None, ""},
        {"today", 1001, "P1234/15", Monday + 14 + At(7, 0), Monday + 14 + At(9, 0), false, false,
         false, dontExportToday, "nnnn/jj", TExportHold::Today,
         "von heute oder später: \"Aktuellen Tag nicht exportieren\" ist eingeschaltet"},
        {"tomorrow", 1001, "P1234/15", Monday + 15 + At(7, 0), Monday + 15 + At(9, 0), false, false,
         false, dontExportToday, "nnnn/jj", TExportHold::Today,
         "von heute oder später: \"Aktuellen Tag nicht exportieren\" ist eingeschaltet"},
        {"yesterday", 1001, "P1234/15", Monday + 13 + At(7, 0), Monday + 13 + At(9, 0), false,
         false, false, dontExportToday, "nnnn/jj", TExportHold::None, ""},
        {"today, setting off", 1001, "P1234/15", Monday + 14 + At(7, 0), Monday + 14 + At(9, 0),
         false, false, false, plain, "nnnn/jj", TExportHold::None, ""},
        {"format without jj", 1001, "P1234/15", Monday + At(7, 0), Monday + At(9, 0), false, false,
         false, plain, "nnnn", TExportHold::ProjectCode,
         "Projektnummernformat kann das Projekt nicht zerlegen: ungültigs "
         "Projektnummernformat (kein jj enthalten)"},
        {"format without number run", 1001, "A0815/14", Monday + At(7, 0), Monday + At(9, 0), false,
         false, false, plain, "nn/jj", TExportHold::ProjectCode,
         "Projektnummernformat kann das Projekt nicht zerlegen: ungültiges "
         "Projektnummernformat (weder nnn, noch nnnn, noch nnnnn enthalten"},
        // A blank code splits into nothing without the number run, as the
        // export's split does.
        {"blank code, no number run", 1001, " ", Monday + At(7, 0), Monday + At(9, 0), false, false,
         false, plain, "nn/jj", TExportHold::None, ""},
    };
    // Each case is a standalone booking. Any nonzero ExportedAt counts as already exported.
    for (const auto& c : cases) {
        TzeProjektBuchung b(c.Employee, "S1", c.Project, c.Begin, c.Begin, c.End, "", "");
        b.OutsideCoreTime = c.OutsideCore;
        b.ManuallyValid = c.ManuallyValid;
        if (c.Exported)
            b.ExportedAt = Monday + 1;
        // DecideExport gets only the date part of now, while the ExportHoldText overload below
        // gets the full time. Both paths must produce the same words.
        TExportDecision d = DecideExport(b, c.Settings, c.Format, DateOf(now));
        EXPECT_EQ(d.Hold, c.Hold) << c.Name;
        EXPECT_EQ(ExportHoldText(d), c.Text) << c.Name;
        EXPECT_EQ(ExportHoldText(b, c.Settings, c.Format, now), c.Text) << c.Name;
        // Only a real reason counts as held back. An already exported booking is neither written
        // nor counted.
        EXPECT_EQ(d.HeldBack(), c.Hold != TExportHold::None && c.Hold != TExportHold::Exported)
            << c.Name;
    }
}

// The export leaves out exactly what the decision holds back and says how
// many; an invalid booking is held back now that the decision knows it.
TEST(DecideExport, TheExportFollowsIt)
{
    // The clock stands at Monday + 1, so with DontExportToday the 1004 booking counts as "today".
    TzeProjektBuchungslist list;
    TzeSettings settings;
    settings.DontExportToday = true;
    TFixedClock clock(Monday + 1 + At(10, 0));
    // Of the five bookings, 1001 is written; 1002 (no end), 1003 (outside core time) and 1004
    // (today) are held back; and 1005, already exported, is simply skipped. That gives 1 line and
    // 3 held back.
    Add(list, 1001, "P1234/15", Monday + At(7, 0), Monday + At(9, 0));
    Add(list, 1002, "P1234/15", Monday + At(7, 0), 0);
    Add(list, 1003, "P1234/15", Monday + At(8, 0), Monday + At(9, 0))->OutsideCoreTime = true;
    Add(list, 1004, "P1234/15", Monday + 1 + At(7, 0), Monday + 1 + At(9, 0));
    Add(list, 1005, "P1234/15", Monday + At(9, 0), Monday + At(10, 0))->ExportedAt = Monday;

    TMemoryStream out;
    int heldBack = -1;
    // The argument passed as {} is left empty here. The held-back count comes back through the
    // last pointer.
    EXPECT_EQ(ExportTo(list, out, "nnnn/jj", settings, nullptr, clock, {}, &heldBack), 1);
    EXPECT_EQ(heldBack, 3);
    for (int i = 0; i < list.Count(); ++i) {
        // Only the written booking receives the clock's time. 1005 keeps its earlier mark of
        // Monday.
        const bool written = list[i]->Employee == 1001;
        EXPECT_EQ(list[i]->ExportedAt == clock.Now(), written) << list[i]->Employee;
    }
}

// --- the preview against hand-computed times ---

class ExportPreviewTest : public ::testing::Test
{
protected:
    // Index 1 of Kernarbeitszeit and Pausen is Monday, as both the breaks and the Tuesday bookings
    // without breaks show. Pausen[1][1] is breakfast and Pausen[1][2] is lunch.
    ExportPreviewTest()
    {
        // Core time Monday 07:00-16:00, tolerance 5, pulled on; first and
        // last of a day on the quarter hour with 5 minutes tolerance;
        // Monday's breakfast 09:00-09:15 and lunch 12:00-12:30. Tuesday has
        // neither core time nor breaks.
        Settings.Kernarbeitszeit.Enabled = true;
        Settings.Kernarbeitszeit.Runden = true;
        Settings.Kernarbeitszeit.Karenz = 5;
        Settings.Kernarbeitszeit.Beginn[1] = At(7, 0);
        Settings.Kernarbeitszeit.Ende[1] = At(16, 0);
        Settings.RoundFirstAndLast.Enabled = true;
        Settings.Pausen[1][1] = {true, At(9, 0), At(9, 15)};
        Settings.Pausen[1][2] = {true, At(12, 0), At(12, 30)};
        Settings.DontExportToday = true;
        // The names feed only the CSV; the computed times do not use them.
        for (auto [nr, name] : {std::pair{1001, "Jürgen Müller"},
                                {1002, "Anna Schröder"},
                                {1003, "Björn Weiß"},
                                {1004, "Käthe Bäcker"}})
            Data.PersonalList->Entries.push_back({name, nr});

        // Jürgen: begin pulled onto the core begin, breakfast inside;
        // the last booking's end rounded up to the quarter hour.
        Add(List, 1001, "P1234/15", Monday + At(6, 57, 10), Monday + At(12, 0));
        // 16:56 is more than the 5-minute tolerance past 16:45, so this last booking of Jürgen's
        // day is rounded up to 17:00.
        Add(List, 1001, "P1235/15", Monday + At(12, 31), Monday + At(16, 56, 20));
        // Anna: first and last at once; the begin rounds to the minute
        // (07:04) and is then pulled onto 07:00, the end rounds up to
        // 15:15; both breaks inside.
        Add(List, 1002, "A0815/14###012", Monday + At(7, 3, 40), Monday + At(15, 10));
        // Björn on Tuesday: 6:30 without any break after the end is rounded
        // down from 13:31 to 13:30.
        Add(List, 1003, "P1234/15", Monday + 1 + At(7, 0), Monday + 1 + At(13, 31));
        // Held back, one of each reason.
        Add(List, 1001, "", Monday + At(17, 30), 0);
        // OutsideCoreTime without ManuallyValid gives the NotValid hold.
        Add(List, 1004, "P1234/15", Monday + At(8, 0), Monday + At(10, 0))->OutsideCoreTime = true;
        // Now + 07:00 − 10:30 is 07:00 of the current day, so this booking runs from 07:00 until
        // now and falls under "Aktuellen Tag nicht exportieren".
        Add(List, 1001, "P1234/15", Now + At(7, 0) - At(10, 30), Now);
        // Exported long ago: neither written nor held back.
        Add(List, 1002, "P1234/15", Monday - 7 + At(7, 0), Monday - 7 + At(9, 0))->ExportedAt =
            Monday - 6;
    }

    // Two weeks after Monday. Every fixture booking before this day is eligible.
    const TDateTime Now = Monday + 14 + At(10, 30);
    TzeProjektBuchungslist List;
    TzeSettings Settings;
    TzeMasterData Data;
};

TEST_F(ExportPreviewTest, LinesChangesTotalsAndReasons)
{
    // With a valid format and valid rounding, no error is expected.
    TExportPreview p = ComputeExportPreview(List, Settings, "nnnn/jj", Now);
    EXPECT_EQ(p.Error, "");

    // Stored is the booking's own length and Written is its length between the exported times,
    // both in minutes, with breaks not subtracted. For example, Jürgen's first booking is stored
    // as 06:57:10–12:00, about 302.8 and so 303, and written as 07:00–12:00, which is 300. The
    // expected order follows the begin times, not the order in which the bookings were added.
    struct TLine
    {
        int32_t Employee;
        const char* Begin;
        const char* End;
        int Breaks;
        int Stored, Written;
        std::vector<std::string> Changes;
    } lines[] = {
        {1001,
         "07:00",
         "12:00",
         15,
         303,
         300,
         {"Kernzeit: Beginn 06:57 auf 07:00", "Frühstückspause 09:00-09:15: 15 Min."}},
        {1002,
         "07:00",
         "15:15",
         45,
         487,
         495,
         {"Kernzeit: Beginn 07:03 auf 07:00",
          "letzte Buchung des Tages: Ende 15:10 auf 15:15 (Viertel Stunde)",
          "Frühstückspause 09:00-09:15: 15 Min.", "Mittagspause 12:00-12:30: 30 Min."}},
        {1001,
         "12:31",
         "17:00",
         0,
         265,
         269,
         {"letzte Buchung des Tages: Ende 16:56 auf 17:00 (Viertel Stunde)"}},
        {1003,
         "07:00",
         "13:30",
         0,
         391,
         390,
         {"letzte Buchung des Tages: Ende 13:31 auf 13:30 (Viertel Stunde)"}},
    };
    ASSERT_EQ(p.Lines.size(), std::size(lines));
    for (size_t i = 0; i < p.Lines.size(); ++i) {
        const TExportPreviewLine& l = p.Lines[i];
        EXPECT_EQ(l.Booking->Employee, lines[i].Employee) << i;
        EXPECT_EQ(l.Times.Begin.HourMinute(), lines[i].Begin) << i;
        EXPECT_EQ(l.Times.End.HourMinute(), lines[i].End) << i;
        EXPECT_EQ(l.Times.BreakMinutes, lines[i].Breaks) << i;
        EXPECT_EQ(l.StoredMinutes, lines[i].Stored) << i;
        EXPECT_EQ(l.WrittenMinutes, lines[i].Written) << i;
        EXPECT_EQ(ExportPreviewChanges(l, Settings), lines[i].Changes) << i;
    }

    // Days add up the lines of one employee on one date. For Jürgen, Stored is 303 + 265 = 568 and
    // Written is 300 + 269 = 569. Work is Written minus Breaks: 569 − 15 = 554, and for Anna 495 −
    // 45 = 450.
    struct TDay
    {
        int32_t Employee;
        TDateTime Date;
        int Bookings, Stored, Written, Breaks, Work;
    } days[] = {
        {1001, Monday, 2, 568, 569, 15, 554},
        {1002, Monday, 1, 487, 495, 45, 450},
        {1003, Monday + 1, 1, 391, 390, 0, 390},
    };
    ASSERT_EQ(p.Days.size(), std::size(days));
    for (size_t i = 0; i < p.Days.size(); ++i) {
        EXPECT_EQ(p.Days[i].Employee, days[i].Employee) << i;
        EXPECT_EQ(p.Days[i].Date, days[i].Date) << i;
        EXPECT_EQ(p.Days[i].Bookings, days[i].Bookings) << i;
        EXPECT_EQ(p.Days[i].StoredMinutes, days[i].Stored) << i;
        EXPECT_EQ(p.Days[i].WrittenMinutes, days[i].Written) << i;
        EXPECT_EQ(p.Days[i].BreakMinutes, days[i].Breaks) << i;
        EXPECT_EQ(p.Days[i].WorkMinutes(), days[i].Work) << i;
    }

    // The held-back bookings also come in begin order: 1004 at 08:00, 1001 at 17:30, then the
    // booking from today. The booking exported a week earlier is in neither list.
    ASSERT_EQ(p.HeldBack.size(), 3u);
    EXPECT_EQ(p.HeldBack[0].Booking->Employee, 1004);
    EXPECT_EQ(p.HeldBack[0].Decision.Hold, TExportHold::NotValid);
    EXPECT_EQ(p.HeldBack[1].Booking->Employee, 1001);
    // One reason names every missing part together.
    EXPECT_EQ(p.HeldBack[1].Reason, "unvollständig: Projekt und Ende fehlen");
    EXPECT_EQ(p.HeldBack[2].Decision.Hold, TExportHold::Today);

    // Jürgen's 9:14 have 15 minutes of rules' breaks and a 31-minute gap;
    // Anna's 7:30 have 45 minutes; Björn's 6:30 have none.
    ASSERT_EQ(p.Warnings.size(), 1u);
    // Björn works 390 minutes with no break. More than 360 minutes requires 30 minutes of break,
    // so he is the only one warned.
    EXPECT_EQ(p.Warnings[0].Employee, 1003);
    EXPECT_EQ(BreakLawWarningText(p.Warnings[0]),
              "6:30 Std. Arbeit mit 0 Min. Pause: bei mehr als 6 Std. sind mindestens 30 Min. "
              "Pause vorgeschrieben (§ 4 ArbZG)");
}

// The preview reads and never writes: the export afterwards writes exactly
// its lines, with its times, and holds back as many bookings.
TEST_F(ExportPreviewTest, TouchesNothingAndAgreesWithTheExport)
{
    // The flags are cleared first, so any flag the preview set would show up below.
    for (int i = 0; i < List.Count(); ++i)
        List[i]->IsFirstOfDay = List[i]->IsLastOfDay = false;
    TExportPreview p = ComputeExportPreview(List, Settings, "nnnn/jj", Now);
    for (int i = 0; i < List.Count(); ++i) {
        EXPECT_FALSE(List[i]->IsFirstOfDay || List[i]->IsLastOfDay) << i;
        EXPECT_EQ(List[i]->BookingText, "") << i;
        // Index 0 is the booking exported a week earlier. It has the earliest begin, so the list
        // holds it first, and its mark must be the only one present.
        EXPECT_EQ(List[i]->ExportedAt, i == 0 ? Monday - 6 : 0) << i;
    }

    TMemoryStream out;
    TFixedClock clock(Now);
    int heldBack = 0;
    // Run on the same list right after the preview, the export must write as many lines as the
    // preview listed and hold back as many bookings.
    ASSERT_EQ(ExportTo(List, out, "nnnn/jj", Settings, nullptr, clock, {}, &heldBack),
              static_cast<int>(p.Lines.size()));
    EXPECT_EQ(heldBack, static_cast<int>(p.HeldBack.size()));
    std::vector<std::string> expected, written;
    for (const TExportPreviewLine& l : p.Lines) {
        EXPECT_EQ(l.Booking->ExportedAt, Now);
        expected.push_back(l.Times.Begin.HourMinute() + " " + l.Times.End.HourMinute() + " " +
                           std::to_string(l.Times.BreakMinutes));
    }
    const std::string& bytes = out.Bytes();
    // Each CRLF line is split on ';'. A ';' is appended so the last field is captured too. Fields
    // 4, 5 and 8 must match the preview's begin, end and break minutes, in the same order.
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find("\r\n", at);
        std::vector<std::string> fields;
        std::string line = bytes.substr(at, end - at) + ";";
        for (size_t from = 0, semi; (semi = line.find(';', from)) != std::string::npos;
             from = semi + 1)
            fields.push_back(line.substr(from, semi - from));
        written.push_back(fields.at(4) + " " + fields.at(5) + " " + fields.at(8));
        at = end + 2;
    }
    EXPECT_EQ(written, expected);
}

// The default delimiter and byte order mark must reproduce the hand-checked file byte for byte.
TEST_F(ExportPreviewTest, CsvFile)
{
    TExportPreview p = ComputeExportPreview(List, Settings, "nnnn/jj", Now);
    EXPECT_EQ(ExportPreviewCsv(p, Settings, Data),
              ReadFileBytes(DataDir / "hand-computed" / "expected.csv"));
    // Another delimiter, no byte order mark: the ';' inside a field is no
    // reason to quote it any more.
    const std::string plain = ExportPreviewCsv(p, Settings, Data, ',', false);
    // 28 bytes are the 26-character heading plus CR LF. Without a byte order mark, the file starts
    // directly with the heading.
    EXPECT_EQ(plain.substr(0, 28), "Zu exportierende Buchungen\r\n");
    // The changes of a line are joined with "; " into one field. With ',' as the delimiter, that
    // field is written without quotes.
    EXPECT_NE(plain.find(",Kernzeit: Beginn 06:57 auf 07:00; Frühstückspause 09:00-09:15: 15 "
                         "Min.\r\n"),
              std::string::npos);
}

// A format that cannot split and a rounding mode the rules refuse: the
// export would stop, the preview names why and holds the bookings back.
TEST_F(ExportPreviewTest, ErrorsTheExportWouldStopWith)
{
    // A format without "jj" cannot split any project code. There are no lines, and all 7 bookings
    // that are not yet exported are held back with the ProjectCode hold.
    TExportPreview p = ComputeExportPreview(List, Settings, "nnnn", Now);
    EXPECT_EQ(p.Error, "ungültigs Projektnummernformat (kein jj enthalten)");
    EXPECT_TRUE(p.Lines.empty());
    EXPECT_EQ(p.HeldBack.size(), 7u);
    EXPECT_EQ(p.HeldBack[0].Decision.Hold, TExportHold::ProjectCode);
    EXPECT_EQ(p.HeldBack[0].Reason, "Projektnummernformat kann das Projekt nicht zerlegen: "
                                    "ungültigs Projektnummernformat (kein jj enthalten)");

    // 7 is a stop-rounding index the rules reject. Only the rounding of a day's last booking uses
    // it, so only Jürgen's first booking still gets a line. The other 6 are held back, and Björn's
    // warning disappears along with his line.
    Settings.RoundFirstAndLast.RoundToStop = 7;
    p = ComputeExportPreview(List, Settings, "nnnn/jj", Now);
    EXPECT_EQ(p.Error, "unbekannter Index für Zeitrundung erste/letzte Buchung");
    // Every booking here is the last of its day but Jürgen's first.
    ASSERT_EQ(p.Lines.size(), 1u);
    EXPECT_EQ(p.Lines[0].Booking->Project, "P1234/15");
    EXPECT_EQ(p.HeldBack.size(), 6u);
    EXPECT_EQ(p.HeldBack[0].Reason,
              "Arbeitszeitregeln: unbekannter Index für Zeitrundung erste/letzte Buchung");
    EXPECT_TRUE(p.Warnings.empty());
}

// --- the break-law check ---

int64_t Minutes(TDateTime day, int h, int m)
{
    // Counts whole days since the TDateTime origin times 1440, plus the time of day. For example,
    // day 10 at 07:30 gives 14850. Rounding the day guards against a date that is not exactly
    // whole.
    return std::llround(day) * 1440 + h * 60 + m;
}

// A work span of one employee on one day, with begin and end in absolute minutes.
TWorkSpan Span(int32_t employee, TDateTime day, int bh, int bm, int eh, int em)
{
    return {employee, day, Minutes(day, bh, bm), Minutes(day, eh, em)};
}

// A break of 10:00-10:30 on Mondays.
TzeSettings MondayBreak()
{
    TzeSettings settings;
    // Index 1 is Monday, as in the fixture, so the break applies only because the spans lie on
    // Monday.
    settings.Pausen[1][2] = {true, EncodeTime(10, 0, 0), EncodeTime(10, 30, 0)};
    return settings;
}

TEST(BreakLaw, BreaksPerDay)
{
    struct TCase
    {
        const char* Name;
        std::vector<TWorkSpan> Spans;
        // Work is the counted minutes after configured breaks. Breaks is the sum of gaps of at
        // least 15 minutes plus the configured breaks. The cases show that up to 360 minutes needs
        // no break, over 360 needs 30, over 540 needs 45, and overlapping spans are merged, so
        // 07:00–12:00 with 11:00–13:01 gives 361.
        int Work, Breaks, Required; // Required 0: no warning
        bool ConfiguredBreak = false;
    } cases[] = {
        {"5:59 without break", {Span(1, Monday, 7, 0, 12, 59)}, 359, 0, 0},
        {"6:00 without break", {Span(1, Monday, 7, 0, 13, 0)}, 360, 0, 0},
        {"6:01 with 29 min",
         {Span(1, Monday, 7, 0, 10, 0), Span(1, Monday, 10, 29, 13, 30)},
         361,
         29,
         30},
        {"6:01 with 30 min",
         {Span(1, Monday, 7, 0, 10, 0), Span(1, Monday, 10, 30, 13, 31)},
         361,
         30,
         0},
        {"a 14-minute gap is no break",
         {Span(1, Monday, 7, 0, 10, 0), Span(1, Monday, 10, 14, 13, 15)},
         361,
         0,
         30},
        {"two 15-minute gaps make 30",
         {Span(1, Monday, 7, 0, 9, 0), Span(1, Monday, 9, 15, 12, 0),
          Span(1, Monday, 12, 15, 13, 46)},
         361,
         30,
         0},
        {"a configured break inside a booking counts",
         {Span(1, Monday, 7, 0, 14, 0)},
         390,
         30,
         0,
         true},
        {"without it the same booking needs one", {Span(1, Monday, 7, 0, 14, 0)}, 420, 0, 30},
        {"9:01 with 30 min",
         {Span(1, Monday, 7, 0, 12, 0), Span(1, Monday, 12, 30, 16, 31)},
         541,
         30,
         45},
        {"9:01 with 45 min",
         {Span(1, Monday, 7, 0, 12, 0), Span(1, Monday, 12, 45, 16, 46)},
         541,
         45,
         0},
        {"overlaps count once",
         {Span(1, Monday, 7, 0, 12, 0), Span(1, Monday, 11, 0, 13, 1)},
         361,
         0,
         30},
    };
    // Every case is one employee on Monday, checked over the range Monday to Monday.
    for (const auto& c : cases) {
        std::vector<TBreakLawWarning> w = CheckBreakLaw(
            c.Spans, c.ConfiguredBreak ? MondayBreak() : TzeSettings(), Monday, Monday);
        if (c.Required == 0) {
            EXPECT_TRUE(w.empty()) << c.Name;
            continue;
        }
        ASSERT_EQ(w.size(), 1u) << c.Name;
        EXPECT_EQ(w[0].Kind, TBreakLawWarning::TKind::Break) << c.Name;
        EXPECT_EQ(w[0].WorkMinutes, c.Work) << c.Name;
        EXPECT_EQ(w[0].BreakMinutes, c.Breaks) << c.Name;
        EXPECT_EQ(w[0].RequiredMinutes, c.Required) << c.Name;
        EXPECT_EQ(w[0].Date, Monday) << c.Name;
    }
    // The text states work in h:mm, the break taken and the minimum for the exceeded threshold.
    std::vector<TBreakLawWarning> w =
        CheckBreakLaw({Span(1, Monday, 7, 0, 12, 0), Span(1, Monday, 12, 30, 16, 31)},
                      TzeSettings(), Monday, Monday);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(BreakLawWarningText(w[0]),
              "9:01 Std. Arbeit mit 30 Min. Pause: bei mehr als 9 Std. sind mindestens 45 Min. "
              "Pause vorgeschrieben (§ 4 ArbZG)");
}

TEST(BreakLaw, RestBetweenWorkingDays)
{
    // Employee 1 stops Monday at 22:00 and starts Tuesday at 08:00, which is 600 minutes of rest.
    // Employee 2 has 21:00 to 08:00, which is exactly 660 minutes and gives no warning, so only
    // less than 11 hours is reported.
    const TDateTime tuesday = Monday + 1, thursday = Monday + 3;
    std::vector<TWorkSpan> spans = {// 10 hours from Monday 22:00 to Tuesday 08:00
                                    Span(1, Monday, 16, 0, 22, 0), Span(1, tuesday, 8, 0, 12, 0),
                                    // exactly 11 hours for another employee
                                    Span(2, Monday, 15, 0, 21, 0), Span(2, tuesday, 8, 0, 12, 0),
                                    // a day without work between: no warning
                                    Span(1, thursday, 7, 0, 8, 0)};
    const TzeSettings none;
    // The warning is dated on the day work resumes. Thursday is compared with Tuesday's end at
    // 12:00, which leaves far more than 11 hours.
    std::vector<TBreakLawWarning> w = CheckBreakLaw(spans, none, Monday, thursday);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].Kind, TBreakLawWarning::TKind::Rest);
    EXPECT_EQ(w[0].Employee, 1);
    EXPECT_EQ(w[0].Date, tuesday);
    EXPECT_EQ(w[0].RestMinutes, 600);
    EXPECT_EQ(BreakLawWarningText(w[0]),
              "10:00 Std. Ruhezeit zwischen dem Arbeitsende am 06.10.2014 22:00 und dem "
              "Arbeitsbeginn am 07.10.2014 08:00: mindestens 11 Std. sind vorgeschrieben "
              "(§ 5 ArbZG)");

    // Only the days from ... to are reported; the day before still counts
    // as the previous working day.
    EXPECT_EQ(CheckBreakLaw(spans, none, tuesday, tuesday).size(), 1u);
    // The short rest belongs to Tuesday, so a range of Monday only reports nothing.
    EXPECT_TRUE(CheckBreakLaw(spans, none, Monday, Monday).empty());
    EXPECT_TRUE(CheckBreakLaw(spans, none, thursday, thursday + 10).empty());
}

// The check sees the times the export writes: a booking rounded down to
// 6:00 is fine, one of 6:01 is not.
TEST(BreakLaw, WorkSpansUseTheExportTimes)
{
    // Rounding each single booking as first and last of its day turns 13:09 into 13:00 (360
    // minutes, not over 6 hours) and 13:11 into 13:15 (375 minutes, which needs a break).
    TzeProjektBuchungslist list;
    TzeSettings settings;
    settings.RoundFirstAndLast.Enabled = true; // quarter hour, 5 minutes
    Add(list, 1001, "P1234/15", Monday + At(7, 0), Monday + At(13, 9));
    Add(list, 1002, "P1234/15", Monday + At(7, 0), Monday + At(13, 11));
    Add(list, 1003, "P1234/15", Monday + At(7, 0), 0); // incomplete: left out
    // The booking without an end is held back by the decision, so it yields no span.
    std::vector<TWorkSpan> spans = WorkSpans(list, settings, "nnnn/jj", Monday + 14);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].End - spans[0].Begin, 360);
    EXPECT_EQ(spans[1].End - spans[1].Begin, 375);
    std::vector<TBreakLawWarning> w = CheckBreakLaw(spans, settings, Monday, Monday);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].Employee, 1002);
}

} // namespace
