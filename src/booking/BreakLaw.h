#pragma once

#include "persist/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

class TzeProjektBuchungslist;
struct TzeSettings;

// The break-law check (Arbeitszeitgesetz §4 and §5). It only warns: nothing
// it finds changes what the export writes.
//
// Per employee and working day, more than 6 hours of work need at least 30
// minutes of breaks and more than 9 hours at least 45. The breaks are the
// break minutes of the working-time rules plus every gap of at least 15
// minutes between the day's bookings (shorter gaps are no break in the
// law's sense); the work is the time the day's bookings cover (overlaps
// counted once) less the rules' break minutes. Less than 11 hours between
// the end of one working day and the begin of the employee's next one is
// noted as too short a rest.

// One booking as the check sees it: the times the export writes, counted
// in whole minutes as written (hh:nn).
struct TWorkSpan
{
    int32_t Employee = 0;
    TDateTime Date = 0;   // the working day: the date of the stored begin
    int64_t Begin = 0;    // minutes since 30.12.1899 00:00
    int64_t End = 0;      // likewise; at or before Begin counts nothing
    int BreakMinutes = 0; // of the working-time rules
};

struct TBreakLawWarning
{
    enum class TKind
    {
        Break, // §4: too little break for the day's work
        Rest   // §5: too short a rest before the day
    };
    TKind Kind = TKind::Break;
    int32_t Employee = 0;
    TDateTime Date = 0; // the working day the warning is about

    // Break: the day's work and breaks and the breaks required (30 or 45).
    int WorkMinutes = 0;
    int BreakMinutes = 0;
    int RequiredMinutes = 0;

    // Rest: end of the previous working day, begin of this one (minutes
    // since 30.12.1899 as in TWorkSpan) and the rest between them.
    int64_t PreviousEnd = 0;
    int64_t Begin = 0;
    int RestMinutes = 0;
};

// The spans of every complete booking of the list, current and exported,
// with the times of the working-time rules (first/last of day taken from
// the whole list). Raises the rules' error for a rounding mode outside
// 0 ... 4.
std::vector<TWorkSpan> WorkSpans(const TzeProjektBuchungslist& bookings,
                                 const TzeSettings& settings);

// Checks every working day of spans whose date lies in from ... to (whole
// days, both included); the rest before such a day is measured from the
// employee's previous working day even when that lies before from. The
// warnings come by employee, then date, a day's break warning before its
// rest warning.
std::vector<TBreakLawWarning> CheckBreakLaw(std::vector<TWorkSpan> spans, TDateTime from,
                                            TDateTime to);

// The finding in words, without employee and date, e.g. "6:01 Std. Arbeit
// mit 29 Min. Pause: bei mehr als 6 Std. sind mindestens 30 Min. Pause
// vorgeschrieben (§ 4 ArbZG)".
std::string BreakLawWarningText(const TBreakLawWarning& warning);

// Minutes as hours and minutes: 361 gives "6:01".
std::string HoursMinutes(int64_t minutes);
