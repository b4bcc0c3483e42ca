// The walk over the scanners and the three actions, against the simulator
// loaded through QLibrary exactly as the vendor's library is.

#include "ScannerTestSupport.h"
#include "booking/ScannerStamp.h"
#include "booking/ZePersonalScanner.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Log.h"
#include "persist/Text.h"
#include "scanner/ScannerData.h"
#include "scanner/ScannerReadout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using TMessages = std::vector<std::string>;

// The fixed time that TFixedClock reports; the clock test expects its bytes.
const TDateTime Now = EncodeDateTime(2024, 3, 5, 14, 7, 9);

// Two scanners with a badge and a project scan each.
const char* const TwoScanners = R"(
scanner 3 000000012A0B00FF
barcode 2014-04-10 07:00:00 code128 M0012
barcode 2014-04-10 07:00:05 code128 P1234/14
scanner 4 0000000000000A0B
barcode 2014-04-10 08:00:00 code128 M0013
barcode 2014-04-10 08:00:07 ean13 4006381333931
)";

// A plain, comparable copy of a scan. A scan whose stamp is doubtful has ScanTime 0 and its raw
// stamp in Raw as hex; a scan with a good time has Raw empty.
struct TScanText
{
    std::string ScannerId, Barcode, CodeType;
    TDateTime ScanTime;
    // The raw stamp of a scan without a trustworthy time, as hex.
    std::string Raw = {};
    bool operator==(const TScanText&) const = default;
};
// Google Test uses this overload to print scans when an expectation fails.
void PrintTo(const TScanText& s, std::ostream* os)
{
    *os << "{" << s.ScannerId << ", " << s.Barcode << ", " << s.CodeType << ", "
        << FormatDateTime("yyyy-mm-dd hh:nn:ss", s.ScanTime) << ", raw " << s.Raw << "}";
}

// Besides copying the fields, this checks that a read-out leaves BookingText empty on every scan.
std::vector<TScanText> ScansOf(const TzeScanList& scans)
{
    std::vector<TScanText> out;
    for (int i = 0; i < scans.Count(); ++i) {
        const TzeScan* s = scans[i];
        out.push_back({s->ScannerId, s->Barcode, s->CodeType, s->ScanTime,
                       s->RawTimeStamp() ? ScannerStampHex(*s->RawTimeStamp()) : ""});
        EXPECT_TRUE(s->BookingText.empty());
    }
    return out;
}

class ScannerWalk : public ::testing::Test
{
protected:
    // Reads into the fixture's Scans list, which is kept between calls; the second-read-out tests
    // rely on that.
    bool Read(const TSimulatedScanners& sim, bool confirmWithCancel = false)
    {
        return ReadScanners(Scans, Ui, sim.Options(confirmWithCancel));
    }

    TzeScanList Scans;
    TProgressRecorder Ui;
    TFixedClock Clock{Now};
};

// A removed registry file gives NoKey, and a file with only a comment gives EmptyKey. Both are
// followed by NoScannerFound, both messages are errors, and the walk still returns true with no
// scans.
TEST_F(ScannerWalk, MissingOrEmptyKeyGivesTwoErrorsAndTrue)
{
    struct TCase
    {
        const char* Name;
        std::optional<std::string> RegistryFile; // nothing: no file at all
        TMessages Messages;
    };
    const TCase cases[] = {
        {"no key", std::nullopt, {ScannerTexts::NoKey, ScannerTexts::NoScannerFound}},
        {"empty key",
         "# no scanner installed\n",
         {ScannerTexts::EmptyKey, ScannerTexts::NoScannerFound}},
    };
    for (const TCase& c : cases) {
        TSimulatedScanners sim("scanner 3 0000000000000001\nunlisted\n");
        // The registry file that the simulator wrote is removed, so the walk never reaches the
        // simulated scanner.
        std::filesystem::remove(sim.RegistryFile());
        if (c.RegistryFile)
            WriteFileBytes(sim.RegistryFile(), *c.RegistryFile);
        // A local recorder per case starts each case with no messages.
        TProgressRecorder ui;
        EXPECT_TRUE(ReadScanners(Scans, ui, sim.Options())) << c.Name;
        EXPECT_EQ(ui.Texts(), c.Messages) << c.Name;
        for (const auto& m : ui.Messages)
            EXPECT_EQ(m.Type, TMsgType::Error) << c.Name;
        EXPECT_EQ(Scans.Count(), 0) << c.Name;
    }
}

// Scanner ids drop the leading zeros of the 16-digit id: 000000012A0B00FF becomes "12A0B00FF" and
// 0000000000000A0B becomes "A0B". The ids code128 and ean13 become "Code 128" and "EAN-13".
TEST_F(ScannerWalk, ReadsTwoScannersIntoTheScanListWithOneSummary)
{
    TSimulatedScanners sim(TwoScanners);
    EXPECT_TRUE(Read(sim));

    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Text, "Es wurden die Daten aus 2 Scannern ausgelesen");
    EXPECT_EQ(Ui.Messages[0].Type, TMsgType::Information);
    EXPECT_EQ(Ui.Messages[0].Buttons, TMsgButtons::Ok);
    EXPECT_EQ(ScansOf(Scans),
              (std::vector<TScanText>{
                  {"12A0B00FF", "M0012", "Code 128", EncodeDateTime(2014, 4, 10, 7, 0, 0)},
                  {"12A0B00FF", "P1234/14", "Code 128", EncodeDateTime(2014, 4, 10, 7, 0, 5)},
                  {"A0B", "M0013", "Code 128", EncodeDateTime(2014, 4, 10, 8, 0, 0)},
                  {"A0B", "4006381333931", "EAN-13", EncodeDateTime(2014, 4, 10, 8, 0, 7)},
              }));
    // Reading leaves the barcodes in the scanners.
    EXPECT_EQ(sim.Scanner(3).Packets.size(), 2u);
    EXPECT_EQ(sim.Scanner(4).Packets.size(), 2u);

    // Progress: one step per sub-key and per packet, each run ending complete.
    int scannerSteps = 0, packetSteps = 0;
    // Steps whose text starts with "Barcodes" are packet steps; all the others are scanner steps.
    for (const auto& step : Ui.Steps) {
        EXPECT_LE(step.Done, step.Total) << step.What;
        (step.What.rfind("Barcodes", 0) == 0 ? packetSteps : scannerSteps)++;
    }
    EXPECT_EQ(scannerSteps, 3); // two sub-keys and the end
    EXPECT_EQ(packetSteps, 6);  // two packets and the end, twice
    ASSERT_FALSE(Ui.Steps.empty());
    // The last step of the whole walk reports completion.
    EXPECT_EQ(Ui.Steps.back().Done, Ui.Steps.back().Total);
}

TEST_F(ScannerWalk, SummaryWithCancelWhenAskedAndTheAnswerDecides)
{
    struct TCase
    {
        bool ConfirmWithCancel;
        TMsgResult Answer;
        TMsgButtons Buttons;
        bool Result;
    };
    // Without Cancel, only Ok is offered and the answer does not matter. With Cancel, the answer
    // alone decides the result.
    const TCase cases[] = {
        {false, TMsgResult::Ok, TMsgButtons::Ok, true},
        {true, TMsgResult::Ok, TMsgButtons::OkCancel, true},
        {true, TMsgResult::Cancel, TMsgButtons::OkCancel, false},
    };
    for (const TCase& c : cases) {
        TSimulatedScanners sim(TwoScanners);
        TProgressRecorder ui;
        // The recorder returns these answers to the questions in turn.
        ui.Answers = {c.Answer};
        TzeScanList scans;
        EXPECT_EQ(ReadScanners(scans, ui, sim.Options(c.ConfirmWithCancel)), c.Result);
        ASSERT_EQ(ui.Messages.size(), 1u);
        EXPECT_EQ(ui.Messages[0].Text, "Es wurden die Daten aus 2 Scannern ausgelesen");
        EXPECT_EQ(ui.Messages[0].Buttons, c.Buttons);
        // Cancel changes the result only; the scans were read.
        EXPECT_EQ(scans.Count(), 4);
    }
}

// A caller that shows the summary itself gets it in the report instead of
// a message; with Cancel offered the summary is still asked at once, for its
// answer is the walk's result. The report counts the scanners in any case.
TEST_F(ScannerWalk, TheSummaryGoesToTheCallerWhenItAsksAndTheReportCounts)
{
    // A single scanner gets the ReadOne text instead of the counting text.
    const std::string oneScanner = "scanner 3 0000000000000003\n"
                                   "barcode 2014-04-10 07:00:00 code128 M1\n";
    struct TCase
    {
        const char* Name;
        std::string Scanners;
        bool ToCaller;
        bool WithCancel;
        int Counted;
        TMsgType SummaryType;
        std::string Summary; // in the report
        TMessages Shown;
    };
    // With SummaryToCaller and no Cancel, the summary goes into the report and nothing is shown.
    // Without SummaryToCaller, or when Cancel is offered, the summary is shown and the report's
    // summary stays empty. With no scanner, the summary is the NoScannerFound error, while
    // EmptyKey is still shown.
    const TCase cases[] = {
        {"two, to the caller",
         TwoScanners,
         true,
         false,
         2,
         TMsgType::Information,
         "Es wurden die Daten aus 2 Scannern ausgelesen",
         {}},
        {"one, to the caller",
         oneScanner,
         true,
         false,
         1,
         TMsgType::Information,
         ScannerTexts::ReadOne,
         {}},
        // The walk's own errors are still shown as they come.
        {"none, to the caller",
         "scanner 3 0000000000000003\nunlisted\n",
         true,
         false,
         0,
         TMsgType::Error,
         ScannerTexts::NoScannerFound,
         {ScannerTexts::EmptyKey}},
        {"two, shown",
         TwoScanners,
         false,
         false,
         2,
         TMsgType::Information,
         "",
         {"Es wurden die Daten aus 2 Scannern ausgelesen"}},
        {"two, with Cancel",
         TwoScanners,
         true,
         true,
         2,
         TMsgType::Information,
         "",
         {"Es wurden die Daten aus 2 Scannern ausgelesen"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimulatedScanners sim(c.Scanners);
        TScannerWalkOptions options = sim.Options(c.WithCancel);
        options.SummaryToCaller = c.ToCaller;
        TProgressRecorder ui;
        TzeScanList scans;
        TScannerWalkReport report;
        // The count is preset to check that the walk sets it instead of adding to it.
        report.Scanners = 99; // whatever an earlier walk left
        EXPECT_TRUE(ReadScanners(scans, ui, options, &report));
        EXPECT_TRUE(report.LibraryLoaded);
        EXPECT_EQ(report.Scanners, c.Counted);
        EXPECT_EQ(report.Summary, c.Summary);
        // The type is checked only when a summary went into the report.
        if (!c.Summary.empty()) {
            EXPECT_EQ(report.SummaryType, c.SummaryType);
        }
        EXPECT_EQ(ui.Texts(), c.Shown);
    }

    // Clearing and setting the time report the same way.
    TSimulatedScanners sim(TwoScanners);
    TScannerWalkReport cleared, timed;
    // Without SummaryToCaller the clearing summary is shown, so the report's Summary stays empty.
    EXPECT_TRUE(ClearScanners(Ui, sim.Options(), &cleared));
    EXPECT_TRUE(SetScannersTime(Ui, Clock, sim.Options(), &timed));
    EXPECT_EQ(cleared.Scanners, 2);
    EXPECT_EQ(timed.Scanners, 2);
    EXPECT_TRUE(cleared.Summary.empty());

    // Without the library nothing was walked, and the report says so.
    TScannerWalkOptions missing = sim.Options();
    // The library file does not exist, so nothing is walked. LibraryLoaded, preset to true, is set
    // to false, the result is false, and the error is shown even though SummaryToCaller is set.
    missing.LibraryFile = (sim.Dir() / "libnothing.so").string();
    missing.SummaryToCaller = true;
    TScannerWalkReport none;
    none.LibraryLoaded = true;
    TProgressRecorder ui;
    EXPECT_FALSE(ReadScanners(Scans, ui, missing, &none));
    EXPECT_FALSE(none.LibraryLoaded);
    EXPECT_EQ(none.Scanners, 0);
    EXPECT_TRUE(none.Summary.empty());
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].Type, TMsgType::Error);
}

TEST_F(ScannerWalk, ASecondReadOutAddsNoScanTwice)
{
    TSimulatedScanners sim(TwoScanners);
    ASSERT_TRUE(Read(sim));
    std::vector<TScanText> first = ScansOf(Scans);
    // The scanners still hold the same barcodes, so the second read-out leaves the list equal to
    // the first.
    ASSERT_TRUE(Read(sim));
    EXPECT_EQ(ScansOf(Scans), first);
}

// The bookings are rebuilt after each read-out; the badge with its wage type
// stays as it was read, so reading the scanner again finds it there.
TEST_F(ScannerWalk, ASecondReadOutAfterABookingRunAddsNoBadgeTwice)
{
    // The badge "M0012$05" ends in a wage-type suffix. It stays whole in the scan list, while
    // rebuilding the bookings takes employee 12 from it and appends "$05" to the project, giving
    // "P1234/14$05".
    TSimulatedScanners sim(R"(
scanner 3 000000012A0B00FF
barcode 2014-04-10 07:00:00 code128 M0012$05
barcode 2014-04-10 07:00:05 code128 P1234/14
)");
    TzePersonalScannerList personal;
    TzeProjektBuchungslist bookings;
    ASSERT_TRUE(Read(sim));
    bookings.RebuildFromScans(Scans, personal);
    const std::vector<TScanText> first = ScansOf(Scans);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].Barcode, "M0012$05");

    ASSERT_TRUE(Read(sim));
    EXPECT_EQ(ScansOf(Scans), first);
    bookings.RebuildFromScans(Scans, personal);
    ASSERT_EQ(bookings.Count(), 1);
    EXPECT_EQ(bookings[0]->Employee, 12);
    EXPECT_EQ(bookings[0]->Project, "P1234/14$05");
}

// The registry entry BAD has no port number. Scanner 3 is read before the walk reaches that entry,
// and the walk then stops with an error, so scanner 4 is never read and the summary counts one
// scanner.
TEST_F(ScannerWalk, APortNumberThatIsNoNumberEndsTheWalkAfterTheScannersDone)
{
    TSimulatedScanners sim(R"(
scanner 3 0000000000000003
barcode 2014-04-10 07:00:00 code128 M0003
registry BAD Barcode Scanner (COMx)
scanner 4 0000000000000004
barcode 2014-04-10 07:00:00 code128 M0004
)");
    EXPECT_TRUE(Read(sim));
    EXPECT_EQ(Ui.Texts(), (TMessages{ScannerTexts::PortNotANumber, ScannerTexts::ReadOne}));
    EXPECT_EQ(Ui.Messages[0].Type, TMsgType::Error);
    EXPECT_EQ(Ui.Messages[1].Type, TMsgType::Information);
    ASSERT_EQ(Scans.Count(), 1);
    EXPECT_EQ(Scans[0]->ScannerId, "3");
}

TEST_F(ScannerWalk, ScannersThatDoNotAnswerArePassedOver)
{
    struct TCase
    {
        const char* Name;
        const char* Description;
        TMessages Messages;
    };
    // A scanner that does not answer is passed over silently, and only NoScannerFound follows. The
    // exceptions are a failure to close the port, reported with the port's friendly name and the
    // error text, and a denied open (initex 5), reported with the node and the port. Friendly
    // names with another beginning are ignored; text after the product name, as in "(1D)", is
    // still accepted.
    const TCase cases[] = {
        {"port without a scanner",
         "registry GHOST Opticon USB Code Reader (COM9)\n",
         {ScannerTexts::NoScannerFound}},
        {"no answer, port closed",
         "scanner 5 0000000000000005\nfail interrogate -1\n",
         {ScannerTexts::NoScannerFound}},
        {"no answer, closing fails",
         "scanner 5 0000000000000005\nfail interrogate -1\nfail restore -1\n",
         {"Beim schließen des COM Ports \"Opticon USB Code Reader (COM5)\" ist ein Fehler "
          "aufgetreten. Fehlermeldung: Kommunikationsfehler",
          ScannerTexts::NoScannerFound}},
        {"port cannot be opened",
         "scanner 5 0000000000000005\nfail initex -1\n",
         {ScannerTexts::NoScannerFound}},
        {"access to the port denied: the one failure to open that is reported",
         "scanner 5 0000000000000005\nfail initex 5\n",
         {ScannerTexts::NoPermission("/dev/ttyACM5", 5), ScannerTexts::NoScannerFound}},
        {"sub-key without friendly name",
         "scanner 5 0000000000000005\nnoname\n",
         {ScannerTexts::NoScannerFound}},
        {"name with another beginning",
         "scanner 5 0000000000000005\nname USB Serial (COM5)\n",
         {ScannerTexts::NoScannerFound}},
        {"the walk goes on to the next scanner",
         "scanner 5 0000000000000005\nfail interrogate -8\nfail restore 5\n"
         "scanner 6 0000000000000006\nname Opticon USB Code Reader(1D) (COM6)\n",
         {"Beim schließen des COM Ports \"Opticon USB Code Reader (COM5)\" ist ein Fehler "
          "aufgetreten. Fehlermeldung: Zugriff verweigert",
          ScannerTexts::NoBarcodes, ScannerTexts::ReadOne}},
    };
    for (const TCase& c : cases) {
        TSimulatedScanners sim(c.Description);
        TProgressRecorder ui;
        EXPECT_TRUE(ReadScanners(Scans, ui, sim.Options())) << c.Name;
        EXPECT_EQ(ui.Texts(), c.Messages) << c.Name;
    }
}

// Once a scanner has answered, a later failure still counts it in the report, but the error
// replaces the success summary. Only "no barcodes" is followed by ReadOne. An unknown error code
// is shown with its number.
TEST_F(ScannerWalk, ReadOutFailuresStillCountTheScanner)
{
    struct TCase
    {
        const char* Name;
        const char* Description;
        TMessages Messages;
        TMsgType FirstType;
    };
    const TCase cases[] = {
        {"device ID unreadable",
         "scanner 3 0000000000000003\nfail deviceid -3\nbarcode 2014-04-10 07:00:00 code128 M1\n",
         {"Kann Device ID nicht lesen (Setup Fehler)"},
         TMsgType::Error},
        {"no barcodes",
         "scanner 3 0000000000000003\n",
         {ScannerTexts::NoBarcodes, ScannerTexts::ReadOne},
         TMsgType::Information},
        {"read-out fails",
         "scanner 3 0000000000000003\nfail readdata -7\nbarcode 2014-04-10 07:00:00 code128 M1\n",
         {"CRC Fehler"},
         TMsgType::Error},
        {"read-out fails with an unknown code",
         "scanner 3 0000000000000003\nfail readdata -6\nbarcode 2014-04-10 07:00:00 code128 M1\n",
         {"unbekannter Fehler (-6)"},
         TMsgType::Error},
    };
    for (const TCase& c : cases) {
        TSimulatedScanners sim(c.Description);
        TProgressRecorder ui;
        TzeScanList scans;
        TScannerWalkReport report;
        EXPECT_TRUE(ReadScanners(scans, ui, sim.Options(), &report)) << c.Name;
        // No success is reported after an error, yet the scanner was found.
        EXPECT_EQ(ui.Texts(), c.Messages) << c.Name;
        EXPECT_EQ(report.Scanners, 1) << c.Name;
        ASSERT_FALSE(ui.Messages.empty());
        EXPECT_EQ(ui.Messages[0].Type, c.FirstType) << c.Name;
        EXPECT_EQ(scans.Count(), 0) << c.Name;
    }
}

TEST_F(ScannerWalk, PacketsAreDecodedIntoScans)
{
    struct TCase
    {
        const char* Name;
        std::string Lines; // after the scanner line
        std::vector<TScanText> Scans;
        TMessages Messages;
    };
    const std::string id = "12A0B00FF";
    // Each case writes one scanner followed by its barcode or raw packet lines. A "packet" line
    // gives the stored bytes directly, and "barcode" lines let the simulator build them.
    const TCase cases[] = {
        {"stamp bytes 0C 31 29 0E",
         "packet 0C 05 50 31 32 33 34 2F 31 0C 31 29 0E",
         {{id, "P1234/1", "Code 128", EncodeDateTime(2014, 4, 10, 2, 3, 3)}},
         {ScannerTexts::ReadOne}},
        // No made-up time: the raw stamp is kept, the scan has none.
        {"month 0: kept raw with a warning",
         "barcode 2014-00-10 02:03:03 code128 M0012",
         {{id, "M0012", "Code 128", 0, "0C31280E"}},
         {ScannerTexts::DoubtfulTimes(id, 1), ScannerTexts::ReadOne}},
        {"hour 24 and second 63: one warning for both",
         "barcode 2014-04-10 24:00:00 code128 M0012\n"
         "barcode 2014-04-10 07:00:63 code128 P1",
         {{id, "M0012", "Code 128", 0, "000C290E"}, {id, "P1", "Code 128", 0, "FC03A90E"}},
         {ScannerTexts::DoubtfulTimes(id, 2), ScannerTexts::ReadOne}},
        {"Latin-1 bytes arrive as UTF-8",
         "barcode 2014-04-10 07:00:00 code128 PMüller ÄÖß\\xFF",
         {{id, "PMüller ÄÖßÿ", "Code 128", EncodeDateTime(2014, 4, 10, 7, 0, 0)}},
         {ScannerTexts::ReadOne}},
        {"longer than 40 bytes: kept whole with a warning",
         "barcode 2014-04-10 07:00:00 code128 P" + std::string(45, '7'),
         {{id, "P" + std::string(45, '7'), "Code 128", EncodeDateTime(2014, 4, 10, 7, 0, 0)}},
         {ScannerTexts::UnwholeBarcodes(id, 1), ScannerTexts::ReadOne}},
        {"unknown code ID: empty code type",
         "barcode 2014-04-10 07:00:00 99 P1",
         {{id, "P1", "", EncodeDateTime(2014, 4, 10, 7, 0, 0)}},
         {ScannerTexts::ReadOne}},
        {"length bytes too small are skipped with a warning",
         "packet 04 05 0C 31 29 0E\n"
         "barcode 2014-04-10 07:00:00 code128 M1\n"
         "packet 00\n",
         {{id, "M1", "Code 128", EncodeDateTime(2014, 4, 10, 7, 0, 0)}},
         {ScannerTexts::BadPacketLength(1, 4), ScannerTexts::BadPacketLength(3, 0),
          ScannerTexts::ReadOne}},
        // The packet call's result is not examined: the buffer stays zeroed.
        {"packets cannot be fetched",
         "barcode 2014-04-10 07:00:00 code128 M1\nbarcode 2014-04-10 07:00:01 code128 P1\n"
         "fail getpacket -1",
         {},
         {ScannerTexts::BadPacketLength(1, 0), ScannerTexts::BadPacketLength(2, 0),
          ScannerTexts::ReadOne}},
        // A length beyond the stored bytes reads the zeroed rest of the
        // buffer, never more.
        {"length byte beyond the stored bytes",
         "packet FF 05 41 42",
         {{id, "AB" + std::string(248, '\0'), "Code 128", 0, "00000000"}},
         {ScannerTexts::DoubtfulTimes(id, 1), ScannerTexts::UnwholeBarcodes(id, 1),
          ScannerTexts::ReadOne}},
    };
    for (const TCase& c : cases) {
        TSimulatedScanners sim("scanner 3 000000012A0B00FF\n" + c.Lines + "\n");
        TProgressRecorder ui;
        TzeScanList scans;
        EXPECT_TRUE(ReadScanners(scans, ui, sim.Options())) << c.Name;
        EXPECT_EQ(ScansOf(scans), c.Scans) << c.Name;
        EXPECT_EQ(ui.Texts(), c.Messages) << c.Name;
        // Every message but the last, which is the summary, is a warning.
        for (std::size_t i = 0; i + 1 < ui.Messages.size(); ++i)
            EXPECT_EQ(ui.Messages[i].Type, TMsgType::Warning) << c.Name;
    }
}

TEST_F(ScannerWalk, ClearEmptiesTheScanners)
{
    TSimulatedScanners sim(TwoScanners);
    // Clearing two scanners gives the counting text, and afterwards neither holds any packets.
    EXPECT_TRUE(ClearScanners(Ui, sim.Options()));
    EXPECT_EQ(Ui.Texts(), (TMessages{"Es wurden die Daten aus 2 Scannern gelöscht"}));
    EXPECT_TRUE(sim.Scanner(3).Packets.empty());
    EXPECT_TRUE(sim.Scanner(4).Packets.empty());

    // Nothing left to read.
    TProgressRecorder ui;
    EXPECT_TRUE(ReadScanners(Scans, ui, sim.Options()));
    EXPECT_EQ(Scans.Count(), 0);
    // After clearing, each scanner gives NoBarcodes, yet the counting summary still follows.
    EXPECT_EQ(ui.Texts(), (TMessages{ScannerTexts::NoBarcodes, ScannerTexts::NoBarcodes,
                                     "Es wurden die Daten aus 2 Scannern ausgelesen"}));
}

TEST_F(ScannerWalk, ClearAndSetTimeOnOneScannerUseTheOneScannerTexts)
{
    TSimulatedScanners sim("scanner 7 0000000000000007\nbarcode 2014-04-10 07:00:00 code128 M1\n"
                           "clock 2014-04-10 07:00:00\n");
    // With one scanner, both actions use their one-scanner texts.
    EXPECT_TRUE(ClearScanners(Ui, sim.Options()));
    EXPECT_TRUE(SetScannersTime(Ui, Clock, sim.Options()));
    EXPECT_EQ(Ui.Texts(), (TMessages{"Die Daten wurden aus dem Scanner gelöscht",
                                     "Die aktuelle Uhrzeit wurde an den Scanner übertragen"}));
    EXPECT_TRUE(sim.Scanner(7).Packets.empty());
}

TEST_F(ScannerWalk, SetTimeSendsTheClockBytesToEveryScanner)
{
    TSimulatedScanners sim(TwoScanners);
    // Setting the time sends the same six bytes to every scanner.
    EXPECT_TRUE(SetScannersTime(Ui, Clock, sim.Options()));
    EXPECT_EQ(Ui.Texts(), (TMessages{"Die aktuelle Uhrzeit wurde an 2 Scanner übertragen"}));
    // 2024-03-05 14:07:09: second, minute, hour, day, month, year - 2000.
    const std::array<uint8_t, 6> expected = {9, 7, 14, 5, 3, 24};
    EXPECT_EQ(sim.Scanner(3).Clock, expected);
    EXPECT_EQ(sim.Scanner(4).Clock, expected);
    // The barcodes stay.
    EXPECT_EQ(sim.Scanner(3).Packets.size(), 2u);
}

// A scanner that keeps its barcodes or its old time must not be reported as
// cleared or set: it is named in an error and left out of the summary's
// count, and the walk answers false. Scanners are named as their scans are.
TEST_F(ScannerWalk, AScannerRefusingToClearOrTakeTheTimeIsNamedAndNotCounted)
{
    // The failure line is appended after scanner 4's lines, so it applies to scanner 4; in
    // firstFails both failures follow scanner 3.
    const std::string secondFails = std::string(TwoScanners) + "fail cleardata -1\n";
    const std::string firstFails = R"(
scanner 3 000000012A0B00FF
barcode 2014-04-10 07:00:00 code128 M0012
fail cleardata -1
fail settime -1
scanner 4 0000000000000A0B
barcode 2014-04-10 08:00:00 code128 M0013
)";
    struct TCase
    {
        const char* Name;
        std::string Scanners;
        bool Clear;
        TMessages Texts;
        int Refusing, Other;
    };
    // Refusing and Other are ports. The refusing scanner is named by its id, as its scans are, and
    // only the other scanner is counted, which gives the one-scanner summary. The report still
    // counts 2 scanners, with 1 failed.
    const TCase cases[] = {
        {"clear, one of two refuses",
         firstFails,
         true,
         {ScannerTexts::ClearFailed("12A0B00FF", -1), ScannerTexts::ClearOne},
         3,
         4},
        {"time, one of two refuses",
         firstFails,
         false,
         {ScannerTexts::TimeFailed("12A0B00FF", -1), ScannerTexts::TimeOne},
         3,
         4},
        {"clear, the second of two refuses",
         secondFails,
         true,
         {ScannerTexts::ClearFailed("A0B", -1), ScannerTexts::ClearOne},
         4,
         3},
    };
    for (const TCase& c : cases) {
        TSimulatedScanners sim(c.Scanners);
        TProgressRecorder ui;
        TScannerWalkReport report;
        const bool ok = c.Clear ? ClearScanners(ui, sim.Options(), &report)
                                : SetScannersTime(ui, Clock, sim.Options(), &report);
        EXPECT_FALSE(ok) << c.Name;
        EXPECT_EQ(ui.Texts(), c.Texts) << c.Name;
        EXPECT_EQ(report.Scanners, 2) << c.Name;
        EXPECT_EQ(report.Failed, 1) << c.Name;
        // The refusing scanner still holds its barcodes or its old time.
        if (c.Clear) {
            EXPECT_FALSE(sim.Scanner(c.Refusing).Packets.empty()) << c.Name;
            EXPECT_TRUE(sim.Scanner(c.Other).Packets.empty()) << c.Name;
        } else {
            // The refusing scanner's clock stays all zero, while the other's is set.
            EXPECT_EQ(sim.Scanner(c.Refusing).Clock, (std::array<uint8_t, 6>{})) << c.Name;
            EXPECT_NE(sim.Scanner(c.Other).Clock, (std::array<uint8_t, 6>{})) << c.Name;
        }
    }

    // Every scanner found refuses: no summary claims anything.
    TSimulatedScanners sim("scanner 3 000000012A0B00FF\nfail cleardata 5\n");
    TProgressRecorder ui;
    EXPECT_FALSE(ClearScanners(ui, sim.Options()));
    EXPECT_EQ(ui.Texts(), (TMessages{ScannerTexts::ClearFailed("12A0B00FF", 5)}));
}

TEST_F(ScannerWalk, AMissingLibraryEndsTheWalkWithFalse)
{
    TSimulatedScanners sim(TwoScanners);
    struct TCase
    {
        const char* Name;
        std::string File;
    };
    // A missing file and a library that lacks entry points give the same message naming the file.
    // The action never runs, and ForEachScanner returns false.
    const TCase cases[] = {
        {"no such file", (sim.Dir() / "libnothing.so").string()},
        {"entry points missing", QUARNEL_PARTIAL_LIBRARY},
    };
    for (const TCase& c : cases) {
        TScannerWalkOptions options = sim.Options(true);
        options.LibraryFile = c.File;
        TProgressRecorder ui;
        bool actionRan = false;
        EXPECT_FALSE(ForEachScanner([&](TCsp2Library&, int) { actionRan = true; }, ui,
                                    ScannerTexts::ReadOne, ScannerTexts::ReadMany, options))
            << c.Name;
        // The fixed text, then what to do: the file looked for, the
        // variable and the documentation.
        EXPECT_EQ(ui.Texts(),
                  (TMessages{"Die Opticon Scanner Dll csp2.dll kann nicht geladen werden!\r\n"
                             "Gesucht wurde \"" +
                             c.File +
                             "\". Installieren Sie die Scannerbibliothek dort, wo der "
                             "Systemlader sie findet, oder nennen Sie ihre Datei in der "
                             "Umgebungsvariablen QUARNEL_CSP2_LIBRARY; siehe "
                             "docs/administration.md, Abschnitt \"Real scanners on Linux\"."}))
            << c.Name;
        EXPECT_EQ(ui.Messages[0].Type, TMsgType::Error);
        EXPECT_FALSE(actionRan) << c.Name;
    }
    // A bare library name is named as the dynamic loader looks for it.
    const std::string bare = ScannerTexts::LibraryMissingText("csp2ex");
    // A bare name is given the "lib" prefix and the ".so" suffix.
    EXPECT_NE(bare.find("\r\nGesucht wurde \"libcsp2ex.so\"."), std::string::npos) << bare;
    // The log tells why.
    std::string log = ReadFileBytes(sim.LogFile());
    // The log names the file for the first case and the missing entry points for the second.
    EXPECT_NE(log.find("libnothing"), std::string::npos) << log;
    EXPECT_NE(log.find("missing entry points csp2Init, csp2Restore"), std::string::npos) << log;
}

TEST_F(ScannerWalk, TheActionGetsEachAnsweringPortWithTheLibraryLoaded)
{
    // Port 12's friendly name begins with "Barcode Scanner", which also counts as a scanner's
    // name.
    TSimulatedScanners sim(TwoScanners + std::string("scanner 12 000000000000000C\n"
                                                     "name Barcode Scanner (COM12)\n"));
    std::vector<int> ports;
    EXPECT_TRUE(ForEachScanner(
        [&](TCsp2Library& library, int port) {
            EXPECT_TRUE(library.IsLoaded());
            ports.push_back(port);
        },
        Ui, "one", "%d found", sim.Options()));
    // The action gets the ports in ascending order, and the loaded library each time. "%d found"
    // is filled with the count, 3.
    EXPECT_EQ(ports, (std::vector<int>{3, 4, 12}));
    EXPECT_EQ(Ui.Texts(), (TMessages{"3 found"}));
}

// A registry whose sub-keys can be listed but one of them not opened.
class TBrokenRegistry : public IScannerRegistry
{
public:
    std::optional<std::vector<std::string>> SubKeyNames() override
    {
        return std::vector<std::string>{"LOST", "SIM3"};
    }
    bool OpenSubKey(const std::string& subKey) override { return subKey != "LOST"; }
    std::optional<std::string> FriendlyName(const std::string&) override
    {
        return "Opticon USB Code Reader (COM3)";
    }
};

TEST_F(ScannerWalk, ASubKeyThatCannotBeOpenedIsReportedAndSkipped)
{
    TSimulatedScanners sim("scanner 3 0000000000000003\n");
    TBrokenRegistry registry;
    TScannerWalkOptions options = sim.Options();
    options.Registry = &registry;
    // LOST is reported as unreadable and skipped; SIM3 then reads scanner 3, which has no
    // barcodes.
    EXPECT_TRUE(ReadScanners(Scans, Ui, options));
    EXPECT_EQ(Ui.Texts(), (TMessages{ScannerTexts::SubKeyUnreadable, ScannerTexts::NoBarcodes,
                                     ScannerTexts::ReadOne}));
}

// The action throws at the first scanner; the summary for the one scanner reached is shown before
// the exception leaves ForEachScanner.
TEST_F(ScannerWalk, TheSummaryFollowsAFailingActionBeforeTheFaultGoesOn)
{
    TSimulatedScanners sim(TwoScanners);
    EXPECT_THROW(ForEachScanner([](TCsp2Library&, int) { throw std::runtime_error("broken"); }, Ui,
                                ScannerTexts::ReadOne, ScannerTexts::ReadMany, sim.Options()),
                 std::runtime_error);
    EXPECT_EQ(Ui.Texts(), (TMessages{ScannerTexts::ReadOne}));
}

TEST(Csp2Library, LoadsAllEntryPointsAndForgetsThemOnUnload)
{
    TCsp2Library library(QUARNEL_SCANSIM_LIBRARY);
    // Three rounds check that loading works again after each unload.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(library.LoadCsp2Library()) << library.LastError();
        ASSERT_TRUE(library.IsLoaded());
        int resolved = 0;
// QUARNEL_CSP2_ENTRY_POINTS applies the macro once to each entry point name, so resolved counts
// the pointers that are not null.
#define COUNT_RESOLVED(name) resolved += library.name != nullptr ? 1 : 0;
        QUARNEL_CSP2_ENTRY_POINTS(COUNT_RESOLVED)
#undef COUNT_RESOLVED
        EXPECT_EQ(resolved, 37);
        // The calls the program never makes answer "unknown command".
        EXPECT_EQ(library.csp2WakeUp(), -4);
        EXPECT_EQ(library.csp2SetMultiParam(), -4);
        // Unloading sets every entry point back to null, which is checked on the first and last of
        // them.
        library.UnloadCsp2Library();
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_EQ(library.csp2InitEx, nullptr);
        EXPECT_EQ(library.csp2SetMultiParam, nullptr);
    }
}

TEST(Csp2Library, ALibraryWithoutEveryEntryPointIsNotLoaded)
{
    TCsp2Library library(QUARNEL_PARTIAL_LIBRARY);
    // A library that lacks any entry point is refused as a whole: no pointer stays set, and
    // LastError names a missing one.
    EXPECT_FALSE(library.LoadCsp2Library());
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.csp2InitEx, nullptr);
    EXPECT_NE(library.LastError().find("csp2Restore"), std::string::npos) << library.LastError();
}

TEST(Csp2Library, TheEnvironmentNamesTheLibraryFile)
{
    {
        // An empty variable gives the default: an absolute path to the program's own library.
        TScopedEnv env("QUARNEL_CSP2_LIBRARY", "");
        // Our own library beside the executable, else in the installed folder.
        const std::string name = Csp2LibraryFileName();
        EXPECT_EQ(std::filesystem::path(name).filename(), "libquarnel-scanner.so") << name;
        EXPECT_TRUE(std::filesystem::path(name).is_absolute()) << name;
    }
    TScopedEnv env("QUARNEL_CSP2_LIBRARY", QUARNEL_SCANSIM_LIBRARY);
    // A set variable is used exactly as given.
    EXPECT_EQ(Csp2LibraryFileName(), QUARNEL_SCANSIM_LIBRARY);
    TSimulatedScanners sim(TwoScanners);
    TRecordingDialogs ui;
    TzeScanList scans;
    // Default options: library and registry from the environment.
    EXPECT_TRUE(ReadScanners(scans, ui));
    EXPECT_EQ(scans.Count(), 4);
}

} // namespace
