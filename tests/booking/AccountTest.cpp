/*
 * Checks the working-time account end to end: how one month of one employee is computed, how
 * changes to the account data are checked, how week targets are read and written, and how the
 * account files and the settings file keep their bytes on a round trip. The month cases are one
 * table. Each case builds settings and account data through the same setters the program uses, and
 * every setter must accept its input. It then builds a calendar and checks one ComputeAccountMonth
 * result for employee 1 against the expected totals and chosen days. All minutes are whole
 * minutes, leave and sickness count in half days.
 */
#include "TestSupport.h"
#include "booking/AccountData.h"
#include "booking/Settings.h"
#include "booking/SettingsFile.h"
#include "booking/TimeAccount.h"

#include "persist/Errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace {

// Short date helper so the case tables stay readable.
TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// Monday to Friday eight hours (480 minutes), weekend free; HalfTime is the same week at four
// hours.
const TWeekMinutes FullTime = {480, 480, 480, 480, 480, 0, 0};
const TWeekMinutes HalfTime = {240, 240, 240, 240, 240, 0, 0};
// FullTime in the text form of the Sollzeit setting, the default target of every month case.
constexpr const char* FullTimeText = "8:00,8:00,8:00,8:00,8:00,0,0";

// Expected values for one day of the computed month; the texts are compared with HolidayText and
// AbsenceText of that day.
struct TDayCheck
{
    TDateTime Date;
    // Minutes. Saldo is Ist plus Credit minus Soll: a half sick day with 200 minutes worked gives
    // 200 + 240 - 480 = -40.
    int Soll, Credit, Saldo;
    const char* Holiday;
    const char* Absence;
};

// One employee (1), Bavaria, one month.
struct TAccountCase
{
    const char* Name;
    // A case that clears this relies on its Targets alone for the Soll.
    const char* Sollzeit = FullTimeText;
    // Date text and kind pairs, copied into the Betriebstage setting, e.g. "24.12." with "halb".
    std::vector<std::pair<std::string, std::string>> CompanyDays{};
    std::vector<TTargetPeriod> Targets{};
    std::vector<TAbsence> Absences{};
    std::vector<TLeaveEntitlement> Leave{};
    std::vector<TStartBalance> Balances{};
    // Minutes worked per date, turned into the TDailyMinutes the computation reads.
    std::vector<std::pair<TDateTime, int>> Ist{};
    // December 2026 unless a case names another month.
    int Year = 2026, Month = 12;
    // Expected:
    int Soll = 0, IstSum = 0, Credit = 0, Saldo = 0, SaldoTotal = 0;
    int LeaveTaken = 0; // half days
    // Compared with LeaveLeftHalfDays; left unset by the cases without an entitlement. With 60
    // half days and 6 carried over, 8 taken leaves 66 - 8.
    std::optional<int> LeaveLeft{};
    int Sick = 0;
    // Compared as a whole list, so an unexpected note fails the case.
    std::vector<std::string> Notes{};
    // Only the days listed here are checked; the other days of the month count only through the
    // totals.
    std::vector<TDayCheck> Days{};
};

// Every month case is about employee 1, so only the dates, the kind and the half-day flag vary.
TAbsence Absent(TDateTime from, TDateTime to, TAbsenceKind kind, bool half = false)
{
    return {1, from, to, kind, half};
}

// December 2026: 23 weekdays, 25.12. a Friday, 26.12. a Saturday; 22 days
// of 480 minutes give 10,560. January 2027: 21 weekdays less 1.1. and 6.1.
// (Bavaria): 9,120.
const TAccountCase Cases[] = {
    {.Name = "half days of leave and sickness credit half the day",
     .Absences = {Absent(D(2026, 12, 2), D(2026, 12, 2), TAbsenceKind::Urlaub, true),
                  Absent(D(2026, 12, 3), D(2026, 12, 3), TAbsenceKind::Krank, true)},
     .Ist = {{D(2026, 12, 2), 240}, {D(2026, 12, 3), 200}},
     .Soll = 10560,
     .IstSum = 440,
     .Credit = 480,
     .Saldo = 440 + 480 - 10560,
     .SaldoTotal = 440 + 480 - 10560,
     .LeaveTaken = 1,
     .Sick = 1,
     .Days = {{D(2026, 12, 2), 480, 240, 0, "", "Urlaub (halb)"},
              {D(2026, 12, 3), 480, 240, -40, "", "Krank (halb)"}}},
    {.Name = "half company days halve the day's Soll",
     .CompanyDays = {{"24.12.", "halb"}, {"31.12.", "halb"}},
     .Soll = 10560 - 480,
     .Saldo = -(10560 - 480),
     .SaldoTotal = -(10560 - 480),
     .Days = {{D(2026, 12, 24), 240, 0, -240, "Betriebstag (halb)", ""}}},
    {.Name = "holidays on a weekend change nothing",
     .Year = 2027,
     .Month = 12,
     .Soll = 23 * 480,
     .Saldo = -23 * 480,
     .SaldoTotal = -23 * 480,
     .Days = {{D(2027, 12, 25), 0, 0, 0, "1. Weihnachtstag", ""},
              {D(2027, 12, 26), 0, 0, 0, "2. Weihnachtstag", ""},
              {D(2027, 12, 27), 480, 0, -480, "", ""}}},
    {.Name = "a target change in the middle of the month",
     .Sollzeit = "",
     .Targets = {{1, D(2026, 12, 1), FullTime}, {1, D(2026, 12, 16), HalfTime}},
     // 11 days before the change, 11 after it (25.12. is a holiday)
     .Soll = 11 * 480 + 11 * 240,
     .Saldo = -(11 * 480 + 11 * 240),
     .SaldoTotal = -(11 * 480 + 11 * 240),
     .Days = {{D(2026, 12, 15), 480, 0, -480, "", ""}, {D(2026, 12, 16), 240, 0, -240, "", ""}}},
    {.Name = "work on a holiday is Ist and noted",
     .Ist = {{D(2026, 12, 25), 300}},
     .Soll = 10560,
     .IstSum = 300,
     .Saldo = 300 - 10560,
     .SaldoTotal = 300 - 10560,
     .Notes = {"Arbeit am Feiertag 25.12.2026"},
     .Days = {{D(2026, 12, 25), 0, 0, 300, "1. Weihnachtstag", ""}}},
    {.Name = "leave across the year end, December",
     .Absences = {Absent(D(2026, 12, 28), D(2027, 1, 8), TAbsenceKind::Urlaub)},
     .Leave = {{1, 2026, 60, 0}, {1, 2027, 60, 6}},
     .Soll = 10560,
     .Credit = 4 * 480,
     .Saldo = 4 * 480 - 10560,
     .SaldoTotal = 4 * 480 - 10560,
     .LeaveTaken = 8,
     .LeaveLeft = 60 - 8},
    {.Name = "leave across the year end, January with carry-over",
     .Absences = {Absent(D(2026, 12, 28), D(2027, 1, 8), TAbsenceKind::Urlaub)},
     .Leave = {{1, 2026, 60, 0}, {1, 2027, 60, 6}},
     .Year = 2027,
     .Month = 1,
     // 4., 5., 7., 8.1.: the holidays take no leave
     .Soll = 9120,
     .Credit = 4 * 480,
     .Saldo = 4 * 480 - 9120,
     // from December, the first month with an absence
     .SaldoTotal = (4 * 480 - 10560) + (4 * 480 - 9120),
     .LeaveTaken = 8,
     .LeaveLeft = 66 - 8,
     .Days = {{D(2027, 1, 6), 0, 0, 0, "Heilige Drei Könige", "Urlaub"},
              {D(2027, 1, 7), 480, 480, 0, "", "Urlaub"}}},
    {.Name = "unpaid days owe nothing, time off in lieu credits nothing",
     .Absences = {Absent(D(2026, 12, 1), D(2026, 12, 4), TAbsenceKind::Unbezahlt),
                  Absent(D(2026, 12, 7), D(2026, 12, 7), TAbsenceKind::Freizeitausgleich),
                  Absent(D(2026, 12, 8), D(2026, 12, 8), TAbsenceKind::Unbezahlt, true)},
     .Soll = 10560 - 4 * 480 - 240,
     .Saldo = -(10560 - 4 * 480 - 240),
     .SaldoTotal = -(10560 - 4 * 480 - 240),
     .Days = {{D(2026, 12, 7), 480, 0, -480, "", "Freizeitausgleich"},
              {D(2026, 12, 8), 240, 0, -240, "", "Unbezahlt (halb)"}}},
    {.Name = "Saldo gesamt from the first month with a booking",
     .Ist = {{D(2026, 11, 2), 600}},
     .Soll = 10560,
     .Saldo = -10560,
     // November: 21 weekdays, 1.11. a Sunday
     .SaldoTotal = (600 - 21 * 480) - 10560},
    {.Name = "a start balance replaces the earlier months",
     .Balances = {{1, D(2026, 12, 14), 1000}},
     .Ist = {{D(2026, 11, 2), 600}, {D(2026, 12, 1), 480}},
     .Soll = 10560,
     .IstSum = 480,
     .Saldo = 480 - 10560,
     // 14.12. to 31.12.: 13 weekdays less 25.12.
     .SaldoTotal = 1000 - 13 * 480 + 480 - 480},
    {.Name = "MiLoG note above half the month's Soll",
     .Sollzeit = "8:00,0,0,0,0,0,0",
     .Balances = {{1, D(2026, 12, 1), 961}},
     .Ist = {{D(2026, 12, 7), 480},
             {D(2026, 12, 14), 480},
             {D(2026, 12, 21), 480},
             {D(2026, 12, 28), 480}},
     .Soll = 1920,
     .IstSum = 1920,
     .SaldoTotal = 961,
     .Notes = {MiLoGNote}},
    {.Name = "no MiLoG note at exactly half",
     .Sollzeit = "8:00,0,0,0,0,0,0",
     .Balances = {{1, D(2026, 12, 1), 960}},
     .Ist = {{D(2026, 12, 7), 480},
             {D(2026, 12, 14), 480},
             {D(2026, 12, 21), 480},
             {D(2026, 12, 28), 480}},
     .Soll = 1920,
     .IstSum = 1920,
     .SaldoTotal = 960},
};

// Runs MonthAndDays once for each entry of Cases.
class AccountCaseTest : public testing::TestWithParam<TAccountCase>
{};

TEST_P(AccountCaseTest, MonthAndDays)
{
    const TAccountCase& c = GetParam();
    TzeSettings settings;
    settings.Bundesland = "BY";
    // Bavaria decides which holidays fall in the month, e.g. 6.1. in the January case.
    settings.Sollzeit = c.Sollzeit;
    settings.Betriebstage = c.CompanyDays;
    TAccountData data;
    std::string error;
    // ASSERT stops the case at the first setter that refuses its input, with that setter's
    // message, before any total is compared.
    for (const TTargetPeriod& t : c.Targets)
        ASSERT_TRUE(SetTargetPeriod(data, t, error)) << error;
    for (const TAbsence& a : c.Absences)
        ASSERT_TRUE(AddAbsence(data, a, error)) << error;
    for (const TLeaveEntitlement& l : c.Leave)
        ASSERT_TRUE(SetLeaveEntitlement(data, l, error)) << error;
    for (const TStartBalance& b : c.Balances)
        ASSERT_TRUE(SetStartBalance(data, b, error)) << error;
    const TDailyMinutes ist(c.Ist.begin(), c.Ist.end());
    const TAccountCalendar calendar(settings, data);
    // A calendar problem would mean the case's own inputs conflict, which would make the expected
    // totals meaningless.
    EXPECT_TRUE(calendar.Problems().empty());

    const TAccountMonth m = ComputeAccountMonth(calendar, 1, c.Year, c.Month, ist);
    EXPECT_EQ(m.Soll, c.Soll);
    EXPECT_EQ(m.Ist, c.IstSum);
    EXPECT_EQ(m.Credit, c.Credit);
    EXPECT_EQ(m.Saldo, c.Saldo);
    EXPECT_EQ(m.SaldoTotal, c.SaldoTotal);
    EXPECT_EQ(m.LeaveTakenHalfDays, c.LeaveTaken);
    EXPECT_EQ(m.LeaveLeftHalfDays, c.LeaveLeft);
    EXPECT_EQ(m.SickHalfDays, c.Sick);
    EXPECT_EQ(m.Notes, c.Notes);
    for (const TDayCheck& check : c.Days) {
        // Days are found by date, so a missing day stops this case instead of reading past the
        // end.
        const auto day = std::find_if(m.Days.begin(), m.Days.end(),
                                      [&](const TAccountDay& d) { return d.Date == check.Date; });
        ASSERT_NE(day, m.Days.end());
        // The formatted date labels each failed comparison with the day it belongs to.
        const std::string date = FormatDateTime("dd.mm.yyyy", check.Date);
        EXPECT_EQ(day->Soll, check.Soll) << date;
        EXPECT_EQ(day->Credit, check.Credit) << date;
        EXPECT_EQ(day->Saldo, check.Saldo) << date;
        EXPECT_EQ(HolidayText(*day), check.Holiday) << date;
        EXPECT_EQ(AbsenceText(*day), check.Absence) << date;
    }
}

// Test names are built from the index because the case names contain spaces, which parameter names
// may not.
INSTANTIATE_TEST_SUITE_P(Cases, AccountCaseTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TAccountCase>& param) {
                             return "case" + std::to_string(param.index);
                         });

// Every refused change must fail, name the offending value in its message, and leave the data
// exactly as before.
TEST(AccountDataTest, RefusedChangesNameTheValueAndChangeNothing)
{
    TAccountData data;
    std::string error;
    ASSERT_TRUE(
        AddAbsence(data, {1, D(2026, 12, 1), D(2026, 12, 5), TAbsenceKind::Urlaub, false}, error));
    ASSERT_TRUE(SetTargetPeriod(data, {1, D(2026, 1, 1), FullTime}, error));
    // A copy to compare with after each refused change; the data holds one absence and one target
    // period.
    const TAccountData before = data;
    struct TCase
    {
        const char* Name;
        std::function<bool(TAccountData&, std::string&)> Change;
        // Text that must appear in the error. For an overlap it is the existing absence's range,
        // not the new one.
        const char* Named;
    } cases[] = {
        {"ends before it starts",
         [](TAccountData& d, std::string& e) {
             return AddAbsence(d, {2, D(2026, 12, 9), D(2026, 12, 8), TAbsenceKind::Krank, false},
                               e);
         },
         "08.12.2026"},
        {"overlaps an absence of the same employee",
         [](TAccountData& d, std::string& e) {
             return AddAbsence(d, {1, D(2026, 12, 5), D(2026, 12, 6), TAbsenceKind::Krank, false},
                               e);
         },
         "01.12.2026 bis 05.12.2026"},
        {"date after 2099",
         [](TAccountData& d, std::string& e) {
             // Dates in 2100 and in 1899 are both refused, so only 1900 to 2099 is accepted.
             return SetStartBalance(d, {1, D(2100, 1, 1), 0}, e);
         },
         "01.01.2100"},
        {"date before 1900",
         [](TAccountData& d, std::string& e) {
             return SetTargetPeriod(d, {1, D(1899, 12, 31), FullTime}, e);
         },
         "31.12.1899"},
        {"more than 24 hours",
         [](TAccountData& d, std::string& e) {
             return SetTargetPeriod(d, {1, D(2026, 2, 1), {480, 1441, 0, 0, 0, 0, 0}}, e);
         },
         "1441"},
        {"removing part of an absence",
         [](TAccountData& d, std::string& e) {
             // The range 3.12. to 9.12. covers only part of the absence from 1.12. to 5.12., so
             // nothing is removed and that absence is named.
             return RemoveAbsences(d, 1, D(2026, 12, 3), D(2026, 12, 9), e);
         },
         "01.12.2026 bis 05.12.2026"},
    };
    for (const TCase& c : cases) {
        // Cleared so that the search below sees only this case's message.
        error.clear();
        EXPECT_FALSE(c.Change(data, error)) << c.Name;
        EXPECT_NE(error.find(c.Named), std::string::npos) << c.Name << ": " << error;
        EXPECT_EQ(data, before) << c.Name;
    }
    // Another employee may be absent on the same days.
    EXPECT_TRUE(
        AddAbsence(data, {2, D(2026, 12, 1), D(2026, 12, 5), TAbsenceKind::Krank, false}, error));
    int removed = 0;
    // 30.11. to 31.12. covers the whole absence of employee 1; the optional count reports the one
    // removal, and employee 2's absence on the same days stays.
    EXPECT_TRUE(RemoveAbsences(data, 1, D(2026, 11, 30), D(2026, 12, 31), error, &removed));
    EXPECT_EQ(removed, 1);
    ASSERT_EQ(data.Absences.size(), 1u);
    EXPECT_EQ(data.Absences[0].Employee, 2);
}

// Seven comma-separated values, as h:mm or plain minutes, with spaces allowed; 24:00 (1440) is the
// largest. An error names the value and its weekday.
TEST(AccountDataTest, WeekMinutes)
{
    struct TCase
    {
        const char* Text;
        bool Valid;
        TWeekMinutes Minutes;
        const char* Named; // in the error
    } cases[] = {
        {"8:00,8:00,8:00,8:00,6:30,0,0", true, {480, 480, 480, 480, 390, 0, 0}, ""},
        {"480, 480,480,480,480,0,0", true, FullTime, ""},
        {"24:00,0,0,0,0,0,1440", true, {1440, 0, 0, 0, 0, 0, 1440}, ""},
        {"8:00,8:00,8:00,8:00,8:00,0", false, {}, "sieben"},
        {"8:00,-60,8:00,8:00,8:00,0,0", false, {}, "\"-60\" für Di ist negativ"},
        {"8:00,8:00,24:01,8:00,8:00,0,0", false, {}, "\"24:01\" für Mi ist mehr als 24"},
        {"8:00,8:00,8:00,acht,8:00,0,0", false, {}, "\"acht\" für Do"},
        {"8:75,8:00,8:00,8:00,8:00,0,0", false, {}, "\"8:75\""},
    };
    for (const TCase& c : cases) {
        TWeekMinutes m{};
        std::string error;
        EXPECT_EQ(ParseWeekMinutes(c.Text, m, error), c.Valid) << c.Text;
        if (c.Valid)
            EXPECT_EQ(m, c.Minutes) << c.Text;
        else
            EXPECT_NE(error.find(c.Named), std::string::npos) << c.Text << ": " << error;
    }
    // Formatting writes zero as plain 0 and every other value as h:mm, so 5 minutes become 0:05.
    EXPECT_EQ(WeekMinutesText({480, 450, 0, 1440, 5, 0, 0}), "8:00,7:30,0,24:00,0:05,0,0");
}

TEST(AccountDataTest, FilesRoundTripByteForByte)
{
    const std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) / "account-files-roundtrip";
    // Starts from an empty directory even when an earlier run left files behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    TAccountData data;
    std::string error;
    // The December period is set before the January one; the file below lists them by date all the
    // same.
    ASSERT_TRUE(SetTargetPeriod(data, {1002, D(2026, 12, 16), HalfTime}, error));
    ASSERT_TRUE(
        SetTargetPeriod(data, {1002, D(2026, 1, 1), {480, 480, 480, 480, 390, 0, 0}}, error));
    // Entitlement and carry-over in half days: 55 and 3 are written as 27,5 and 1,5 days with a
    // decimal comma.
    ASSERT_TRUE(SetLeaveEntitlement(data, {1002, 2026, 55, 3}, error));
    ASSERT_TRUE(SetStartBalance(data, {1001, D(2026, 1, 1), -125}, error));
    ASSERT_TRUE(AddAbsence(
        data, {1002, D(2026, 12, 2), D(2026, 12, 2), TAbsenceKind::Berufsschule, true}, error));
    for (TAccountFile f : {TAccountFile::Targets, TAccountFile::Leave, TAccountFile::Balances,
                           TAccountFile::Absences})
        SaveAccountFile(dir, data, f);

    auto bytes = [&](TAccountFile f) {
        std::ifstream in(dir / AccountFileName(f), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Each file is a header line plus semicolon-separated rows with ISO dates, ending in a plain
    // newline.
    EXPECT_EQ(bytes(TAccountFile::Targets), "Pers.-Nr.;Ab;Mo;Di;Mi;Do;Fr;Sa;So\n"
                                            "1002;2026-01-01;8:00;8:00;8:00;8:00;6:30;0;0\n"
                                            "1002;2026-12-16;4:00;4:00;4:00;4:00;4:00;0;0\n");
    EXPECT_EQ(bytes(TAccountFile::Leave), "Pers.-Nr.;Jahr;Tage;Übertrag\n1002;2026;27,5;1,5\n");
    EXPECT_EQ(bytes(TAccountFile::Balances), "Pers.-Nr.;Datum;Minuten\n1001;2026-01-01;-125\n");
    EXPECT_EQ(bytes(TAccountFile::Absences),
              "Pers.-Nr.;Von;Bis;Art;Umfang\n1002;2026-12-02;2026-12-02;Berufsschule;halb\n");

    // Loading must give equal data, and formatting the loaded data must give the saved bytes
    // again.
    const TAccountData read = LoadAccountData(dir);
    EXPECT_EQ(read, data);
    for (TAccountFile f : {TAccountFile::Targets, TAccountFile::Leave, TAccountFile::Balances,
                           TAccountFile::Absences})
        EXPECT_EQ(FormatAccountFile(read, f), bytes(f)) << AccountFileName(f);

    // A line that cannot be read is an error naming it, never dropped.
    {
        // An absence that ends before it starts, in the second line of the file after the header.
        std::ofstream out(dir / AccountFileName(TAccountFile::Absences), std::ios::binary);
        out << "Pers.-Nr.;Von;Bis;Art;Umfang\n1002;2026-12-02;2026-12-01;Urlaub;ganz\n";
    }
    try {
        LoadAccountData(dir);
        ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
        // The error names the file and the line, and loading does not skip the line.
        EXPECT_NE(std::string(e.what()).find("Abwesenheiten.csv, Zeile 2"), std::string::npos)
            << e.what();
    }
    // Removes the directory again so later runs start clean.
    std::filesystem::remove_all(dir);
}

TEST(AccountSettingsTest, StateTargetAndCompanyDaysRoundTrip)
{
    TTempDir dir;
    const QLocale german(QLocale::German, QLocale::Germany);
    // CRLF line ends and a foreign key (OldItems) check that saving keeps the file's own layout.
    const std::string file = "[config]\r\nOldItems=30\r\nBundesland=BY\r\n"
                             "Sollzeit=8:00,8:00,8:00,8:00,6:00,0,0\r\n\r\n"
                             "[Betriebstage]\r\n24.12.=halb\r\n2026-12-28=frei\r\n";
    WriteFileBytes(dir / SettingsFileName, file);
    TRecordingDialogs ui;
    TzeSettings s;
    // The recording dialogs take any message loading shows instead of a real window.
    LoadSettings(s, dir.Path(), ui, german);
    EXPECT_EQ(s.Bundesland, "BY");
    EXPECT_EQ(s.Sollzeit, "8:00,8:00,8:00,8:00,6:00,0,0");
    const std::vector<std::pair<std::string, std::string>> days = {{"24.12.", "halb"},
                                                                   {"2026-12-28", "frei"}};
    EXPECT_EQ(s.Betriebstage, days);

    // Saved unchanged: the account's keys and lines keep their place and bytes.
    SaveSettings(s, dir.Path(), german);
    const std::string saved = ReadFileBytes(dir / SettingsFileName);
    EXPECT_NE(saved.find("Bundesland=BY\r\nSollzeit=8:00,8:00,8:00,8:00,6:00,0,0\r\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("[Betriebstage]\r\n24.12.=halb\r\n2026-12-28=frei\r\n"), std::string::npos)
        << saved;
    // A second save of the same settings must produce exactly the same bytes.
    SaveSettings(s, dir.Path(), german);
    EXPECT_EQ(ReadFileBytes(dir / SettingsFileName), saved);

    // A company day taken out is gone from the file.
    s.Betriebstage.pop_back();
    SaveSettings(s, dir.Path(), german);
    TzeSettings again;
    LoadSettings(again, dir.Path(), ui, german);
    EXPECT_EQ(again.Betriebstage, (std::vector<std::pair<std::string, std::string>>{days[0]}));

    // A file without an account gets none of the keys.
    TTempDir plain;
    // Default settings with no account values must not write empty Bundesland, Sollzeit or
    // Betriebstage entries.
    SaveSettings(TzeSettings{}, plain.Path(), german);
    const std::string fresh = ReadFileBytes(plain / SettingsFileName);
    EXPECT_EQ(fresh.find("Bundesland"), std::string::npos);
    EXPECT_EQ(fresh.find("Sollzeit"), std::string::npos);
    EXPECT_EQ(fresh.find("Betriebstage"), std::string::npos);
}

} // namespace
