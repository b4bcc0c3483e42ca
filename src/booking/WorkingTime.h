#pragma once

#include "persist/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TzeSettings;
class TzeProjektBuchung;
class TzeProjektBuchungslist;

// The working-time rules: core working time with a tolerance, rounding of
// the first and the last booking of an employee's day, and break minutes.
// They are applied to the times as they are exported and never change the
// stored booking.

inline constexpr int64_t MSecsPerDayInt = 86400000;

// A moment as the rules handle it: a date and the time of day in
// milliseconds. The time of day may be exactly 24:00 (MSecs ==
// MSecsPerDayInt): rounding up in the last minute or grid step of hour 23
// ends a booking at midnight of its own date, which the export writes as
// "24:00" instead of wrapping to "00:00" before the booking's begin.
struct TDayTime
{
    TDateTime Date = 0; // whole days
    int64_t MSecs = 0;  // 0 ... MSecsPerDayInt

    // Splits a stored value; the time is rounded to the millisecond first,
    // and a value that rounds up to midnight belongs to the next date.
    static TDayTime FromDateTime(TDateTime value);
    TDateTime ToDateTime() const { return Date + static_cast<double>(MSecs) / MSecsPerDay; }
    bool Is24() const { return MSecs >= MSecsPerDayInt; }
    // "hh:nn" with leading zeros; seconds are dropped, not rounded; 24:00
    // stays "24:00".
    std::string HourMinute() const;

    friend bool operator==(const TDayTime&, const TDayTime&) = default;
};

// The same date with the time of day rounded to whole minutes: seconds
// above 30 round up, 30 and below round down, milliseconds are dropped.
// From 23:59:31 on the result is the following midnight.
TDateTime RoundToMinute(TDateTime time);
// The same on a split moment; from 23:59:31 on the result is 24:00 of the
// same date.
TDayTime RoundToMinute(const TDayTime& time);

// Two times of day on the grid of a rounding mode (0 full hour, 1 half
// hour, 2 quarter hour, 3 ten minutes, 4 five minutes): Down at or before
// the minute-rounded time of day, Up one grid step later. Up is 24:00 (1.0)
// in the last step of hour 23; a time that rounds to 24:00 has both at
// 24:00. A grid outside 0 ... 4 raises "unbekannter Index für Zeitrundung
// erste/letzte Buchung".
struct TRoundingCandidates
{
    TDateTime Down = 0;
    TDateTime Up = 0;
};
TRoundingCandidates RoundingCandidates(TDateTime time, int grid);

struct TFirstAndLast
{
    bool First = false;
    bool Last = false;
};

// The first/last flags of every booking of the list, index for index,
// exported, incomplete and open ones included. A booking is first unless
// another of the same employee begins on the same date at a strictly
// earlier time of day, and last unless another ends on the same date
// strictly later. Runs in linear time (grouped by employee and date).
// Changes nothing, so a preview can use it on a list it must not touch.
std::vector<TFirstAndLast> FirstAndLastOfDay(const TzeProjektBuchungslist& bookings);

// The same test prepared once for a list, for a caller that walks the
// list anyway: one pass over the bookings here, then Of for each. The list
// must not change in between.
class TFirstAndLastOfDay
{
public:
    explicit TFirstAndLastOfDay(const TzeProjektBuchungslist& bookings);
    ~TFirstAndLastOfDay();
    TFirstAndLastOfDay(const TFirstAndLastOfDay&) = delete;
    TFirstAndLastOfDay& operator=(const TFirstAndLastOfDay&) = delete;

    TFirstAndLast Of(const TzeProjektBuchung& booking) const;

private:
    class TDayBounds;
    std::unique_ptr<TDayBounds> FBounds;
};

// Sets IsFirstOfDay and IsLastOfDay of every booking of the list to the
// flags of FirstAndLastOfDay.
void MarkFirstAndLast(TzeProjektBuchungslist& bookings);

struct TExportTimes
{
    TDayTime Begin;
    TDayTime End;
    int BreakMinutes = 0;
};

// What each rule did to one booking's times, for a preview that shows it.
struct TExportTimesSteps
{
    TDayTime StoredBegin, StoredEnd;
    // Rule 1 ran (core time with Runden): the times rounded to the minute
    // and, where they lay within the tolerance, pulled onto the core times.
    bool CoreApplied = false;
    bool BeginOnCore = false, EndOnCore = false;
    TDayTime CoreBegin, CoreEnd; // after rule 1
    // Rule 2 ran for the begin (first booking) or the end (last booking).
    bool BeginRounded = false, EndRounded = false;
    struct TBreak
    {
        int Index;             // 1 Frühstückspause, 2 Mittagspause, 3 Kaffeepause
        TDateTime Start, Stop; // times of day
        int Minutes;
    };
    std::vector<TBreak> Breaks; // the breaks counted, in order
};

// Applies core time, first/last rounding and breaks, in that order, to the
// booking's Begin and End. Rule 2 reads flags (the booking's own
// IsFirstOfDay/IsLastOfDay in the first form, set by MarkFirstAndLast). The
// begin is never moved to 24:00: where rounding would take it there it
// keeps its own time. steps, when given, receives what each rule did.
// Raises the grid error of RoundingCandidates for a rounding mode outside
// 0 ... 4.
TExportTimes ExportTimes(const TzeProjektBuchung& booking, const TzeSettings& settings);
TExportTimes ExportTimes(const TzeProjektBuchung& booking, const TzeSettings& settings,
                         TFirstAndLast flags, TExportTimesSteps* steps = nullptr);
