/*
 * Tests the start-up and shut-down of TzeSession against a fresh installation in a temporary
 * directory: who takes the data-file lock, which run mode a second run or a terminal argument
 * gets, what is loaded and when, and what is saved. The fixture writes ERP data, settings and a
 * scan list before each test and keeps the list's bytes. Start builds a session on that directory
 * with the recording dialogs and starts it. Documents arrive later through the event loop, so
 * tests that need them process events or wait on the loader.
 */
#include "session/Session.h"
#include "ErpFixture.h"
#include "ErpInstallation.h"
#include "TestSupport.h"
#include "booking/DomainData.h"
#include "booking/RunMode.h"
#include "booking/SettingsFile.h"
#include "erp/BookingTexts.h"
#include "erp/VordaDocs.h"
#include "erp/VordaLoader.h"
#include "persist/Errors.h"
#include "persist/Log.h"

#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;

namespace {

// TDateTime counts in days, so Monday + 0.1 below is 2 h 24 min after 07:00.
const TDateTime Monday = EncodeDateTime(2015, 3, 2, 7, 0, 0);

// An installation with ERP data, a settings file pointing at them and a
// scan list of one scan and one booking.
class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TErpFixture erp;
        erp.Personal = {{"1001", "Anna", false}};
        erp.CostCentres = {{"1", "Werkstatt", false}};
        erp.Documents = {{"PO01234", "", "Dach", "Klein", false}};
        WriteErpInstallation(Dir.Path(), erp);

        TzeScanList scans;
        TzeProjektBuchungslist bookings;
        scans.AddScan("S1", "M1001", "Code 128", Monday, "");
        bookings.AddBooking(1001, "S1", "P1234/14", Monday, Monday, Monday + 0.1, "", "");
        SaveScanList(Dir / "Scanlist.bin", scans, bookings);
        // The bytes as written, so tests can check that a read-only or terminal run left the file
        // untouched.
        Original = ReadFileBytes(Dir / "Scanlist.bin");
    }

    // Only Args is set; every other start option keeps its default, which the tests treat as a
    // normal run taking the lock.
    std::unique_ptr<TzeSession> Start(std::vector<std::string> args = {})
    {
        auto session = std::make_unique<TzeSession>(Dir.Path(), Ui);
        TzeSession::TStartOptions options;
        options.Args = std::move(args);
        session->StartUp(options);
        return session;
    }

    TTempDir Dir;
    TRecordingDialogs Ui;
    std::string Original;
};

// Keeps the text after the last " - " of each log line and drops its final character, so a line
// ending in " - config loaded" plus CR yields "config loaded".
std::vector<std::string> LogTexts(const fs::path& file)
{
    std::istringstream in(ReadFileBytes(file));
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);) {
        size_t at = line.rfind(" - ");
        texts.push_back(line.substr(at + 3, line.size() - at - 4)); // without CR
    }
    return texts;
}

} // namespace

TEST_F(SessionTest, NormalRunTakesTheLockLoadsEverythingAndSavesAtShutdown)
{
    // The log goes to this test's directory only while the session starts; the old path comes back
    // before the checks, so later tests log to the run's file again.
    const fs::path previousLog = LogFilePath();
    SetLogFilePath(Dir / "session.log");
    CreateLogFile();
    auto session = Start();
    SetLogFilePath(previousLog);
    EXPECT_EQ(LogTexts(Dir / "session.log"),
              (std::vector<std::string>{"Logfile angelegt", "config loaded", "Vordadata loaded",
                                        "determined RunMode", "Scanlist loaded",
                                        "Personalscannerlist loaded"}));

    EXPECT_EQ(session->RunMode(), rmNormal);
    EXPECT_TRUE(IsDataFileLocked(Dir.Path()));
    EXPECT_EQ(session->Scans().Count(), 1);
    EXPECT_EQ(session->Bookings().Count(), 1);
    EXPECT_EQ(session->MasterData().PersonalName(1001), "Anna");
    EXPECT_TRUE(session->DocumentsLoading());
    // The documents are handed over through the event queue, so they appear only while events are
    // processed.
    ASSERT_TRUE(ProcessEventsUntil([&] { return session->Docs() != nullptr; }));
    EXPECT_FALSE(session->DocumentsLoading());

    session->ChangeScans(
        [](TzeScanList& scans) { scans.AddScan("S1", "E", "Code 128", Monday + 0.2, ""); });
    // Shutting down saves the changed list, writes the personal scanner file and releases the
    // lock.
    session->ShutDown({});
    EXPECT_FALSE(IsDataFileLocked(Dir.Path()));
    EXPECT_EQ(LoadScanList(Dir / "Scanlist.bin").Scans->Count(), 2);
    EXPECT_TRUE(fs::exists(Dir / "PersScanner.bin"));
}

TEST_F(SessionTest, SecondRunIsReadOnlyAndSavesNothing)
{
    // The first session keeps the lock for the whole test, which makes the second one read-only.
    auto first = Start();
    auto second = Start();
    EXPECT_EQ(second->RunMode(), rmReadOnly);
    // Even a cleared list must not reach the file, since a read-only run saves nothing.
    second->ChangeScans([](TzeScanList& scans) { scans.Clear(); });
    second->ShutDown({});
    EXPECT_TRUE(IsDataFileLocked(Dir.Path())); // still the first run's
    EXPECT_EQ(ReadFileBytes(Dir / "Scanlist.bin"), Original);
    EXPECT_FALSE(fs::exists(Dir / "PersScanner.bin"));
    first->ShutDown({});
    EXPECT_FALSE(IsDataFileLocked(Dir.Path()));
}

TEST_F(SessionTest, TerminalModesLeaveTheLockAlone)
{
    for (const char* arg : {"/I", "-s"}) {
        // Neither argument may touch the lock, yet both sessions must load the scan list.
        auto session = Start({arg});
        EXPECT_NE(session->RunMode(), rmNormal) << arg;
        EXPECT_FALSE(IsDataFileLocked(Dir.Path())) << arg;
        EXPECT_EQ(session->Bookings().Count(), 1) << arg; // the terminals see the lists
        session->ShutDown({});
        EXPECT_EQ(ReadFileBytes(Dir / "Scanlist.bin"), Original) << arg;
    }
}

TEST_F(SessionTest, DamagedScanListReleasesTheLockItTook)
{
    // Half the list's bytes make the scan list unreadable while the lock has already been taken.
    WriteFileBytes(Dir / "Scanlist.bin", Original.substr(0, Original.size() / 2));
    // Captures stderr so the failure's output stays out of the test log.
    testing::internal::CaptureStderr();
    EXPECT_THROW(Start(), EReadError);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(IsDataFileLocked(Dir.Path()));

    // A lock held by another run stays held.
    WriteFileBytes(Dir / "Scanlist.bin", Original);
    auto holder = Start();
    // With the lock held by the first run, a damaged personal scanner file must fail the second
    // start without releasing the other run's lock.
    WriteFileBytes(Dir / "PersScanner.bin", "damaged");
    testing::internal::CaptureStderr();
    EXPECT_THROW(Start(), EStreamError);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(IsDataFileLocked(Dir.Path()));
}

TEST_F(SessionTest, ToolSessionReadsWithoutTheLockAndLoadsDocumentsAtOnce)
{
    TzeSession session(Dir.Path(), Ui);
    TzeSession::TStartOptions options;
    // A session that neither takes the lock nor takes over old settings, and loads the documents
    // during StartUp instead of in the background.
    options.TakeLock = false;
    options.TakeOverOldSettings = false;
    options.Documents = TzeSession::TDocumentLoad::Now;
    session.StartUp(options);
    EXPECT_EQ(session.RunMode(), rmReadOnly);
    EXPECT_FALSE(IsDataFileLocked(Dir.Path()));
    ASSERT_NE(session.Docs(), nullptr);
    EXPECT_EQ(session.Docs()->Count(), 1);
    EXPECT_TRUE(session.DocumentsError().empty());
}

TEST_F(SessionTest, SessionDestroyedWithAHandOverPendingTakesItOverWhole)
{
    auto session = Start();
    TzeSession* whole = session.get();
    std::vector<std::string> subjects;
    // A view repainting on the hand-over: it reads the session's documents
    // and its lookup cache, which must both still be there.
    QObject::connect(session.get(), &TzeSession::TextsChanged, [&] {
        if (whole->Docs())
            subjects.push_back(
                BuchTreeGetText(whole->Bookings()[0], 8, whole->BookingTextContext()));
    });
    ASSERT_NE(session->Documents().Loader(), nullptr);
    // The loader has read everything; its hand-over waits in the queue.
    session->Documents().Loader()->wait();
    ASSERT_TRUE(session->DocumentsLoading());
    // Destroying the session must deliver the pending hand-over itself, while its documents and
    // lookup cache still exist.
    session.reset();
    EXPECT_EQ(subjects, (std::vector<std::string>{"Dach", "Dach"}));
    EXPECT_TRUE(IsDataFileLocked(Dir.Path())); // destroying is no shutdown
}
