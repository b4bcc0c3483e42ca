#include "booking/WorkingTime.h"

#include "booking/Settings.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Errors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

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

int MinuteOf(const TDayTime& t)
{
    return static_cast<int>(t.MSecs / MSecsPerMinute);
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

// Earliest begin and latest end of each employee and date. Ten years hold
// some hundred thousand such days, more than the cache takes, so the table
// keeps the neighbours of a list close: lists run mostly in the order of
// time, the bucket is the date's hash plus the employee number, so the
// employees of one date share a few cache lines of buckets, and the
// entries lie in the order they were first met. Buckets chain, so the
// runs of neighbouring buckets that this makes cannot pile up as they
// would with open addressing.
class TFirstAndLastOfDay::TDayBounds
{
public:
    struct TEntry
    {
        uint64_t Key;
        int32_t EarliestBegin = std::numeric_limits<int32_t>::max(); // ms of the day
        int32_t LatestEnd = std::numeric_limits<int32_t>::min();
        uint32_t Next = None;
    };

    explicit TDayBounds(size_t expected)
    {
        size_t buckets = 1024;
        while (buckets < expected)
            buckets *= 2;
        FBuckets.assign(buckets, None);
        FEntries.reserve(expected);
    }

    TEntry& Insert(int32_t employee, const TDayTime& t)
    {
        const uint64_t key = Key(employee, t);
        uint32_t* link = &FBuckets[Bucket(key)];
        while (*link != None) {
            TEntry& entry = FEntries[*link];
            if (entry.Key == key)
                return entry;
            link = &entry.Next;
        }
        if (FEntries.size() >= FBuckets.size())
            return Grow(), Insert(employee, t);
        *link = static_cast<uint32_t>(FEntries.size());
        return FEntries.emplace_back(TEntry{key});
    }

    // A key inserted before.
    const TEntry& At(int32_t employee, const TDayTime& t) const
    {
        const uint64_t key = Key(employee, t);
        uint32_t i = FBuckets[Bucket(key)];
        while (FEntries[i].Key != key)
            i = FEntries[i].Next;
        return FEntries[i];
    }

private:
    static constexpr uint32_t None = std::numeric_limits<uint32_t>::max();

    static uint64_t Key(int32_t employee, const TDayTime& t)
    {
        // Dates lie within a few million days of 1899; the clamp only keeps
        // the conversion defined.
        const auto day = static_cast<int32_t>(std::clamp(t.Date, -1e9, 1e9));
        return uint64_t{static_cast<uint32_t>(day)} << 32 | static_cast<uint32_t>(employee);
    }

    size_t Bucket(uint64_t key) const
    {
        const uint64_t day = key >> 32;
        return static_cast<size_t>(((day * 0x9E3779B97F4A7C15ULL) >> 32) + key) &
               (FBuckets.size() - 1);
    }

    void Grow()
    {
        FBuckets.assign(FBuckets.size() * 2, None);
        for (uint32_t i = 0; i < FEntries.size(); ++i) {
            uint32_t& head = FBuckets[Bucket(FEntries[i].Key)];
            FEntries[i].Next = head;
            head = i;
        }
    }

    std::vector<uint32_t> FBuckets; // a power of two; first entry or None
    std::vector<TEntry> FEntries;   // in the order of insertion
};

TFirstAndLastOfDay::TFirstAndLastOfDay(const TzeProjektBuchungslist& bookings)
    // A day usually holds several bookings of an employee.
    : FBounds(std::make_unique<TDayBounds>(static_cast<size_t>(bookings.Count()) / 4))
{
    for (int i = 0; i < bookings.Count(); ++i) {
        const TzeProjektBuchung* b = bookings[i];
        const TDayTime begin = TDayTime::FromDateTime(b->Begin);
        const TDayTime end = TDayTime::FromDateTime(b->End);
        auto& first = FBounds->Insert(b->Employee, begin).EarliestBegin;
        first = std::min(first, static_cast<int32_t>(begin.MSecs));
        auto& last = FBounds->Insert(b->Employee, end).LatestEnd;
        last = std::max(last, static_cast<int32_t>(end.MSecs));
    }
}

TFirstAndLastOfDay::~TFirstAndLastOfDay() = default;

TFirstAndLast TFirstAndLastOfDay::Of(const TzeProjektBuchung& booking) const
{
    const TDayTime begin = TDayTime::FromDateTime(booking.Begin);
    const TDayTime end = TDayTime::FromDateTime(booking.End);
    return {begin.MSecs <= FBounds->At(booking.Employee, begin).EarliestBegin,
            end.MSecs >= FBounds->At(booking.Employee, end).LatestEnd};
}

std::vector<TFirstAndLast> FirstAndLastOfDay(const TzeProjektBuchungslist& bookings)
{
    const TFirstAndLastOfDay test(bookings);
    std::vector<TFirstAndLast> flags(static_cast<size_t>(bookings.Count()));
    for (int i = 0; i < bookings.Count(); ++i)
        flags[static_cast<size_t>(i)] = test.Of(*bookings[i]);
    return flags;
}

void MarkFirstAndLast(TzeProjektBuchungslist& bookings)
{
    const TFirstAndLastOfDay test(bookings);
    for (int i = 0; i < bookings.Count(); ++i) {
        const TFirstAndLast flags = test.Of(*bookings[i]);
        bookings[i]->IsFirstOfDay = flags.First;
        bookings[i]->IsLastOfDay = flags.Last;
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
    // The rules below move times of day only: the begin's date, and with it
    // the weekday of core time and breaks, stays.
    const int weekday = DayOfTheWeek(b.Date);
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
    for (int k = 1; k <= 3; ++k) {
        const auto& pause = settings.Pausen[weekday][k];
        if (!pause.Enable)
            continue;
        int64_t start = TimeOfDayMSecs(pause.S_Time);
        int64_t stop = TimeOfDayMSecs(pause.E_Time);
        bool counted = start >= b.MSecs && stop <= e.MSecs;
        if (settings.PausenAnteilig) {
            // The part of the break inside the booking; an end on a later
            // date lies that many days after the begin's midnight.
            const int64_t end =
                e.MSecs + static_cast<int64_t>(std::llround(e.Date - b.Date)) * MSecsPerDayInt;
            start = std::max(start, b.MSecs);
            stop = std::min(stop, end);
            counted = start < stop;
        }
        if (counted) {
            const int64_t length = stop - start;
            const int minutes = static_cast<int>(length / MSecsPerMinute) +
                                (length % MSecsPerMinute > 30000 ? 1 : 0);
            breakMinutes += minutes;
            if (steps)
                steps->Breaks.push_back({k, static_cast<double>(start) / MSecsPerDay,
                                         static_cast<double>(stop) / MSecsPerDay, minutes});
        }
    }
    return {b, e, breakMinutes};
}
