#include "booking/BreakLaw.h"

#include "booking/WorkingTime.h"
#include "booking/ZeProjektBuchung.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MinBreakGap = 15;
constexpr int RestMinutes = 11 * 60;

struct TRule
{
    int MoreThan; // minutes of work
    int Required; // minutes of break
};
// The stricter rule first.
constexpr TRule BreakRules[] = {{9 * 60, 45}, {6 * 60, 30}};

int64_t MinuteStamp(const TDayTime& t)
{
    return std::llround(t.Date) * 1440 + t.MSecs / 60000;
}

std::string DateTimeOfMinutes(int64_t minutes)
{
    return FormatDateTime("dd.mm.yyyy hh:nn", static_cast<double>(minutes) / 1440.0);
}

struct TDay
{
    int64_t FirstBegin = 0;
    int64_t LastEnd = 0;
    int WorkMinutes = 0;
    int BreakMinutes = 0;
};

// The spans of one employee's day, sorted by begin.
TDay Summarise(std::vector<TWorkSpan>::const_iterator first,
               std::vector<TWorkSpan>::const_iterator last)
{
    TDay day;
    day.FirstBegin = first->Begin;
    day.LastEnd = first->End;
    int64_t covered = 0, gaps = 0, ruleBreaks = 0;
    int64_t runBegin = first->Begin, runEnd = first->Begin;
    for (auto it = first; it != last; ++it) {
        ruleBreaks += it->BreakMinutes;
        day.LastEnd = std::max(day.LastEnd, it->End);
        if (it->End <= it->Begin)
            continue;
        if (it->Begin > runEnd) {
            covered += runEnd - runBegin;
            if (runEnd > runBegin && it->Begin - runEnd >= MinBreakGap)
                gaps += it->Begin - runEnd;
            runBegin = it->Begin;
            runEnd = it->End;
        } else {
            runEnd = std::max(runEnd, it->End);
        }
    }
    covered += runEnd - runBegin;
    day.WorkMinutes = static_cast<int>(std::max<int64_t>(0, covered - ruleBreaks));
    day.BreakMinutes = static_cast<int>(ruleBreaks + gaps);
    return day;
}

} // namespace

std::vector<TWorkSpan> WorkSpans(const TzeProjektBuchungslist& bookings,
                                 const TzeSettings& settings)
{
    const std::vector<TFirstAndLast> flags = FirstAndLastOfDay(bookings);
    std::vector<TWorkSpan> spans;
    spans.reserve(static_cast<size_t>(bookings.Count()));
    for (int i = 0; i < bookings.Count(); ++i) {
        const TzeProjektBuchung& booking = *bookings[i];
        if (booking.IsIncomplete())
            continue;
        TExportTimes times = ExportTimes(booking, settings, flags[static_cast<size_t>(i)]);
        spans.push_back({booking.Employee, DateOf(booking.Begin), MinuteStamp(times.Begin),
                         MinuteStamp(times.End), times.BreakMinutes});
    }
    return spans;
}

std::vector<TBreakLawWarning> CheckBreakLaw(std::vector<TWorkSpan> spans, TDateTime from,
                                            TDateTime to)
{
    std::sort(spans.begin(), spans.end(), [](const TWorkSpan& a, const TWorkSpan& b) {
        if (a.Employee != b.Employee)
            return a.Employee < b.Employee;
        if (a.Date != b.Date)
            return a.Date < b.Date;
        return a.Begin < b.Begin;
    });
    std::vector<TBreakLawWarning> warnings;
    const TDateTime firstDay = DateOf(from), lastDay = DateOf(to);
    bool havePrevious = false;
    TDay previous;
    for (auto first = spans.begin(); first != spans.end();) {
        auto last = std::find_if(first, spans.end(), [&](const TWorkSpan& s) {
            return s.Employee != first->Employee || s.Date != first->Date;
        });
        if (first != spans.begin() && std::prev(first)->Employee != first->Employee)
            havePrevious = false;
        const TDay day = Summarise(first, last);
        if (first->Date >= firstDay && first->Date <= lastDay) {
            TBreakLawWarning base;
            base.Employee = first->Employee;
            base.Date = first->Date;
            for (const TRule& rule : BreakRules) {
                if (day.WorkMinutes <= rule.MoreThan)
                    continue;
                if (day.BreakMinutes < rule.Required) {
                    TBreakLawWarning w = base;
                    w.Kind = TBreakLawWarning::TKind::Break;
                    w.WorkMinutes = day.WorkMinutes;
                    w.BreakMinutes = day.BreakMinutes;
                    w.RequiredMinutes = rule.Required;
                    warnings.push_back(w);
                }
                break;
            }
            if (havePrevious && day.FirstBegin - previous.LastEnd < RestMinutes) {
                TBreakLawWarning w = base;
                w.Kind = TBreakLawWarning::TKind::Rest;
                w.PreviousEnd = previous.LastEnd;
                w.Begin = day.FirstBegin;
                w.RestMinutes = static_cast<int>(day.FirstBegin - previous.LastEnd);
                warnings.push_back(w);
            }
        }
        previous = day;
        havePrevious = true;
        first = last;
    }
    return warnings;
}

std::string HoursMinutes(int64_t minutes)
{
    std::string sign = minutes < 0 ? "-" : "";
    minutes = std::llabs(minutes);
    std::string m = std::to_string(minutes % 60);
    return sign + std::to_string(minutes / 60) + ":" + (m.size() < 2 ? "0" : "") + m;
}

std::string BreakLawWarningText(const TBreakLawWarning& warning)
{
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
