#include "booking/ExportFile.h"

#include "TestSupport.h"
#include "booking/DataFileLock.h"
#include "booking/DomainData.h"
#include "booking/MasterData.h"
#include "booking/Settings.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Errors.h"
#include "persist/FaultInjection.h"
#include "persist/Processes.h"
#include "persist/TempFiles.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace fs = std::filesystem;

namespace {

const TDateTime Monday = EncodeDate(2014, 10, 6);

// The export as one transaction against a booking list that is saved to
// Scanlist.bin as the marks' durable form.
class ExportFileTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterDomainClasses(); }
    void SetUp() override
    {
        for (int i = 0; i < 6; ++i)
            Bookings.AddBooking(1001 + i, "S1", "P1234/14", Monday + i * 0.01, Monday + 0.3,
                                Monday + 0.6, "", "");
        Bookings.AddBooking(2001, "S1", "P1234/14", Monday + 0.2, Monday + 0.2, 0, "", "");
        Save();
    }
#if QUARNEL_TEST_HOOKS
    void TearDown() override
    {
        SetWriteFaultAt(0);
    }
#endif

    void Save()
    {
        SaveScanList(Dir / "Scanlist.bin", Scans, Bookings, Clock);
    }
    int Export(const std::function<void()>& saveMarks)
    {
        return ExportToFile(File, Bookings, "nnnn/jj", Settings, nullptr, Clock, Dir.Path(),
                            saveMarks);
    }
    int MarkedOnDisk() const
    {
        auto lists = LoadScanList(Dir / "Scanlist.bin");
        int marked = 0;
        for (int i = 0; i < lists.Bookings->Count(); ++i)
            marked += (*lists.Bookings)[i]->ExportedAt != 0;
        return marked;
    }
    int MarkedInMemory() const
    {
        int marked = 0;
        for (int i = 0; i < Bookings.Count(); ++i)
            marked += Bookings[i]->ExportedAt != 0;
        return marked;
    }
    // Nothing but the installation's own files and the export file.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Dir.Path())) {
            std::string name = e.path().filename().string();
            if (name != "Scanlist.bin" && name != "Archiv" && name != "export.csv")
                names.push_back(name);
        }
        return names;
    }

    TTempDir Dir;
    fs::path File = Dir / "export.csv";
    TzeScanList Scans;
    TzeProjektBuchungslist Bookings;
    TzeSettings Settings;
    TFixedClock Clock{Monday + 1.5};
};

TEST_F(ExportFileTest, FileAndMarksArriveTogether)
{
    int saves = 0;
    EXPECT_EQ(Export([&] {
                  // The marks are saved while the file has no name yet.
                  EXPECT_FALSE(fs::exists(File));
                  EXPECT_TRUE(fs::exists(Dir / ExportJournalFileName));
                  ++saves;
                  Save();
              }),
              6);
    EXPECT_EQ(saves, 1);
    std::string bytes = ReadFileBytes(File);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 6);
    EXPECT_EQ(MarkedOnDisk(), 6);
    // One time for the whole export.
    for (int i = 0; i < Bookings.Count(); ++i)
        if (Bookings[i]->ExportedAt != 0) {
            EXPECT_EQ(Bookings[i]->ExportedAt, Monday + 1.5);
        }
    EXPECT_TRUE(Leftovers().empty());

    // Nothing left: an empty file, no save needed.
    EXPECT_EQ(Export([&] { ++saves; }), 0);
    EXPECT_EQ(ReadFileBytes(File), "");
    EXPECT_EQ(saves, 1);
}

#if QUARNEL_TEST_HOOKS
// A full disk at every single write of the export: the export either
// happened completely (file and marks) or not at all (neither), and no
// temporary file is left.
TEST_F(ExportFileTest, AFullDiskAtAnyWriteLeavesFileAndMarksInAgreement)
{
    int failed = 0;
    // Every write of the lines and of the journal; then every seventh of the
    // save, which has many alike.
    for (long long n = 1;; n += n < 20 ? 1 : 7) {
        // Start from the unexported state each time.
        for (int i = 0; i < Bookings.Count(); ++i)
            Bookings[i]->SetExportedAt(0);
        Save();
        fs::remove(File);
        SetWriteFaultAt(n);
        bool ok = true;
        try {
            Export([&] { Save(); });
        } catch (const EQuarnelError&) {
            ok = false;
        }
        SetWriteFaultAt(0);
        if (ok) {
            EXPECT_EQ(MarkedOnDisk(), 6) << n;
            EXPECT_EQ(MarkedInMemory(), 6) << n;
            std::string bytes = ReadFileBytes(File);
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 6) << n;
            EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << n;
            break;
        }
        ++failed;
        EXPECT_FALSE(fs::exists(File)) << n;
        EXPECT_EQ(MarkedOnDisk(), 0) << n;
        EXPECT_EQ(MarkedInMemory(), 0) << n;
        for (int i = 0; i < Bookings.Count(); ++i)
            EXPECT_EQ(Bookings[i]->BookingText, "") << n; // the default text taken back too
        EXPECT_EQ(Leftovers(), std::vector<std::string>()) << n;
        ASSERT_LT(n, 500);
    }
    // The lines, the journal and the save each had writes that could fail.
    EXPECT_GT(failed, 8);
}
#endif

TEST_F(ExportFileTest, FailedSaveOfTheMarksLeavesNoFile)
{
    EXPECT_THROW(Export([] { throw EWriteError("disk full"); }), EWriteError);
    EXPECT_FALSE(fs::exists(File));
    EXPECT_EQ(MarkedInMemory(), 0);
    EXPECT_TRUE(Leftovers().empty());

    // A target that cannot be written: nothing marked.
    File = Dir / "missing" / "export.csv";
    EXPECT_THROW(Export([] {}), EFOpenError);
    EXPECT_EQ(MarkedInMemory(), 0);
}

// A process killed between the steps leaves the journal; the next holder of
// the lock finishes the export when the marks were saved and undoes it when
// they were not.
TEST_F(ExportFileTest, InterruptedExportIsFinishedOrUndoneByTheJournal)
{
    for (bool marksSaved : {true, false}) {
        for (int i = 0; i < Bookings.Count(); ++i)
            Bookings[i]->SetExportedAt(0);
        Save();
        fs::remove(File);
        // Stop the transaction after step 3 by failing the rename: the
        // target is a directory. The marks cannot be saved back either.
        fs::create_directory(File);
        bool second = false;
        EXPECT_THROW(Export([&] {
                         if (second)
                             throw EWriteError("disk full");
                         second = true;
                         Save();
                     }),
                     EInOutError);
        fs::remove(File);
        ASSERT_TRUE(fs::exists(Dir / ExportJournalFileName));
        // What the next start loads.
        auto lists = LoadScanList(Dir / "Scanlist.bin");
        EXPECT_EQ(MarkedOnDisk(), 6);
        if (!marksSaved) {
            for (int i = 0; i < lists.Bookings->Count(); ++i)
                (*lists.Bookings)[i]->SetExportedAt(0);
        }
        std::string done = ResolvePendingExport(Dir.Path(), *lists.Bookings);
        EXPECT_FALSE(done.empty());
        EXPECT_FALSE(fs::exists(Dir / ExportJournalFileName));
        EXPECT_EQ(fs::exists(File), marksSaved) << done;
        if (marksSaved) {
            std::string bytes = ReadFileBytes(File);
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 6);
        }
        EXPECT_TRUE(Leftovers().empty()) << done;
        EXPECT_EQ(ResolvePendingExport(Dir.Path(), *lists.Bookings), "");
    }
}

// A process killed after step 3 leaves the export's temporary file under
// a name the orphan clean-up of the next lock holder recognises. In the
// installation folder that clean-up runs before the lists are loaded: it
// must leave the file the journal names, so that the export is finished.
TEST_F(ExportFileTest, TakingTheLockKeepsTheFileOfAKilledExport)
{
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string owner = "." + ComputerName() + "-" + std::to_string(child);
    const fs::path temp = Dir / ("export.csv" + owner + "-0.tmp");
    const fs::path orphan = Dir / ("Scanlist.bin" + owner + "-1.tmp");
    const TDateTime stamp = Monday + 1.25;
    for (int i = 0; i < 6; ++i)
        Bookings[i]->SetExportedAt(stamp);
    Save();
    WriteFileBytes(temp, std::string(6, '\n'));
    WriteFileBytes(orphan, "half a list");
    char stampText[40];
    std::snprintf(stampText, sizeof stampText, "%.17g", stamp);
    WriteFileBytes(Dir / ExportJournalFileName, "Temp=" + temp.string() +
                                                    "\nFile=" + File.string() +
                                                    "\nStamp=" + stampText + "\nLines=6\n");

    ASSERT_TRUE(TakeDataFileLock(Dir.Path(), Monday + 2));
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_TRUE(fs::exists(temp));
    auto lists = LoadScanList(Dir / "Scanlist.bin");
    std::string done = ResolvePendingExport(Dir.Path(), *lists.Bookings);
    EXPECT_NE(done.find("abgeschlossen (6 Zeilen)"), std::string::npos) << done;
    EXPECT_EQ(ReadFileBytes(File), std::string(6, '\n'));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_FALSE(fs::exists(Dir / ExportJournalFileName));
    LiftDataFileLock(Dir.Path());
}

// The temporary name stays within the file system's limit, so an export
// file whose name uses all of it (255 bytes, also in UTF-8) can be written.
TEST_F(ExportFileTest, LongestFileNamesCanBeExported)
{
    std::string umlauts;
    for (int i = 0; i < 125; ++i)
        umlauts += "\xC3\xA4"; // ä
    for (const std::string& name : {std::string(251, 'z') + ".csv", umlauts + "y.csv"}) {
        ASSERT_EQ(name.size(), 255u);
        for (int i = 0; i < Bookings.Count(); ++i)
            Bookings[i]->SetExportedAt(0);
        Save();
        File = Dir / name;
        EXPECT_EQ(Export([&] { Save(); }), 6);
        std::string bytes = ReadFileBytes(File);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 6);
        EXPECT_EQ(MarkedOnDisk(), 6);
        fs::path temp = TemporaryPathFor(File);
        EXPECT_LE(temp.filename().string().size(), 255u);
        EXPECT_TRUE(TemporaryFileOwner(temp) && TemporaryFileOwner(temp)->ThisComputer);
        fs::remove(File);
    }
}

} // namespace
