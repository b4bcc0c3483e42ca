#pragma once

#include "persist/DateTime.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the time account knows per employee besides the bookings: target
// hours, leave entitlements, start balances and absences. Each list lives
// in a file of its own in the installation folder (AccountFileName): UTF-8
// text, one header line, then one line per entry with fields separated by
// ';', dates as JJJJ-MM-TT, LF line ends. The program writes the entries in
// a fixed form and order, so a file read and written unchanged keeps its
// bytes. Employees are named by personnel number.

using TWeekMinutes = std::array<int, 7>; // Monday ... Sunday

// From From on (until the employee's next period) the employee owes these
// minutes per weekday.
struct TTargetPeriod
{
    int32_t Employee = 0;
    TDateTime From = 0;
    TWeekMinutes Minutes{};
    bool operator==(const TTargetPeriod&) const = default;
};

// Leave days of a year, in half days so that 27.5 days stay exact.
struct TLeaveEntitlement
{
    int32_t Employee = 0;
    int Year = 0;
    int HalfDays = 0;      // the year's entitlement
    int CarryHalfDays = 0; // carried over from the year before
    bool operator==(const TLeaveEntitlement&) const = default;
};

// The account's balance at the beginning of Date (before that day's Saldo).
struct TStartBalance
{
    int32_t Employee = 0;
    TDateTime Date = 0;
    int Minutes = 0;
    bool operator==(const TStartBalance&) const = default;
};

enum class TAbsenceKind
{
    Urlaub,
    Krank,
    Berufsschule,
    Sonderurlaub,
    Freizeitausgleich,
    Unbezahlt
};
inline constexpr int AbsenceKindCount = 6;
// "Urlaub" ... "Unbezahlt".
const char* AbsenceKindName(TAbsenceKind kind);
// The short letters of the absence grid: U, K, BS, SU, FZA, UB.
const char* AbsenceKindLetters(TAbsenceKind kind);
// By name (letter case ignored) or by letters; none for anything else.
std::optional<TAbsenceKind> AbsenceKindOf(const std::string& text);
// "Unbekannte Art \"X\" (Urlaub, Krank, ...)."
std::string UnknownKindText(const std::string& text);

// An absence on every day from From to To (both included); Half: half of
// each of those days.
struct TAbsence
{
    int32_t Employee = 0;
    TDateTime From = 0, To = 0;
    TAbsenceKind Kind = TAbsenceKind::Urlaub;
    bool Half = false;
    bool operator==(const TAbsence&) const = default;
};

struct TAccountData
{
    std::vector<TTargetPeriod> Targets;   // by employee, then From
    std::vector<TLeaveEntitlement> Leave; // by employee, then Year
    std::vector<TStartBalance> Balances;  // one per employee, by employee
    std::vector<TAbsence> Absences;       // by employee, then From
    bool operator==(const TAccountData&) const = default;
};

// The four files, in the installation folder.
enum class TAccountFile
{
    Targets,
    Leave,
    Balances,
    Absences
};
// "Sollzeiten.csv", "Urlaubsanspruch.csv", "Startsalden.csv",
// "Abwesenheiten.csv".
const char* AccountFileName(TAccountFile file);

// The file's bytes for the data's list.
std::string FormatAccountFile(const TAccountData& data, TAccountFile file);
// Reads one file's bytes into the data's list (replacing it). Raises
// EReadError naming the file and the line when a line cannot be read, so
// that nothing is dropped by a later save.
void ParseAccountFile(const std::string& bytes, TAccountFile file, TAccountData& data);

// Reads the files of dir; a missing file is an empty list. Raises
// EReadError (above) or EFOpenError when a file exists but cannot be read.
TAccountData LoadAccountData(const std::filesystem::path& dir);

// The one place where a change of the account's files is applied: writes
// the file of the list that changed as a whole, through a temporary file
// that replaces it only when complete. The caller holds the data-file lock.
// Raises EInOutError or EWriteError; the file is then as it was.
void SaveAccountFile(const std::filesystem::path& dir, const TAccountData& data, TAccountFile file);

// --- changes, each checked first: false with error naming the value, and
// the data unchanged, when refused ---

// The day's target minutes 0 ... 1440 per weekday as minutes ("480") or
// h:mm ("8:00"), seven of them separated by ','. An empty text is refused.
bool ParseWeekMinutes(const std::string& text, TWeekMinutes& minutes, std::string& error);
// Minutes as the files and the tool show them: "8:00", "7:30", "0".
std::string WeekMinutesText(const TWeekMinutes& minutes);

// A date the account can hold: 1900 ... 2099. error: "Datum 01.01.2100 liegt
// außerhalb von 1900 bis 2099."
bool CheckAccountDate(TDateTime date, std::string& error);

// Replaces the period of the employee that starts on the same day, else
// adds one.
bool SetTargetPeriod(TAccountData& data, const TTargetPeriod& period, std::string& error);
bool SetLeaveEntitlement(TAccountData& data, const TLeaveEntitlement& leave, std::string& error);
// Replaces the employee's start balance.
bool SetStartBalance(TAccountData& data, const TStartBalance& balance, std::string& error);
// Refuses an absence that ends before it starts or overlaps another of the
// same employee.
bool AddAbsence(TAccountData& data, const TAbsence& absence, std::string& error);
// Removes the employee's absences that lie within from ... to; refuses when
// one reaches over from or to (it would be cut) or none lies within.
// removed, when given, receives how many were removed.
bool RemoveAbsences(TAccountData& data, int32_t employee, TDateTime from, TDateTime to,
                    std::string& error, int* removed = nullptr);

// "2,5", "30" — half days as days.
std::string HalfDaysText(int halfDays);
// "30", "27,5" or "27.5"; false unless whole or half days from 0 to 366.
bool ParseHalfDays(const std::string& text, int& halfDays);
// "01.12.2026 bis 05.12.2026" or the one day.
std::string AbsenceRangeText(const TAbsence& absence);
