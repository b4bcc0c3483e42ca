#pragma once

#include "booking/TimeAccount.h"
#include "booking/WorkRecords.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TzeMasterData;
class TzeProjektBuchungslist;
struct TzeSettings;

// The two reports over the working-time records, as data and as tables of
// texts: the time record per employee and day ("Arbeitszeitnachweis") and
// the hours per order. quarnelctl and the printed form read the same
// tables. The lists are only read.

struct TTimesReport
{
    TDateTime From = 0, To = 0;
    struct TWeek
    {
        int Year = 0, Week = 0;        // ISO 8601
        TDateTime First = 0, Last = 0; // the week's days inside the period
        int WorkMinutes = 0, PauseMinutes = 0;
    };
    struct TEmployee
    {
        int32_t Nr = 0;
        std::string Name;
        // By date; days of notes only (Bookings 0) included. The notes
        // hold the break-law warnings of the day as well.
        std::vector<TWorkDay> Days;
        std::vector<TWeek> Weeks;
        int WorkMinutes = 0, PauseMinutes = 0, WorkingDays = 0;
        // With the time account, for an employee with a target in the
        // period: the account's day of every date of the period. Days that
        // have a Soll, an absence or a holiday are in Days too (Bookings 0
        // when nothing was booked).
        std::map<TDateTime, TAccountDay> Account;
        // The month's account when the period is one calendar month.
        std::optional<TAccountMonth> AccountMonth;
    };
    std::vector<TEmployee> Employees; // by name, then number
};

// The records of the days from ... to (both included) of all employees or
// of one. today is the date of the export's clock reading (which current
// bookings the export would write). With account, every employee with a
// target in the period is in the report as well (see TEmployee::Account).
TTimesReport BuildTimesReport(const TzeProjektBuchungslist& bookings, const TzeSettings& settings,
                              const TzeMasterData& data, TDateTime today, TDateTime from,
                              TDateTime to, std::optional<int32_t> employee = std::nullopt,
                              const TAccountData* account = nullptr);

struct TOrdersReport
{
    TDateTime From = 0, To = 0;
    struct TLine
    {
        int32_t Nr = 0;
        std::string Name;
        std::string CostCentre;
        int Minutes = 0, Bookings = 0;
    };
    struct TEmployeeSum
    {
        int32_t Nr = 0;
        std::string Name;
        int Minutes = 0;
    };
    struct TOrder
    {
        std::string Project, Betreff, Kunde;
        std::vector<TLine> Lines;            // by employee name, cost centre
        std::vector<TEmployeeSum> Employees; // by name
        int Minutes = 0, Bookings = 0;
    };
    std::vector<TOrder> Orders; // by project
    int Minutes = 0;
};

// Subject and customer of a project's ERP document; empty texts when none.
using TDocumentTexts = std::function<std::pair<std::string, std::string>(const std::string&)>;

// The hours per order of the days from ... to; projectPrefix, when not
// empty, keeps the projects whose stored code begins with it (letter case
// ignored).
TOrdersReport BuildOrdersReport(const TzeProjektBuchungslist& bookings, const TzeSettings& settings,
                                const TzeMasterData& data, TDateTime today, TDateTime from,
                                TDateTime to, const std::string& projectPrefix,
                                const TDocumentTexts& documents);

// A stored project code begins with prefix, letter case ignored.
bool ProjectCodeMatches(const std::string& code, const std::string& prefix);
// Some booking of the list, current or archived, has a project code that
// begins with prefix.
bool AnyProjectMatches(const TzeProjektBuchungslist& bookings, const std::string& prefix);

// The first and the last day of the calendar month that holds day.
std::pair<TDateTime, TDateTime> MonthOf(TDateTime day);
// The first and the last day of the calendar month before today's: the
// period a report covers when none is asked for.
std::pair<TDateTime, TDateTime> PreviousMonth(TDateTime today);

// An employee a time record can be made for.
struct TReportEmployee
{
    int32_t Nr = 0;
    std::string Name;
};
// The employees of the master data and those only the bookings know
// (positive numbers, named as the reports name them), each number once, by
// name, then number.
std::vector<TReportEmployee> ReportEmployees(const TzeMasterData& data,
                                             const TzeProjektBuchungslist& bookings);

// "Pers.-Nr.", "Mitarbeiter", "Datum", "Beginn", "Ende", "Pause (Min.)",
// "Arbeitszeit (Min.)", "Soll (Min.)", "Abwesenheit", "Feiertag",
// "Buchungen", "Hinweise".
std::vector<std::string> TimesReportHeaders();
// One row per employee and day with counted bookings, and per day of the
// account with a Soll, an absence or a holiday, in report order.
std::vector<std::vector<std::string>> TimesReportRows(const TTimesReport& report);

// The rows of a report one at a time, in report order, for writers that
// never hold the whole table; valid while the report lives.
class TReportRowCursor
{
public:
    virtual ~TReportRowCursor() = default;
    // Back to before the first row.
    virtual void Rewind() = 0;
    // To the next row; false after the last.
    virtual bool Next() = 0;
    // The current row's texts, one per header.
    virtual void Row(std::vector<std::string>& row) const = 0;
};
std::unique_ptr<TReportRowCursor> TimesReportCursor(const TTimesReport& report);
std::unique_ptr<TReportRowCursor> OrdersReportCursor(const TOrdersReport& report);
// The rows of BuildOrdersReport's report without building it: the summed
// lines hold only their numbers, so a year's report costs little more than
// the lists. orders, when given, receives the number of orders.
std::unique_ptr<TReportRowCursor>
OrdersReportLines(const TzeProjektBuchungslist& bookings, const TzeSettings& settings,
                  const TzeMasterData& data, TDateTime today, TDateTime from, TDateTime to,
                  const std::string& projectPrefix, TDocumentTexts documents,
                  size_t* orders = nullptr);

// "Projekt", "Betreff", "Kunde", "Pers.-Nr.", "Mitarbeiter", "Kostenstelle",
// "Minuten", "Buchungen".
std::vector<std::string> OrdersReportHeaders();
std::vector<std::vector<std::string>> OrdersReportRows(const TOrdersReport& report);

// The reports as plain text for a terminal: hours as h:mm, sums per ISO
// week and employee, the period's notes; per order its lines, the sums per
// employee and order, and the period's total. Lines end with '\n'.
std::string TimesReportText(const TTimesReport& report);
std::string OrdersReportText(const TOrdersReport& report);

// Texts the text and the printed form share.
std::string TimesReportTitle(const TTimesReport& report); // "Arbeitszeitnachweis Dezember 2026"
std::string PeriodText(TDateTime from, TDateTime to);     // "01.12.2026 bis 31.12.2026"
// "Stunden je Auftrag 01.12.2026 bis 31.12.2026"
std::string OrdersReportTitle(const TOrdersReport& report);
std::string WeekText(const TTimesReport::TWeek& week); // "KW 49 (30.11.–06.12.2026)"
std::string DayText(TDateTime date);                   // "Mo 07.12.2026"
// A day's begin or end as "hh:nn" from the day's midnight; 24:00 stays, a
// time on a later date shows its own time of day.
std::string DayTimeText(TDateTime date, TMinuteStamp stamp);
