/*
 * Tests how the booking engine turns a list of scans into project bookings through
 * RebuildFromScans. Most cases fill a TzeScanList from TScanRow rows, optionally add personal
 * scanners and bookings left by an earlier run, rebuild once, optionally change the lists and
 * rebuild again, then compare the bookings flattened to TBookingRow rows, in list order, with the
 * expected rows. Further tests check that reruns over a large data set and beside exported
 * bookings repeat the first run in key order, which scan gives a booking its scanner and text, how
 * unreadable badges are logged and parsed, and that a saved and loaded scan list keeps badges and
 * bookings. The fixture points the log at a file in its own temporary directory and clears the
 * path after each test.
 */
#include "TestSupport.h"
#include "booking/BookingEngine.h"
#include "booking/DomainData.h"
#include "persist/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// 6 October 2014 is a Monday.
TDateTime At(int day, int hour, int minute)
{
    // All cases use October 2014 with seconds at zero, so At(6, 7, 5) is 06.10.2014 07:05:00 and
    // day 13 is the Monday a week later.
    return EncodeDateTime(2014, 10, day, hour, minute, 0);
}

// One scan as Fill hands it to AddScan. CodeType defaults to "Code 128", so the cases only name
// another symbology when they show that such a scan changes nothing.
struct TScanRow
{
    std::string Scanner;
    std::string Barcode;
    TDateTime Time;
    std::string CodeType = "Code 128";
};

// The parts of a booking that the cases compare; an End of 0 marks a booking that is still open,
// and an Employee of -1 one booked for no employee.
struct TBookingRow
{
    int32_t Employee;
    std::string Project;
    TDateTime Begin;
    TDateTime End;
    std::string CostCentre;
    std::string Scanner;
    std::string Text;

    // Defaulted equality compares all seven fields, so a wrong scanner or text fails a case just
    // as a wrong time does.
    bool operator==(const TBookingRow&) const = default;
};

// Googletest finds this overload by argument-dependent lookup in the same namespace, so a failed
// comparison prints each row as readable fields and times.
void PrintTo(const TBookingRow& b, std::ostream* os)
{
    // An open end is printed as "-" instead of the date of time value 0.
    auto time = [](TDateTime t) {
        return t == 0 ? std::string("-") : FormatDateTime("dd.mm.yyyy hh:nn:ss", t);
    };
    *os << "{" << b.Employee << " \"" << b.Project << "\" " << time(b.Begin) << " .. "
        << time(b.End) << " K\"" << b.CostCentre << "\" S\"" << b.Scanner << "\" T\"" << b.Text
        << "\"}";
}

// A booking as the engine leaves it. ScanBegin must equal Begin for every
// booking these cases produce, so a row holds one begin for both.
TBookingRow RowOf(const TzeProjektBuchung& b)
{
    // A failure here is reported under the SCOPED_TRACE of the running case, so it names the case
    // as well as the project.
    EXPECT_EQ(b.ScanBegin, b.Begin) << "key and begin differ for project " << b.Project;
    // The braces fill TBookingRow in its member order; ScanBegin is dropped once it has been
    // checked to equal Begin.
    return {b.Employee, b.Project, b.Begin, b.End, b.CostCentre, b.ScannerId, b.BookingText};
}

// Rows come out in the list's own order, so each expected vector also fixes the order of the
// bookings, not just their contents.
std::vector<TBookingRow> RowsOf(const TzeProjektBuchungslist& list)
{
    std::vector<TBookingRow> rows;
    for (int i = 0; i < list.Count(); ++i)
        rows.push_back(RowOf(*list[i]));
    return rows;
}

// Only Name, Scans and Expected are required; the later members are defaulted, which is why some
// cases write empty braces to reach BetweenRuns or BarcodesAfter by position.
struct TEngineCase
{
    const char* Name;
    std::vector<TScanRow> Scans;
    std::vector<TBookingRow> Expected;
    // Pairs of scanner id and owning employee number; each pair becomes a TzePersonalScanner,
    // whose scans book for the owner unless a badge on that scanner has begun another activity.
    std::vector<std::pair<std::string, int32_t>> Personal = {};
    // Bookings present before the first run, appended in this order as a
    // file would give them.
    std::vector<TBookingRow> Before = {};
    // When set, runs after a first run and is followed by a second one.
    std::function<void(TzeProjektBuchungslist&, TzeScanList&)> BetweenRuns = {};
    // Barcodes of all scans after the runs, in scan order (checked when set).
    std::vector<std::string> BarcodesAfter = {};
};

// Routes the log into the test's temporary directory, so a test can read back what the engine
// logged.
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The path is set before CreateLogFile so the file is created in FDir.
        SetLogFilePath(FDir / "engine.log");
        CreateLogFile();
    }
    // Clears the log path once the test ends, since FDir belongs to this fixture only.
    void TearDown() override { SetLogFilePath({}); }

    // Reads the whole log as bytes, including its CR LF line ends.
    std::string LogText() const { return ReadFileBytes(FDir / "engine.log"); }

    // A temporary directory for each test; it holds the log and the saved scan lists.
    TTempDir FDir;
};

// Scans are added in the order of the rows, each with an empty text; only
// ClosingScanGivesScannerAndText uses scans that carry a text.
void Fill(TzeScanList& scans, const std::vector<TScanRow>& rows)
{
    for (const TScanRow& s : rows)
        scans.AddScan(s.Scanner, s.Barcode, s.CodeType, s.Time, "");
}

// Each case runs against fresh scan, personal scanner and booking lists, so no case depends on
// another.
TEST_F(EngineTest, ScansBecomeBookings)
{
    // Traced for the first case: badge M1001 at 07:00 makes 1001 the scanner's employee but is no
    // booking itself; P1234/15 at 07:05 opens a booking, P2000/15 at 12:00 ends it at 12:00 and
    // opens the next, and E at 16:00 ends that one. A "$05" on a badge is appended to every
    // project of the activity unless the project carries its own, as "P2000/15$07" does.
    const TEngineCase cases[] = {
        {"a day with badge, two projects and an end",
         {{"S1", "M1001", At(6, 7, 0)},
          {"S1", "P1234/15", At(6, 7, 5)},
          {"S1", "P2000/15", At(6, 12, 0)},
          {"S1", "E", At(6, 16, 0)}},
         {{1001, "P1234/15", At(6, 7, 5), At(6, 12, 0), "", "S1", ""},
          {1001, "P2000/15", At(6, 12, 0), At(6, 16, 0), "", "S1", ""}}},
        {"without the end the last project stays open",
         {{"S1", "M1001", At(6, 7, 0)},
          {"S1", "P1234/15", At(6, 7, 5)},
          {"S1", "P2000/15", At(6, 12, 0)}},
         {{1001, "P1234/15", At(6, 7, 5), At(6, 12, 0), "", "S1", ""},
          {1001, "P2000/15", At(6, 12, 0), 0, "", "S1", ""}}},
        {"lower-case codes count like capitals",
         {{"S1", "m1001", At(6, 7, 0)},
          {"S1", "p1234/15", At(6, 7, 5)},
          {"S1", "k12", At(6, 8, 0)},
          {"S1", "a77/15", At(6, 9, 0)},
          {"S1", "e", At(6, 10, 0)}},
         {{1001, "p1234/15", At(6, 7, 5), At(6, 9, 0), "12", "S1", ""},
          {1001, "a77/15", At(6, 9, 0), At(6, 10, 0), "12", "S1", ""}}},
        {"a badge without a project gives an open booking without project",
         {{"S1", "M1001", At(6, 7, 0)}},
         {{1001, "", At(6, 7, 0), 0, "", "S1", ""}}},
        {"a badge and an end without a project book nothing",
         {{"S2", "M1002", At(6, 7, 0)}, {"S2", "E", At(6, 7, 30)}},
         {}},
        {"after an end a badge starts a new activity",
         {{"S1", "M1001", At(6, 7, 0)},
          {"S1", "P100/15", At(6, 7, 5)},
          {"S1", "E", At(6, 12, 0)},
          {"S1", "M1001$07", At(6, 13, 0)},
          {"S1", "P200/15", At(6, 13, 5)},
          {"S1", "E", At(6, 14, 0)},
          {"S1", "M1001", At(6, 15, 0)}},
         {{1001, "P100/15", At(6, 7, 5), At(6, 12, 0), "", "S1", ""},
          {1001, "P200/15$07", At(6, 13, 5), At(6, 14, 0), "", "S1", ""},
          {1001, "", At(6, 15, 0), 0, "", "S1", ""}}},
        {"a personal scanner's scan is not taken by a badge on another scanner",
         {{"S1", "M1001", At(6, 7, 0)},
          {"S1", "P100/15", At(6, 7, 5)},
          {"S1", "M1001", At(6, 8, 0)},
          {"S7", "P200/15", At(6, 8, 1)},
          {"S1", "E", At(6, 12, 0)}},
         {{1001, "P100/15", At(6, 7, 5), At(6, 12, 0), "", "S1", ""},
          {7, "P200/15", At(6, 8, 1), 0, "", "S7", ""}},
         {{"S7", 7}}},
        {"personal scanner books for its owner, also after another badge on it",
         {{"S7", "P100/15", At(6, 7, 0)},
          {"S7", "M1001", At(6, 8, 0)},
          {"S7", "P200/15", At(6, 9, 0)},
          {"S7", "E", At(6, 10, 0)}},
         {{7, "P100/15", At(6, 7, 0), At(6, 9, 0), "", "S7", ""},
          {1001, "", At(6, 8, 0), 0, "", "S7", ""},
          {7, "P200/15", At(6, 9, 0), At(6, 10, 0), "", "S7", ""}},
         {{"S7", 7}}},
        // The owner has no activity yet, so the project and the end scan are
        // taken by the activity begun on the scanner: the badged employee's.
        {"personal scanner before its owner has an activity",
         {{"S7", "M1001", At(6, 7, 0)}, {"S7", "P100/15", At(6, 7, 5)}, {"S7", "E", At(6, 9, 0)}},
         {{1001, "P100/15", At(6, 7, 5), At(6, 9, 0), "", "S7", ""}},
         {{"S7", 7}}},
        {"scanner without badge or owner books for no employee",
         {{"S9", "P100/15", At(6, 7, 0)}, {"S9", "P200/15", At(6, 8, 0)}, {"S9", "E", At(6, 9, 0)}},
         {{-1, "P100/15", At(6, 7, 0), At(6, 8, 0), "", "S9", ""},
          {-1, "P200/15", At(6, 8, 0), At(6, 9, 0), "", "S9", ""}}},
        {"projects on two days leave the first one open on its day",
         {{"S1", "M1001", At(6, 7, 0)},
          {"S1", "P100/15", At(6, 7, 5)},
          {"S1", "P200/15", At(7, 7, 10)},
          {"S1", "E", At(7, 16, 0)}},
         {{1001, "P100/15", At(6, 7, 5), 0, "", "S1", ""},
          {1001, "P200/15", At(7, 7, 10), At(7, 16, 0), "", "S1", ""}}},
        {"an end scan on the next day closes the project",
         {{"S1", "M1001", At(6, 7, 0)}, {"S1", "P100/15", At(6, 7, 5)}, {"S1", "E", At(7, 6, 0)}},
         {{1001, "P100/15", At(6, 7, 5), At(7, 6, 0), "", "S1", ""}}},
        {"wage type from the badge; the badge scan keeps it",
         {{"S1", "M1001$05", At(6, 7, 0)},
          {"S1", "P1234/15", At(6, 7, 5)},
          {"S1", "P2000/15$07", At(6, 10, 0)},
          {"S1", "P3000/15", At(6, 11, 0)},
          {"S1", "E", At(6, 12, 0)}},
         {{1001, "P1234/15$05", At(6, 7, 5), At(6, 10, 0), "", "S1", ""},
          {1001, "P2000/15$07", At(6, 10, 0), At(6, 11, 0), "", "S1", ""},
          {1001, "P3000/15$05", At(6, 11, 0), At(6, 12, 0), "", "S1", ""}},
         {},
         {},
         {},
         {"M1001$05", "P1234/15", "P2000/15$07", "P3000/15", "E"}},
        {"a cost centre stays with the activity across projects",
         {{"S1", "M1001", At(6, 6, 55)},
          {"S1", "P100/15", At(6, 7, 0)},
          {"S1", "K4711", At(6, 8, 0)},
          {"S1", "P200/15", At(6, 10, 0)},
          {"S1", "E", At(6, 12, 0)}},
         {{1001, "P100/15", At(6, 7, 0), At(6, 10, 0), "4711", "S1", ""},
          {1001, "P200/15", At(6, 10, 0), At(6, 12, 0), "4711", "S1", ""}}},
        {"two project scans at the same time: the second takes over without booking",
         {{"S1", "M1001", At(6, 7, 0)},
          {"S1", "P100/15", At(6, 8, 0)},
          {"S1", "P200/15", At(6, 8, 0)},
          {"S1", "E", At(6, 9, 0)}},
         {{1001, "P200/15", At(6, 8, 0), At(6, 9, 0), "", "S1", ""}}},
        {"a badge joins the employee's activity from another scanner",
         {{"S1", "M1001", At(6, 7, 0)},
          {"S1", "P100/15", At(6, 7, 5)},
          {"S2", "M1001", At(6, 9, 0)},
          {"S3", "P200/15", At(6, 9, 30)},
          {"S1", "E", At(6, 12, 0)}},
         {{1001, "P100/15", At(6, 7, 5), At(6, 9, 30), "", "S3", ""},
          {1001, "P200/15", At(6, 9, 30), At(6, 12, 0), "", "S1", ""}}},
        {"two employees on their own scanners",
         {{"S1", "M1001", At(6, 7, 0)},
          {"S2", "M1002", At(6, 7, 0)},
          {"S1", "P100/15", At(6, 7, 5)},
          {"S2", "P200/15", At(6, 7, 6)},
          {"S2", "E", At(6, 11, 0)},
          {"S1", "E", At(6, 12, 0)}},
         {{1001, "P100/15", At(6, 7, 5), At(6, 12, 0), "", "S1", ""},
          {1002, "P200/15", At(6, 7, 6), At(6, 11, 0), "", "S2", ""}}},
        {"other symbologies, bare letters and unknown codes change nothing",
         {{"S1", "M1001", At(6, 7, 0)},
          {"S1", "P100/15", At(6, 7, 5)},
          {"S1", "P200/15", At(6, 8, 0), "EAN-13"},
          {"S1", "E", At(6, 8, 30), "Code 39"},
          {"S1", "M2002", At(6, 8, 40), "code 128"},
          {"S1", "P", At(6, 9, 0)},
          {"S1", "X123", At(6, 9, 30)},
          {"S1", "", At(6, 9, 40)},
          {"S1", "E", At(6, 12, 0)}},
         {{1001, "P100/15", At(6, 7, 5), At(6, 12, 0), "", "S1", ""}}},
        {"unreadable badges are skipped and open bookings survive",
         {{"S1", "M1001", At(6, 7, 0)},
          {"S1", "M12x", At(6, 7, 1)},
          {"S1", "M$05", At(6, 7, 2)},
          {"S1", "M", At(6, 7, 3)},
          {"S1", "M-5", At(6, 7, 4)},
          {"S1", "P100/15", At(6, 7, 5)}},
         {{2002, "P500/15", At(6, 6, 0), 0, "12", "S2", ""},
          {1001, "P100/15", At(6, 7, 5), 0, "", "S1", ""}},
         {},
         {{2002, "P500/15", At(6, 6, 0), 0, "12", "S2", "Text"}},
         {},
         {"M1001", "M12x", "M$05", "M", "M-5", "P100/15"}},
        {"an open booking of an earlier run is closed by a later end scan",
         {{"S1", "E", At(6, 16, 0)}},
         {{1001, "P100/15", At(6, 7, 0), At(6, 16, 0), "4711", "S1", ""}},
         {},
         {{1001, "P100/15", At(6, 7, 0), 0, "4711", "S1", "Text"}}},
        {"an open booking of an earlier run is closed by its employee's end on another scanner",
         {{"S2", "M1001", At(6, 15, 0)}, {"S2", "E", At(6, 16, 0)}},
         {{1001, "P100/15", At(6, 7, 0), At(6, 16, 0), "", "S2", ""}},
         {},
         {{1001, "P100/15", At(6, 7, 0), 0, "", "S1", ""}}},
        {"an end scan replayed before a carried-over activity began does not close it",
         {{"S1", "M1001", At(6, 7, 0)},
          {"S1", "E", At(6, 7, 1)},
          {"S1", "M1001", At(6, 7, 2)},
          {"S1", "P100/15", At(6, 7, 5)},
          {"S1", "P2000/15", At(6, 12, 0)}},
         {{1001, "P100/15", At(6, 7, 5), At(6, 12, 0), "", "S1", ""},
          {1001, "P2000/15", At(6, 12, 0), 0, "", "S1", ""}},
         {},
         {{1001, "P2000/15", At(6, 12, 0), 0, "", "S1", ""}}},
        {"a booking list out of key order is searched correctly",
         {{"S1", "M1001", At(6, 7, 0)}, {"S1", "P100/15", At(6, 7, 5)}, {"S1", "E", At(6, 12, 0)}},
         {{1001, "P-edited", At(6, 7, 5), At(6, 12, 0), "", "S1", "edited"},
          {1001, "P300/15", At(13, 7, 0), At(13, 8, 0), "", "S1", ""}},
         {},
         {{1001, "P300/15", At(13, 7, 0), At(13, 8, 0), "", "S1", ""},
          {1001, "P-edited", At(6, 7, 5), At(6, 12, 0), "", "S1", "edited"}}},
        {"a rerun keeps hand corrections of completed bookings, not of open ones",
         {{"S1", "M1001", At(6, 7, 0)},
          {"S1", "P1234/15", At(6, 7, 5)},
          {"S1", "K12", At(6, 8, 0)},
          {"S1", "P2000/15", At(6, 12, 0)}},
         {{1001, "P9999/15", At(6, 7, 5), At(6, 11, 30), "4711", "S1", "corrected"},
          {1001, "P2000/15", At(6, 12, 0), 0, "12", "S1", ""}},
         {},
         {},
         [](TzeProjektBuchungslist& bookings, TzeScanList&) {
             // Every booking is changed by hand between the runs. The expected rows show the rerun
             // keeps the completed booking's project, text, cost centre and end, while the open
             // booking comes back as the scans made it, with project P2000/15, cost centre 12 and
             // no text.
             for (int i = 0; i < bookings.Count(); ++i) {
                 TzeProjektBuchung* b = bookings[i];
                 // Only the completed booking had P1234/15; P7777/15 goes to the open booking and
                 // is lost again in the rerun.
                 b->SetProject(b->Project == "P1234/15" ? "P9999/15" : "P7777/15");
                 b->SetBookingText("corrected");
                 b->SetCostCentre("4711");
                 // Only completed bookings get a new end; the open one stays open so that the
                 // rerun rebuilds it.
                 if (b->End != 0)
                     b->SetEnd(At(6, 11, 30));
             }
         }},
        {"a rerun over new scans closes the open booking",
         {{"S1", "M1001", At(6, 7, 0)}, {"S1", "P100/15", At(6, 7, 5)}},
         {{1001, "P100/15", At(6, 7, 5), At(6, 16, 0), "", "S1", ""}},
         {},
         {},
         [](TzeProjektBuchungslist&, TzeScanList& scans) {
             // An end scan added after the first run closes the open P100/15 booking at 16:00 in
             // the second run.
             scans.AddScan("S1", "E", "Code 128", At(6, 16, 0), "");
         }},
        {"a rerun after a wage-type badge keeps the completed bookings",
         {{"S1", "M1001$05", At(6, 7, 0)},
          {"S1", "P1234/15", At(6, 7, 5)},
          {"S1", "P2000/15", At(6, 12, 0)},
          {"S1", "E", At(6, 16, 0)}},
         {{1001, "P1234/15$05", At(6, 7, 5), At(6, 12, 0), "", "S1", ""},
          {1001, "P2000/15$05", At(6, 12, 0), At(6, 16, 0), "", "S1", ""}},
         {},
         {},
         [](TzeProjektBuchungslist&, TzeScanList&) {},
         {"M1001$05", "P1234/15", "P2000/15", "E"}},
        // The open booking is made anew by the rerun, and the project read
        // afterwards belongs to the same activity: both keep the wage type.
        {"a rerun after new scans keeps the badge's wage type",
         {{"S1", "M1001$05", At(6, 7, 0)},
          {"S1", "P1234/15", At(6, 7, 5)},
          {"S1", "P2000/15", At(6, 12, 0)}},
         {{1001, "P1234/15$05", At(6, 7, 5), At(6, 12, 0), "", "S1", ""},
          {1001, "P2000/15$05", At(6, 12, 0), At(6, 14, 0), "", "S1", ""},
          {1001, "P3000/15$05", At(6, 14, 0), 0, "", "S1", ""}},
         {},
         {},
         [](TzeProjektBuchungslist&, TzeScanList& scans) {
             // The rerun ends the open P2000/15$05 booking at 14:00 and opens P3000/15 with the
             // badge's $05, although the badge scan was read in the earlier run.
             scans.AddScan("S1", "P3000/15", "Code 128", At(6, 14, 0), "");
         },
         {"M1001$05", "P1234/15", "P2000/15", "P3000/15"}},
        // Reorganising removes every current booking and rebuilds them all.
        {"reorganising keeps the badge's wage type on every booking",
         {{"S1", "M1001$05", At(6, 7, 0)},
          {"S1", "P1234/15", At(6, 7, 5)},
          {"S1", "P2000/15$07", At(6, 10, 0)},
          {"S1", "P3000/15", At(6, 11, 0)},
          {"S2", "M1002", At(6, 11, 30)},
          {"S2", "P4000/15", At(6, 11, 35)},
          {"S1", "E", At(6, 12, 0)}},
         {{1001, "P1234/15$05", At(6, 7, 5), At(6, 10, 0), "", "S1", ""},
          {1001, "P2000/15$07", At(6, 10, 0), At(6, 11, 0), "", "S1", ""},
          {1001, "P3000/15$05", At(6, 11, 0), At(6, 12, 0), "", "S1", ""},
          {1002, "P4000/15", At(6, 11, 35), 0, "", "S2", ""}},
         {},
         {},
         [](TzeProjektBuchungslist& bookings, TzeScanList& scans) {
             // Deletes every booking with ExportedAt 0, which here is all of them since none was
             // exported; the int argument is unused.
             bookings.DeleteWhere([](TNoxPersistent* entry, int) {
                 return static_cast<TzeProjektBuchung*>(entry)->ExportedAt == 0;
             });
             // The scan list is resorted before the rebuild; the expected rows show P2000/15
             // keeping its own $07 while the projects around it get the badge's $05.
             scans.Resort();
         }},
        // A scan list of an older version holds the badge cut; its completed
        // bookings stay as they are and the rest is booked without the wage
        // type, as that version did.
        {"a badge cut by an older version rebuilds as before",
         {{"S1", "M1001", At(6, 7, 0)},
          {"S1", "P1234/15", At(6, 7, 5)},
          {"S1", "P2000/15", At(6, 12, 0)}},
         {{1001, "P1234/15$05", At(6, 7, 5), At(6, 12, 0), "", "S1", ""},
          {1001, "P2000/15", At(6, 12, 0), 0, "", "S1", ""}},
         {},
         {{1001, "P1234/15$05", At(6, 7, 5), At(6, 12, 0), "", "S1", ""},
          {1001, "P2000/15$05", At(6, 12, 0), 0, "", "S1", ""}},
         {},
         {"M1001", "P1234/15", "P2000/15"}},
        {"a rerun over the same scans gives the same bookings when badges interleave",
         {{"S1", "M1001", At(6, 7, 0)},
          {"S2", "M1002", At(6, 7, 0) + 30 * OneSecond},
          {"S1", "P100/15", At(6, 7, 1)},
          {"S2", "P200/15", At(6, 7, 2)},
          {"S3", "M1003", At(6, 7, 3)},
          {"S3", "P300/15", At(6, 7, 4)},
          {"S3", "E", At(6, 9, 0)}},
         {{1001, "P100/15", At(6, 7, 1), 0, "", "S1", ""},
          {1002, "P200/15", At(6, 7, 2), 0, "", "S2", ""},
          {1003, "P300/15", At(6, 7, 4), At(6, 9, 0), "", "S3", ""}},
         {},
         {},
         [](TzeProjektBuchungslist&, TzeScanList&) {}},
        {"an open booking begun after all of its employee's scans is kept",
         {{"S1", "M1001", At(6, 7, 0)}, {"S1", "P100/15", At(6, 7, 5)}, {"S1", "E", At(6, 12, 0)}},
         {{1001, "P100/15", At(6, 7, 5), At(6, 12, 0), "", "S1", ""},
          {1001, "P500/15", At(6, 14, 0), 0, "4711", "manual", ""}},
         {},
         {{1001, "P500/15", At(6, 14, 0), 0, "4711", "manual", "Montage"}}},
        // The second open booking is removed without becoming an activity,
        // so nothing takes up the project scan after the end but the scanner.
        {"only the first open booking of an employee is carried over",
         {{"S1", "E", At(6, 8, 30)}, {"S1", "P100/15", At(6, 10, 0)}},
         {{1001, "P1/15", At(6, 8, 0), At(6, 8, 30), "", "S1", ""},
          {-1, "P100/15", At(6, 10, 0), 0, "", "S1", ""}},
         {},
         {{1001, "P1/15", At(6, 8, 0), 0, "", "S1", "a"},
          {1001, "P2/15", At(6, 9, 0), 0, "", "S1", "b"}}},
        {"a carried-over activity joins its employee's badge that has no project yet",
         {{"S1", "M1001", At(6, 7, 0)}, {"S1", "E", At(6, 16, 0)}},
         {{1001, "P500/15", At(6, 8, 0), At(6, 16, 0), "4711", "S1", ""}},
         {},
         {{1001, "P500/15", At(6, 8, 0), 0, "4711", "manual", "Montage"}}},
        {"an employee has one activity: a carried-over one gives way to the scanned one",
         {{"S1", "M1001", At(6, 7, 0)},
          {"S1", "P100/15", At(6, 7, 5)},
          {"S1", "P200/15", At(6, 12, 0)}},
         {{1001, "P100/15", At(6, 7, 5), At(6, 12, 0), "", "S1", ""},
          {1001, "P200/15", At(6, 12, 0), 0, "", "S1", ""}},
         {},
         {{1001, "P500/15", At(6, 10, 0), 0, "", "manual", ""}}},
        {"an employee assigned by hand: the booking from the scans comes back",
         {{"S9", "P100/15", At(6, 7, 0)}, {"S9", "E", At(6, 8, 0)}},
         {{-1, "P100/15", At(6, 7, 0), At(6, 8, 0), "", "S9", ""},
          {500, "P1/15", At(6, 7, 0), At(6, 7, 30), "", "S5", ""},
          {1001, "P100/15", At(6, 7, 0), At(6, 8, 0), "", "S9", ""},
          {2000, "P2/15", At(6, 7, 0), At(6, 7, 30), "", "S6", ""}},
         {},
         {{500, "P1/15", At(6, 7, 0), At(6, 7, 30), "", "S5", ""},
          {2000, "P2/15", At(6, 7, 0), At(6, 7, 30), "", "S6", ""}},
         [](TzeProjektBuchungslist& bookings, TzeScanList&) {
             // Reassigns the booking the scans gave to no employee, through SetEmployeeOf rather
             // than by setting the field. After the rerun the reassigned booking stays and the
             // scans' -1 booking returns; the expected rows sit in order -1, 500, 1001, 2000,
             // ordered by employee first.
             for (int i = 0; i < bookings.Count(); ++i)
                 if (bookings[i]->Employee == -1) {
                     bookings.SetEmployeeOf(bookings[i], 1001);
                     // Only the first booking for no employee is reassigned.
                     break;
                 }
         }},
    };

    // Bookings in Before are built with Begin passed twice, so scan begin and begin agree as RowOf
    // requires; the arguments follow the constructor's order, in which the scanner comes second
    // and the text before the cost centre.
    for (const TEngineCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TzeScanList scans;
        Fill(scans, c.Scans);
        TzePersonalScannerList personal;
        for (const auto& [scanner, employee] : c.Personal)
            personal.Add(std::make_unique<TzePersonalScanner>(scanner, employee));
        TzeProjektBuchungslist bookings;
        for (const TBookingRow& b : c.Before)
            bookings.Add(std::make_unique<TzeProjektBuchung>(
                b.Employee, b.Scanner, b.Project, b.Begin, b.Begin, b.End, b.Text, b.CostCentre));

        // The first run; with BetweenRuns set, the second run shows what a rerun keeps of the
        // first run's bookings and of changes made to them.
        bookings.RebuildFromScans(scans, personal);
        if (c.BetweenRuns) {
            c.BetweenRuns(bookings, scans);
            bookings.RebuildFromScans(scans, personal);
        }

        EXPECT_EQ(RowsOf(bookings), c.Expected);
        // The barcodes show whether a badge scan was kept whole, such as "M1001$05", or cut, as an
        // older version saved it.
        if (!c.BarcodesAfter.empty()) {
            std::vector<std::string> barcodes;
            for (int i = 0; i < scans.Count(); ++i)
                barcodes.push_back(scans[i]->Barcode);
            EXPECT_EQ(barcodes, c.BarcodesAfter);
        }
    }
}

// New bookings whose place lies inside a long list (open bookings made
// anew, a rebuild beside exported bookings) are merged in at the end of the
// run rather than inserted one by one; the list must come out as the first
// run made it, in key order, whatever was there before.
TEST_F(EngineTest, RebuildsWithBookingsPresentGiveTheBookingsOfTheFirstRun)
{
    // Three weeks of five employees, three with personal scanners, two who
    // badge; every other day an employee's last session has no end scan
    // and stays open, so that open bookings are spread over the list.
    TzeScanList scans;
    // Counts blocks across all days and employees, so the projects of a block rotate: (session +
    // p) % 7 gives numbers 100 to 106.
    int session = 0;
    for (int day = 6; day < 27; ++day)
        for (int e = 0; e < 5; ++e) {
            const std::string scanner = "S" + std::to_string(e);
            for (int block = 0; block < 3; ++block, ++session) {
                // Start minute of a block: employees are 7 minutes apart and blocks 150. For
                // employee 2, block 1 it is 420 + 14 + 150 = 584, that is 09:44; the end at start
                // + 100 comes before the next block.
                const int start = 7 * 60 + e * 7 + block * 150;
                // Turns a minute of the day into hour and minute, so 584 gives 9 and 44.
                auto at = [&](int minute) { return At(day, minute / 60, minute % 60); };
                // Employees 3 and 4 badge as 1004 and 1005; employees 0 to 2 book through personal
                // scanners S0 to S2 owned by 1001 to 1003.
                if (e >= 3)
                    scans.AddScan(scanner, "M" + std::to_string(1001 + e), "Code 128", at(start),
                                  "");
                // Four projects at start + 1, + 21, + 41 and + 61 minutes; each closes the one
                // before.
                for (int p = 0; p < 4; ++p)
                    scans.AddScan(scanner, "P" + std::to_string(100 + (session + p) % 7) + "/14",
                                  "Code 128", at(start + 1 + p * 20), "");
                // The first two blocks always end; the third ends only when day + e is odd, so on
                // day 6 employee 0's last project stays open and employee 1's is closed.
                if (block < 2 || (day + e) % 2 != 0)
                    scans.AddScan(scanner, "E", "Code 128", at(start + 100), "");
            }
        }
    TzePersonalScannerList personal;
    for (int e = 0; e < 3; ++e)
        personal.Add(std::make_unique<TzePersonalScanner>("S" + std::to_string(e), 1001 + e));

    TzeProjektBuchungslist bookings;
    bookings.RebuildFromScans(scans, personal);
    // The reference for the reruns below.
    const std::vector<TBookingRow> first = RowsOf(bookings);
    int open = 0;
    for (const TBookingRow& b : first)
        open += b.End == 0;
    // Guards the data: enough open bookings spread over the list to exercise the merge the comment
    // above describes.
    ASSERT_GT(open, 20);

    // IsInKeyOrder sets this to whether every key occurs once; both results are required.
    bool unique = false;
    // Rebuilding over the same scans with the first run's bookings present must give the same
    // rows.
    bookings.RebuildFromScans(scans, personal);
    EXPECT_EQ(RowsOf(bookings), first) << "rerun";
    EXPECT_TRUE(bookings.IsInKeyOrder(unique) && unique);

    // Every other day's complete bookings exported, the rest deleted, as a
    // reorganise leaves them.
    for (int i = 0; i < bookings.Count(); ++i)
        if (static_cast<long long>(bookings[i]->ScanBegin) % 2 == 0 && bookings[i]->End != 0)
            bookings[i]->SetExportedAt(bookings[i]->ScanBegin + 1);
    // ScanBegin is a day count, so its whole part picks every other day; complete bookings of
    // those days are marked exported a day after their begin. Deleting all unexported bookings
    // then removes every open one too, and the rebuild has to merge its new bookings in key order
    // beside the exported ones.
    bookings.DeleteWhere(
        [](TNoxPersistent* e, int) { return static_cast<TzeProjektBuchung*>(e)->ExportedAt == 0; });
    bookings.RebuildFromScans(scans, personal);
    EXPECT_EQ(RowsOf(bookings), first) << "beside exported bookings";
    EXPECT_TRUE(bookings.IsInKeyOrder(unique) && unique);
}

// Traces scanner and text through badge, project and end scans on two scanners, one of them the
// manual terminal.
TEST_F(EngineTest, ClosingScanGivesScannerAndText)
{
    // Scans imported from the manual scan terminal carry a text; a booking
    // takes text and scanner from the scan that closes it, an open booking
    // left at the end of the run the scanner that began the activity.
    TzeScanList scans;
    scans.AddScan("S1", "M1001", "Code 128", At(6, 7, 0), "");
    scans.AddScan("S1", "P100/15", "Code 128", At(6, 7, 5), "Baustelle");
    // No badge on "manual" yet: this end reaches no activity.
    scans.AddScan("manual", "E", "Code 128", At(6, 9, 0), "Feierabend");
    // This badge joins employee 1001's activity begun on S1, so the next project scan on "manual"
    // reaches it.
    scans.AddScan("manual", "M1001", "Code 128", At(6, 10, 0), "");
    // Closes P100/15 at 10:05; the booking takes scanner "manual" and text "Halle 2" from this
    // closing scan.
    scans.AddScan("manual", "P200/15", "Code 128", At(6, 10, 5), "Halle 2");
    // On the next day this scan does not close P200/15, which stays open on its day.
    scans.AddScan("manual", "P300/15", "Code 128", At(7, 6, 0), "nächster Tag");
    TzePersonalScannerList personal;
    TzeProjektBuchungslist bookings;
    bookings.RebuildFromScans(scans, personal);
    // P200/15 still carries the scanner and text of the next-day scan, while the open P300/15 left
    // at the end of the run has the activity's first scanner, S1, and no text.
    std::vector<TBookingRow> expected = {
        {1001, "P100/15", At(6, 7, 5), At(6, 10, 5), "", "manual", "Halle 2"},
        {1001, "P200/15", At(6, 10, 5), 0, "", "manual", "nächster Tag"},
        {1001, "P300/15", At(7, 6, 0), 0, "", "S1", ""},
    };
    EXPECT_EQ(RowsOf(bookings), expected);
}

TEST_F(EngineTest, UnreadableBadgeIsLogged)
{
    TzeScanList scans;
    // "12x" is no valid number, so the badge is skipped whatever follows the dollar.
    scans.AddScan("S4", "M12x$05", "Code 128", At(6, 7, 0), "");
    TzePersonalScannerList personal;
    TzeProjektBuchungslist bookings;
    bookings.RebuildFromScans(scans, personal);
    std::string log = LogText();
    // The line holds the whole barcode, scanner and the time as dd.mm.yyyy hh:nn:ss, and ends in
    // CR LF.
    EXPECT_NE(log.find(" - INFO - Ausweis \"M12x$05\" von Scanner \"S4\" am 06.10.2014 07:00:00 "
                       "enthält keine gültige Personalnummer und wird übergangen\r\n"),
              std::string::npos)
        << log;
    // A skipped badge is logged but left in the scan list unchanged.
    EXPECT_EQ(scans[0]->Barcode, "M12x$05");
    EXPECT_EQ(bookings.Count(), 0);
}

// Valid: one or more decimal digits after an upper- or lower-case M, ending at the string's end or
// a dollar, within int32; leading zeros count, so "M007" gives 7. 2147483647 is the largest int32,
// so one more is refused; signs, spaces and an empty number are refused.
TEST(BadgeNumber, OnlyDecimalDigitsUpToTheDollar)
{
    const struct
    {
        const char* Barcode;
        bool Valid;
        int32_t Employee;
    } cases[] = {
        {"M1001", true, 1001},
        {"m42", true, 42},
        {"M1001$05", true, 1001},
        {"M12$", true, 12},
        {"M0", true, 0},
        {"M007", true, 7},
        {"M2147483647", true, 2147483647},
        {"M2147483648", false, 0},
        {"M", false, 0},
        {"M$05", false, 0},
        {"M12x", false, 0},
        {"M-5", false, 0},
        {"M+5", false, 0},
        {"M 5", false, 0},
        {"M5 ", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Barcode);
        // The value -99 shows that a refused badge leaves the output untouched.
        int32_t employee = -99;
        EXPECT_EQ(TryBadgeEmployee(c.Barcode, employee), c.Valid);
        EXPECT_EQ(employee, c.Valid ? c.Employee : -99);
    }
}

// The badge is saved whole, and the bookings of the run come back from the
// file unchanged.
TEST_F(EngineTest, BadgeWithWageTypeIsSavedWhole)
{
    // Called before any scan list is saved or loaded in this test.
    RegisterDomainClasses();
    TzeScanList scans;
    TzeProjektBuchungslist bookings;
    TzePersonalScannerList personalScanners;
    scans.AddScan("S1", "M1001$05", "Code 128", At(6, 7, 0), "");
    scans.AddScan("S1", "P1234/15", "Code 128", At(6, 7, 5), "");
    scans.AddScan("S1", "E", "Code 128", At(6, 9, 0), "");
    bookings.RebuildFromScans(scans, personalScanners);
    std::vector<TBookingRow> before = RowsOf(bookings);

    // Scans and bookings go into one file; LoadScanList gives both back in TScanListContent.
    SaveScanList(FDir / "Scanlist.bin", scans, bookings);
    TScanListContent loaded = LoadScanList(FDir / "Scanlist.bin");
    ASSERT_EQ(loaded.Scans->Count(), 3);
    EXPECT_EQ((*loaded.Scans)[0]->Barcode, "M1001$05");
    EXPECT_EQ(RowsOf(*loaded.Bookings), before);
    ASSERT_EQ(before.size(), 1u);
    // The one booking carries the badge's wage type, so the round trip checks that the suffix is
    // stored with the booking.
    EXPECT_EQ(before[0].Project, "P1234/15$05");
}

// A file of an older version holds the badge cut. It loads as it is and
// rebuilds as before; when the scanner is read again, the whole badge takes
// the cut one's place and its wage type is back for the open booking.
TEST_F(EngineTest, CutBadgeOfAnOlderFileLoadsAndIsReplacedWhenReadAgain)
{
    RegisterDomainClasses();
    {
        TzeScanList scans;
        TzeProjektBuchungslist bookings;
        scans.AddScan("S1", "M1001", "Code 128", At(6, 7, 0), "");
        scans.AddScan("S1", "P1234/15", "Code 128", At(6, 7, 5), "");
        scans.AddScan("S1", "P2000/15", "Code 128", At(6, 12, 0), "");
        // The bookings an older version wrote, both still with the badge's $05 although the scan
        // list holds the cut badge.
        bookings.Add(std::make_unique<TzeProjektBuchung>(1001, "S1", "P1234/15$05", At(6, 7, 5),
                                                         At(6, 7, 5), At(6, 12, 0), "", ""));
        bookings.Add(std::make_unique<TzeProjektBuchung>(1001, "S1", "P2000/15$05", At(6, 12, 0),
                                                         At(6, 12, 0), 0, "", ""));
        SaveScanList(FDir / "Scanlist.bin", scans, bookings);
    }

    TScanListContent loaded = LoadScanList(FDir / "Scanlist.bin");
    TzeScanList& scans = *loaded.Scans;
    TzeProjektBuchungslist& bookings = *loaded.Bookings;
    TzePersonalScannerList personalScanners;
    ASSERT_EQ(scans.Count(), 3);
    EXPECT_EQ(scans[0]->Barcode, "M1001");
    // The completed booking is kept as it was; the open one is made anew from the scans and so
    // loses $05.
    bookings.RebuildFromScans(scans, personalScanners);
    std::vector<TBookingRow> rebuilt = {
        {1001, "P1234/15$05", At(6, 7, 5), At(6, 12, 0), "", "S1", ""},
        {1001, "P2000/15", At(6, 12, 0), 0, "", "S1", ""}};
    EXPECT_EQ(RowsOf(bookings), rebuilt);

    // A badge read again from the same scanner at the same time returns 0 and takes the cut
    // badge's place, so the count stays 3.
    EXPECT_EQ(scans.AddScan("S1", "M1001$05", "Code 128", At(6, 7, 0), ""), 0);
    ASSERT_EQ(scans.Count(), 3);
    EXPECT_EQ(scans[0]->Barcode, "M1001$05");
    bookings.RebuildFromScans(scans, personalScanners);
    // With the whole badge back, the rerun gives the open booking its wage type again.
    rebuilt.back().Project = "P2000/15$05";
    EXPECT_EQ(RowsOf(bookings), rebuilt);
}

} // namespace
