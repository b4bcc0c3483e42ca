// The work behind the window's commands: reading with the pick-ups, the
// rebuild, deleting old entries, undoing an export, and the export's
// decisions about the file it replaces and about an export of nothing.

#include "ErpFixture.h"
#include "ErpInstallation.h"
#include "TestSupport.h"
#include "booking/DomainData.h"
#include "booking/SettingsFile.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "erp/ExchangeFiles.h"
#include "persist/NoxStreams.h"
#include "persist/Processes.h"
#include "persist/Streams.h"
#include "session/Commands.h"
#include "session/ScannerWork.h"
#include "session/Session.h"
#include "session/SignalWatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The fixture day, 2 March 2015; every scan and booking built in SetUp falls on it, and the fixed
// clock stands a week later.
const TDateTime Monday = EncodeDate(2015, 3, 2);

// Adds a time of day to a day value, so At(Monday, 12, 0) is Monday noon; seconds are always zero.
TDateTime At(TDateTime day, int hour, int minute)
{
    return day + EncodeTime(hour, minute, 0);
}

// Serialises one persistent object through TNoxWriteReader into memory and returns the bytes; the
// read test uses them to write a scan list file that the session picks up.
std::string ObjectBytes(TNoxPersistent& object)
{
    TMemoryStream stream;
    TNoxWriteReader writer(stream);
    writer.WriteObject(&object);
    return stream.Bytes();
}

// Every file below Archiv, as "<stamp folder>/<name>".
std::vector<std::string> ArchiveFiles(const fs::path& dir)
{
    // The error_code overload makes a missing Archiv folder yield the end iterator and so an empty
    // list instead of an exception; the cases where nothing is archived rely on that.
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir / "Archiv", ec);
         it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file())
            files.push_back(it->path().parent_path().filename().string() + "/" +
                            it->path().filename().string());
    // Sorted so that the result can be compared with an expected vector whatever order the
    // directory walk gives.
    std::sort(files.begin(), files.end());
    return files;
}

// Anna (1001) works on P1234/14 on Monday from 07:00 to 12:00 by her
// scanner S1; the list holds her booking as the engine made it, and one
// archived booking of Monday 05:00.
class SessionCommandsTest : public ::testing::Test
{
protected:
    // Runs before each test and is called again inside the looping tests to rewrite the files the
    // previous session changed. The three scans (M1001 at 07:00, P1234/14 one second later, E at
    // 12:00) are turned into one booking by RebuildFromScans, so the current booking is exactly
    // what the engine makes; the tests below expect it to run from 07:00 to 12:00.
    void SetUp() override
    {
        TErpFixture erp;
        erp.Personal = {{"1001", "Anna", false}, {"1002", "Bernd", false}};
        erp.CostCentres = {{"1", "Werkstatt", false}};
        WriteErpInstallation(Dir.Path(), erp);

        TzeScanList scans;
        scans.AddScan("S1", "M1001", "Code 128", At(Monday, 7, 0), "");
        scans.AddScan("S1", "P1234/14", "Code 128", At(Monday, 7, 0) + 1.0 / SecsPerDay, "");
        scans.AddScan("S1", "E", "Code 128", At(Monday, 12, 0), "");
        TzeProjektBuchungslist bookings;
        TzePersonalScannerList none;
        bookings.RebuildFromScans(scans, none);
        // AddBooking returns the index of the new entry; giving it a nonzero ExportedAt is what
        // puts it in the archive view of Archived().
        int archived = bookings.AddBooking(1001, "S1", "P1234/14", At(Monday, 5, 0),
                                           At(Monday, 5, 0), At(Monday, 6, 0), "früh", "");
        bookings[archived]->ExportedAt = At(Monday, 18, 0);
        SaveScanList(Dir / "Scanlist.bin", scans, bookings);
    }

    // Starts a session on the fixture folder without loading documents, so it works only on
    // Scanlist.bin and the ERP installation written in SetUp.
    std::unique_ptr<TzeSession> Start()
    {
        auto session = std::make_unique<TzeSession>(Dir.Path(), Ui, Clock);
        TzeSession::TStartOptions options;
        options.Documents = TzeSession::TDocumentLoad::None;
        session->StartUp(options);
        return session;
    }

    // Current and Archived are two filters over the one booking list: ExportedAt zero means not
    // yet exported, anything else means archived.
    static std::vector<const TzeProjektBuchung*> Current(const TzeSession& session)
    {
        std::vector<const TzeProjektBuchung*> found;
        for (int i = 0; i < session.Bookings().Count(); ++i)
            if (session.Bookings()[i]->ExportedAt == 0)
                found.push_back(session.Bookings()[i]);
        return found;
    }
    static std::vector<const TzeProjektBuchung*> Archived(const TzeSession& session)
    {
        std::vector<const TzeProjektBuchung*> found;
        for (int i = 0; i < session.Bookings().Count(); ++i)
            if (session.Bookings()[i]->ExportedAt != 0)
                found.push_back(session.Bookings()[i]);
        return found;
    }

    TTempDir Dir;
    TRecordingDialogs Ui;
    // Monday + 7 at 17:30, i.e. 9 March 2015; being fixed, it makes the export's backup folder
    // name predictable.
    TFixedClock Clock{At(Monday + 7, 17, 30)};
};

TEST_F(SessionCommandsTest, ReadingTakesTheFilesOverWhateverTheWalkSaidAndRebuildsOnlyAfterTrue)
{
    // Runs the same reading twice, once with a walk that asks for a rebuild and once with one that
    // does not.
    for (bool walkAnswer : {true, false}) {
        SCOPED_TRACE(walkAnswer);
        // Restores Scanlist.bin, because the first pass's session saved its changed lists on
        // shutdown.
        SetUp();
        // The input terminal's booking of Bernd and another tool's scans:
        // Anna ends at 13:00 instead of 12:00.
        TzeProjektBuchung typed(1002, "manual", "P1234/14", At(Monday, 8, 0), At(Monday, 8, 0),
                                At(Monday, 9, 0), "", "");
        // The returned path is that of the .mbn file the reading is expected to take over and move
        // to Archiv.
        const fs::path mbn = WriteManualBookings(Dir.Path(), {&typed}, Clock);
        TzeScanList dropped;
        dropped.AddScan("S1", "M1001", "Code 128", At(Monday, 12, 30), "");
        dropped.AddScan("S1", "P1234/14", "Code 128", At(Monday, 12, 31), "");
        dropped.AddScan("S1", "E", "Code 128", At(Monday, 13, 0), "");
        // Another tool's drop: a scan list serialised as autoscan_1.bin in the session folder.
        WriteFileBytes(Dir / "autoscan_1.bin", ObjectBytes(dropped));

        auto session = Start();
        const int scansBefore = session->Scans().Count();
        bool walked = false;
        // The walk adds one scan of Bernd and returns walkAnswer, which ReadScannersAndPickUp is
        // expected to hand back unchanged.
        EXPECT_EQ(ReadScannersAndPickUp(*session,
                                        [&](TzeScanList& scans, IUserDialogs&, const TStopQuery&) {
                                            walked = true;
                                            scans.AddScan("S2", "M1002", "Code 128",
                                                          At(Monday, 14, 0), "");
                                            return walkAnswer;
                                        }),
                  walkAnswer);
        EXPECT_TRUE(walked);
        // Read, and taken over in both cases.
        EXPECT_EQ(session->Scans().Count(), scansBefore + 4);
        int bernd = 0, annaAfterNoon = 0;
        for (const TzeProjektBuchung* b : Current(*session)) {
            // Booleans add as 0 or 1, so these count the matching bookings.
            bernd += b->Employee == 1002 && b->Begin == At(Monday, 8, 0);
            // 12:15 lies between Anna's 12:00 end in SetUp and the dropped 12:30 scans, so only a
            // booking built from the dropped scans counts here.
            annaAfterNoon += b->Employee == 1001 && b->Begin > At(Monday, 12, 15);
        }
        EXPECT_EQ(bernd, 1);
        // The new scans make a booking only when the bookings were rebuilt.
        EXPECT_EQ(annaAfterNoon, walkAnswer ? 1 : 0);
        // The .mbn goes into Archiv once the lists holding it are written.
        EXPECT_FALSE(fs::exists(mbn));
        EXPECT_TRUE(fs::exists(Dir / "Archiv" / mbn.filename()));
        // The dropped scan file is still there after the reading, unlike the .mbn.
        EXPECT_TRUE(fs::exists(Dir / "autoscan_1.bin"));
        // Shut down and clear Archiv and the dropped file so the second pass starts from the same
        // files as the first.
        session->ShutDown({});
        session.reset();
        fs::remove_all(Dir / "Archiv");
        fs::remove(Dir / "autoscan_1.bin");
    }
}

// The dialogs of a caller that waits for scanner work: every progress
// report it gets while waiting is noted with what onProgress says then.
class TWaitingDialogs final : public TRecordingDialogs
{
public:
    // Called for each progress report the waiting caller receives; records the text and lets the
    // test look at the session at that moment.
    void Progress(const std::string& what, long long, long long) override
    {
        Reports.push_back(what);
        if (OnProgress)
            OnProgress();
    }
    std::vector<std::string> Reports;
    std::function<void()> OnProgress;
};

// The read-out runs beside the caller: the caller's thread serves the
// progress while it runs, the session's lists do not change (no model is
// reset) until it has ended, then they change once; its messages come
// afterwards in their order, and a Cancel to its OK/Cancel summary makes
// the answer false.
TEST_F(SessionCommandsTest, TheReadOutRunsBesideTheCallerAndChangesTheListsOnce)
{
    // The two answers line up with the two messages the work shows, in order: OK for the warning,
    // Cancel for the summary.
    TWaitingDialogs ui;
    ui.Answers = {TMsgResult::Ok, TMsgResult::Cancel};
    TzeSession session(Dir.Path(), ui, Clock);
    TzeSession::TStartOptions options;
    options.Documents = TzeSession::TDocumentLoad::None;
    session.StartUp(options);
    const int before = session.Scans().Count();
    // Atomic because the work sets it on its own thread while the reset handler reads it.
    std::atomic<bool> ended{false};
    int resets = 0, resetsBeforeTheEnd = 0, unchangedWhileWaiting = 0;
    // Counts only resets of the scan list; resetsBeforeTheEnd catches a reset that happens while
    // the work is still running.
    QObject::connect(&session, &TzeSession::ListAboutToBeReset, [&](TzeListKind kind) {
        if (kind != TzeListKind::Scans)
            return;
        ++resets;
        resetsBeforeTheEnd += !ended;
    });
    // Each progress report served while waiting checks that the session's scan count has not moved
    // yet.
    ui.OnProgress = [&] { unchangedWhileWaiting += session.Scans().Count() == before; };
    const bool ok = ReadScannersAndPickUp(
        session, [&](TzeScanList& fresh, IUserDialogs& workerUi, const TStopQuery& stop) {
            // Reported through the worker's dialogs; the assertion on Reports shows it reaches the
            // caller's dialogs.
            workerUi.Progress("Scanner S2", 0, 1);
            // Long enough for the waiting caller to look several times.
            for (int i = 0; i < 20 && !stop(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            fresh.AddScan("S2", "M1002", "Code 128", At(Monday, 14, 0), "");
            ShowWarning(workerUi, "erste Meldung");
            workerUi.Message(TMsgType::Information, "Zusammenfassung", TMsgButtons::OkCancel);
            ended = true;
            return true;
        });
    // The walk itself returned true, so the false can only come from the Cancel answer to the
    // summary.
    EXPECT_FALSE(ok) << "the summary was answered Cancel";
    // At least three progress reports were served on the caller's thread before the lists changed.
    EXPECT_GE(unchangedWhileWaiting, 3);
    EXPECT_NE(std::find(ui.Reports.begin(), ui.Reports.end(), "Scanner S2"), ui.Reports.end());
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(resetsBeforeTheEnd, 0);
    // Exactly the one scan the work added, taken over in a single reset.
    EXPECT_EQ(session.Scans().Count(), before + 1);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"erste Meldung", "Zusammenfassung"}));
    session.ShutDown({});
}

// A fault of the work reaches the caller; a signal during the read-out
// takes nothing, so the scanners keep everything for the next one.
TEST_F(SessionCommandsTest, AFaultOrASignalDuringTheReadOutTakesNothing)
{
    auto session = Start();
    const int before = session->Scans().Count();
    // A work that throws is called through RunScannerWork, and the exception must come out of the
    // call unchanged.
    EXPECT_THROW(RunScannerWork(Ui,
                                [](IUserDialogs&, const TStopQuery&) -> bool {
                                    throw std::runtime_error("Fehler im Scanner");
                                }),
                 std::runtime_error);
    {
        // While the watcher lives, the raised SIGTERM is expected to turn into a stop request
        // instead of ending the process.
        TSignalWatcher watcher;
        bool stopped = false;
        // The work adds a scan, raises the signal and then asks stop(); the read-out must end with
        // EStopRequested even though the work returned true.
        EXPECT_THROW(ReadScannersAndPickUp(
                         *session,
                         [&](TzeScanList& fresh, IUserDialogs&, const TStopQuery& stop) {
                             fresh.AddScan("S2", "M1002", "Code 128", At(Monday, 14, 0), "");
                             std::raise(SIGTERM);
                             stopped = stop();
                             return true;
                         }),
                     EStopRequested);
        EXPECT_TRUE(stopped) << "the work hears of the signal at its next safe point";
    }
    // The scan the interrupted work added was not taken over.
    EXPECT_EQ(session->Scans().Count(), before);
    session->ShutDown({});
}

TEST_F(SessionCommandsTest, ReorganiseDropsHandCorrectionsAndLeavesTheArchive)
{
    auto session = Start();
    ASSERT_EQ(Current(*session).size(), 1u);
    // The pointer is kept to show the reorganisation keeps the very same archived object, not a
    // copy.
    const TzeProjektBuchung* archived = Archived(*session).at(0);
    const TDateTime archivedEnd = archived->End;
    // Current returns const pointers while EditBooking needs a mutable one; the 15:00 end is the
    // hand correction the reorganisation must drop.
    session->EditBooking(const_cast<TzeProjektBuchung*>(Current(*session)[0]),
                         [](TzeProjektBuchung& b) { b.SetEnd(At(Monday, 15, 0)); });
    // A manual booking not backed by any scan; the reorganisation removes it too, as the size
    // check below shows.
    session->AppendBooking(NewManualBooking(At(Monday, 9, 0)));
    // A scan appended out of order, as an older file may hold it.
    session->ChangeScans([](TzeScanList& scans) {
        // Added with Add at 06:00, behind the 07:00 and 12:00 scans, so the list is out of time
        // order before the reorganisation.
        scans.Add(std::make_unique<TzeScan>("S1", "M1001", "Code 128", At(Monday, 6, 0), ""));
    });

    ReorganizeBookings(*session);

    auto current = Current(*session);
    ASSERT_EQ(current.size(), 1u);
    // Rebuilt from the scans alone: the booking is back to the 12:00 end given by the E scan.
    EXPECT_EQ(current[0]->End, At(Monday, 12, 0));
    EXPECT_EQ(current[0]->Project, "P1234/14");
    ASSERT_EQ(Archived(*session).size(), 1u);
    EXPECT_EQ(Archived(*session)[0], archived);
    EXPECT_EQ(archived->End, archivedEnd);
    EXPECT_EQ(archived->BookingText, "früh");
    std::vector<TDateTime> times;
    for (int i = 0; i < session->Scans().Count(); ++i)
        times.push_back(session->Scans()[i]->ScanTime);
    // The reorganisation also leaves the scans sorted by time, the 06:00 scan first.
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    session->ShutDown({});
}

TEST_F(SessionCommandsTest, ResortOrdersByTimeThenScannerIgnoringCase)
{
    auto session = Start();
    // Three scans at 09:00 from scanners s2, S1 and S3, then one at 08:00 from S9, in that order.
    session->ChangeScans([](TzeScanList& scans) {
        scans.Clear();
        for (const char* id : {"s2", "S1", "S3"})
            scans.Add(std::make_unique<TzeScan>(id, "E", "Code 128", At(Monday, 9, 0), ""));
        scans.Add(std::make_unique<TzeScan>("S9", "E", "Code 128", At(Monday, 8, 0), ""));
    });
    ResortScans(*session);
    std::vector<std::string> ids;
    for (int i = 0; i < session->Scans().Count(); ++i)
        ids.push_back(session->Scans()[i]->ScannerId);
    // S9 comes first by time; the three 09:00 scans go by scanner id without regard to case, so
    // lower-case s2 falls between S1 and S3.
    EXPECT_EQ(ids, (std::vector<std::string>{"S9", "S1", "s2", "S3"}));
    session->ShutDown({});
}

TEST_F(SessionCommandsTest, AgeCountsWholeCalendarDays)
{
    // Fractions of a day are times of day: 0.001 is about 00:01, 0.999 about 23:58, and 1.2 is the
    // next day at 04:48.
    const TDateTime jan31 = EncodeDate(2015, 1, 31);
    struct
    {
        TDateTime Now, Reference;
        int Age;
    } cases[] = {
        {jan31 + 0.001, EncodeDate(2014, 12, 31) + 0.999, 31},
        {jan31 + 0.999, EncodeDate(2015, 1, 1), 30},
        {jan31, jan31 + 0.5, 0},
        {jan31, jan31 + 1.2, -1},
    };
    // Streams the reference date into the failure message so a failing row can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(AgeInDays(c.Now, c.Reference), c.Age) << c.Reference;
}

TEST_F(SessionCommandsTest, DeletingOldLooksOnlyAtTheRecordsGiven)
{
    // On 31 January with OldItems 30: 31 December goes, 1 January stays.
    Clock.Set(EncodeDate(2015, 1, 31) + EncodeTime(8, 0, 0));
    auto session = Start();
    // With OldItems 30 on 31 January the expectations show that 31 December (age 31) is deleted
    // and 1 January (age 30) is kept.
    session->Settings().OldItems = 30;
    const TDateTime dec31 = EncodeDate(2014, 12, 31) + EncodeTime(23, 0, 0);
    const TDateTime jan1 = EncodeDate(2015, 1, 1) + EncodeTime(0, 30, 0);
    // Replaces both lists in one change so the test controls every record.
    session->ChangeScansAndBookings([&](TzeScanList& scans, TzeProjektBuchungslist& bookings) {
        scans.Clear();
        bookings.Clear();
        scans.AddScan("S1", "E", "Code 128", dec31, "");
        scans.AddScan("S1", "E", "Code 128", jan1, "");
        scans.AddScan("S1", "X", "EAN-13", dec31, "");       // not handed in: stays
        scans.AddRawScan("S1", "E", "Code 128", 0xFC03A90E); // no time, no age: stays
        // Both current bookings have no end (0); the first begins on 31 December, the second on 1
        // January.
        bookings.AddBooking(1, "S1", "P1", dec31, dec31, 0, "", "");
        bookings.AddBooking(1, "S1", "P1", jan1, jan1, 0, "", "");
        // An archived booking of 31 December, exported on 1 January.
        int a = bookings.AddBooking(2, "S1", "P1", dec31, dec31, dec31 + 0.01, "", "");
        bookings[a]->ExportedAt = jan1;
    });
    // The records handed to the delete: every scan but the EAN-13 one, which therefore survives
    // although it is old.
    std::vector<const TzeScan*> visible;
    for (int i = 0; i < session->Scans().Count(); ++i)
        if (session->Scans()[i]->CodeType != "EAN-13")
            visible.push_back(session->Scans()[i]);
    // Only the E scan of 31 December is both handed in and old enough.
    EXPECT_EQ(DeleteOldScans(*session, visible), 1);
    // Left are the 1 January scan, the EAN-13 scan that was not handed in, and the scan without a
    // time.
    ASSERT_EQ(session->Scans().Count(), 3);
    for (int i = 0; i < session->Scans().Count(); ++i)
        EXPECT_TRUE(session->Scans()[i]->ScanTime == jan1 ||
                    session->Scans()[i]->CodeType == "EAN-13" ||
                    session->Scans()[i]->RawTimeStamp());

    // Given only the current view: of its two bookings the 31 December one goes, the archived one
    // is not touched.
    EXPECT_EQ(DeleteOldBookings(*session, Current(*session)), 1);
    ASSERT_EQ(Current(*session).size(), 1u);
    EXPECT_EQ(Current(*session)[0]->ScanBegin, jan1);
    ASSERT_EQ(Archived(*session).size(), 1u); // the archive is another view
    // Handing in the archive view deletes its old booking and leaves the current list as it was.
    EXPECT_EQ(DeleteOldBookings(*session, Archived(*session)), 1);
    EXPECT_TRUE(Archived(*session).empty());
    EXPECT_EQ(Current(*session).size(), 1u);
    session->ShutDown({});
}

TEST_F(SessionCommandsTest, UndoneExportIsWrittenAgain)
{
    auto session = Start();
    const fs::path file = Dir / "out" / "vorda.csv";
    fs::create_directories(file.parent_path());
    // Exports the one current booking, which then joins the archived one of 05:00.
    EXPECT_EQ(session->ExportBookings(file), 1);
    ASSERT_EQ(Archived(*session).size(), 2u);
    // Undoing both clears their export marks, so both become due again.
    EXPECT_EQ(UndoExport(*session, Archived(*session)), 2);
    EXPECT_TRUE(Archived(*session).empty());
    // Starts at -1 so the check below proves the export wrote the held-back count.
    int heldBack = -1;
    EXPECT_EQ(session->ExportBookings(file, {}, &heldBack), 2);
    EXPECT_EQ(heldBack, 0);
    const std::string lines = ReadFileBytes(file);
    // Two lines, one per booking, distinguished below by their begin and end times.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
    EXPECT_NE(lines.find(";07:00;12:00;"), std::string::npos) << lines;
    EXPECT_NE(lines.find(";05:00;06:00;"), std::string::npos) << lines;
    session->ShutDown({});
}

// The file the export replaces, and an export with nothing to write.
TEST_F(SessionCommandsTest, ExportKeepsTheFileItReplacesAndLeavesItAloneWhenNothingIsDue)
{
    struct
    {
        const char* Name;
        const char* Existing; // nullptr: no file
        bool Due;             // a booking waits for the export
        bool Archived;        // the old file is kept in Archiv
    } cases[] = {
        {"replaces a file", "old line\r\n", true, true},
        {"replaces an empty file", "", true, false},
        {"writes a new file", nullptr, true, false},
        {"nothing due, file kept", "old line\r\n", false, false},
        {"nothing due, no file", nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Restores the fixture lists for each case; the previous case's session saved its exported
        // state.
        SetUp(); // the lists as at the start
        fs::remove_all(Dir / "out");
        fs::create_directory(Dir / "out");
        const fs::path file = Dir / "out" / "vorda.csv";
        if (c.Existing)
            WriteFileBytes(file, c.Existing);
        // Keeps messages from the previous case out of this case's checks.
        Ui.Messages.clear();
        auto session = Start();
        // Leaves nothing due: the current booking is removed and only an incomplete manual booking
        // (employee -1, no project, no end) is added, which the export holds back.
        if (!c.Due)
            session->ChangeBookings([](TzeProjektBuchungslist& bookings) {
                bookings.DeleteWhere([](TNoxPersistent* entry, int) {
                    return static_cast<TzeProjektBuchung*>(entry)->ExportedAt == 0;
                });
                // Held back: incomplete.
                bookings.AddBooking(-1, "manual", "", At(Monday, 9, 0), At(Monday, 9, 0), 0, "",
                                    "");
            });
        // Due cases have exactly the fixture's current booking; the other cases have none.
        EXPECT_EQ(session->ExportableBookings(), c.Due ? 1 : 0);
        int heldBack = -1;
        const int lines = session->ExportBookings(file, {}, &heldBack);
        EXPECT_EQ(lines, c.Due ? 1 : 0);
        // The incomplete booking is the one held back when nothing is due.
        EXPECT_EQ(heldBack, c.Due ? 0 : 1);
        if (c.Due) {
            EXPECT_TRUE(Ui.Texts().empty());
            EXPECT_NE(ReadFileBytes(file).find(";07:00;12:00;"), std::string::npos);
        } else {
            // With nothing to write, one information message is shown and the file is neither
            // written nor removed.
            EXPECT_EQ(Ui.Texts(), std::vector<std::string>{
                                      "Es gibt keine fehlerfreien, noch nicht exportierten "
                                      "Projektbuchungen."});
            EXPECT_EQ(Ui.Messages.at(0).Type, TMsgType::Information);
            EXPECT_EQ(fs::exists(file), c.Existing != nullptr);
            if (c.Existing) {
                EXPECT_EQ(ReadFileBytes(file), c.Existing);
            }
        }
        // One folder per backup: the time to the millisecond and the process.
        const std::string stamp = FormatDateTime("yyyy-mm-dd_hh-nn-ss-zzz", Clock.Now()) + "_" +
                                  std::to_string(CurrentProcessId());
        std::vector<std::string> kept;
        for (const std::string& f : ArchiveFiles(Dir.Path()))
            if (f.find("vorda") != std::string::npos)
                kept.push_back(f);
        // Only the replaced non-empty file is backed up; an empty file, no file, or an export that
        // writes nothing leaves Archiv without any vorda file.
        EXPECT_EQ(kept, c.Archived ? std::vector<std::string>{stamp + "/vorda.csv"}
                                   : std::vector<std::string>{});
        if (c.Archived) {
            EXPECT_EQ(ReadFileBytes(Dir / "Archiv" / stamp / "vorda.csv"), c.Existing);
        }
        session->ShutDown({});
        session.reset();
        // Clears Archiv so the next case counts only its own backups.
        fs::remove_all(Dir / "Archiv");
    }
}

TEST_F(SessionCommandsTest, TwoExportsToOneNameWithinASecondKeepBothEarlierFiles)
{
    const fs::path file = Dir / "vorda.csv";
    // An existing file that the first export will replace and back up.
    WriteFileBytes(file, "first\r\n");
    auto session = Start();
    EXPECT_EQ(session->ExportBookings(file), 1);
    // What the first export wrote, which the second export must back up in turn.
    const std::string second = ReadFileBytes(file);
    // Undoing the export makes both bookings due again, so the second export has two lines.
    UndoExport(*session, Archived(*session));
    EXPECT_EQ(session->ExportBookings(file), 2);
    // The fixed clock gives both exports the same stamp.
    const std::string stamp = FormatDateTime("yyyy-mm-dd_hh-nn-ss-zzz", Clock.Now()) + "_" +
                              std::to_string(CurrentProcessId());
    EXPECT_EQ(ReadFileBytes(Dir / "Archiv" / stamp / "vorda.csv"), "first\r\n");
    // The second backup cannot use the taken stamp folder, so it gets a "-2" suffix.
    EXPECT_EQ(ReadFileBytes(Dir / "Archiv" / (stamp + "-2") / "vorda.csv"), second);
    session->ShutDown({});
}

} // namespace
