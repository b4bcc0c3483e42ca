/*
 * Turns bookings into counted work spans and daily figures. VisitCountedBookings picks the
 * bookings of a period and decides for each whether the export would write it. It computes the
 * export times with first- and last-of-day flags and hands either a span or a held-back note to
 * callbacks; CountedBookings collects them. WorkDays groups spans by employee and date and
 * summarises each day: the merged coverage less the configured breaks, the gaps that count as
 * lawful pause, and notes on overlaps and straddled breaks. TOrderHoursSum sums minutes less
 * breaks per project, cost centre and employee. Times are minute stamps: whole days times 1440
 * plus the minute of the day.
 */
#include "booking/WorkRecords.h"

#include "booking/Export.h"
#include "booking/Settings.h"
#include "booking/WorkingTime.h"
#include "booking/ZeProjektBuchung.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

namespace {

constexpr int MinutesPerDay = 1440;
// Gaps between work shorter than this are not counted as lawful pause.
constexpr int LawPauseMinimum = 15;

using TInterval = std::pair<TMinuteStamp, TMinuteStamp>;

TMinuteStamp DayStamp(TDateTime date)
{
    // For example, day 2 gives 2880. Rounding drops any time part of the date.
    return static_cast<TMinuteStamp>(std::llround(date)) * MinutesPerDay;
}

TMinuteStamp StampOf(const TDayTime& t)
{
    // Integer division drops seconds, so 08:00:45 counts as 08:00.
    return DayStamp(t.Date) + t.MSecs / 60000;
}

std::string TwoDigits(int64_t n)
{
    return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

std::string DateText(TDateTime date)
{
    return FormatDateTime("dd.mm.yyyy", date);
}

// The note of a current booking the export holds back.
std::string HeldBackText(const TExportDecision& decision)
{
    if (decision.Hold == TExportHold::Incomplete) {
        // The detail names the missing parts, and " und " between them chooses the plural "fehlen"
        // over "fehlt".
        const bool several = decision.Detail.find(" und ") != std::string::npos;
        return "nicht berücksichtigt: unvollständig (" + decision.Detail +
               (several ? " fehlen)" : " fehlt)");
    }
    return "nicht berücksichtigt: " + ExportHoldText(decision);
}

// Earliest begin and latest end (ms of the day) per employee and date, for
// the first/last flags of the bookings of a period: only the keys those
// bookings ask for are kept.
struct TBoundsKey
{
    int32_t Employee;
    int64_t Day;
    bool operator==(const TBoundsKey&) const = default;
};
struct TBoundsHash
{
    size_t operator()(const TBoundsKey& k) const
    {
        // Mixes day and employee into one integer, so each employee's days hash apart.
        return std::hash<int64_t>()(k.Day * 1000003 + k.Employee);
    }
};

// Sorts the intervals and drops empty or reversed ones. It then joins overlapping and touching
// ones: [60,120), [120,180) and [150,200) become [60,200).
std::vector<TInterval> Merged(std::vector<TInterval> intervals)
{
    std::sort(intervals.begin(), intervals.end());
    std::vector<TInterval> merged;
    for (const TInterval& i : intervals) {
        if (i.second <= i.first)
            continue;
        if (!merged.empty() && i.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, i.second);
        else
            merged.push_back(i);
    }
    return merged;
}

// Minutes of [begin, end) inside the sorted, disjoint intervals.
TMinuteStamp OverlapMinutes(TMinuteStamp begin, TMinuteStamp end,
                            const std::vector<TInterval>& intervals)
{
    // For example, [100,200) against [130,145) gives 15.
    TMinuteStamp sum = 0;
    for (const TInterval& i : intervals)
        sum += std::max<TMinuteStamp>(0, std::min(end, i.second) - std::max(begin, i.first));
    return sum;
}

// The pieces of the sorted, disjoint covered intervals outside the sorted,
// disjoint breaks.
std::vector<TInterval> Subtract(const std::vector<TInterval>& covered,
                                const std::vector<TInterval>& breaks)
{
    // For example, covered [480,1020) less the break [720,750) gives [480,720) and [750,1020). at
    // moves past each break, so the breaks must be sorted.
    std::vector<TInterval> pieces;
    for (TInterval c : covered) {
        TMinuteStamp at = c.first;
        for (const TInterval& b : breaks) {
            if (b.second <= at || b.first >= c.second)
                continue;
            if (b.first > at)
                pieces.emplace_back(at, b.first);
            at = std::max(at, b.second);
        }
        if (at < c.second)
            pieces.emplace_back(at, c.second);
    }
    return pieces;
}

// The breaks of rule 3 the export deducts from a booking (bit k for break
// k), by the rule's own test on the times with their seconds.
unsigned DeductedBreaks(const TExportTimes& times, const TzeSettings& settings)
{
    unsigned mask = 0;
    const int weekday = DayOfTheWeek(times.Begin.Date);
    for (int k = 1; k <= 3; ++k) {
        const auto& pause = settings.Pausen[weekday][k];
        if (pause.Enable && TimeOfDayMSecs(pause.S_Time) >= times.Begin.MSecs &&
            TimeOfDayMSecs(pause.E_Time) <= times.End.MSecs)
            mask |= 1u << k;
    }
    return mask;
}

// The breaks of a day's spans (sorted by begin) that lie over a change of
// bookings: no booking has it deducted, two or more touch it, and one at
// least runs inside it.
template <typename Add>
void AddStraddled(std::vector<TWorkSpan>::const_iterator first,
                  std::vector<TWorkSpan>::const_iterator last, const TzeSettings& settings,
                  Add&& add)
{
    // With proportional breaks nothing is reported.
    if (settings.PausenAnteilig)
        return;
    const TDateTime date = first->Date;
    const int weekday = DayOfTheWeek(date);
    for (int k = 1; k <= 3; ++k) {
        const auto& pause = settings.Pausen[weekday][k];
        if (!pause.Enable)
            continue;
        // Break times are rounded to the minute, like the span stamps they are compared with.
        const TMinuteStamp s = StampOf(RoundToMinute(TDayTime{date, TimeOfDayMSecs(pause.S_Time)}));
        const TMinuteStamp e = StampOf(RoundToMinute(TDayTime{date, TimeOfDayMSecs(pause.E_Time)}));
        if (e <= s)
            continue;
        int touching = 0;
        bool inside = false, taken = false;
        for (auto it = first; it != last; ++it) {
            if (it->End <= it->Begin)
                continue;
            if (it->DeductedBreaks & (1u << k))
                taken = true;
            // Touching includes sharing an end point; inside needs real overlap. For a break
            // 12:00–12:30 with bookings 08:00–12:15 and 12:15–16:00, neither has it deducted, both
            // touch it and one runs inside it, so the break is reported.
            if (it->Begin <= e && it->End >= s)
                ++touching;
            if (it->Begin < e && it->End > s)
                inside = true;
        }
        if (!taken && inside && touching >= 2)
            add(s, e);
    }
}

} // namespace

std::string MinuteStampTime(TMinuteStamp stamp)
{
    // The double modulo also wraps negative stamps: −30 gives 1410, shown as "23:30".
    const TMinuteStamp m = ((stamp % MinutesPerDay) + MinutesPerDay) % MinutesPerDay;
    return TwoDigits(m / 60) + ":" + TwoDigits(m % 60);
}

std::string StraddledBreakText(TMinuteStamp begin, TMinuteStamp end)
{
    return "Pause " + MinuteStampTime(begin) + "–" + MinuteStampTime(end) +
           " liegt über einem Projektwechsel und wird beim Export nicht abgezogen";
}

void VisitCountedBookings(const TzeProjektBuchungslist& bookings, const TzeSettings& settings,
                          const std::string& format, TDateTime today, TDateTime from, TDateTime to,
                          const std::function<bool(const TzeProjektBuchung&)>& accept,
                          const std::function<void(const TWorkSpan&)>& span,
                          const std::function<void(TWorkNote&&)>& note)
{
    // The period is clamped to AllDaysFrom..AllDaysTo and compared as whole day numbers.
    const int64_t firstDay = std::llround(std::max(from, AllDaysFrom));
    const int64_t lastDay = std::llround(std::min(to, AllDaysTo));
    auto dayOf = [](TDateTime value) -> int64_t {
        return std::llround(TDayTime::FromDateTime(value).Date);
    };
    // Walks the list without keeping its bookings: three passes over the
    // pointers cost less than a copy of a year's bookings.
    auto inPeriod = [&](const TzeProjektBuchung& b) {
        // A booking without a begin is dated by its end; one with neither is never counted.
        const TDateTime when = b.Begin != 0 ? b.Begin : b.End;
        if (when == 0)
            return false;
        const int64_t day = dayOf(when);
        return day >= firstDay && day <= lastDay && (!accept || accept(b));
    };

    // First and last of day as MarkFirstAndLast sets them, over the whole
    // list but kept only for the days of the period (a few entries per
    // employee and day).
    std::unordered_map<TBoundsKey, std::pair<int64_t, int64_t>, TBoundsHash> bounds;
    const bool rounding = settings.RoundFirstAndLast.Enabled;
    if (rounding) {
        // Bookings of the period that end after midnight push lastEndDay forward, so the latest
        // end is also kept for those later days.
        int64_t lastEndDay = lastDay;
        for (int i = 0; i < bookings.Count(); ++i)
            if (const TzeProjektBuchung* b = bookings[i]; b->End != 0 && inPeriod(*b))
                lastEndDay = std::max<int64_t>(lastEndDay, dayOf(b->End));
        auto widen = [&](int32_t employee, int64_t day) -> std::pair<int64_t, int64_t>& {
            return bounds.try_emplace({employee, day}, INT64_MAX, INT64_MIN).first->second;
        };
        // The bounds cover every booking of the list, whatever accept says, for the days kept.
        // Begins are taken per begin day and ends per end day.
        for (int i = 0; i < bookings.Count(); ++i) {
            const TzeProjektBuchung* b = bookings[i];
            const TDayTime begin = TDayTime::FromDateTime(b->Begin);
            const TDayTime end = TDayTime::FromDateTime(b->End);
            if (const int64_t day = std::llround(begin.Date); day >= firstDay && day <= lastDay) {
                auto& bound = widen(b->Employee, day);
                bound.first = std::min(bound.first, begin.MSecs);
            }
            if (const int64_t day = std::llround(end.Date); day >= firstDay && day <= lastEndDay) {
                auto& bound = widen(b->Employee, day);
                bound.second = std::max(bound.second, end.MSecs);
            }
        }
    }

    // The project code's part of the decision once per distinct code.
    std::unordered_map<std::string, std::string> codeErrors;
    // The format check runs once per distinct project code; repeats read the cached text.
    const std::function<std::string(const std::string&)> codeError = [&](const std::string& code) {
        auto it = codeErrors.find(code);
        if (it == codeErrors.end())
            it = codeErrors.emplace(code, ExportProjectCodeError(code, format)).first;
        return it->second;
    };
    for (int i = 0; i < bookings.Count(); ++i) {
        const TzeProjektBuchung* b = bookings[i];
        if (!inPeriod(*b))
            continue;
        const TExportDecision decision = DecideExport(*b, settings, today, codeError);
        const TDateTime day = TDayTime::FromDateTime(b->Begin != 0 ? b->Begin : b->End).Date;
        // Bookings already exported still count toward the working time. Every other held-back
        // booking only gives a note.
        if (!decision.Written() && decision.Hold != TExportHold::Exported) {
            note({b->Employee, day, HeldBackText(decision)});
            continue;
        }
        TFirstAndLast flags;
        if (rounding) {
            const TDayTime begin = TDayTime::FromDateTime(b->Begin);
            const TDayTime end = TDayTime::FromDateTime(b->End);
            // A booking is first when no booking of the employee begins earlier that day, and last
            // when none ends later on its end day. Ties make several bookings first or last.
            flags.First = begin.MSecs <= bounds.at({b->Employee, std::llround(begin.Date)}).first;
            flags.Last = end.MSecs >= bounds.at({b->Employee, std::llround(end.Date)}).second;
        }
        TExportTimes times;
        // A rule error of one booking becomes a note with the exception's text, and the walk goes
        // on.
        try {
            times = ExportTimes(*b, settings, flags);
        } catch (const std::exception& e) {
            note({b->Employee, day, HeldBackText({TExportHold::Rules, e.what()})});
            continue;
        }
        // The span is dated by the export begin, which may differ from the day used for the period
        // test.
        span({b->Employee, times.Begin.Date, StampOf(times.Begin), StampOf(times.End), b,
              DeductedBreaks(times, settings)});
    }
}

TCountedBookings CountedBookings(const TzeProjektBuchungslist& bookings,
                                 const TzeSettings& settings, const std::string& format,
                                 TDateTime today, TDateTime from, TDateTime to,
                                 const std::function<bool(const TzeProjektBuchung&)>& accept)
{
    TCountedBookings result;
    VisitCountedBookings(
        bookings, settings, format, today, from, to, accept,
        [&](const TWorkSpan& span) { result.Spans.push_back(span); },
        [&](TWorkNote&& note) { result.HeldBack.push_back(std::move(note)); });
    return result;
}

std::vector<std::pair<TMinuteStamp, TMinuteStamp>> BreakIntervals(const TzeSettings& settings,
                                                                  TDateTime date)
{
    // Enabled breaks of the weekday, rounded to the minute. Merged drops a break whose end is not
    // after its begin and joins overlapping ones.
    std::vector<TInterval> breaks;
    const int weekday = DayOfTheWeek(date);
    for (int k = 1; k <= 3; ++k) {
        const auto& pause = settings.Pausen[weekday][k];
        if (!pause.Enable)
            continue;
        breaks.emplace_back(StampOf(RoundToMinute(TDayTime{date, TimeOfDayMSecs(pause.S_Time)})),
                            StampOf(RoundToMinute(TDayTime{date, TimeOfDayMSecs(pause.E_Time)})));
    }
    return Merged(std::move(breaks));
}

namespace {

// Grouping by employee and date, then by begin, is what WorkDays and StraddledBreaks rely on to
// cut the list into days.
bool SpanBefore(const TWorkSpan& a, const TWorkSpan& b)
{
    if (a.Employee != b.Employee)
        return a.Employee < b.Employee;
    if (a.Date != b.Date)
        return a.Date < b.Date;
    if (a.Begin != b.Begin)
        return a.Begin < b.Begin;
    return a.End < b.End;
}

// A time of the day's record: "hh:nn" from the day's midnight; 24:00 stays.
std::string TimeOnDay(TDateTime date, TMinuteStamp stamp)
{
    // An end at the next midnight stays "24:00"; anything further from the day wraps to a plain
    // time of day.
    const TMinuteStamp m = stamp - DayStamp(date);
    if (m >= 0 && m <= MinutesPerDay)
        return TwoDigits(m / 60) + ":" + TwoDigits(m % 60);
    return MinuteStampTime(stamp);
}

std::string ProjectOf(const TWorkSpan& span)
{
    return span.Booking ? " (" + span.Booking->Project + ")" : std::string();
}

// The figures of one employee's day from its spans (sorted by begin).
TWorkDay Summarise(std::vector<TWorkSpan>::const_iterator first,
                   std::vector<TWorkSpan>::const_iterator last, const TzeSettings& settings)
{
    // The first valid span gives Begin because spans arrive sorted by begin. End is the latest end
    // of all of them.
    TWorkDay day;
    day.Employee = first->Employee;
    day.Date = first->Date;
    std::vector<TInterval> covered;
    TMinuteStamp runEnd = INT64_MIN;
    for (auto it = first; it != last; ++it) {
        if (it->End <= it->Begin) {
            day.Notes.push_back("nicht berücksichtigt: Ende " + TimeOnDay(day.Date, it->End) +
                                " nicht nach Beginn " + TimeOnDay(day.Date, it->Begin) +
                                ProjectOf(*it));
            continue;
        }
        if (day.Bookings == 0) {
            day.Begin = it->Begin;
            day.End = it->End;
        }
        ++day.Bookings;
        day.End = std::max(day.End, it->End);
        // runEnd is the latest end so far. A begin before it means overlap, shown up to the
        // earlier of the two ends.
        if (it->Begin < runEnd)
            day.Notes.push_back("Buchungen überschneiden sich " + TimeOnDay(day.Date, it->Begin) +
                                "–" + TimeOnDay(day.Date, std::min(runEnd, it->End)) +
                                ": die Minuten zählen einmal");
        runEnd = std::max(runEnd, it->End);
        covered.emplace_back(it->Begin, it->End);
    }
    if (day.Bookings == 0)
        return day;
    // For an end past the day's midnight, the note names the end's date.
    if (day.End - DayStamp(day.Date) > MinutesPerDay)
        day.Notes.push_back("Ende " + MinuteStampTime(day.End) + " am " +
                            DateText(static_cast<TDateTime>(day.End / MinutesPerDay)));

    const std::vector<TInterval> work =
        Subtract(Merged(std::move(covered)), BreakIntervals(settings, day.Date));
    // Gaps of 15 minutes or more between work pieces count as lawful pause, from the day's first
    // begin to its last end. For example, 08:00–12:00 and 12:30–16:00 give 30; a 10-minute gap
    // gives 0. A configured break inside the coverage also leaves such a gap.
    TMinuteStamp workMinutes = 0, lawPause = 0, at = day.Begin;
    for (const TInterval& piece : work) {
        workMinutes += piece.second - piece.first;
        if (piece.first - at >= LawPauseMinimum)
            lawPause += piece.first - at;
        at = piece.second;
    }
    if (day.End - at >= LawPauseMinimum)
        lawPause += day.End - at;
    day.WorkMinutes = static_cast<int>(workMinutes);
    // PauseMinutes is all non-work time between first begin and last end, short gaps included.
    day.PauseMinutes = static_cast<int>(day.End - day.Begin - workMinutes);
    day.LawPauseMinutes = static_cast<int>(lawPause);
    AddStraddled(first, last, settings, [&](TMinuteStamp s, TMinuteStamp e) {
        day.Notes.push_back(StraddledBreakText(s, e));
    });
    return day;
}

} // namespace

std::vector<TWorkDay> WorkDays(std::vector<TWorkSpan> spans, const std::vector<TWorkNote>& notes,
                               const TzeSettings& settings)
{
    std::sort(spans.begin(), spans.end(), SpanBefore);
    std::vector<const TWorkNote*> sortedNotes;
    sortedNotes.reserve(notes.size());
    for (const TWorkNote& n : notes)
        sortedNotes.push_back(&n);
    // stable_sort keeps the given order of notes on the same employee and day.
    std::stable_sort(
        sortedNotes.begin(), sortedNotes.end(), [](const TWorkNote* a, const TWorkNote* b) {
            return a->Employee != b->Employee ? a->Employee < b->Employee : a->Date < b->Date;
        });

    std::vector<TWorkDay> days;
    auto note = sortedNotes.begin();
    // Notes of earlier keys become days of their own, with Bookings 0. A note matching the last
    // day's key is appended to it instead.
    auto takeNotesBefore = [&](int32_t employee, TDateTime date, bool inclusive) {
        while (note != sortedNotes.end() &&
               ((*note)->Employee < employee ||
                ((*note)->Employee == employee &&
                 ((*note)->Date < date || (inclusive && (*note)->Date == date))))) {
            if (days.empty() || days.back().Employee != (*note)->Employee ||
                days.back().Date != (*note)->Date) {
                TWorkDay only;
                only.Employee = (*note)->Employee;
                only.Date = (*note)->Date;
                days.push_back(std::move(only));
            }
            days.back().Notes.push_back((*note)->Text);
            ++note;
        }
    };
    for (auto first = spans.begin(); first != spans.end();) {
        auto last = std::find_if(first, spans.end(), [&](const TWorkSpan& s) {
            return s.Employee != first->Employee || s.Date != first->Date;
        });
        // Notes before this day are placed first, then the day's summary, then that day's own
        // notes appended to it.
        takeNotesBefore(first->Employee, first->Date, false);
        days.push_back(Summarise(first, last, settings));
        takeNotesBefore(first->Employee, first->Date, true);
        first = last;
    }
    // The largest employee number and the last date flush every remaining note.
    takeNotesBefore(INT32_MAX, AllDaysTo, true);
    return days;
}

// The same grouping as WorkDays, giving only the straddled-break notes.
std::vector<TWorkNote> StraddledBreaks(std::vector<TWorkSpan> spans, const TzeSettings& settings)
{
    std::vector<TWorkNote> notes;
    std::sort(spans.begin(), spans.end(), SpanBefore);
    for (auto first = spans.begin(); first != spans.end();) {
        auto last = std::find_if(first, spans.end(), [&](const TWorkSpan& s) {
            return s.Employee != first->Employee || s.Date != first->Date;
        });
        AddStraddled(first, last, settings, [&](TMinuteStamp s, TMinuteStamp e) {
            notes.push_back({first->Employee, first->Date, StraddledBreakText(s, e)});
        });
        first = last;
    }
    return notes;
}

std::string OrderProject(const std::string& code)
{
    // The part before the first '$'; the whole code when there is none.
    return code.substr(0, code.find('$'));
}

uint32_t TOrderHoursSum::Intern(std::unordered_map<std::string, uint32_t>& index,
                                std::vector<std::string>& texts, const std::string& text)
{
    // The index of a text is its position in texts. "A", "B", "A" give 0, 1, 0, and only new texts
    // are appended.
    const auto [it, added] = index.try_emplace(text, static_cast<uint32_t>(texts.size()));
    if (added)
        texts.push_back(text);
    return it->second;
}

void TOrderHoursSum::Add(const TWorkSpan& span)
{
    // Spans without a booking, or with no positive length, are left out.
    if (!span.Booking || span.End <= span.Begin)
        return;
    // The breaks of the last date looked at: spans come mostly day by day.
    if (span.Date != FBreaksDate) {
        FBreaksDate = span.Date;
        FBreaks = BreakIntervals(FSettings, span.Date);
    }
    const std::string& code = span.Booking->Project;
    auto project = FProjectOfCode.find(code);
    // Each full code maps straight to its project index, so OrderProject runs once per code.
    if (project == FProjectOfCode.end())
        project = FProjectOfCode.emplace(code, Intern(FProjectIndex, FProjects, OrderProject(code)))
                      .first;
    const TKey key{project->second,
                   Intern(FCostCentreIndex, FCostCentres, span.Booking->CostCentre), span.Employee};
    TCounts& h = FHours[key];
    // For example, 08:00–12:30 with a break 12:00–12:30 adds 270 − 30 = 240 minutes.
    h.Minutes +=
        static_cast<int>(span.End - span.Begin - OverlapMinutes(span.Begin, span.End, FBreaks));
    ++h.Bookings;
}

TOrderHoursSum::TTable
TOrderHoursSum::Take(const std::function<bool(int32_t, int32_t)>& employeeBefore)
{
    // Texts and employees ranked once, so that the entries sort by numbers.
    auto ranks = [](size_t count, auto before) {
        // Sorting indices and inverting the order gives each text or employee its rank. Entries
        // then compare by small numbers instead of strings.
        std::vector<uint32_t> order(count);
        for (uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), before);
        std::vector<uint32_t> rank(count);
        for (uint32_t r = 0; r < order.size(); ++r)
            rank[order[r]] = r;
        return rank;
    };
    const std::vector<uint32_t> projectRank = ranks(
        FProjects.size(), [&](uint32_t a, uint32_t b) { return FProjects[a] < FProjects[b]; });
    const std::vector<uint32_t> costCentreRank =
        ranks(FCostCentres.size(),
              [&](uint32_t a, uint32_t b) { return FCostCentres[a] < FCostCentres[b]; });
    std::unordered_map<int32_t, uint32_t> employeeIndex;
    std::vector<int32_t> employees;
    for (const auto& [key, counts] : FHours)
        if (employeeIndex.try_emplace(key.Employee, static_cast<uint32_t>(employees.size())).second)
            employees.push_back(key.Employee);
    const std::vector<uint32_t> employeeRank = ranks(employees.size(), [&](uint32_t a, uint32_t b) {
        // Without employeeBefore, employees rank by number.
        return employeeBefore ? employeeBefore(employees[a], employees[b])
                              : employees[a] < employees[b];
    });

    TTable table;
    table.Entries.reserve(FHours.size());
    for (const auto& [key, counts] : FHours)
        table.Entries.push_back(
            {key.Project, key.CostCentre, key.Employee, counts.Minutes, counts.Bookings});
    // The sum is emptied and every index is reset, so the object can collect again from scratch.
    FHours = {};
    auto rankOf = [&](const TTable::TEntry& e) {
        return std::tuple(projectRank[e.Project], employeeRank[employeeIndex.at(e.Employee)],
                          costCentreRank[e.CostCentre]);
    };
    std::sort(table.Entries.begin(), table.Entries.end(),
              [&](const auto& a, const auto& b) { return rankOf(a) < rankOf(b); });
    table.Projects = std::move(FProjects);
    table.CostCentres = std::move(FCostCentres);
    FProjects.clear();
    FCostCentres.clear();
    FProjectOfCode.clear();
    FProjectIndex.clear();
    FCostCentreIndex.clear();
    return table;
}

std::vector<TOrderHours> OrderHours(const std::vector<TWorkSpan>& spans,
                                    const TzeSettings& settings)
{
    TOrderHoursSum sum(settings);
    for (const TWorkSpan& span : spans)
        sum.Add(span);
    // The table is already sorted by project, employee and cost centre; the loop only swaps
    // indices for texts.
    const TOrderHoursSum::TTable table = sum.Take();
    std::vector<TOrderHours> result;
    result.reserve(table.Entries.size());
    for (const auto& e : table.Entries)
        result.push_back({table.Projects[e.Project], e.Employee, table.CostCentres[e.CostCentre],
                          e.Minutes, e.Bookings});
    return result;
}
