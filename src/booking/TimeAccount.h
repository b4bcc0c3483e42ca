#pragma once

#include "booking/AccountData.h"
#include "booking/Holidays.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct TzeMasterData;
class TzeProjektBuchungslist;
struct TzeSettings;

// The employee's time account: what a day owes (Soll), what an absence
// credits (Gutschrift), what was worked (Ist, the day's Arbeitszeit of the
// working-time record) and the balance, per day and per month, with the
// leave and sick days. The window, quarnelctl and the printed record all
// read it from here.

// The calendar an installation's account is computed in: the federal
// state's holidays and the company days of Quarnel.ini, the default target
// (Sollzeit) and the employees' target periods. data must outlive it.
class TAccountCalendar
{
public:
    TAccountCalendar(const TzeSettings& settings, const TAccountData& data);

    // The holiday or company day of the date, or null.
    const THoliday* Holiday(TDateTime date) const;
    // The target of the employee on the date: the period begun last on or
    // before it, else the installation's default; none without either.
    std::optional<TWeekMinutes> Target(int32_t employee, TDateTime date) const;
    // Some day of the month has a target for the employee.
    bool HasTarget(int32_t employee, int year, int month) const;
    // What of the settings could not be read (an unknown state, a bad
    // Sollzeit, a bad company day), one message each; the account goes on
    // without it.
    const std::vector<std::string>& Problems() const { return FProblems; }
    const TAccountData& Data() const { return FData; }

private:
    const TAccountData& FData;
    std::string FState;
    std::vector<TCompanyDay> FCompanyDays;
    std::optional<TWeekMinutes> FDefault;
    std::vector<std::string> FProblems;
    mutable std::map<int, std::vector<THoliday>> FYears;
};

struct TAccountDay
{
    TDateTime Date = 0;
    int Soll = 0, Ist = 0, Credit = 0, Saldo = 0;
    bool Worked = false; // counted bookings on the day
    // Copies, so that a day outlives the calendar it was computed in.
    std::optional<THoliday> Holiday;
    std::optional<TAbsence> Absence;
};
// "Urlaub", "Krank (halb)"; empty without an absence.
std::string AbsenceText(const TAccountDay& day);
// "Neujahr", "Betriebstag (halb)"; empty on other days.
std::string HolidayText(const TAccountDay& day);

// The day's Ist minutes of one employee, by date (days with counted
// bookings only).
using TDailyMinutes = std::map<TDateTime, int>;

// One day of the employee's account.
TAccountDay AccountDay(const TAccountCalendar& calendar, int32_t employee, TDateTime date,
                       const TDailyMinutes& ist);

struct TAccountMonth
{
    int32_t Nr = 0;
    std::string Name;
    int Year = 0, Month = 0;
    std::vector<TAccountDay> Days; // every day of the month
    int Soll = 0, Ist = 0, Credit = 0, Saldo = 0;
    int SaldoTotal = 0;
    TDateTime SaldoFrom = 0; // the day Saldo gesamt counts from
    int LeaveTakenHalfDays = 0;
    // The year's entitlement and carry less the leave taken up to the
    // month's end; none without an entitlement for the year.
    std::optional<int> LeaveLeftHalfDays;
    int SickHalfDays = 0;
    std::vector<std::string> Notes;
};

inline constexpr const char* MiLoGNote =
    "MiLoG § 2: Arbeitszeitkonto über 50 % der vereinbarten Arbeitszeit";

// The employee's month. ist holds the days up to the month's end (earlier
// months too: Saldo gesamt runs from the start balance, else from the first
// day of the earliest month with a counted booking or an absence, or of
// this month).
TAccountMonth ComputeAccountMonth(const TAccountCalendar& calendar, int32_t employee, int year,
                                  int month, const TDailyMinutes& ist);

// The accounts of the month: every employee of the master data with a
// target in it and everybody with counted bookings in it, or the one
// employee asked for; by name, then number. Ist as BuildTimesReport counts
// it (the same counted bookings and days).
std::vector<TAccountMonth>
BuildAccountReport(const TzeProjektBuchungslist& bookings, const TzeSettings& settings,
                   const TzeMasterData& data, const TAccountData& account, TDateTime today,
                   int year, int month, std::optional<int32_t> employee = std::nullopt);

// "Pers.-Nr.", "Mitarbeiter", "Monat", "Soll (Min.)", "Ist (Min.)",
// "Gutschrift (Min.)", "Saldo (Min.)", "Saldo gesamt (Min.)", "Urlaub
// genommen", "Urlaub Rest", "Krank (Tage)", "Hinweise".
std::vector<std::string> AccountReportHeaders();
std::vector<std::string> AccountReportRow(const TAccountMonth& month);
// "Zeitkonto 12.2026".
std::string AccountReportTitle(int year, int month);
