// Every change of scans and bookings through the session leaves exactly its
// journal entry, and a change whose entry cannot be written is not made.

#include "ErpFixture.h"
#include "ErpInstallation.h"
#include "TestSupport.h"
#include "booking/DomainData.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "persist/Errors.h"
#include "persist/Journal.h"
#include "persist/NoxStreams.h"
#include "persist/Streams.h"
#include "session/Commands.h"
#include "session/ScannerWork.h"
#include "session/Session.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace fs = std::filesystem;

namespace {

// The fixture day, 2 March 2015, as in the fixture's scans and bookings.
const TDateTime Monday = EncodeDate(2015, 3, 2);

TDateTime At(TDateTime day, int hour, int minute)
{
    return day + EncodeTime(hour, minute, 0);
}

// Serialises one persistent object into memory; the failure test compares these bytes before and
// after a change.
std::string ObjectBytes(TNoxPersistent& object)
{
    TMemoryStream stream;
    TNoxWriteReader writer(stream);
    writer.WriteObject(&object);
    return stream.Bytes();
}

// Anna is how the journal names the current booking; AnnaWhole lists all its fields as a deleted
// or inserted record shows them.
const std::string Anna = "Pers.-Nr. 1001, Beginn 2015-03-02T07:00:00, Projekt P1234/14";
const std::string AnnaWhole =
    "Pers.-Nr. 1001; Scanner S1; Projekt P1234/14; Scan-Beginn 2015-03-02T07:00:00; Beginn "
    "2015-03-02T07:00:00; Ende 2015-03-02T12:00:00; Exportiert am ; Buchungstext Dach; "
    "Kostenstelle 1; Gültig nein";
// The journal's short name and full field list of the E scan at 12:00, the last scan of the
// fixture.
const std::string EndScan = "Scanner S1, Zeit 2015-03-02T12:00:00, Code E";
const std::string EndScanWhole =
    "Scanner S1; Zeit 2015-03-02T12:00:00; Code E; Typ Code 128; Buchungstext ";
// The sizes of the fixture lists (three scans, the current and the archived booking) as whole-list
// entries write them.
const std::string SizesBefore = "Scans 3, Buchungen 2 (davon exportiert 1)";

// Anna's scans of Monday 07:00 to 12:00, her current booking of them and
// an archived one of 05:00.
class SessionJournalTest : public ::testing::Test
{
protected:
    // Unlike the commands test, the current booking is added directly with text "Dach" and cost
    // centre "1", so its journal form is exactly AnnaWhole.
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
        bookings.AddBooking(1001, "S1", "P1234/14", At(Monday, 7, 0), At(Monday, 7, 0),
                            At(Monday, 12, 0), "Dach", "1");
        const int archived = bookings.AddBooking(1001, "S1", "P1234/14", At(Monday, 5, 0),
                                                 At(Monday, 5, 0), At(Monday, 6, 0), "früh", "");
        bookings[archived]->ExportedAt = At(Monday, 18, 0);
        SaveScanList(Dir / "Scanlist.bin", scans, bookings);
    }

    std::unique_ptr<TzeSession> Start()
    {
        auto session = std::make_unique<TzeSession>(Dir.Path(), Ui, Clock);
        TzeSession::TStartOptions options;
        options.Documents = TzeSession::TDocumentLoad::None;
        session->StartUp(options);
        return session;
    }

    // Returns the first booking not yet exported, or nullptr; in the fixture that is Anna's 07:00
    // booking.
    static TzeProjektBuchung* Current(TzeSession& session)
    {
        for (int i = 0; i < session.Bookings().Count(); ++i)
            if (session.Bookings()[i]->ExportedAt == 0)
                return session.Bookings()[i];
        return nullptr;
    }
    static const TzeProjektBuchung* Archived(TzeSession& session)
    {
        for (int i = 0; i < session.Bookings().Count(); ++i)
            if (session.Bookings()[i]->ExportedAt != 0)
                return session.Bookings()[i];
        return nullptr;
    }
    // The last scan in list order, which right after SetUp is the E scan of 12:00.
    static const TzeScan* LastScan(TzeSession& session)
    {
        return session.Scans()[session.Scans().Count() - 1];
    }
    // Builds the same sizes text that whole-list entries put in Alt and Neu, counting exported
    // bookings by their nonzero ExportedAt.
    static std::string Sizes(TzeSession& session)
    {
        int exported = 0;
        for (int i = 0; i < session.Bookings().Count(); ++i)
            exported += session.Bookings()[i]->ExportedAt != 0;
        return "Scans " + std::to_string(session.Scans().Count()) + ", Buchungen " +
               std::to_string(session.Bookings().Count()) + " (davon exportiert " +
               std::to_string(exported) + ")";
    }

    TTempDir Dir;
    TRecordingDialogs Ui;
    TFixedClock Clock{At(Monday + 7, 17, 30)};
};

// An expected text ending in '*' matches every text that starts with the
// rest.
bool Matches(const std::string& expected, const std::string& actual)
{
    // Compares only the text before the '*': "1 Scans, SHA-256 *" matches a line of any hash,
    // while an actual text shorter than that prefix does not match.
    if (!expected.empty() && expected.back() == '*')
        return actual.compare(0, expected.size() - 1, expected, 0, expected.size() - 1) == 0;
    return expected == actual;
}

} // namespace

TEST_F(SessionJournalTest, EachKindOfChangeWritesExactlyItsEntries)
{
    // Each case makes one change and says, given the session afterwards, which entries the journal
    // must hold, in order.
    struct TCase
    {
        const char* Name;
        std::function<void(TzeSession&)> Change;
        // Given the session after the change.
        std::function<std::vector<TJournalChange>(TzeSession&)> Expected;
    };
    const std::vector<TCase> cases = {
        {"cell edit",
         [](TzeSession& s) {
             EXPECT_TRUE(s.EditBooking(
                 Current(s), [](TzeProjektBuchung& b) { b.SetBegin(At(Monday, 6, 30)); }));
         },
         [](TzeSession&) -> std::vector<TJournalChange> {
             // A single cell edit gives one entry with the field name and its old and new value.
             return {
                 {"Bearbeiten", Anna, "Beginn", "2015-03-02T07:00:00", "2015-03-02T06:30:00", ""}};
         }},
        {"date cell: begin and end",
         [](TzeSession& s) {
             s.EditBooking(Current(s), [](TzeProjektBuchung& b) {
                 b.SetBegin(b.Begin + 1);
                 b.SetEnd(b.End + 1);
             });
         },
         [](TzeSession&) -> std::vector<TJournalChange> {
             // Two fields changed in one edit give two entries, Beginn before Ende; the loop
             // compares by position, so the order counts.
             return {
                 {"Bearbeiten", Anna, "Beginn", "2015-03-02T07:00:00", "2015-03-03T07:00:00", ""},
                 {"Bearbeiten", Anna, "Ende", "2015-03-02T12:00:00", "2015-03-03T12:00:00", ""}};
         }},
        {"check box",
         [](TzeSession& s) {
             s.EditBooking(Current(s), [](TzeProjektBuchung& b) { b.SetManuallyValid(true); });
         },
         [](TzeSession&) -> std::vector<TJournalChange> {
             // The check box field is written as "nein" before and "ja" after.
             return {{"Bearbeiten", Anna, "Gültig", "nein", "ja", ""}};
         }},
        {"an edit that changes nothing",
         [](TzeSession& s) {
             // The project is set to the value it already has, so no entry at all is expected.
             s.EditBooking(Current(s), [](TzeProjektBuchung& b) { b.SetProject("P1234/14"); });
         },
         [](TzeSession&) -> std::vector<TJournalChange> { return {}; }},
        {"employee", [](TzeSession& s) { EXPECT_TRUE(s.SetBookingEmployee(Current(s), 1002)); },
         [](TzeSession&) -> std::vector<TJournalChange> {
             return {{"Bearbeiten", Anna, "Pers.-Nr.", "1001", "1002", ""}};
         }},
        {"new booking",
         [](TzeSession& s) {
             EXPECT_NE(s.AppendBooking(NewManualBooking(At(Monday, 9, 15))), nullptr);
         },
         [](TzeSession&) -> std::vector<TJournalChange> {
             // A new record has empty Alt and its whole field list in Neu; NewManualBooking gives
             // employee -1 and scanner "manual".
             return {{"Neue Buchung", "Pers.-Nr. -1, Beginn 2015-03-02T09:15:00, Projekt ", "", "",
                      "Pers.-Nr. -1; Scanner manual; Projekt ; Scan-Beginn 2015-03-02T09:15:00; "
                      "Beginn 2015-03-02T09:15:00; Ende ; Exportiert am ; Buchungstext ; "
                      "Kostenstelle ; Gültig nein",
                      ""}};
         }},
        {"deleted booking", [](TzeSession& s) { EXPECT_TRUE(s.DeleteBookings({Current(s)})); },
         [](TzeSession&) -> std::vector<TJournalChange> {
             // A deleted record is the reverse: its whole field list in Alt and empty Neu.
             return {{"Buchung gelöscht", Anna, "", AnnaWhole, "", ""}};
         }},
        {"deleted scan", [](TzeSession& s) { EXPECT_TRUE(s.DeleteScans({LastScan(s)})); },
         [](TzeSession&) -> std::vector<TJournalChange> {
             return {{"Scan gelöscht", EndScan, "", EndScanWhole, "", ""}};
         }},
        {"undo of a delete",
         [](TzeSession& s) {
             // The take writes its own delete entry; the scope then prefixes the put-back's
             // action, giving "Rückgängig: Scan eingefügt".
             TzeSession::TTakenRecords taken = s.TakeScans({LastScan(s)});
             TzeSession::TJournalScope scope(s, "Rückgängig");
             s.PutBackScans(taken);
         },
         [](TzeSession&) -> std::vector<TJournalChange> {
             return {{"Scan gelöscht", EndScan, "", EndScanWhole, "", ""},
                     {"Rückgängig: Scan eingefügt", EndScan, "", "", EndScanWhole, ""}};
         }},
        {"old bookings deleted",
         [](TzeSession& s) {
             // With OldItems 1 the booking of 2 March is old on 9 March; the command's name
             // prefixes the action of the delete it makes.
             s.Settings().OldItems = 1;
             EXPECT_EQ(DeleteOldBookings(s, {Current(s)}), 1);
         },
         [](TzeSession&) -> std::vector<TJournalChange> {
             return {{"Alte Buchungen löschen: Buchung gelöscht", Anna, "", AnnaWhole, "", ""}};
         }},
        {"undo of an export", [](TzeSession& s) { EXPECT_EQ(UndoExport(s, {Archived(s)}), 1); },
         [](TzeSession&) -> std::vector<TJournalChange> {
             // An export undo is written as one whole-list entry whose sizes show the exported
             // count going from 1 to 0.
             return {{"Export rückgängig", "", "", SizesBefore,
                      "Scans 3, Buchungen 2 (davon exportiert 0)", ""}};
         }},
        {"export", [this](TzeSession& s) { EXPECT_EQ(s.ExportBookings(Dir / "vorda.csv"), 1); },
         [this](TzeSession&) -> std::vector<TJournalChange> {
             // The export entry names the file as its record and counts lines written and bookings
             // marked.
             return {{"Export", (Dir / "vorda.csv").string(), "", "", "Zeilen 1, markiert 1", ""}};
         }},
        {"rebuild", [](TzeSession& s) { s.RebuildBookings(); },
         [](TzeSession& s) -> std::vector<TJournalChange> {
             // The expected sizes after a rebuild are read from the session, so the test does not
             // fix how many bookings the rebuild makes.
             return {{"Buchungen neu aufbauen", "", "", SizesBefore, Sizes(s), ""}};
         }},
        {"reorganise", [](TzeSession& s) { ReorganizeBookings(s); },
         [](TzeSession& s) -> std::vector<TJournalChange> {
             // The reorganisation first drops the current booking (two bookings become one), then
             // nests a rebuild whose entry starts from that size.
             const std::string between = "Scans 3, Buchungen 1 (davon exportiert 1)";
             return {{"Reorganisieren", "", "", SizesBefore, between, ""},
                     {"Reorganisieren: Buchungen neu aufbauen", "", "", between, Sizes(s), ""}};
         }},
        {"read-out",
         [](TzeSession& s) {
             ReadScannersAndPickUp(s, [](TzeScanList& scans, IUserDialogs&, const TStopQuery&) {
                 scans.AddScan("S2", "M1002", "Code 128", At(Monday, 14, 0), "");
                 scans.AddScan("S2", "E", "Code 128", At(Monday, 15, 0), "");
                 scans.AddScan("S3", "E", "Code 128", At(Monday, 15, 0), "");
                 return true;
             });
         },
         [](TzeSession& s) -> std::vector<TJournalChange> {
             // The three scans read bring the list from 3 to 6 scans before the rebuild.
             const std::string afterRead = "Scans 6, Buchungen 2 (davon exportiert 1)";
             // Besides the whole-list entry, one entry per scanner with its scan count and a hash,
             // then the rebuild nested under the read-out because the walk returned true.
             return {{"Scanner auslesen", "", "", SizesBefore, afterRead, ""},
                     {"Scanner auslesen", "Scanner S2", "Scans", "", "2 Scans, SHA-256 *", ""},
                     {"Scanner auslesen", "Scanner S3", "Scans", "", "1 Scans, SHA-256 *", ""},
                     {"Scanner auslesen: Buchungen neu aufbauen", "", "", afterRead, Sizes(s), ""}};
         }},
    };
    // Each case starts from an empty journal and a fresh session, and ends by restoring the
    // fixture files for the next case.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Dir / "Journal");
        auto session = Start();
        c.Change(*session);
        const std::vector<TJournalChange> expected = c.Expected(*session);
        const std::vector<TJournalEntry> entries = ReadJournal(Dir.Path());
        // Stops the case on a count mismatch before the entries are indexed.
        ASSERT_EQ(entries.size(), expected.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            const TJournalEntry& e = entries[i];
            const TJournalChange& x = expected[i];
            EXPECT_EQ(e.Aktion, x.Aktion);
            EXPECT_EQ(e.Datensatz, x.Datensatz);
            EXPECT_EQ(e.Feld, x.Feld);
            EXPECT_TRUE(Matches(x.Alt, e.Alt)) << e.Alt;
            EXPECT_TRUE(Matches(x.Neu, e.Neu)) << e.Neu;
            EXPECT_EQ(e.Grund, x.Grund);
            // Every entry carries the program name as the first eight characters of Programm.
            EXPECT_EQ(e.Programm.substr(0, 8), "quarnel ");
        }
        // Whatever entries were written must also pass the journal's own verification.
        EXPECT_TRUE(VerifyJournal(Dir.Path()).Ok);
        session->ShutDown({});
        session.reset();
        SetUp();
    }
}

TEST_F(SessionJournalTest, TheReadOutHashTellsTheScansApart)
{
    // Each read-out starts over from an empty journal and the fixture lists, so the entries of
    // separate calls do not mix.
    auto readOut = [this](const std::string& code) {
        fs::remove_all(Dir / "Journal");
        SetUp();
        auto session = Start();
        ReadScannersAndPickUp(*session, [&](TzeScanList& scans, IUserDialogs&, const TStopQuery&) {
            scans.AddScan("S2", code, "Code 128", At(Monday, 14, 0), "");
            // Returning false leaves out the rebuild, but entry 1 is still the per-scanner line.
            return false;
        });
        session->ShutDown({});
        // Entry 0 is the whole-list sizes entry, entry 1 the line of scanner S2.
        return ReadJournal(Dir.Path()).at(1).Neu;
    };
    const std::string first = readOut("M1002");
    // The hash is written as 64 hex characters, the length of a SHA-256 digest in hex.
    EXPECT_EQ(first.size(), std::string("1 Scans, SHA-256 ").size() + 64);
    // The same scans give the same hash on a separate run; one changed code gives another.
    EXPECT_EQ(readOut("M1002"), first);
    EXPECT_NE(readOut("M1003"), first);
}

TEST_F(SessionJournalTest, AChangeWhoseEntryCannotBeWrittenIsNotMade)
{
    struct TCase
    {
        const char* Name;
        std::function<void(TzeSession&)> Change;
        bool Raises; // whole-list changes raise, record changes say so
    };
    const std::vector<TCase> cases = {
        {"cell edit",
         [](TzeSession& s) {
             // Two fields are changed and neither may be applied when their entries cannot be
             // written.
             EXPECT_FALSE(s.EditBooking(Current(s), [](TzeProjektBuchung& b) {
                 b.SetBegin(At(Monday, 6, 30));
                 b.SetBookingText("anders");
             }));
         },
         false},
        {"employee", [](TzeSession& s) { EXPECT_FALSE(s.SetBookingEmployee(Current(s), 1002)); },
         false},
        {"new booking",
         [](TzeSession& s) {
             EXPECT_EQ(s.AppendBooking(NewManualBooking(At(Monday, 9, 0))), nullptr);
         },
         false},
        {"deleted booking", [](TzeSession& s) { EXPECT_FALSE(s.DeleteBookings({Current(s)})); },
         false},
        {"deleted scan", [](TzeSession& s) { EXPECT_FALSE(s.DeleteScans({LastScan(s)})); }, false},
        {"taken for an undo",
         [](TzeSession& s) { EXPECT_TRUE(s.TakeBookings({Current(s)}).empty()); }, false},
        {"rebuild", [](TzeSession& s) { s.RebuildBookings(); }, true},
        {"reorganise", [](TzeSession& s) { ReorganizeBookings(s); }, true},
        {"undo of an export", [](TzeSession& s) { UndoExport(s, {Archived(s)}); }, true},
        {"export", [this](TzeSession& s) { s.ExportBookings(Dir / "vorda.csv"); }, true},
    };
    // A folder where this year's journal file belongs: no user may write
    // it, root neither.
    const fs::path blocked = Dir / "Journal" / "2015.jsonl";
    // Each case starts with the blocking folder in place and the fixture lists loaded.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::create_directories(blocked);
        auto session = Start();
        // The lists as bytes before the change, to prove afterwards that nothing in them moved.
        const std::string scans = ObjectBytes(session->Scans());
        const std::string bookings = ObjectBytes(session->Bookings());
        Ui.Messages.clear();
        // Whole-list changes must throw an EInOutError that names the blocked path.
        if (c.Raises) {
            try {
                c.Change(*session);
                ADD_FAILURE() << "no error";
            } catch (const EInOutError& e) {
                EXPECT_NE(std::string(e.what()).find(blocked.string()), std::string::npos)
                    << e.what();
            }
        } else {
            c.Change(*session);
            // Record changes return their failure and show exactly one message naming the blocked
            // path.
            ASSERT_EQ(Ui.Messages.size(), 1u);
            EXPECT_NE(Ui.Messages[0].Text.find(blocked.string()), std::string::npos)
                << Ui.Messages[0].Text;
        }
        EXPECT_EQ(ObjectBytes(session->Scans()), scans);
        EXPECT_EQ(ObjectBytes(session->Bookings()), bookings);
        // Even the export, which would write its own file, must not have created it.
        EXPECT_FALSE(fs::exists(Dir / "vorda.csv"));
        EXPECT_TRUE(ReadJournal(Dir.Path()).empty());
        session->ShutDown({TzeSession::TShutdownOptions{false, false}});
        session.reset();
        // Removes the blocking folder; it is made again at the start of the next case.
        fs::remove_all(Dir / "Journal");
    }
}

// A save lets go of the backups the retention rule no longer keeps, each
// journaled with the SHA-256 of the list it held.
TEST_F(SessionJournalTest, TheSaveRemovesBackupsBeyondTheRetentionAndJournalsThem)
{
    // Twelve backups of the same 9 March 2015 at 10:00 to 10:11, then older ones, one with
    // milliseconds and a process id, and "Eigenes", a name that is no time stamp.
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i)
        names.push_back("2015-03-09_10-" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                        "-00");
    names.insert(names.end(), {"2014-06-20_08-00-00-123-4711", "2014-06-03_08-00-00",
                               "2014-01-05_08-00-00", "2013-02-01_08-00-00", "Eigenes"});
    for (const std::string& name : names) {
        fs::create_directories(Dir / "Archiv" / name);
        // Each folder holds a Scanlist.bin whose content derives from its name, so its expected
        // hash can be worked out below.
        WriteFileBytes(Dir / "Archiv" / name / "Scanlist.bin", "Liste " + name);
    }
    auto session = Start();
    // Start and shut down only; the save on shutdown is what removes the backups.
    session->ShutDown({});
    // Per this expectation the earliest of the twelve same-day backups, the 3 June 2014 one and
    // the 2013 one go; "Eigenes" and the rest stay.
    const std::vector<std::string> removed = {"2015-03-09_10-00-00", "2014-06-03_08-00-00",
                                              "2013-02-01_08-00-00"};
    for (const std::string& name : names)
        EXPECT_EQ(fs::exists(Dir / "Archiv" / name),
                  std::count(removed.begin(), removed.end(), name) == 0)
            << name;
    // One journal entry per removed folder and no others.
    const std::vector<TJournalEntry> entries = ReadJournal(Dir.Path());
    ASSERT_EQ(entries.size(), removed.size());
    for (const TJournalEntry& e : entries) {
        SCOPED_TRACE(e.Datensatz);
        EXPECT_EQ(e.Aktion, "Sicherung entfernt");
        // The record is a path whose last part is the removed folder's name.
        const std::string name = fs::path(e.Datensatz).filename().string();
        EXPECT_EQ(std::count(removed.begin(), removed.end(), name), 1);
        const QByteArray bytes = QByteArray::fromStdString("Liste " + name);
        // Alt is the file name and the lowercase hex SHA-256 of the content the removed folder
        // held.
        EXPECT_EQ(
            e.Alt,
            "Scanlist.bin SHA-256 " +
                QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString());
        // The reason names the retention rule that made the save remove it.
        EXPECT_EQ(e.Grund, "Aufbewahrung 2 Jahre");
    }
}
