/*
 * Checks working days against the working-time law and turns the findings into German text. The
 * span overload of CheckBreakLaw groups spans into days with WorkDays, then runs the day check.
 * The day check walks the days once in their given order and keeps, per employee, the previous
 * working day for the rest check and a running minute sum for the 24-week average.
 * BreakLawWarningText and HoursMinutes format the warnings afterwards.
 */
#include "booking/BreakLaw.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int RestMinutes = 11 * 60;
constexpr int LongDayMinutes = 10 * 60;
constexpr int AverageMinutes = 8 * 60;
// Monday to Saturday in 24 weeks, 24 × 6 = 144, is the average's divisor; Sundays are left out of
// the sum as well.
constexpr int WeekdaysInWindow = 24 * 6;

struct TRule
{
    int MoreThan; // minutes of work
    int Required; // minutes of break
};
// The stricter rule first.
constexpr TRule BreakRules[] = {{9 * 60, 45}, {6 * 60, 30}};

// The minute stamp is divided by 1440 to give a TDateTime day value, so 1500 minutes give one day
// and one hour.
std::string DateTimeOfMinutes(int64_t minutes)
{
    return FormatDateTime("dd.mm.yyyy hh:nn", static_cast<double>(minutes) / 1440.0);
}

} // namespace

std::vector<TWorkSpan> WorkSpans(const TzeProjektBuchungslist& bookings,
                                 const TzeSettings& settings, const std::string& format,
                                 TDateTime today)
{
    return CountedBookings(bookings, settings, format, today).Spans;
}

std::vector<TBreakLawWarning> CheckBreakLaw(std::vector<TWorkSpan> spans,
                                            const TzeSettings& settings, TDateTime from,
                                            TDateTime to)
{
    return CheckBreakLaw(WorkDays(std::move(spans), {}, settings), from, to);
}

std::vector<TBreakLawWarning> CheckBreakLaw(const std::vector<TWorkDay>& days, TDateTime from,
                                            TDateTime to)
{
    std::vector<TBreakLawWarning> warnings;
    const TDateTime firstDay = DateOf(from), lastDay = DateOf(to);
    // The first day of the 168-day window: for a last day D it is D − 167, so the window ends with
    // to.
    const TDateTime windowStart = lastDay - (AverageWindowDays - 1);
    const TWorkDay* previous = nullptr;
    // The average of the employee whose days run now.
    int64_t windowMinutes = 0;
    const TWorkDay* lastInPeriod = nullptr;
    // Notes the average only if the employee had a working day in the period and the window sum
    // exceeds 480 × 144 = 69 120 minutes; 72 000 minutes give WorkMinutes 500. It then resets both
    // values for the next employee.
    auto closeEmployee = [&] {
        if (lastInPeriod && windowMinutes > int64_t{AverageMinutes} * WeekdaysInWindow) {
            TBreakLawWarning w;
            w.Kind = TBreakLawWarning::TKind::Average;
            w.Employee = lastInPeriod->Employee;
            w.Date = lastInPeriod->Date;
            w.WorkMinutes = static_cast<int>(windowMinutes / WeekdaysInWindow);
            warnings.push_back(w);
        }
        windowMinutes = 0;
        lastInPeriod = nullptr;
    };
    for (const TWorkDay& day : days) {
        // Days without bookings are skipped entirely: they neither count for the average nor
        // become the previous day for the rest check.
        if (day.Bookings == 0)
            continue;
        // previous is cleared so that the next employee's first day is not measured against the
        // last employee's end.
        if (previous && previous->Employee != day.Employee) {
            previous = nullptr;
            closeEmployee();
        }
        if (day.Date >= windowStart && day.Date <= lastDay && DayOfTheWeek(day.Date) != 7)
            windowMinutes += day.WorkMinutes;
        if (day.Date >= firstDay && day.Date <= lastDay) {
            lastInPeriod = &day;
            TBreakLawWarning base;
            base.Employee = day.Employee;
            base.Date = day.Date;
            // Only the first rule whose threshold the work exceeds is checked before the loop
            // ends: 560 minutes with 40 minutes of breaks warn that 45 are required, never also
            // 30.
            for (const TRule& rule : BreakRules) {
                if (day.WorkMinutes <= rule.MoreThan)
                    continue;
                if (day.LawPauseMinutes < rule.Required) {
                    TBreakLawWarning w = base;
                    w.Kind = TBreakLawWarning::TKind::Break;
                    w.WorkMinutes = day.WorkMinutes;
                    w.BreakMinutes = day.LawPauseMinutes;
                    w.RequiredMinutes = rule.Required;
                    warnings.push_back(w);
                }
                break;
            }
            // previous may lie before from, because every day with bookings becomes previous at
            // the loop's end; the stamps are minutes, so 600 is a 10-hour rest.
            if (previous && day.Begin - previous->End < RestMinutes) {
                TBreakLawWarning w = base;
                w.Kind = TBreakLawWarning::TKind::Rest;
                w.PreviousEnd = previous->End;
                w.Begin = day.Begin;
                w.RestMinutes = static_cast<int>(day.Begin - previous->End);
                warnings.push_back(w);
            }
            if (day.WorkMinutes > LongDayMinutes) {
                TBreakLawWarning w = base;
                w.Kind = TBreakLawWarning::TKind::LongDay;
                w.WorkMinutes = day.WorkMinutes;
                warnings.push_back(w);
            }
            if (DayOfTheWeek(day.Date) == 7) {
                TBreakLawWarning w = base;
                w.Kind = TBreakLawWarning::TKind::Sunday;
                w.WorkMinutes = day.WorkMinutes;
                warnings.push_back(w);
            }
        }
        previous = &day;
    }
    closeEmployee();
    return warnings;
}

std::string HoursMinutes(int64_t minutes)
{
    // The sign goes in front and the magnitude is split, with the minutes padded to two digits:
    // −75 gives "-1:15".
    std::string sign = minutes < 0 ? "-" : "";
    minutes = std::llabs(minutes);
    std::string m = std::to_string(minutes % 60);
    return sign + std::to_string(minutes / 60) + ":" + (m.size() < 2 ? "0" : "") + m;
}

std::string BreakLawWarningText(const TBreakLawWarning& warning)
{
    switch (warning.Kind) {
    case TBreakLawWarning::TKind::LongDay:
        return "§ 3 ArbZG: mehr als 10 Stunden Arbeitszeit";
    case TBreakLawWarning::TKind::Average:
        return "§ 3 ArbZG: Durchschnitt der letzten 24 Wochen über 8 Stunden je Werktag";
    case TBreakLawWarning::TKind::Sunday:
        return "Sonntagsarbeit";
    default:
        break;
    }
    // Any kind other than Break that is not handled above gets the rest text. The hour threshold
    // is read back from the required minutes: 45 or more gives 9, anything less gives 6.
    if (warning.Kind == TBreakLawWarning::TKind::Break)
        return HoursMinutes(warning.WorkMinutes) + " Std. Arbeit mit " +
               std::to_string(warning.BreakMinutes) + " Min. Pause: bei mehr als " +
               (warning.RequiredMinutes >= 45 ? "9" : "6") + " Std. sind mindestens " +
               std::to_string(warning.RequiredMinutes) + " Min. Pause vorgeschrieben (§ 4 ArbZG)";
    return HoursMinutes(warning.RestMinutes) + " Std. Ruhezeit zwischen dem Arbeitsende am " +
           DateTimeOfMinutes(warning.PreviousEnd) + " und dem Arbeitsbeginn am " +
           DateTimeOfMinutes(warning.Begin) +
           ": mindestens 11 Std. sind vorgeschrieben (§ 5 ArbZG)";
}
