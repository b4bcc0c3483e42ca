/*
 * Tests the exchange-file protocol in a temporary directory. Writers produce manual bookings
 * (.mbn) and manual scan (.scn) files, and readers take them into in-memory lists and move them
 * into an 'Archiv' subdirectory. A '.bsy' marker next to a name makes it busy: writers skip that
 * name and readers leave that file alone. The fixture keeps one dialog recorder and one
 * TReportedFiles across calls, which is how a damaged file is reported only once until it changes.
 * Written files are compared byte for byte with what TNoxWriteReader produces for the same
 * objects.
 */
#include "erp/ExchangeFiles.h"
#include "TestSupport.h"
#include "booking/DomainData.h"
#include "persist/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace fs = std::filesystem;

namespace {

// Returns a sorted list of a directory's direct entries, with a trailing '/' on subdirectories, so
// a test can compare a whole directory state as one vector.
std::vector<std::string> FileNames(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

// Random source that hands out a fixed queue of numbers in order. A test must queue at least as
// many numbers as the writer draws, because it calls front() without a check.
class TQueuedRandom final : public IRandomSource
{
public:
    explicit TQueuedRandom(std::deque<int32_t> numbers) : FNumbers(std::move(numbers)) {}
    int32_t Next() override
    {
        int32_t n = FNumbers.front();
        FNumbers.pop_front();
        return n;
    }

private:
    std::deque<int32_t> FNumbers;
};

// Makes a booking with a fixed terminal and cost centre. The text is 'Text ' plus the project, so
// tests can check that fields survive the round trip. begin fills both time arguments, and end
// defaults to 0.
std::unique_ptr<TzeProjektBuchung> Booking(int32_t employee, TDateTime begin,
                                           const std::string& project, TDateTime end = 0)
{
    return std::make_unique<TzeProjektBuchung>(employee, "Terminal", project, begin, begin, end,
                                               "Text " + project, "Werkstatt");
}

// Builds the bytes a bookings file should hold: an integer count, then each booking written as an
// object in the given order.
std::string BookingsFileBytes(std::vector<TzeProjektBuchung*> bookings)
{
    TMemoryStream stream;
    TNoxWriteReader writer(stream);
    writer.WriteInteger(static_cast<int32_t>(bookings.size()));
    for (auto* b : bookings)
        writer.WriteObject(b);
    return stream.Bytes();
}

// Serialises one object as a standalone stream, the form used here for .scn and autoscan files.
std::string ObjectBytes(TNoxPersistent& object)
{
    TMemoryStream stream;
    TNoxWriteReader writer(stream);
    writer.WriteObject(&object);
    return stream.Bytes();
}

// Comparable snapshot of the scan fields the tests check. The defaulted == lets gtest compare
// whole vectors of rows.
struct TScanRow
{
    std::string Scanner, Barcode, CodeType, Text;
    TDateTime Time;
    bool operator==(const TScanRow&) const = default;
};

std::vector<TScanRow> Rows(const TzeScanList& scans)
{
    std::vector<TScanRow> rows;
    for (int i = 0; i < scans.Count(); ++i) {
        const TzeScan* s = scans.Item(i);
        rows.push_back({s->ScannerId, s->Barcode, s->CodeType, s->BookingText, s->ScanTime});
    }
    return rows;
}

// Lets gtest print rows readably in failure messages, with the time shown to the millisecond.
void PrintTo(const TScanRow& row, std::ostream* out)
{
    *out << row.Scanner << " " << row.Barcode << " " << row.CodeType << " \"" << row.Text << "\" "
         << FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", row.Time);
}

// Each test gets a fresh directory and empty lists. reported remembers which damaged files have
// already produced a message.
class ExchangeFilesTest : public ::testing::Test
{
protected:
    fs::path Dir() const { return temp.Path(); }

    TTempDir temp;
    TRecordingDialogs ui;
    TReportedFiles reported;
    TzeScanList scans;
    TzeProjektBuchungslist bookings;
};

// The 45 ms of this time shows up as the last time field in the file names below.
const TDateTime Morning = EncodeDateTime(2015, 3, 5, 9, 7, 2, 45);

} // namespace

TEST(ExchangeFileNames, ManualBookingsFileNamesPadWithBlanks)
{
    struct TCase
    {
        TDateTime now;
        int k;
        std::string name;
    };
    // Each time field and the counter k is right-aligned to width two with a blank, not a zero:
    // month 3 becomes ' 3' and millisecond 5 becomes ' 5'. Wider values such as 123 or k = 10 are
    // not cut.
    const TCase cases[] = {
        {EncodeDateTime(2015, 3, 5, 9, 7, 2, 45), 0, "manual__2015_ 3_ 5- 9_ 7_ 2_45_0.mbn"},
        {EncodeDateTime(2014, 12, 15, 14, 30, 59, 123), 2, "manual__2014_12_15-14_30_59_123_2.mbn"},
        {EncodeDateTime(2020, 1, 1, 0, 0, 0, 5), 10, "manual__2020_ 1_ 1- 0_ 0_ 0_ 5_10.mbn"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ManualBookingsFileName(c.now, c.k), c.name);
    // Scan file names are 'MS' plus the number in plain decimal, which holds up to the largest
    // values tried here.
    EXPECT_EQ(ManualScanFileName(0), "MS0.scn");
    EXPECT_EQ(ManualScanFileName(2147483646), "MS2147483646.scn");
}

TEST_F(ExchangeFilesTest, BookingsFileTakesTheFirstFreeCounterAndLeavesNothingElse)
{
    TFixedClock clock(Morning);
    auto a = Booking(3, Morning, "P1234/15");
    auto b = Booking(4, Morning + OneSecond, "A0815/14", Morning + OneMinute);
    // k = 0 waits to be picked up, k = 1 is being written by someone else.
    WriteFileBytes(Dir() / "manual__2015_ 3_ 5- 9_ 7_ 2_45_0.mbn", "x");
    // Both an existing data file and a lone marker make their counter taken, so this write must
    // end up at k = 2.
    WriteFileBytes(Dir() / "manual__2015_ 3_ 5- 9_ 7_ 2_45_1.mbn.bsy", "");

    fs::path written = WriteManualBookings(Dir(), {a.get(), b.get()}, clock);
    EXPECT_EQ(written, Dir() / "manual__2015_ 3_ 5- 9_ 7_ 2_45_2.mbn");
    EXPECT_EQ(ReadFileBytes(written), BookingsFileBytes({a.get(), b.get()}));
    // The writer leaves no .bsy marker of its own behind.
    EXPECT_EQ(FileNames(Dir()),
              (std::vector<std::string>{"manual__2015_ 3_ 5- 9_ 7_ 2_45_0.mbn",
                                        "manual__2015_ 3_ 5- 9_ 7_ 2_45_1.mbn.bsy",
                                        "manual__2015_ 3_ 5- 9_ 7_ 2_45_2.mbn"}));

    TzeProjektBuchungslist list;
    list.Add(Booking(5, Morning, "P1/15"));
    // A second write at the same fixed time moves on to k = 3. The list overload follows the same
    // naming.
    EXPECT_EQ(WriteManualBookings(Dir(), list, clock),
              Dir() / "manual__2015_ 3_ 5- 9_ 7_ 2_45_3.mbn");
}

TEST_F(ExchangeFilesTest, ManualScanFileAvoidsNumbersInUse)
{
    TzeManualScan scan(17, "P1234/15$001", "Werkstatt", Morning, "Dach");
    WriteFileBytes(Dir() / "MS5.scn.bsy", "");
    WriteFileBytes(Dir() / "MS6.scn", "waiting");
    // The draws 5 and 6 hit a busy marker and a waiting file, so the third draw, 7, names the new
    // file.
    TQueuedRandom random({5, 6, 7});

    fs::path written = WriteManualScan(Dir(), scan, random);
    EXPECT_EQ(written, Dir() / "MS7.scn");
    EXPECT_EQ(ReadFileBytes(written), ObjectBytes(scan));
    EXPECT_EQ(FileNames(Dir()), (std::vector<std::string>{"MS5.scn.bsy", "MS6.scn", "MS7.scn"}));
}

TEST_F(ExchangeFilesTest, AWriterThatFailsLeavesNothingBehind)
{
    TFixedClock clock(Morning);
    auto a = Booking(3, Morning, "P1234/15");
    // A directory that does not exist fails when the file is opened, before anything is created.
    EXPECT_THROW(WriteManualBookings(Dir() / "fehlt", {a.get()}, clock), EFOpenError);
    // A missing booking fails the stream midway, after the marker was made.
    EXPECT_THROW(WriteManualBookings(Dir(), {a.get(), nullptr}, clock), EQuarnelError);
    // Neither the half-written data file nor its marker survives the failed write.
    EXPECT_EQ(FileNames(Dir()), std::vector<std::string>{});
}

TEST_F(ExchangeFilesTest, BusyMarkersAreHonoured)
{
    TFixedClock clock(Morning);
    auto a = Booking(3, Morning, "P1234/15");
    fs::path file = WriteManualBookings(Dir(), {a.get()}, clock);
    fs::path marker = file.string() + ".bsy";
    WriteFileBytes(marker, "");
    TzeManualScan scan(17, "P1234/15", "", Morning, "");
    TQueuedRandom random({1});
    fs::path scanFile = WriteManualScan(Dir(), scan, random);
    WriteFileBytes(scanFile.string() + ".bsy", "");

    // While either marker exists, the waiting check and both readers skip the files, and nothing
    // is read or moved.
    EXPECT_FALSE(ManualExchangeFilesWaiting(Dir(), reported));
    EXPECT_FALSE(ReadManualBookings(Dir(), bookings, ui, reported));
    EXPECT_FALSE(ReadManualScans(Dir(), scans, ui, reported));
    EXPECT_EQ(bookings.Count(), 0);
    EXPECT_EQ(scans.Count(), 0);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists(scanFile));

    fs::remove(marker);
    // Removing only the bookings marker is enough for the waiting check to report true, even
    // though the scan is still busy.
    EXPECT_TRUE(ManualExchangeFilesWaiting(Dir(), reported));
    fs::remove(scanFile.string() + ".bsy");
    EXPECT_TRUE(ReadManualBookings(Dir(), bookings, ui, reported));
    EXPECT_TRUE(ReadManualScans(Dir(), scans, ui, reported));
    EXPECT_EQ(bookings.Count(), 1);
    // The one manual scan gives two scans, a badge scan and a project scan, because its cost
    // centre is empty.
    EXPECT_EQ(scans.Count(), 2);
    // Taken files are moved into Archiv, which the readers create when it is needed.
    EXPECT_EQ(FileNames(Dir()), (std::vector<std::string>{"Archiv/"}));
    EXPECT_EQ(FileNames(Dir() / "Archiv"),
              (std::vector<std::string>{"MS1.scn", file.filename().string()}));
    EXPECT_TRUE(ui.Messages.empty());
}

TEST_F(ExchangeFilesTest, BookingsReachTheListInFileOrderAndTheArchiveCopyIsReplaced)
{
    TFixedClock clock(Morning);
    auto open = Booking(3, Morning, "P1234/15");
    auto close = Booking(3, Morning, "P1234/15", Morning + OneMinute);
    auto other = Booking(4, Morning, "A0815/14");
    fs::path file = WriteManualBookings(Dir(), {open.get(), close.get(), other.get()}, clock);
    std::string bytes = ReadFileBytes(file);
    fs::create_directory(Dir() / "Archiv");
    // A stale copy already in the archive is overwritten by the newly taken file.
    WriteFileBytes(Dir() / "Archiv" / file.filename(), "older copy");

    EXPECT_TRUE(ReadManualBookings(Dir(), bookings, ui, reported));
    // The second booking of the same key closed the first one: file order.
    ASSERT_EQ(bookings.Count(), 2);
    int index;
    // SearchKey looks up by begin time and employee. The open booking and the closing booking
    // share that key, so they end up as one entry.
    ASSERT_TRUE(bookings.SearchKey(Morning, 3, index));
    EXPECT_EQ(bookings[index]->End, Morning + OneMinute);
    EXPECT_EQ(bookings[index]->BookingText, "Text P1234/15");
    EXPECT_EQ(bookings[index]->CostCentre, "Werkstatt");
    EXPECT_EQ(ReadFileBytes(Dir() / "Archiv" / file.filename()), bytes);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ExchangeFilesTest, AnEmptyBookingsFileIsArchivedWithoutResult)
{
    TFixedClock clock(Morning);
    // Zero bookings still produce a file, holding only the expected empty-count bytes.
    fs::path file = WriteManualBookings(Dir(), std::vector<TzeProjektBuchung*>{}, clock);
    EXPECT_EQ(ReadFileBytes(file), HexBytes("00 00 00 00"));

    // The empty file is archived, but the call returns false because nothing reached the list.
    EXPECT_FALSE(ReadManualBookings(Dir(), bookings, ui, reported));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(Dir() / "Archiv" / file.filename()));
    EXPECT_EQ(bookings.Count(), 0);
}

TEST_F(ExchangeFilesTest, AManualScanBecomesBadgeProjectAndCostCentreScans)
{
    struct TCase
    {
        std::string costCentre;
        std::vector<TScanRow> rows;
    };
    const TDateTime ten = EncodeDateTime(2015, 3, 5, 10, 0, 0);
    // A manual scan becomes scans one second apart: 'M' plus the employee, the project scan
    // carrying the text, and 'K' plus the cost centre. With an empty cost centre the 'K' scan is
    // left out.
    const TCase cases[] = {
        {"Werkstatt",
         {{"manual", "M17", "Code 128", "", ten},
          {"manual", "P1234/15$001", "Code 128", "Dach", ten + OneSecond},
          {"manual", "KWerkstatt", "Code 128", "", ten + 2 * OneSecond}}},
        {"",
         {{"manual", "M17", "Code 128", "", ten},
          {"manual", "P1234/15$001", "Code 128", "Dach", ten + OneSecond}}},
    };
    for (const auto& c : cases) {
        TzeManualScan scan(17, "P1234/15$001", c.costCentre, ten, "Dach");
        // Every round draws 42 and reuses the name MS42.scn. This works because the previous round
        // moved that file to the archive.
        TQueuedRandom random({42});
        WriteManualScan(Dir(), scan, random);
        TzeScanList target;
        EXPECT_TRUE(ReadManualScans(Dir(), target, ui, reported));
        EXPECT_EQ(Rows(target), c.rows) << c.costCentre;
        EXPECT_FALSE(fs::exists(Dir() / "MS42.scn"));
        EXPECT_TRUE(fs::exists(Dir() / "Archiv" / "MS42.scn"));
    }
    // Both rounds' files were taken, so a further read finds nothing.
    EXPECT_FALSE(ReadManualScans(Dir(), scans, ui, reported));
}

TEST_F(ExchangeFilesTest, AutoscanFilesStayAndAddTheirScansOnce)
{
    TzeScanList dropped;
    dropped.AddScan("S1", "M3", "Code 128", Morning, "");
    dropped.AddScan("S1", "P1234/15", "Code 128", Morning + OneMinute, "");
    WriteFileBytes(Dir() / "autoscan_1.bin", ObjectBytes(dropped));
    WriteFileBytes(Dir() / "AutoScan.bin", ObjectBytes(dropped));
    WriteFileBytes(Dir() / "autoscan.txt", "no scan list");

    // A directory that does not exist yields false, not an exception.
    EXPECT_FALSE(ReadAutoScanFiles(Dir() / "Archiv", scans, ui, reported));
    // Both .bin names are picked up despite their different case, and the .txt file is ignored.
    EXPECT_TRUE(ReadAutoScanFiles(Dir(), scans, ui, reported));
    // The two files hold the same scans, yet each scan is added only once.
    EXPECT_EQ(Rows(scans), Rows(dropped));
    // Autoscan files are not moved, so a second read sees them again and returns true, but adds
    // nothing.
    EXPECT_TRUE(ReadAutoScanFiles(Dir(), scans, ui, reported));
    EXPECT_EQ(Rows(scans), Rows(dropped));
    EXPECT_EQ(FileNames(Dir()),
              (std::vector<std::string>{"AutoScan.bin", "autoscan.txt", "autoscan_1.bin"}));
    EXPECT_TRUE(ui.Messages.empty());
}

TEST_F(ExchangeFilesTest, DamagedFilesAreReportedOnceAndDoNotStopThePass)
{
    TFixedClock clock(Morning);
    auto first = Booking(1, Morning, "P1/15");
    auto third = Booking(3, Morning, "P3/15");
    fs::path a = WriteManualBookings(Dir(), {first.get()}, clock);
    fs::path damaged = Dir() / ManualBookingsFileName(Morning, 1);
    std::string full = BookingsFileBytes({first.get()});
    // The middle file (k = 1) is cut short by three bytes and sits between two good files.
    WriteFileBytes(damaged, full.substr(0, full.size() - 3));
    fs::path c = Dir() / ManualBookingsFileName(Morning, 2);
    WriteFileBytes(c, BookingsFileBytes({third.get()}));
    // Another object than the expected one, and an unregistered class ID.
    TzeManualScan notAList(1, "P1/15", "", Morning, "");
    WriteFileBytes(Dir() / "autoscan.bin", ObjectBytes(notAList));
    WriteFileBytes(Dir() / "MS1.scn", HexBytes("78 56 34 12 00"));

    // The damaged file does not stop the pass, and both good bookings files are taken.
    EXPECT_TRUE(ReadManualBookings(Dir(), bookings, ui, reported));
    // This returns true although its only file is damaged, while the manual scan reader below
    // returns false for its damaged file.
    EXPECT_TRUE(ReadAutoScanFiles(Dir(), scans, ui, reported));
    EXPECT_FALSE(ReadManualScans(Dir(), scans, ui, reported));
    EXPECT_EQ(bookings.Count(), 2);
    EXPECT_EQ(scans.Count(), 0);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(c));
    EXPECT_TRUE(fs::exists(damaged));
    // Damaged files stay where they are and are not archived.
    EXPECT_FALSE(fs::exists(Dir() / "Archiv" / damaged.filename()));
    ASSERT_EQ(ui.Messages.size(), 3u);
    // The messages come in call order (bookings, autoscan, manual scans), and each names the full
    // path.
    const std::string names[] = {damaged.string(), (Dir() / "autoscan.bin").string(),
                                 (Dir() / "MS1.scn").string()};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ui.Messages[i].Type, TMsgType::Error);
        EXPECT_EQ(ui.Messages[i].Text.rfind(
                      "Die Datei \"" + names[i] + "\" kann nicht übernommen werden: ", 0),
                  0u)
            << ui.Messages[i].Text;
    }

    // The next ticks meet the same files again without a new message, and
    // the timer sees nothing waiting for it.
    EXPECT_FALSE(ManualExchangeFilesWaiting(Dir(), reported));
    EXPECT_FALSE(ReadManualBookings(Dir(), bookings, ui, reported));
    ReadAutoScanFiles(Dir(), scans, ui, reported);
    ReadManualScans(Dir(), scans, ui, reported);
    EXPECT_EQ(ui.Messages.size(), 3u);

    // A changed file is news; a repaired one is taken over.
    WriteFileBytes(damaged, full.substr(0, 4));
    // Once rewritten with other bytes, the file counts as waiting again and brings a fourth
    // message.
    EXPECT_TRUE(ManualExchangeFilesWaiting(Dir(), reported));
    EXPECT_FALSE(ReadManualBookings(Dir(), bookings, ui, reported));
    EXPECT_EQ(ui.Messages.size(), 4u);
    WriteFileBytes(damaged, full);
    // When the file is complete, it is taken and archived without another message.
    EXPECT_TRUE(ReadManualBookings(Dir(), bookings, ui, reported));
    EXPECT_FALSE(fs::exists(damaged));
    EXPECT_EQ(ui.Messages.size(), 4u);
}

TEST_F(ExchangeFilesTest, AnArchiveThatCannotBeCreatedStopsThePickUp)
{
    // A plain file named Archiv blocks creation of the archive directory.
    WriteFileBytes(Dir() / "Archiv", "a file in the way");
    TFixedClock clock(Morning);
    auto a = Booking(1, Morning, "P1/15");
    fs::path file = WriteManualBookings(Dir(), {a.get()}, clock);
    // Both readers throw instead of reporting, and the bookings file stays unread in place.
    EXPECT_THROW(ReadManualBookings(Dir(), bookings, ui, reported), EInOutError);
    EXPECT_THROW(ReadManualScans(Dir(), scans, ui, reported), EInOutError);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(bookings.Count(), 0);
}

TEST_F(ExchangeFilesTest, OneTimerTickTakesManualScansBeforeManualBookings)
{
    TFixedClock clock(Morning);
    auto a = Booking(1, Morning, "P1/15");
    fs::path bookingsFile = WriteManualBookings(Dir(), {a.get()}, clock);
    TzeManualScan scan(17, "P1234/15", "", Morning, "");
    TQueuedRandom random({3});
    WriteManualScan(Dir(), scan, random);

    // The first tick reads only the scans file and returns, so the bookings file waits for the
    // next tick.
    EXPECT_TRUE(PickUpExchangeFiles(Dir(), scans, bookings, ui, reported));
    EXPECT_EQ(scans.Count(), 2);
    EXPECT_EQ(bookings.Count(), 0);
    EXPECT_TRUE(fs::exists(bookingsFile));

    EXPECT_TRUE(PickUpExchangeFiles(Dir(), scans, bookings, ui, reported));
    EXPECT_EQ(bookings.Count(), 1);
    EXPECT_FALSE(fs::exists(bookingsFile));

    // With both files taken, a third tick finds nothing.
    EXPECT_FALSE(PickUpExchangeFiles(Dir(), scans, bookings, ui, reported));
}

// Taken files stay until the caller has written the lists holding them;
// taking them again meanwhile adds nothing twice.
TEST_F(ExchangeFilesTest, TakenFilesWaitForTheArchiveUntilTheListsAreWritten)
{
    TFixedClock clock(Morning);
    auto a = Booking(1, Morning, "P1/15", Morning + OneMinute);
    fs::path bookingsFile = WriteManualBookings(Dir(), {a.get()}, clock);
    TzeManualScan scan(17, "P1234/15", "K1", Morning, "");
    TQueuedRandom random({5});
    fs::path scanFile = WriteManualScan(Dir(), scan, random);

    // With a taken vector, the readers append each file they read and leave it in place instead of
    // archiving it.
    std::vector<fs::path> taken;
    EXPECT_TRUE(PickUpExchangeFiles(Dir(), scans, bookings, ui, reported, &taken));
    EXPECT_TRUE(ReadManualBookings(Dir(), bookings, ui, reported, &taken));
    EXPECT_EQ(taken, (std::vector<fs::path>{scanFile, bookingsFile}));
    EXPECT_TRUE(fs::exists(scanFile));
    EXPECT_TRUE(fs::exists(bookingsFile));
    EXPECT_EQ(FileNames(Dir() / "Archiv"), std::vector<std::string>{});
    // Three scans: badge, project and cost centre K1.
    EXPECT_EQ(scans.Count(), 3);
    EXPECT_EQ(bookings.Count(), 1);

    // Taken again before the archiving: the same content, nothing doubled.
    EXPECT_TRUE(PickUpExchangeFiles(Dir(), scans, bookings, ui, reported, &taken));
    EXPECT_TRUE(ReadManualBookings(Dir(), bookings, ui, reported, &taken));
    EXPECT_EQ(scans.Count(), 3);
    EXPECT_EQ(bookings.Count(), 1);
    EXPECT_EQ(taken.size(), 4u);

    // ArchiveExchangeFiles moves each listed path, and the repeated entries find nothing left to
    // move and do not fail.
    ArchiveExchangeFiles(Dir(), taken); // the second of each is gone by then
    EXPECT_FALSE(fs::exists(scanFile));
    EXPECT_FALSE(fs::exists(bookingsFile));
    EXPECT_EQ(FileNames(Dir() / "Archiv"),
              (std::vector<std::string>{"MS5.scn", bookingsFile.filename().string()}));
}

// Crafted files: times that are no times, and nesting that overflowed the
// stack. Both are damage, reported like a truncated file; nothing is taken.
TEST_F(ExchangeFilesTest, ImpossibleTimesAndDeepNestingAreDamage)
{
    TFixedClock clock(Morning);
    // A NaN begin and, next, an end of 1e300 are times the reader must reject.
    auto nan = Booking(1, std::nan(""), "P1/15", Morning);
    auto huge = Booking(2, Morning, "P2/15", 1e300);
    WriteFileBytes(Dir() / "nan.mbn", BookingsFileBytes({nan.get()}));
    WriteFileBytes(Dir() / "huge.mbn", BookingsFileBytes({huge.get()}));
    TzeManualScan scan(17, "P1234/15", "", -1e300, "");
    WriteFileBytes(Dir() / "MS7.scn", ObjectBytes(scan));

    // 50,000 scan lists, each holding the next.
    TzeScanList list;
    const std::string frame = ObjectBytes(list).substr(0, 9); // class ID, version header
    std::string nested;
    for (int i = 0; i < 50000; ++i)
        nested += frame + HexBytes("01 00 00 00");
    WriteFileBytes(Dir() / "autoscan_deep.bin", nested);
    WriteFileBytes(Dir() / "deep.mbn", HexBytes("01 00 00 00") + nested);

    // stderr is captured to keep diagnostics from the failed reads out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ReadManualBookings(Dir(), bookings, ui, reported));
    EXPECT_FALSE(ReadManualScans(Dir(), scans, ui, reported));
    // This returns true even though the only autoscan file here is damaged.
    EXPECT_TRUE(ReadAutoScanFiles(Dir(), scans, ui, reported));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(bookings.Count(), 0);
    EXPECT_EQ(scans.Count(), 0);
    // Five messages, one for each crafted file.
    EXPECT_EQ(ui.Messages.size(), 5u);
    for (const char* name : {"nan.mbn", "huge.mbn", "MS7.scn", "autoscan_deep.bin", "deep.mbn"}) {
        EXPECT_TRUE(fs::exists(Dir() / name)) << name;
        // VerifyExchangeFile throws EReadError for each of the five files, matching the readers'
        // refusal to take them.
        EXPECT_THROW(VerifyExchangeFile(Dir() / name), EReadError) << name;
    }
}
