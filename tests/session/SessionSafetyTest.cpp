// What a normal run does so that nothing is lost: the recovery copy, the
// lock note with its stale-lock offer, the pick-up and the export as steps
// that cannot half-happen, and the shutdown that saves and releases at once.

#include "ErpFixture.h"
#include "ErpInstallation.h"
#include "TestSupport.h"
#include "booking/DataFileLock.h"
#include "booking/DomainData.h"
#include "booking/ExportFile.h"
#include "booking/RunMode.h"
#include "booking/SettingsFile.h"
#include "erp/ExchangeFiles.h"
#include "persist/FaultInjection.h"
#include "persist/Processes.h"
#include "session/Session.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <thread>

namespace fs = std::filesystem;

namespace {

const TDateTime Monday = EncodeDateTime(2015, 3, 2, 7, 0, 0);

int CountScans(const fs::path& file)
{
    return LoadScanList(file).Scans->Count();
}

class SessionSafetyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TErpFixture erp;
        erp.Personal = {{"1001", "Anna", false}};
        erp.CostCentres = {{"1", "Werkstatt", false}};
        WriteErpInstallation(Dir.Path(), erp);
        TzeScanList scans;
        TzeProjektBuchungslist bookings;
        scans.AddScan("S1", "M1001", "Code 128", Monday, "");
        bookings.AddBooking(1001, "S1", "P1234/14", Monday, Monday, Monday + 0.1, "", "");
        SaveScanList(Dir / "Scanlist.bin", scans, bookings);
        Original = ReadFileBytes(Dir / "Scanlist.bin");
    }
#if QUARNEL_TEST_HOOKS
    void TearDown() override
    {
        SetWriteFaultAt(0);
    }
#endif

    TzeSession::TStartOptions Options() const
    {
        TzeSession::TStartOptions options;
        options.Documents = TzeSession::TDocumentLoad::None;
        return options;
    }
    std::unique_ptr<TzeSession> Start(const TzeSession::TStartOptions& options)
    {
        auto session = std::make_unique<TzeSession>(Dir.Path(), Ui, Clock);
        session->StartUp(options);
        return session;
    }
    std::unique_ptr<TzeSession> Start()
    {
        return Start(Options());
    }
    void AddScan(TzeSession& session, double at)
    {
        session.ChangeScans(
            [&](TzeScanList& scans) { scans.AddScan("S1", "E", "Code 128", Monday + at, ""); });
    }
    // What a killed run leaves: the lock and its note, naming a process of
    // this computer that no longer runs.
    void Die(std::unique_ptr<TzeSession>& session)
    {
        TLockNote note = *ReadLockNote(Dir.Path());
        note.Pid = EndedProcessId();
        WriteFileBytes(Dir / LockNoteFileName, FormatLockNote(note));
        session.reset();
    }
    fs::path Copy() const
    {
        return Dir / RecoveryFileName;
    }
    std::vector<std::string> ArchivedCopies() const
    {
        std::vector<std::string> found;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(Dir / "Archiv", ec);
             it != fs::recursive_directory_iterator(); ++it)
            if (it->path().filename() == RecoveryFileName)
                found.push_back(it->path().string());
        return found;
    }

    TTempDir Dir;
    TRecordingDialogs Ui;
    TFixedClock Clock{Monday + 7};
    std::string Original;
};

TEST_F(SessionSafetyTest, RecoveryCopyFollowsEveryCommandAndGoesWithTheNormalClose)
{
    auto session = Start();
    ASSERT_EQ(session->RunMode(), rmNormal);
    EXPECT_FALSE(fs::exists(Copy()));

    AddScan(*session, 0.2);
    EXPECT_EQ(CountScans(Copy()), 2);
    session->AppendBooking(std::make_unique<TzeProjektBuchung>(1001, "S1", "P1/15", Monday + 1,
                                                               Monday + 1, 0, "", ""));
    EXPECT_EQ(LoadRecoveryCopy(Copy()).Lists.Bookings->Count(), 2);
    session->AppendPersonalScanner(std::make_unique<TzePersonalScanner>("S9", 1001));
    EXPECT_EQ(LoadRecoveryCopy(Copy()).PersonalScanners->Count(), 1);
    session->DeleteScans({session->Scans().Item(0)});
    EXPECT_EQ(CountScans(Copy()), 1);
    session->ChangeScansAndBookings([](TzeScanList& scans, TzeProjektBuchungslist&) {
        scans.AddScan("S1", "P1/15", "Code 128", Monday + 0.3, "");
    });
    EXPECT_EQ(CountScans(Copy()), 2);

    // Scanlist.bin stays as it was, locked, until the close.
    EXPECT_EQ(ReadFileBytes(Dir / "Scanlist.bin"), Original);
    EXPECT_TRUE(IsDataFileLocked(Dir.Path()));
    EXPECT_TRUE(fs::exists(Dir / LockNoteFileName));

    session->ShutDown({});
    EXPECT_FALSE(fs::exists(Copy()));
    EXPECT_FALSE(fs::exists(Dir / LockNoteFileName));
    EXPECT_FALSE(IsDataFileLocked(Dir.Path()));
    EXPECT_EQ(CountScans(Dir / "Scanlist.bin"), 2);
    EXPECT_EQ(LoadPersonalScanners(Dir / "PersScanner.bin")->Count(), 1);
    EXPECT_TRUE(Ui.Messages.empty());
}

TEST_F(SessionSafetyTest, HandEditsWriteTheCopyAtMostOnceAnInterval)
{
    TzeSession::TStartOptions options = Options();
    options.RecoveryInterval = std::chrono::milliseconds(300);
    auto session = Start(options);
    TzeProjektBuchung* booking = session->Bookings()[0];
    auto text = [&] { return (*LoadRecoveryCopy(Copy()).Lists.Bookings)[0]->BookingText; };
    auto edit = [&](const std::string& t) {
        session->EditBooking(booking, [&](TzeProjektBuchung& b) { b.SetBookingText(t); });
    };

    edit("eins"); // the first edit of the run is written at once
    EXPECT_EQ(text(), "eins");
    edit("zwei"); // within the interval: waits
    EXPECT_EQ(text(), "eins");
    Clock.Set(Clock.Now() + 0.3 / 86400);
    edit("drei"); // the interval has passed
    EXPECT_EQ(text(), "drei");
    session->SetBookingEmployee(booking, 1002);
    EXPECT_EQ((*LoadRecoveryCopy(Copy()).Lists.Bookings)[0]->Employee, 1001);
    // Without further edits the waiting one is written when the interval
    // ends.
    EXPECT_TRUE(ProcessEventsUntil(
        [&] { return (*LoadRecoveryCopy(Copy()).Lists.Bookings)[0]->Employee == 1002; }, 5000));

    // A command is written at once, whatever the interval.
    AddScan(*session, 0.5);
    EXPECT_EQ(CountScans(Copy()), 2);
    session->ShutDown({});
}

TEST_F(SessionSafetyTest, ReadOnlyAndToolRunsKeepNoCopy)
{
    auto first = Start();
    auto second = Start();
    ASSERT_EQ(second->RunMode(), rmReadOnly);
    AddScan(*second, 0.2);
    EXPECT_FALSE(fs::exists(Copy()));
    second->ShutDown({});
    first->ShutDown({});

    TzeSession::TStartOptions tool = Options();
    tool.RecoveryCopies = false;
    auto session = Start(tool);
    AddScan(*session, 0.2);
    EXPECT_FALSE(fs::exists(Copy()));
    session->ShutDown({});
    EXPECT_EQ(CountScans(Dir / "Scanlist.bin"), 2);
}

TEST_F(SessionSafetyTest, AfterACrashTheStartOffersTheLockAndTheLastSession)
{
    struct
    {
        TMsgResult answer;
        int scans;
        bool archived;
    } cases[] = {{TMsgResult::Yes, 2, false}, {TMsgResult::No, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer == TMsgResult::Yes ? "Yes" : "No");
        WriteFileBytes(Dir / "Scanlist.bin", Original);
        fs::remove_all(Dir / "Archiv");
        auto crashed = Start();
        AddScan(*crashed, 0.2);
        Die(crashed);

        Ui.Messages.clear();
        Ui.Answers = {TMsgResult::Yes, c.answer};
        auto session = Start();
        ASSERT_EQ(Ui.Messages.size(), 2u);
        EXPECT_EQ(Ui.Messages[0].Text, "Die Sperre stammt von einem nicht mehr laufenden Quarnel "
                                       "auf diesem PC. Sperre aufheben und normal starten?");
        EXPECT_EQ(Ui.Messages[1].Text, "Quarnel wurde zuletzt nicht ordnungsgemäß beendet. Sollen "
                                       "die Daten der letzten Sitzung wiederhergestellt werden?");
        EXPECT_EQ(Ui.Messages[1].Buttons, TMsgButtons::YesNo);
        EXPECT_EQ(session->RunMode(), rmNormal);
        EXPECT_EQ(session->Scans().Count(), c.scans);
        EXPECT_EQ(fs::exists(Copy()), !c.archived);
        EXPECT_EQ(ArchivedCopies().size(), c.archived ? 1u : 0u);
        // Scanlist.bin is replaced only by the next save, which archives it.
        EXPECT_EQ(ReadFileBytes(Dir / "Scanlist.bin"), Original);
        session->ShutDown({});
        EXPECT_EQ(CountScans(Dir / "Scanlist.bin"), c.scans);
        EXPECT_FALSE(fs::exists(Copy()));
        // The save backs the original up when it replaces it; declined, the
        // lists are the original's and nothing is saved or backed up.
        bool originalArchived = false;
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(Dir / "Archiv", ec))
            originalArchived |=
                e.path().filename() == "Scanlist.bin" && ReadFileBytes(e.path()) == Original;
        EXPECT_EQ(originalArchived, c.answer == TMsgResult::Yes);
    }
}

TEST_F(SessionSafetyTest, ACopyOlderThanScanlistIsArchivedWithoutAQuestion)
{
    auto session = Start();
    AddScan(*session, 0.2);
    session->ShutDown({});
    auto lists = LoadScanList(Dir / "Scanlist.bin");
    TzePersonalScannerList none;
    SaveRecoveryCopy(Copy(), *lists.Scans, *lists.Bookings, none);
    fs::last_write_time(Copy(), fs::last_write_time(Dir / "Scanlist.bin") - std::chrono::hours(1));

    session = Start();
    EXPECT_TRUE(Ui.Messages.empty());
    EXPECT_FALSE(fs::exists(Copy()));
    EXPECT_EQ(ArchivedCopies().size(), 1u);
    session->ShutDown({});
}

TEST_F(SessionSafetyTest, StaleLockOfferedOnlyWhenItsHolderIsGone)
{
    // The holder runs (process 1 always does): no offer, read-only, and the
    // message says who holds the lock.
    ASSERT_TRUE(TakeDataFileLock(Dir.Path(), Monday));
    TLockNote running = *ReadLockNote(Dir.Path());
    running.Pid = 1;
    running.Started = ProcessStartTime(1).value_or(0);
    WriteFileBytes(Dir / LockNoteFileName, FormatLockNote(running));
    auto session = Start();
    EXPECT_EQ(session->RunMode(), rmReadOnly);
    EXPECT_TRUE(Ui.Messages.empty());
    EXPECT_EQ(session->ReadOnlyMessage(),
              "Das Programm wurde bereits früher an einem anderen PC gestartet!\r\nSie können "
              "daher keine Änderungen durchführen!\r\nDie Sperre hält der Benutzer \"" +
                  UserName() + "\" auf diesem PC (Prozess 1) seit 02.03.2015 07:00:00.");
    session->ShutDown({});
    EXPECT_TRUE(IsDataFileLocked(Dir.Path()));

    // Gone, and the offer declined: read-only, the lock stays as it was.
    running.Pid = EndedProcessId();
    WriteFileBytes(Dir / LockNoteFileName, FormatLockNote(running));
    const std::string note = ReadFileBytes(Dir / LockNoteFileName);
    Ui.Answers = {TMsgResult::No};
    session = Start();
    EXPECT_EQ(session->RunMode(), rmReadOnly);
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_TRUE(session->LockHolder().Stale());
    session->ShutDown({});
    EXPECT_EQ(ReadFileBytes(Dir / LockNoteFileName), note);
    EXPECT_TRUE(IsDataFileLocked(Dir.Path()));

    // A lock without a note: holder unknown, nothing offered.
    fs::remove(Dir / LockNoteFileName);
    Ui.Messages.clear();
    session = Start();
    EXPECT_EQ(session->RunMode(), rmReadOnly);
    EXPECT_TRUE(Ui.Messages.empty());
    EXPECT_NE(session->ReadOnlyMessage().find("Wer die Sperre hält, ist nicht bekannt."),
              std::string::npos);
}

TEST_F(SessionSafetyTest, ToolStartWithoutConsentLeavesTheCopyAndTheLock)
{
    auto crashed = Start();
    AddScan(*crashed, 0.2);
    Die(crashed);
    LiftDataFileLock(Dir.Path());

    TzeSession::TStartOptions tool = Options();
    tool.RecoveryCopies = false;
    tool.AskRecovery = false;
    EXPECT_THROW(Start(tool), ERecoveryPending);
    EXPECT_TRUE(fs::exists(Copy()));
    EXPECT_FALSE(ProbeDataFileLock(Dir.Path()).Held());

    tool.AskRecovery = true;
    auto session = Start(tool);
    EXPECT_EQ(session->Scans().Count(), 2);
    session->ShutDown({});
    EXPECT_EQ(CountScans(Dir / "Scanlist.bin"), 2);
    EXPECT_FALSE(fs::exists(Copy()));
}

// The error report writes what the copy does not hold yet.
TEST_F(SessionSafetyTest, EmergencyCopyHoldsTheLastEdits)
{
    auto session = Start();
    AddScan(*session, 0.2);
    session->EditBooking(session->Bookings()[0],
                         [](TzeProjektBuchung& b) { b.SetBookingText("eins"); });
    session->EditBooking(session->Bookings()[0],
                         [](TzeProjektBuchung& b) { b.SetBookingText("zwei"); });
    // Both within the interval after the command's copy.
    EXPECT_EQ((*LoadRecoveryCopy(Copy()).Lists.Bookings)[0]->BookingText, "");
    TzeSession::WriteEmergencyRecoveryCopies();
    EXPECT_EQ((*LoadRecoveryCopy(Copy()).Lists.Bookings)[0]->BookingText, "zwei");
    session->ShutDown({});
}

// A picked-up file goes into Archiv only after the copy holding its
// content is written; while the copy cannot be written, the file stays.
TEST_F(SessionSafetyTest, PickedUpFilesWaitForTheCopy)
{
    auto session = Start();
    fs::create_directory(Copy()); // the copy cannot be written
    TzeManualScan scan(1001, "P1234/14", "", Monday + 0.2, "");
    TTickSeededRandom random(7);
    fs::path file = WriteManualScan(Dir.Path(), scan, random);

    EXPECT_TRUE(session->PickUpExchangeFiles());
    EXPECT_EQ(session->Scans().Count(), 3);
    EXPECT_TRUE(fs::exists(file));
    ASSERT_EQ(Ui.Messages.size(), 1u); // one warning, not one per attempt
    EXPECT_EQ(Ui.Messages[0].Type, TMsgType::Warning);
    // Nothing more is taken while the copy fails.
    EXPECT_FALSE(session->PickUpExchangeFiles());
    EXPECT_EQ(Ui.Messages.size(), 1u);

    fs::remove(Copy());
    EXPECT_TRUE(session->WritePendingRecoveryCopy());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(Dir / "Archiv" / file.filename()));
    EXPECT_EQ(CountScans(Copy()), 3);
    session->ShutDown({});
}

TEST_F(SessionSafetyTest, ExportMarksAreInTheCopyBeforeTheFileAppears)
{
    auto session = Start();
    const fs::path file = Dir / "export.csv";
    EXPECT_EQ(session->ExportBookings(file), 1);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_NE((*LoadRecoveryCopy(Copy()).Lists.Bookings)[0]->ExportedAt, 0);
    EXPECT_EQ(ReadFileBytes(Dir / "Scanlist.bin"), Original);

    // The copy cannot be written: no file, no marks.
    fs::remove(file);
    session->ChangeBookings([](TzeProjektBuchungslist& b) { b[0]->SetExportedAt(0); });
    fs::remove(Copy());
    fs::create_directory(Copy());
    Ui.Messages.clear();
    EXPECT_THROW(session->ExportBookings(file), EQuarnelError);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(session->Bookings()[0]->ExportedAt, 0);
    fs::remove(Copy());
    session->ShutDown({});
}

#if QUARNEL_TEST_HOOKS
// The lock is held until the new Scanlist.bin is in place; a save that
// fails keeps the lock and the copy for the next start (the window) or
// gives the lock back over the untouched files (the tool).
TEST_F(SessionSafetyTest, ShutdownSavesAndReleasesInOneStep)
{
    for (bool recoveryCopies : {true, false}) {
        SCOPED_TRACE(recoveryCopies ? "window" : "tool");
        WriteFileBytes(Dir / "Scanlist.bin", Original);
        TzeSession::TStartOptions options = Options();
        options.RecoveryCopies = recoveryCopies;
        auto session = Start(options);
        AddScan(*session, 0.2);
        SetWriteFaultAt(1);
        EXPECT_THROW(session->ShutDown({}), EQuarnelError);
        SetWriteFaultAt(0);
        EXPECT_EQ(ReadFileBytes(Dir / "Scanlist.bin"), Original);
        EXPECT_EQ(IsDataFileLocked(Dir.Path()), recoveryCopies);
        EXPECT_EQ(fs::exists(Dir / LockNoteFileName), recoveryCopies);
        EXPECT_EQ(fs::exists(Copy()), recoveryCopies);
        if (recoveryCopies) {
            EXPECT_EQ(CountScans(Copy()), 2);
            LiftDataFileLock(Dir.Path());
            fs::remove(Copy());
        }
    }
}
#endif

// Another process holding the lock when this one closes: the lock was
// lifted meanwhile. Nothing is written over its data.
TEST_F(SessionSafetyTest, ShutdownOverALockTakenMeanwhileWritesNothing)
{
    auto session = Start();
    AddScan(*session, 0.2);
    TLockNote other = *ReadLockNote(Dir.Path());
    other.Pid = 1;
    WriteFileBytes(Dir / LockNoteFileName, FormatLockNote(other));
    EXPECT_THROW(session->ShutDown({}), EInOutError);
    EXPECT_EQ(ReadFileBytes(Dir / "Scanlist.bin"), Original);
    EXPECT_EQ(ReadLockNote(Dir.Path())->Pid, 1);
}

// A read-only installation runs read-only and says why.
TEST_F(SessionSafetyTest, ReadOnlyInstallationRunsReadOnly)
{
    fs::path mounted = Dir / "ro";
    fs::create_directory(mounted);
    for (const char* name : {"Scanlist.bin", "Quarnel.ini"})
        fs::copy_file(Dir / name, mounted / name);
    if (::mount(mounted.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a bind mount is not possible here (needs root)";
    if (::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
        0) {
        ::umount(mounted.c_str());
        GTEST_SKIP() << "a read-only remount is not possible here";
    }
    {
        TzeSession session(mounted, Ui, Clock);
        session.StartUp(Options());
        EXPECT_EQ(session.RunMode(), rmReadOnly);
        EXPECT_NE(session.LockError().find("Read-only file system"), std::string::npos)
            << session.LockError();
        EXPECT_EQ(session.ReadOnlyMessage().rfind("Die Daten können nicht gesperrt werden: ", 0),
                  0u);
        EXPECT_EQ(session.Scans().Count(), 1);
        session.ShutDown({});
    }
    ::umount(mounted.c_str());
}

} // namespace
