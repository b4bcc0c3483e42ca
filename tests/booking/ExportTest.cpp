/*
 * Tests the booking export, which writes each complete, not yet exported booking of a list as one
 * semicolon-separated line ending in CR LF and then stamps that booking with the clock's time. A
 * fixture holds the list, a cost-centre table, settings and a fixed clock, and Export() runs
 * ExportTo with them into a fresh memory stream. The tests check the field layout and escaping,
 * which bookings are skipped, rounding of a day's first and last booking, and when bookings get
 * marked. A booking is marked only once its line has been taken by the stream, so format, rounding
 * and write errors leave later bookings unmarked. A stream with a fixed capacity and a clock that
 * advances at every reading drive the failure and single-reading checks.
 */
#include "booking/Export.h"

#include "TestSupport.h"
#include "booking/MasterData.h"
#include "booking/Settings.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Errors.h"
#include "persist/Streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// Expected outputs are read from the export subfolder of the test data directory given by the
// QUARNEL_BOOKING_TESTDATA build define.
const std::filesystem::path DataDir = std::filesystem::path(QUARNEL_BOOKING_TESTDATA) / "export";

TDateTime Day(int d)
{
    // All booking days fall in October 2014, so expected lines begin with the date as ddmmyyyy;
    // for example, Day(6) is written as 06102014.
    return EncodeDate(2014, 10, d);
}

TDateTime At(int h, int m, int s = 0)
{
    // Gives only a time of day, so adding it to Day(d) yields a full timestamp; for example,
    // Day(6) + At(7, 3, 20) is 07:03:20 on the 6th.
    return EncodeTime(h, m, s);
}

// Lines of an export, split at CR LF; the last line must end with CR LF.
std::vector<std::string> Lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find("\r\n", pos);
        // A trailing fragment without CR LF fails the test rather than being dropped, so an export
        // that lacks its final terminator is caught.
        if (end == std::string::npos) {
            ADD_FAILURE() << "line without CR LF: " << bytes.substr(pos);
            break;
        }
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

size_t FieldCount(const std::string& line)
{
    // Counts separators plus one, so an empty line has one field and any unescaped semicolon
    // inside a text raises the count.
    return static_cast<size_t>(std::count(line.begin(), line.end(), ';')) + 1;
}

class ExportTest : public ::testing::Test
{
protected:
    // The fixed clock reads the 20th at 10:30, after every booking day, so DontExportToday only
    // holds bookings back where a test moves the clock.
    ExportTest() : Clock(Day(20) + At(10, 30))
    {
        CostCentres.Append("4711", "Lager");
        CostCentres.Append("12", "Montage Halle");
    }

    TzeProjektBuchung* Add(int32_t employee, const std::string& project, TDateTime begin,
                           TDateTime end, const std::string& text = "",
                           const std::string& costCentre = "")
    {
        // The scanned begin and the booking begin get the same value; tests that need them to
        // differ call AddBooking directly.
        int index = List.AddBooking(employee, "S1", project, begin, begin, end, text, costCentre);
        return List[index];
    }

    int Export(const std::string& format = "nnnn/jj")
    {
        // A fresh stream for each run keeps that run's output apart, so a repeat export shows only
        // its own lines.
        Out = TMemoryStream();
        return ExportTo(List, Out, format, Settings, &CostCentres, Clock);
    }

    TzeProjektBuchungslist List;
    TKstList CostCentres;
    TzeSettings Settings;
    TFixedClock Clock;
    TMemoryStream Out;
};

TEST_F(ExportTest, TwoBookingsByteForByte)
{
    // Tuesday's breakfast break lies inside the second booking.
    Settings.Pausen[2][1] = {true, At(9, 0), At(9, 15)};
    // The cost centres "4711" and "Montage Halle" match entries from the constructor, one by
    // number and one by name.
    auto* project =
        Add(1001, "P1234/15$005", Day(6) + At(7, 3, 20), Day(6) + At(16, 2, 10), "", "4711");
    auto* order = Add(1002, "A0815/14###012", Day(7) + At(7, 0), Day(7) + At(12, 0), "Montage",
                      "Montage Halle");

    EXPECT_EQ(Export(), 2);
    // Comparing hex makes any differing byte, including CR and LF, visible in the failure message.
    EXPECT_EQ(ToHex(Out.Bytes()), ToHex(ReadFileBytes(DataDir / "two-bookings" / "expected.txt")));
    // An empty text is set to Scannerzeit when the booking is exported, while a given text is
    // kept.
    EXPECT_EQ(project->BookingText, "Scannerzeit");
    EXPECT_EQ(order->BookingText, "Montage");
    EXPECT_EQ(project->ExportedAt, Clock.Now());
    EXPECT_EQ(order->ExportedAt, Clock.Now());
}

TEST_F(ExportTest, EachBookingIsWrittenOnceUntilItsMarkIsCleared)
{
    auto* first = Add(1001, "P1234/15", Day(6) + At(7, 0), Day(6) + At(9, 0));
    auto* second = Add(1001, "P1235/15", Day(6) + At(9, 0), Day(6) + At(12, 0));
    ASSERT_EQ(Export(), 2);
    const TDateTime firstRun = Clock.Now();

    Clock.Set(Day(21) + At(8, 0));
    // Marked bookings are skipped, so the second run writes nothing and leaves the first run's
    // time in place.
    EXPECT_EQ(Export(), 0);
    EXPECT_TRUE(Out.Bytes().empty());
    EXPECT_EQ(first->ExportedAt, firstRun);

    // Undoing the export of one booking makes the next run write it again.
    second->SetExportedAt(0);
    EXPECT_EQ(Export(), 1);
    std::vector<std::string> lines = Lines(Out.Bytes());
    ASSERT_EQ(lines.size(), 1u);
    // With the format nnnn/jj, the project P1235/15 appears as 123515 in the third field.
    EXPECT_EQ(lines[0].substr(0, 22), "06102014;1001;123515;;");
    EXPECT_EQ(second->ExportedAt, Clock.Now());
    EXPECT_EQ(first->ExportedAt, firstRun);
}

TEST_F(ExportTest, IncompleteBookingsAreNeitherWrittenNorMarked)
{
    // An end of 0, employee 0 and an empty project each make a booking incomplete, so it is
    // skipped.
    auto* noEnd = Add(1001, "P1234/15", Day(6) + At(7, 0), 0);
    auto* noEmployee = Add(0, "P1234/15", Day(6) + At(8, 0), Day(6) + At(9, 0));
    auto* noProject = Add(1002, "", Day(6) + At(9, 0), Day(6) + At(10, 0));
    auto* complete = Add(1003, "P1234/15", Day(6) + At(10, 0), Day(6) + At(11, 0));

    EXPECT_EQ(Export(), 1);
    EXPECT_EQ(Lines(Out.Bytes()).size(), 1u);
    EXPECT_EQ(noEnd->ExportedAt, 0);
    EXPECT_EQ(noEmployee->ExportedAt, 0);
    EXPECT_EQ(noProject->ExportedAt, 0);
    // A skipped booking also keeps its empty text, because the Scannerzeit default is only set on
    // bookings that are written.
    EXPECT_EQ(noEnd->BookingText, "");
    EXPECT_NE(complete->ExportedAt, 0);
}

TEST_F(ExportTest, DontExportTodayKeepsTodaysAndLaterBookings)
{
    Clock.Set(Day(8) + At(10, 0));
    // This booking runs past midnight into the clock's day and is still exported, so the date of
    // its begin decides.
    auto* yesterday = Add(1001, "P1234/15", Day(7) + At(23, 0), Day(8) + At(1, 0));
    auto* today = Add(1001, "P1234/15", Day(8) + At(0, 0), Day(8) + At(9, 0));
    auto* tomorrow = Add(1001, "P1234/15", Day(9) + At(7, 0), Day(9) + At(9, 0));
    // The scan's begin decides, not a begin corrected by hand.
    auto* scannedToday = List[List.AddBooking(1002, "S1", "P1234/15", Day(8) + At(6, 0),
                                              Day(7) + At(22, 0), Day(8) + At(6, 0), "", "")];

    // With the flag set, only bookings whose scanned begin lies before the clock's date are
    // written, which here is just yesterday's.
    Settings.DontExportToday = true;
    EXPECT_EQ(Export(), 1);
    EXPECT_NE(yesterday->ExportedAt, 0);
    EXPECT_EQ(today->ExportedAt, 0);
    EXPECT_EQ(tomorrow->ExportedAt, 0);
    EXPECT_EQ(scannedToday->ExportedAt, 0);

    Settings.DontExportToday = false;
    // With the flag cleared, the three held-back bookings are written, and yesterday's marked one
    // is not written again.
    EXPECT_EQ(Export(), 3);
    EXPECT_NE(today->ExportedAt, 0);
    EXPECT_NE(tomorrow->ExportedAt, 0);
    EXPECT_NE(scannedToday->ExportedAt, 0);
}

TEST_F(ExportTest, TextsCannotBreakTheFields)
{
    // Semicolons inside the texts become commas and CR LF becomes spaces, so the line keeps its 17
    // fields while the stored texts stay unchanged.
    auto* b = Add(1001, "P1234/15#Dach;Süd#2;3#012$5", Day(6) + At(7, 0), Day(6) + At(9, 0),
                  "Fenster; Türen\r\nEG", "Halle;3");
    ASSERT_EQ(Export(), 1);
    std::vector<std::string> lines = Lines(Out.Bytes());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "06102014;1001;123415;;07:00;09:00;;;0;;005;Fenster, Türen  EG;Dach,Süd;2,3;012;;"
              "Halle,3");
    EXPECT_EQ(FieldCount(lines[0]), 17u);
    EXPECT_EQ(b->BookingText, "Fenster; Türen\r\nEG");
    EXPECT_EQ(b->CostCentre, "Halle;3");
}

TEST_F(ExportTest, CostCentreField)
{
    // One entry has no name and one has no number, to show that empty or blank input matches
    // neither of them.
    TKstList withBlankName;
    withBlankName.Append("99", "");
    withBlankName.Append("", "Ohne Nummer");
    struct TCase
    {
        const char* Stored;
        const TKstList* List;
        const char* Expected;
    } cases[] = {
        {"Lager", &CostCentres, "4711"}, // by name
        {"lAGER", &CostCentres, "4711"}, // name, letter case ignored
        {"12", &CostCentres, "0012"},    // by number, padded to four digits
        {" 12 ", &CostCentres, "0012"},  // number trimmed
        {"012", &CostCentres, "012"},    // numbers compare exactly
        {"Lagr", &CostCentres, "Lagr"},  // misspelt: written unchanged
        {"", &CostCentres, ""},          // none
        {"Lager", nullptr, "Lager"},     // no cost centres loaded
        {"", &withBlankName, ""},        // an empty text finds no nameless entry
        {"  ", &withBlankName, "  "},    // nor an entry without number
        {"ohne nummer", &withBlankName, "0000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportCostCentre(c.Stored, c.List), c.Expected) << '"' << c.Stored << '"';
}

TEST_F(ExportTest, EndAt24IsWrittenAs2400)
{
    Settings.RoundFirstAndLast.Enabled = true;
    Settings.RoundFirstAndLast.RoundToStart = 2;
    Settings.RoundFirstAndLast.KarenzzeitStart = 2;
    Settings.RoundFirstAndLast.RoundToStop = 2;
    Settings.RoundFirstAndLast.KarenzzeitStop = 5;
    // First and last of their days: the late begin would round up to 24:00
    // and keeps its time; the end rounds up to 24:00 of its own date.
    Add(1001, "P1234/15", Day(6) + At(23, 50), Day(6) + At(23, 58));
    // This end is 15 seconds before midnight and is expected as 24:00 of the same date.
    Add(1002, "P1234/15", Day(6) + At(22, 0), Day(6) + At(23, 59, 45));
    ASSERT_EQ(Export(), 2);
    std::vector<std::string> lines = Lines(Out.Bytes());
    ASSERT_EQ(lines.size(), 2u);
    // The lines do not follow insertion order; the booking that begins earlier, at 22:00, comes
    // first.
    EXPECT_EQ(lines[0].substr(0, 33), "06102014;1002;123415;;22:00;24:00");
    EXPECT_EQ(lines[1].substr(0, 33), "06102014;1001;123415;;23:50;24:00");
}

TEST_F(ExportTest, FirstAndLastAreMarkedBeforeWriting)
{
    Settings.RoundFirstAndLast.Enabled = true;
    // With the default grid, the day's first begin 07:04 becomes 07:00 and its last end 16:56
    // becomes 17:00, while the shared 09:02 stays. Both bookings must be known as first or last
    // before any line is written.
    Add(1001, "P1234/15", Day(6) + At(7, 4), Day(6) + At(9, 2));
    Add(1001, "P1234/15", Day(6) + At(9, 2), Day(6) + At(16, 56));
    ASSERT_EQ(Export(), 2);
    std::vector<std::string> lines = Lines(Out.Bytes());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(22, 11), "07:00;09:02");
    EXPECT_EQ(lines[1].substr(22, 11), "09:02;17:00");
}

TEST_F(ExportTest, AnErrorMidwayKeepsTheEarlierLinesAndMarks)
{
    // The first booking of the day is not the last, so only the second one
    // needs the broken grid for the last booking.
    Settings.RoundFirstAndLast.Enabled = true;
    // A RoundToStop of 9 makes rounding the last end throw the error checked below.
    Settings.RoundFirstAndLast.RoundToStop = 9;
    auto* first = Add(1001, "P1234/15", Day(6) + At(7, 0), Day(6) + At(9, 0));
    auto* second = Add(1001, "P1234/15", Day(6) + At(9, 0), Day(6) + At(16, 0));
    try {
        Export();
        FAIL() << "no error";
    } catch (const EQuarnelError& e) {
        EXPECT_STREQ(e.what(), "unbekannter Index für Zeitrundung erste/letzte Buchung");
    }
    std::vector<std::string> lines = Lines(Out.Bytes());
    ASSERT_EQ(lines.size(), 1u);
    // The first line is already in the stream and its booking is marked; the second booking gets
    // neither a text nor a mark.
    EXPECT_EQ(lines[0].substr(0, 33), "06102014;1001;123415;;07:00;09:00");
    EXPECT_NE(first->ExportedAt, 0);
    EXPECT_EQ(second->ExportedAt, 0);
    EXPECT_EQ(second->BookingText, "");
}

TEST_F(ExportTest, FormatErrorsStopBeforeAnythingIsWritten)
{
    struct TCase
    {
        const char* Format;
        const char* Message;
    } cases[] = {
        {"nnnn", "ungültigs Projektnummernformat (kein jj enthalten)"},
        {"nn/jj", "ungültiges Projektnummernformat (weder nnn, noch nnnn, noch nnnnn enthalten"},
    };
    for (const auto& c : cases) {
        // Each case uses its own list and stream, so one case cannot affect the next.
        TzeProjektBuchungslist list;
        list.AddBooking(1001, "S1", "A0815/14", Day(6) + At(7, 0), Day(6) + At(7, 0),
                        Day(6) + At(9, 0), "", "");
        TMemoryStream out;
        try {
            ExportTo(list, out, c.Format, Settings, nullptr, Clock);
            ADD_FAILURE() << "no error for " << c.Format;
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
        // The format is checked before any line is written, so the stream stays empty even though
        // the booking is complete.
        EXPECT_TRUE(out.Bytes().empty());
        EXPECT_EQ(list[0]->ExportedAt, 0);
    }
}

// A stream that takes a fixed number of bytes and then refuses, like a full
// disk.
class TFullDiskStream final : public TStream
{
public:
    explicit TFullDiskStream(size_t capacity) : FCapacity(capacity) {}
    int64_t Position() const override { return static_cast<int64_t>(Bytes.size()); }
    int64_t Size() const override { return static_cast<int64_t>(Bytes.size()); }
    void Seek(int64_t) override {}
    std::string Bytes;

protected:
    size_t DoRead(void*, size_t) override { return 0; }
    size_t DoWrite(const void* buffer, size_t count) override
    {
        // Bytes.size() never exceeds FCapacity, so the subtraction cannot wrap. Once the stream is
        // full, writes return 0, a short write that the export reports as EInOutError.
        size_t n = std::min(count, FCapacity - Bytes.size());
        Bytes.append(static_cast<const char*>(buffer), n);
        return n;
    }

private:
    size_t FCapacity;
};

TEST_F(ExportTest, AWriteErrorKeepsTheBookingUnmarked)
{
    auto* first = Add(1001, "P1234/15", Day(6) + At(7, 0), Day(6) + At(9, 0));
    auto* second = Add(1001, "P1234/15", Day(6) + At(9, 0), Day(6) + At(16, 0));
    const std::string firstLine = "06102014;1001;123415;;07:00;09:00;;;0;;001;Scannerzeit;;;;;\r\n";
    // There is room for the first line and 10 more bytes, so the second line is cut short and only
    // the first booking is marked.
    TFullDiskStream out(firstLine.size() + 10);
    EXPECT_THROW(ExportTo(List, out, "nnnn/jj", Settings, &CostCentres, Clock), EInOutError);
    EXPECT_EQ(out.Bytes.substr(0, firstLine.size()), firstLine);
    EXPECT_NE(first->ExportedAt, 0);
    EXPECT_EQ(second->ExportedAt, 0);
}

TEST_F(ExportTest, WritesToAFileAndReportsProgress)
{
    for (int i = 0; i < 5; ++i)
        Add(1001 + i, "P1234/15", Day(6) + At(7 + i, 0), Day(6) + At(8 + i, 0));
    // The incomplete booking still counts in the progress total, which is 5, but not in the 4
    // lines written.
    List[2]->SetEnd(0); // incomplete: looked at, not written

    TTempDir dir;
    std::vector<std::pair<long long, long long>> calls;
    TFileStream file(dir / "export.txt", TFileStream::TMode::Create);
    int written =
        ExportTo(List, file, "nnnn/jj", Settings, &CostCentres, Clock,
                 [&](long long done, long long total) { calls.emplace_back(done, total); });
    // Every line has reached the file before its booking was marked, not
    // only when the caller closes it.
    EXPECT_EQ(Lines(ReadFileBytes(dir / "export.txt")).size(), 4u);
    // The lines were counted from the file before Close, which shows that each one was flushed
    // while the export ran.
    file.Close();
    EXPECT_EQ(written, 4);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), std::make_pair(0LL, 5LL));
    EXPECT_EQ(calls.back(), std::make_pair(5LL, 5LL));
    // Pairs in sorted order mean the done count never goes back.
    EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
}

// A clock that moves on at every reading and counts them.
class TTickingClock final : public IClock
{
public:
    explicit TTickingClock(TDateTime start) : FNext(start) {}
    TDateTime Now() const override
    {
        ++Readings;
        // Returns the current time and moves it on by one second, so a second reading in the same
        // run would give a different mark.
        return (FNext += OneSecond) - OneSecond;
    }
    mutable int Readings = 0;

private:
    mutable TDateTime FNext;
};

TEST_F(ExportTest, OneClockReadingGivesEveryBookingOfARunTheSameTime)
{
    for (int i = 0; i < 3; ++i)
        Add(1001, "P1234/15", Day(6) + At(7 + i, 0), Day(6) + At(8 + i, 0));
    TTickingClock clock(Day(20) + At(10, 30));
    // DontExportToday needs the date as well, so one reading must serve both the filter and the
    // marks.
    Settings.DontExportToday = true; // needs today's date too
    EXPECT_EQ(ExportTo(List, Out, "nnnn/jj", Settings, &CostCentres, clock), 3);
    EXPECT_EQ(clock.Readings, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(List[i]->ExportedAt, Day(20) + At(10, 30)) << i;
}

// Many lines, so that they are passed on in several buffers: a booking is
// marked exactly when its whole line was taken by the stream.
TEST_F(ExportTest, ABookingIsMarkedExactlyWhenItsLineWasTaken)
{
    // There are 4000 bookings across 40 employees; their begins are two seconds apart, rise with
    // the index, and all end at 18:00.
    for (int i = 0; i < 4000; ++i)
        Add(1001 + i % 40, "P1234/15", Day(6) + At(6, 0, 0) + i * 2 * OneSecond,
            Day(6) + At(18, 0));
    const std::string firstLine = "06102014;1001;123415;;06:00;18:00;;;0;;001;Scannerzeit;;;;;\r\n";
    // Past the first buffer of about 64 KiB, in the middle of a line.
    TFullDiskStream out(100000 + firstLine.size() / 2);
    EXPECT_THROW(ExportTo(List, out, "nnnn/jj", Settings, &CostCentres, Clock), EInOutError);
    // Only complete lines count, so the half-written last line is cut off at the final CR LF.
    std::vector<std::string> lines = Lines(out.Bytes.substr(0, out.Bytes.rfind("\r\n") + 2));
    ASSERT_GT(lines.size(), 1000u);
    // Because the begins rise with the index, line i belongs to List[i], and exactly the bookings
    // with a complete line are marked.
    for (int i = 0; i < List.Count(); ++i)
        EXPECT_EQ(List[i]->ExportedAt != 0, static_cast<size_t>(i) < lines.size()) << i;

    // A file stream counts as having taken a buffer only once it is flushed:
    // on a full disk nothing is marked.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Clearing every mark makes all the bookings eligible again for the run into /dev/full.
    for (int i = 0; i < List.Count(); ++i)
        List[i]->SetExportedAt(0);
    // On Linux, /dev/full can be opened, but every write to it fails as if the disk were full.
    TFileStream full("/dev/full", TFileStream::TMode::Create);
    // The stream's write error or the export's own, by where it shows.
    EXPECT_THROW(ExportTo(List, full, "nnnn/jj", Settings, &CostCentres, Clock), EQuarnelError);
    for (int i = 0; i < List.Count(); ++i)
        ASSERT_EQ(List[i]->ExportedAt, 0) << i;
}

} // namespace
