#pragma once

#include "persist/DateTime.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

class TzeProjektBuchung;
class TzeProjektBuchungslist;
struct TzeSettings;

// The working-time records: which bookings count, their times, and what
// they give per employee and day and per order. The export preview, the
// break-law check and the reports all read them from here, so they cannot
// disagree.
//
// A booking counts when the export writes or has written it: an archive
// entry, or a current booking the export would write today (DecideExport).
// Its times are those the export writes (ExportTimes with the current
// settings, first/last of day over the whole list), cut to whole minutes
// as the line shows them; its day is the date of the line, also when the
// end lies on a later date. Current bookings held back are noted on their
// day instead of counted.

// Minutes since 30.12.1899 00:00.
using TMinuteStamp = int64_t;

// A counted booking.
struct TWorkSpan
{
    int32_t Employee = 0;
    TDateTime Date = 0; // the day it counts on: the date of the export line
    TMinuteStamp Begin = 0;
    TMinuteStamp End = 0;                       // at or before Begin: left out of the day's figures
    const TzeProjektBuchung* Booking = nullptr; // null in tables of tests
    // Bit k set: the export deducts break k of the weekday from this
    // booking (it holds the break whole, or PausenAnteilig counts a part).
    unsigned DeductedBreaks = 0;
};

// A note about an employee's day that is no figure of it.
struct TWorkNote
{
    int32_t Employee = 0;
    TDateTime Date = 0;
    std::string Text;
};

struct TCountedBookings
{
    std::vector<TWorkSpan> Spans;    // in list order
    std::vector<TWorkNote> HeldBack; // "nicht berücksichtigt: ...", in list order
};

inline constexpr TDateTime AllDaysFrom = -1e9;
inline constexpr TDateTime AllDaysTo = 1e9;

// The counted bookings of the list whose day lies in from ... to (whole
// days, both included), and the notes of the current bookings held back on
// such a day. accept, when given, picks the bookings looked at (one
// employee); the first/last of day still come from all bookings of the
// list. today is the date of the export's clock reading. A booking whose
// times the rules refuse (a rounding mode outside 0 ... 4) is noted, not
// counted.
TCountedBookings CountedBookings(const TzeProjektBuchungslist& bookings,
                                 const TzeSettings& settings, const std::string& format,
                                 TDateTime today, TDateTime from = AllDaysFrom,
                                 TDateTime to = AllDaysTo,
                                 const std::function<bool(const TzeProjektBuchung&)>& accept = {});

// The same as a walk that keeps nothing: span receives each counted
// booking, note each note, in list order; the memory it needs does not grow
// with the list.
void VisitCountedBookings(const TzeProjektBuchungslist& bookings, const TzeSettings& settings,
                          const std::string& format, TDateTime today, TDateTime from, TDateTime to,
                          const std::function<bool(const TzeProjektBuchung&)>& accept,
                          const std::function<void(const TWorkSpan&)>& span,
                          const std::function<void(TWorkNote&&)>& note);

// The enabled breaks of the date's weekday as minute intervals of that
// date, in whole minutes (seconds above 30 round up), sorted and merged.
std::vector<std::pair<TMinuteStamp, TMinuteStamp>> BreakIntervals(const TzeSettings& settings,
                                                                  TDateTime date);

// One employee's day. Begin is the earliest begin, End the latest end;
// WorkMinutes the minutes the bookings cover outside the configured
// breaks, each minute once; PauseMinutes the rest of Begin ... End (gaps
// and breaks inside the span). LawPauseMinutes counts only those pauses
// that last at least 15 minutes in one piece, as the break law does.
struct TWorkDay
{
    int32_t Employee = 0;
    TDateTime Date = 0;
    int Bookings = 0; // counted with a positive length; 0: a day of notes only
    TMinuteStamp Begin = 0;
    TMinuteStamp End = 0;
    int WorkMinutes = 0;
    int PauseMinutes = 0;
    int LawPauseMinutes = 0;
    std::vector<std::string> Notes;
};

// The days of the spans, by employee number, then date. Notes (held back
// bookings) join their day, or make a day of notes only. Adds the notes of
// the figures themselves: bookings not after their begin, overlapping
// bookings, an end on a later date, and (without PausenAnteilig) a break
// that lies over a change of bookings.
std::vector<TWorkDay> WorkDays(std::vector<TWorkSpan> spans, const std::vector<TWorkNote>& notes,
                               const TzeSettings& settings);

// The note about a break that no single booking holds whole, so the export
// deducts it from none: "Pause 12:00–12:30 liegt über einem
// Projektwechsel und wird beim Export nicht abgezogen".
std::string StraddledBreakText(TMinuteStamp begin, TMinuteStamp end);

// The breaks of the spans' days that lie over a change of bookings while
// PausenAnteilig is off: one note per employee, date and break. Empty with
// PausenAnteilig on.
std::vector<TWorkNote> StraddledBreaks(std::vector<TWorkSpan> spans, const TzeSettings& settings);

// The project of an order line: the stored code up to its wage-type part
// ("P1201/25$2" gives "P1201/25").
std::string OrderProject(const std::string& code);

// Minutes per project, employee and cost centre: each counted booking's
// interval less the configured breaks inside it.
struct TOrderHours
{
    std::string Project;
    int32_t Employee = 0;
    std::string CostCentre; // as stored, as the views show it
    int Minutes = 0;
    int Bookings = 0;
};

// The spans' order hours, by project, employee number and cost centre
// (byte order; the reports sort by name themselves).
std::vector<TOrderHours> OrderHours(const std::vector<TWorkSpan>& spans,
                                    const TzeSettings& settings);

// The same summed span by span, keeping one entry per project, employee
// and cost centre. A year of bookings gives some hundred thousand entries,
// so an entry holds numbers only; the texts are kept once each. settings
// must outlive it.
class TOrderHoursSum
{
public:
    // The sum's entries, sorted; texts kept once each.
    struct TTable
    {
        struct TEntry
        {
            uint32_t Project = 0;    // index into Projects
            uint32_t CostCentre = 0; // index into CostCentres
            int32_t Employee = 0;
            int Minutes = 0, Bookings = 0;
        };
        std::vector<std::string> Projects, CostCentres;
        std::vector<TEntry> Entries;
    };

    explicit TOrderHoursSum(const TzeSettings& settings) : FSettings(settings) {}
    void Add(const TWorkSpan& span);
    // Moves the entries out, by project (byte order), employee (employees
    // ranked by employeeBefore, else by number) and cost centre (byte
    // order). The sum is empty afterwards.
    TTable Take(const std::function<bool(int32_t, int32_t)>& employeeBefore = {});

private:
    struct TKey
    {
        uint32_t Project;
        uint32_t CostCentre;
        int32_t Employee;
        bool operator==(const TKey&) const = default;
    };
    struct TKeyHash
    {
        size_t operator()(const TKey& k) const
        {
            const uint64_t a = (uint64_t{k.Project} << 32) | k.CostCentre;
            return std::hash<uint64_t>()(a * 0x9E3779B97F4A7C15ull ^
                                         static_cast<uint32_t>(k.Employee));
        }
    };
    struct TCounts
    {
        int Minutes = 0, Bookings = 0;
    };
    // Index of a text in texts, added when new.
    static uint32_t Intern(std::unordered_map<std::string, uint32_t>& index,
                           std::vector<std::string>& texts, const std::string& text);

    const TzeSettings& FSettings;
    // Stored project code (with its wage type) to the index of its order
    // project: most bookings repeat a code seen before.
    std::unordered_map<std::string, uint32_t> FProjectOfCode;
    std::unordered_map<std::string, uint32_t> FProjectIndex, FCostCentreIndex;
    std::vector<std::string> FProjects, FCostCentres;
    std::unordered_map<TKey, TCounts, TKeyHash> FHours;
    TDateTime FBreaksDate = AllDaysFrom;
    std::vector<std::pair<TMinuteStamp, TMinuteStamp>> FBreaks;
};

// "hh:nn" of a minute stamp's time of day.
std::string MinuteStampTime(TMinuteStamp stamp);
