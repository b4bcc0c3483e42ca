#pragma once

#include "booking/WorkRecords.h"
#include "persist/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

class TzeProjektBuchungslist;
struct TzeSettings;

// The break-law check (Arbeitszeitgesetz §4 and §5). It only warns: nothing
// it finds changes what the export writes.
//
// Per employee and working day (the records' TWorkDay), more than 6 hours
// of work need at least 30 minutes of breaks and more than 9 hours at
// least 45. The work is the day's Arbeitszeit; the breaks are the day's
// pauses (gaps between bookings and configured breaks inside the span,
// each minute once) that last at least 15 minutes in one piece, whether or
// not the export deducts them from a booking. Less than 11 hours between
// the end of one working day and the begin of the employee's next one is
// noted as too short a rest.

struct TBreakLawWarning
{
    enum class TKind
    {
        Break,   // §4: too little break for the day's work
        Rest,    // §5: too short a rest before the day
        LongDay, // §3: more than 10 hours of work on the day
        Average, // §3: the 24 weeks up to the period's end average over 8 hours
        Sunday   // work on a Sunday (§9, to be recorded under §16(2))
    };
    TKind Kind = TKind::Break;
    int32_t Employee = 0;
    TDateTime Date = 0; // the working day the warning is about

    // Break: the day's work and breaks and the breaks required (30 or 45).
    int WorkMinutes = 0;
    int BreakMinutes = 0;
    int RequiredMinutes = 0;

    // Rest: end of the previous working day, begin of this one (minute
    // stamps) and the rest between them.
    int64_t PreviousEnd = 0;
    int64_t Begin = 0;
    int RestMinutes = 0;
};

// The counted bookings of the whole list (CountedBookings) as the check
// takes them; today is the date of the export's clock reading.
std::vector<TWorkSpan> WorkSpans(const TzeProjektBuchungslist& bookings,
                                 const TzeSettings& settings, const std::string& format,
                                 TDateTime today);

// Checks every working day (Bookings > 0) whose date lies in from ... to
// (whole days, both included); the rest before such a day is measured from
// the employee's previous working day even when that lies before from.
// A day of more than 600 minutes of work and work on a Sunday are noted
// (LongDay, Sunday). The average of §3 is taken over the 24 weeks ending
// with to: the work of Monday to Saturday divided by the 144 such days,
// days without work counting 0; over 480 minutes it is noted once per
// employee, at their last working day in the period. Days before from
// count there, so the caller hands in the 24 weeks before to as well.
// days come as WorkDays gives them (by employee, then date). The warnings
// come by employee, then date, a day's break warning before its rest
// warning, then LongDay, Sunday and Average.
std::vector<TBreakLawWarning> CheckBreakLaw(const std::vector<TWorkDay>& days, TDateTime from,
                                            TDateTime to);
// The same from spans, with the breaks of settings.
std::vector<TBreakLawWarning> CheckBreakLaw(std::vector<TWorkSpan> spans,
                                            const TzeSettings& settings, TDateTime from,
                                            TDateTime to);

// The finding in words, without employee and date, e.g. "6:01 Std. Arbeit
// mit 29 Min. Pause: bei mehr als 6 Std. sind mindestens 30 Min. Pause
// vorgeschrieben (§ 4 ArbZG)".
std::string BreakLawWarningText(const TBreakLawWarning& warning);

// How many days before the period's last day CheckBreakLaw looks back for
// the average of §3 (the last day being the 168th).
inline constexpr int AverageWindowDays = 24 * 7;

// Minutes as hours and minutes: 361 gives "6:01".
std::string HoursMinutes(int64_t minutes);
