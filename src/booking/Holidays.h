#pragma once

#include "persist/DateTime.h"

#include <string>
#include <utility>
#include <vector>

// The statutory public holidays of the German federal states and the
// company's own days off, for any year from 1900 to 2099. Easter follows the
// Gregorian computus; every other holiday is a fixed date or a fixed
// distance from Easter. Holidays that only some communities of a state keep
// are no statutory holidays of the state: an installation enters them as
// company days.

// The state codes in their usual order: BW, BY, BE, BB, HB, HH, HE, MV, NI,
// NW, RP, SL, SN, ST, SH, TH.
const std::vector<std::string>& FederalStates();
// text is one of the codes (upper case as written).
bool IsFederalState(const std::string& text);
// "Unbekanntes Bundesland \"XX\" (BW, BY, ...)."
std::string UnknownStateText(const std::string& text);

// The years whose days the account and the holiday tables know.
inline constexpr int FirstCalendarYear = 1900;
inline constexpr int LastCalendarYear = 2099;

TDateTime EasterSunday(int year);

struct THoliday
{
    TDateTime Date = 0;
    std::string Name;
    bool Half = false;       // a half day off (company days only)
    bool CompanyDay = false; // from [Betriebstage], not from the law

    bool operator==(const THoliday&) const = default;
};

// The statutory holidays of the year in the state, by date. An empty state
// gives the nationwide ones only.
std::vector<THoliday> StatutoryHolidays(int year, const std::string& state);

// One line of [Betriebstage]: "24.12." (every year) or "2026-12-28" /
// "28.12.2026" (that day only) as the key, "frei" (also "ganz") or "halb" as
// the value.
struct TCompanyDay
{
    int Year = 0; // 0: every year
    int Month = 0, Day = 0;
    bool Half = false;
};
// False with error naming the key or the value when the line cannot be read.
bool ParseCompanyDay(const std::string& key, const std::string& value, TCompanyDay& day,
                     std::string& error);
// The readable lines of [Betriebstage]; errors, when given, receives one
// message per line that is not.
std::vector<TCompanyDay> CompanyDays(const std::vector<std::pair<std::string, std::string>>& lines,
                                     std::vector<std::string>* errors = nullptr);

inline constexpr const char* CompanyDayName = "Betriebstag";

// The statutory holidays of the state and the company days of the year, by
// date. A company day on a statutory holiday leaves the holiday (a whole
// day) as it is; a company day that does not exist in the year (29.02.) is
// left out.
std::vector<THoliday> HolidaysOfYear(int year, const std::string& state,
                                     const std::vector<TCompanyDay>& companyDays);
