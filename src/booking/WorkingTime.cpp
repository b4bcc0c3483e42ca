#include "booking/WorkingTime.h"

#include "booking/Settings.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Errors.h"

#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace {

constexpr int64_t MSecsPerMinute = 60000;
constexpr int MinutesPerDay = 1440;

// Grid step in minutes of each rounding mode; every step divides an hour,
// so the step grid of the day and the table of hour and minute agree.
constexpr int GridSteps[] = {60, 30, 15, 10, 5};

int GridStep(int grid)
{
    if (grid < 0 || grid > 4)
        throw EQuarnelError("Exception", "unbekannter Index für Zeitrundung erste/letzte Buchung");
    return GridSteps[grid];
}

struct TCandidateMinutes
{
    int Down;
    int Up;
};

// minuteOfDay lies in 0 ... 1440; at 1440 (24:00) there is no later grid
// point within the day, so both candidates stay at 24:00.
TCandidateMinutes CandidateMinutes(int minuteOfDay, int grid)
{
    int step = GridStep(grid);
    if (minuteOfDay >= MinutesPerDay)
        return {MinutesPerDay, MinutesPerDay};
    int down = minuteOfDay - minuteOfDay % step;
    return {down, down + step};
}

int64_t TimeOfDayMSecs(TDateTime time)
{
    return std::llround(TimeOf(time) * MSecsPerDay);
}

int MinuteOf(const TDayTime& t)
{
    return static_cast<int>(t.MSecs / MSecsPerMinute);
}

struct TEmployeeDay
{
    int32_t Employee;
    int64_t Day;
    bool operator==(const TEmployeeDay&) const = default;
};

struct TEmployeeDayHash
{
    size_t operator()(const TEmployeeDay& k) const
    {
        return std::hash<int64_t>()(k.Day * 1000003 + k.Employee);
    }
};

TEmployeeDay KeyOf(int32_t employee, const TDayTime& t)
{
    return {employee, static_cast<int64_t>(t.Date)};
}

} // namespace

TDayTime TDayTime::FromDateTime(TDateTime value)
{
    TDayTime t;
    t.Date = DateOf(value);
    t.MSecs = TimeOfDayMSecs(value);
    if (t.MSecs >= MSecsPerDayInt) {
        t.MSecs -= MSecsPerDayInt;
        t.Date += value >= 0 ? 1 : -1;
    }
    return t;
}

std::string TDayTime::HourMinute() const
{
    int64_t minutes = MSecs / MSecsPerMinute;
    int64_t h = minutes / 60, m = minutes % 60;
    std::string text;
    text += static_cast<char>('0' + h / 10);
    text += static_cast<char>('0' + h % 10);
    text += ':';
    text += static_cast<char>('0' + m / 10);
    text += static_cast<char>('0' + m % 10);
    return text;
}

TDayTime RoundToMinute(const TDayTime& time)
{
    int64_t minutes = time.MSecs / MSecsPerMinute;
    int64_t seconds = time.MSecs / 1000 % 60;
    if (seconds > 30)
        ++minutes;
    return {time.Date, minutes * MSecsPerMinute};
}

TDateTime RoundToMinute(TDateTime time)
{
    return RoundToMinute(TDayTime::FromDateTime(time)).ToDateTime();
}

TRoundingCandidates RoundingCandidates(TDateTime time, int grid)
{
    TDayTime t = RoundToMinute(TDayTime{0, TDayTime::FromDateTime(TimeOf(time)).MSecs});
    TCandidateMinutes c = CandidateMinutes(MinuteOf(t), grid);
    return {c.Down / static_cast<double>(MinutesPerDay), c.Up / static_cast<double>(MinutesPerDay)};
}

std::vector<TFirstAndLast> FirstAndLastOfDay(const TzeProjektBuchungslist& bookings)
{
    std::unordered_map<TEmployeeDay, int64_t, TEmployeeDayHash> earliestBegin, latestEnd;
    const int count = bookings.Count();
    earliestBegin.reserve(static_cast<size_t>(count));
    latestEnd.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TzeProjektBuchung* b = bookings[i];
        TDayTime begin = TDayTime::FromDateTime(b->Begin);
        TDayTime end = TDayTime::FromDateTime(b->End);
        auto [first, newFirst] = earliestBegin.try_emplace(KeyOf(b->Employee, begin), begin.MSecs);
        if (!newFirst && begin.MSecs < first->second)
            first->second = begin.MSecs;
        auto [last, newLast] = latestEnd.try_emplace(KeyOf(b->Employee, end), end.MSecs);
        if (!newLast && end.MSecs > last->second)
            last->second = end.MSecs;
    }
    std::vector<TFirstAndLast> flags(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TzeProjektBuchung* b = bookings[i];
        TDayTime begin = TDayTime::FromDateTime(b->Begin);
        TDayTime end = TDayTime::FromDateTime(b->End);
        flags[static_cast<size_t>(i)] = {begin.MSecs <= earliestBegin[KeyOf(b->Employee, begin)],
                                         end.MSecs >= latestEnd[KeyOf(b->Employee, end)]};
    }
    return flags;
}

void MarkFirstAndLast(TzeProjektBuchungslist& bookings)
{
    const std::vector<TFirstAndLast> flags = FirstAndLastOfDay(bookings);
    for (int i = 0; i < bookings.Count(); ++i) {
        bookings[i]->IsFirstOfDay = flags[static_cast<size_t>(i)].First;
        bookings[i]->IsLastOfDay = flags[static_cast<size_t>(i)].Last;
    }
}

TExportTimes ExportTimes(const TzeProjektBuchung& booking, const TzeSettings& settings)
{
    return ExportTimes(booking, settings, {booking.IsFirstOfDay, booking.IsLastOfDay});
}

TExportTimes ExportTimes(const TzeProjektBuchung& booking, const TzeSettings& settings,
                         TFirstAndLast flags, TExportTimesSteps* steps)
{
    TDayTime b = TDayTime::FromDateTime(booking.Begin);
    TDayTime e = TDayTime::FromDateTime(booking.End);
    const int weekday = DayOfTheWeek(booking.Begin);
    if (steps) {
        *steps = {};
        steps->StoredBegin = b;
        steps->StoredEnd = e;
    }

    const auto& core = settings.Kernarbeitszeit;
    if (core.Enabled && core.Runden) {
        // A begin is not rounded onto 24:00; it keeps its seconds instead.
        if (TDayTime rounded = RoundToMinute(b); !rounded.Is24())
            b = rounded;
        e = RoundToMinute(e);
        const int64_t tolerance = static_cast<int64_t>(core.Karenz) * MSecsPerMinute;
        const int64_t coreBegin = TimeOfDayMSecs(core.Beginn[weekday]);
        const int64_t coreEnd = TimeOfDayMSecs(core.Ende[weekday]);
        const bool beginOnCore = std::llabs(b.MSecs - coreBegin) <= tolerance;
        const bool endOnCore = std::llabs(e.MSecs - coreEnd) <= tolerance;
        if (beginOnCore)
            b.MSecs = coreBegin;
        if (endOnCore)
            e.MSecs = coreEnd;
        if (steps) {
            steps->CoreApplied = true;
            steps->BeginOnCore = beginOnCore;
            steps->EndOnCore = endOnCore;
        }
    }
    if (steps) {
        steps->CoreBegin = b;
        steps->CoreEnd = e;
    }

    const auto& round = settings.RoundFirstAndLast;
    if (round.Enabled) {
        if (flags.First) {
            TDayTime rounded = RoundToMinute(b);
            TCandidateMinutes c = CandidateMinutes(MinuteOf(rounded), round.RoundToStart);
            if (!rounded.Is24()) {
                const int64_t limit =
                    (static_cast<int64_t>(c.Down) + round.KarenzzeitStart) * MSecsPerMinute;
                int target = rounded.MSecs <= limit ? c.Down : c.Up;
                // Up at 24:00 would put the begin past any end of its day:
                // the begin then stays at its own minute.
                b = rounded;
                if (target < MinutesPerDay)
                    b.MSecs = target * MSecsPerMinute;
                if (steps)
                    steps->BeginRounded = true;
            }
        }
        if (flags.Last) {
            TDayTime rounded = RoundToMinute(e);
            TCandidateMinutes c = CandidateMinutes(MinuteOf(rounded), round.RoundToStop);
            const int64_t limit =
                (static_cast<int64_t>(c.Up) - round.KarenzzeitStop) * MSecsPerMinute;
            e = rounded;
            e.MSecs = (rounded.MSecs >= limit ? c.Up : c.Down) * MSecsPerMinute;
            if (steps)
                steps->EndRounded = true;
        }
    }

    int breakMinutes = 0;
    const int breakDay = DayOfTheWeek(b.Date);
    for (int k = 1; k <= 3; ++k) {
        const auto& pause = settings.Pausen[breakDay][k];
        if (!pause.Enable)
            continue;
        const int64_t start = TimeOfDayMSecs(pause.S_Time);
        const int64_t stop = TimeOfDayMSecs(pause.E_Time);
        if (start >= b.MSecs && stop <= e.MSecs) {
            const int64_t length = stop - start;
            const int minutes = static_cast<int>(length / MSecsPerMinute) +
                                (length % MSecsPerMinute > 30000 ? 1 : 0);
            breakMinutes += minutes;
            if (steps)
                steps->Breaks.push_back({k, pause.S_Time, pause.E_Time, minutes});
        }
    }
    return {b, e, breakMinutes};
}
