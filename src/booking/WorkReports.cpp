/*
 * Builds the working-time report and the hours-per-order report from the counted bookings, and
 * turns both into rows or plain text. BuildTimesReport groups WorkDays by employee, puts the
 * break-law warnings at the front of each day's notes, sums weeks and, when account data is given,
 * adds the target days. The order report is summed with TOrderHoursSum as the bookings are
 * visited, so no span list is held. Both reports are read through TReportRowCursor objects. The
 * two-level cursor keeps a reference to its report, so the report must outlive the cursor.
 */
#include "booking/WorkReports.h"

#include "booking/BreakLaw.h"
#include "booking/MasterData.h"
#include "booking/Settings.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace {

// Indexed by month number 1 ... 12; entry 0 only makes the index line up.
const char* const MonthNames[] = {"",        "Januar",   "Februar", "März",   "April",
                                  "Mai",     "Juni",     "Juli",    "August", "September",
                                  "Oktober", "November", "Dezember"};
// Indexed by DayOfTheWeek, which this code treats as 1 for Monday up to 7 for Sunday.
const char* const DayNames[] = {"", "Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

std::string DateText(TDateTime date)
{
    return FormatDateTime("dd.mm.yyyy", date);
}

std::string Join(const std::vector<std::string>& parts, const char* separator)
{
    // Separators go only between parts, so {"a", "b"} with " | " gives "a | b", and an empty list
    // gives "".
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i ? separator : "") + parts[i];
    return text;
}

// ISO 8601 week and its year: the week holding the date's Thursday.
std::pair<int, int> IsoWeek(TDateTime date)
{
    // Moves back to the week's Monday (DayOfTheWeek 1) and on to Thursday. The year that holds
    // that Thursday is the ISO week-year, so the last days of December can belong to week 1 of the
    // next year.
    const TDateTime thursday = date - DayOfTheWeek(date) + 4;
    const int year = DecodeDateTime(thursday).Year;
    // Days from 1 January to the Thursday, divided by 7, plus one. A Thursday on day 0 to 6 of the
    // year gives week 1.
    const int week = static_cast<int>(std::llround(thursday - EncodeDate(year, 1, 1))) / 7 + 1;
    return {year, week};
}

// Breaks a tie between equal locale names by number, so two people with the same name still sort
// in a fixed order.
bool NameBefore(const std::string& a, int32_t aNr, const std::string& b, int32_t bNr)
{
    if (const int c = CompareTextLocale(a, b); c != 0)
        return c < 0;
    return aNr < bNr;
}

// Pads or cuts a text to a width in characters (UTF-8).
std::string Pad(const std::string& text, size_t width, bool right = false)
{
    size_t chars = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). "März" has 5 bytes but
    // counts as 4 characters.
    for (unsigned char c : text)
        chars += (c & 0xC0) != 0x80;
    // A text that is already too wide is returned whole, not cut, so later columns move right.
    if (chars >= width)
        return text;
    const std::string fill(width - chars, ' ');
    return right ? fill + text : text + fill;
}

// The account's days of the period for every employee with a target in it:
// the month's account when the period is one calendar month, else the days
// alone (Ist from the report's own days). Days with a Soll, an absence or a
// holiday and no day of their own join Days.
void AddAccountDays(std::map<int32_t, TTimesReport::TEmployee>& byNr,
                    const TzeProjektBuchungslist& bookings, const TzeSettings& settings,
                    const TzeMasterData& data, const TAccountData& account, TDateTime today,
                    TDateTime from, TDateTime to, std::optional<int32_t> employee)
{
    // Only days on which the calendar gives a target for the employee bring an employee into the
    // account.
    const TAccountCalendar calendar(settings, account);
    auto hasTarget = [&](int32_t nr) {
        for (TDateTime d = from; d <= to; d += 1)
            if (calendar.Target(nr, d))
                return true;
        return false;
    };
    std::vector<int32_t> who;
    // With no employee given, both people from the personal list and people who only appear in the
    // report are considered; sort and unique remove the duplicates.
    if (employee) {
        who.push_back(*employee);
    } else {
        for (const TPersonalEntry& p : data.PersonalList->Entries)
            who.push_back(p.Nr);
        for (const auto& [nr, e] : byNr)
            who.push_back(nr);
    }
    std::sort(who.begin(), who.end());
    who.erase(std::unique(who.begin(), who.end()), who.end());
    // Drops numbers of zero or below, and anyone with no target on any day of the period.
    std::erase_if(who, [&](int32_t nr) { return nr <= 0 || !hasTarget(nr); });
    if (who.empty())
        return;

    const TDateTimeParts first = DecodeDateTime(from);
    // A whole month only: from is the 1st and to is that month's last day. For 1.3. to 31.3. the
    // built month account is used; any other period falls back to AccountDay per date.
    const bool wholeMonth = first.Day == 1 && MonthOf(from) == std::pair(from, to);
    std::map<int32_t, TAccountMonth> months;
    if (wholeMonth)
        for (TAccountMonth& m : BuildAccountReport(bookings, settings, data, account, today,
                                                   first.Year, first.Month, employee))
            months.emplace(m.Nr, std::move(m));
    for (int32_t nr : who) {
        TTimesReport::TEmployee& e = byNr[nr];
        e.Nr = nr;
        if (auto m = months.find(nr); m != months.end()) {
            // std::map::emplace keeps the first entry for a date, so a date already in Account is
            // not replaced.
            for (const TAccountDay& d : m->second.Days)
                e.Account.emplace(d.Date, d);
            e.AccountMonth = std::move(m->second);
        } else {
            // Ist counts only days with a positive booking count; days with notes only add
            // nothing.
            TDailyMinutes ist;
            for (const TWorkDay& d : e.Days)
                if (d.Bookings > 0)
                    ist[d.Date] = d.WorkMinutes;
            for (TDateTime d = from; d <= to; d += 1)
                e.Account.emplace(d, AccountDay(calendar, nr, d, ist));
        }
        for (const auto& [date, day] : e.Account) {
            if (day.Soll == 0 && !day.Absence && !day.Holiday)
                continue;
            // lower_bound needs e.Days sorted by date. BuildTimesReport appends them in the date
            // order of WorkDays, and each insert here keeps that order.
            const auto at =
                std::lower_bound(e.Days.begin(), e.Days.end(), date,
                                 [](const TWorkDay& w, TDateTime value) { return w.Date < value; });
            // Adds an empty day (Bookings 0) so that target, absence and holiday days show up even
            // with no bookings.
            if (at == e.Days.end() || at->Date != date) {
                TWorkDay none;
                none.Employee = nr;
                none.Date = date;
                e.Days.insert(at, none);
            }
        }
    }
}

} // namespace

std::string DayTimeText(TDateTime date, TMinuteStamp stamp)
{
    // Minute of the day relative to the line's date. A stamp 495 minutes after midnight gives
    // "08:15", and an end at exactly midnight of the next day gives "24:00".
    const TMinuteStamp m = stamp - static_cast<TMinuteStamp>(std::llround(date)) * 1440;
    // Stamps outside the date, such as an end on a later day, fall back to MinuteStampTime, which
    // shows only the time of day.
    if (m < 0 || m > 1440)
        return MinuteStampTime(stamp);
    const auto two = [](TMinuteStamp n) {
        return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    };
    return two(m / 60) + ":" + two(m % 60);
}

std::string PeriodText(TDateTime from, TDateTime to)
{
    return DateText(from) + " bis " + DateText(to);
}

std::string DayText(TDateTime date)
{
    return std::string(DayNames[DayOfTheWeek(date)]) + " " + DateText(date);
}

std::string WeekText(const TTimesReport::TWeek& week)
{
    // Gives "KW n (dd.mm.–dd.mm.yyyy)". First and Last are already clipped to the report period.
    return "KW " + std::to_string(week.Week) + " (" + FormatDateTime("dd.mm.", week.First) + "–" +
           DateText(week.Last) + ")";
}

std::string TimesReportTitle(const TTimesReport& report)
{
    const TDateTimeParts from = DecodeDateTime(report.From);
    const TDateTimeParts after = DecodeDateTime(report.To + 1);
    // A title names the month only when the period runs from a 1st to the day before the next
    // month's 1st. For December, 12 % 12 + 1 gives January. The check of fewer than 31 days keeps
    // longer spans that end on a month's last day out of this case.
    if (from.Day == 1 && after.Day == 1 && (after.Month == from.Month % 12 + 1) &&
        std::llround(report.To - report.From) < 31)
        return "Arbeitszeitnachweis " + std::string(MonthNames[from.Month]) + " " +
               std::to_string(from.Year);
    return "Arbeitszeitnachweis " + PeriodText(report.From, report.To);
}

std::string OrdersReportTitle(const TOrdersReport& report)
{
    return "Stunden je Auftrag " + PeriodText(report.From, report.To);
}

TTimesReport BuildTimesReport(const TzeProjektBuchungslist& bookings, const TzeSettings& settings,
                              const TzeMasterData& data, TDateTime today, TDateTime from,
                              TDateTime to, std::optional<int32_t> employee,
                              const TAccountData* account)
{
    TTimesReport report;
    report.From = from;
    report.To = to;
    std::function<bool(const TzeProjektBuchung&)> accept;
    // Filters the visited bookings by employee. Per CountedBookings, the first and last of the day
    // still come from the whole list.
    if (employee)
        accept = [nr = *employee](const TzeProjektBuchung& b) { return b.Employee == nr; };
    // Two days before the period for the rest before its first day, and
    // the 24 weeks up to its end for the average of the working time.
    TCountedBookings counted =
        CountedBookings(bookings, settings, settings.ProjectNumberFormat, today,
                        std::min(from - 2, DateOf(to) - (AverageWindowDays - 1)), to, accept);
    // WorkDays sorts by employee and then date, and the warning walk below depends on that order.
    std::vector<TWorkDay> days = WorkDays(std::move(counted.Spans), counted.HeldBack, settings);
    // Checked over all counted days, including those before from, so a rest period or average that
    // reaches back can be judged; only warnings on days inside the period are kept.
    const std::vector<TBreakLawWarning> warnings = CheckBreakLaw(days, from, to);

    std::map<int32_t, TTimesReport::TEmployee> byNr;
    size_t w = 0;
    for (TWorkDay& day : days) {
        // The law's warnings of the day come first among its notes.
        std::vector<std::string> law;
        // Moves w forward in step with the sorted days. Warnings for days before the period are
        // passed over here too, because the loop runs before the range test.
        for (; w < warnings.size() && std::pair(warnings[w].Employee, warnings[w].Date) <=
                                          std::pair(day.Employee, day.Date);
             ++w)
            if (warnings[w].Employee == day.Employee && warnings[w].Date == day.Date)
                law.push_back(BreakLawWarningText(warnings[w]));
        // Days before from were only counted for the law check and are left out of the report.
        if (day.Date < from || day.Date > to)
            continue;
        day.Notes.insert(day.Notes.begin(), law.begin(), law.end());
        TTimesReport::TEmployee& e = byNr[day.Employee];
        e.Nr = day.Employee;
        if (day.Bookings > 0) {
            e.WorkMinutes += day.WorkMinutes;
            e.PauseMinutes += day.PauseMinutes;
            ++e.WorkingDays;
            const auto [year, week] = IsoWeek(day.Date);
            // Days come in date order, so a new ISO week opens as soon as year or week changes.
            // Only days with bookings open or add to a week.
            if (e.Weeks.empty() || e.Weeks.back().Year != year || e.Weeks.back().Week != week) {
                TTimesReport::TWeek next;
                next.Year = year;
                next.Week = week;
                // The week's days inside the period.
                next.First = std::max(from, day.Date - DayOfTheWeek(day.Date) + 1);
                next.Last = std::min(to, day.Date - DayOfTheWeek(day.Date) + 7);
                e.Weeks.push_back(next);
            }
            e.Weeks.back().WorkMinutes += day.WorkMinutes;
            e.Weeks.back().PauseMinutes += day.PauseMinutes;
        }
        e.Days.push_back(std::move(day));
    }
    // Runs after the days are collected, because AddAccountDays reads e.Days to work out Ist for
    // periods that are not a whole month.
    if (account)
        AddAccountDays(byNr, bookings, settings, data, *account, today, from, to, employee);
    for (auto& [nr, e] : byNr) {
        e.Name = data.PersonalName(nr);
        report.Employees.push_back(std::move(e));
    }
    // Names are filled first, since the sort is by locale name and then number.
    std::sort(report.Employees.begin(), report.Employees.end(),
              [](const TTimesReport::TEmployee& a, const TTimesReport::TEmployee& b) {
                  return NameBefore(a.Name, a.Nr, b.Name, b.Nr);
              });
    return report;
}

bool ProjectCodeMatches(const std::string& code, const std::string& prefix)
{
    // A case-insensitive prefix test. An empty prefix matches every code.
    return code.size() >= prefix.size() &&
           SameTextNoCase(std::string_view(code).substr(0, prefix.size()), prefix);
}

bool AnyProjectMatches(const TzeProjektBuchungslist& bookings, const std::string& prefix)
{
    for (int i = 0; i < bookings.Count(); ++i)
        if (ProjectCodeMatches(bookings[i]->Project, prefix))
            return true;
    return false;
}

std::pair<TDateTime, TDateTime> MonthOf(TDateTime day)
{
    const TDateTimeParts t = DecodeDateTime(day);
    const TDateTime first = EncodeDate(t.Year, t.Month, 1);
    // The month's last day is the day before the next month's 1st, so the month length never has
    // to be worked out.
    const TDateTime next =
        t.Month == 12 ? EncodeDate(t.Year + 1, 1, 1) : EncodeDate(t.Year, t.Month + 1, 1);
    return {first, next - 1};
}

std::pair<TDateTime, TDateTime> PreviousMonth(TDateTime today)
{
    // The day before this month's 1st lies in the previous month, and MonthOf turns it into that
    // month's full span.
    return MonthOf(MonthOf(today).first - 1);
}

std::vector<TReportEmployee> ReportEmployees(const TzeMasterData& data,
                                             const TzeProjektBuchungslist& bookings)
{
    std::set<int32_t> seen;
    std::vector<TReportEmployee> employees;
    // Personal-list entries come first. Booking employees not on the list are added only when
    // their number is positive, and each number appears once.
    for (const TPersonalEntry& e : data.PersonalList->Entries)
        if (seen.insert(e.Nr).second)
            employees.push_back({e.Nr, data.PersonalName(e.Nr)});
    for (int i = 0; i < bookings.Count(); ++i) {
        const int32_t nr = bookings[i]->Employee;
        if (nr > 0 && seen.insert(nr).second)
            employees.push_back({nr, data.PersonalName(nr)});
    }
    std::sort(employees.begin(), employees.end(),
              [](const TReportEmployee& a, const TReportEmployee& b) {
                  return NameBefore(a.Name, a.Nr, b.Name, b.Nr);
              });
    return employees;
}

namespace {

// The order hours of the period, by project, employee name and cost centre,
// with the employees' names looked up once each (a year gives many lines of
// few employees). Summed as the bookings come: a year of bookings is never
// held twice, and an entry holds numbers only.
struct TOrderLines
{
    TOrderHoursSum::TTable Table;
    std::unordered_map<int32_t, std::string> Names;
};

TOrderLines SumOrderLines(const TzeProjektBuchungslist& bookings, const TzeSettings& settings,
                          const TzeMasterData& data, TDateTime today, TDateTime from, TDateTime to,
                          const std::string& projectPrefix)
{
    // An empty prefix leaves accept empty, so every booking is visited.
    std::function<bool(const TzeProjektBuchung&)> accept;
    if (!projectPrefix.empty())
        accept = [&](const TzeProjektBuchung& b) {
            return ProjectCodeMatches(b.Project, projectPrefix);
        };
    TOrderHoursSum sum(settings);
    // Notes are thrown away, since the order report has no place for held-back bookings.
    VisitCountedBookings(
        bookings, settings, settings.ProjectNumberFormat, today, from, to, accept,
        [&](const TWorkSpan& span) { sum.Add(span); }, [](TWorkNote&&) {});
    TOrderLines lines;
    // Caches PersonalName by number, so a year of lines for a few employees looks each name up
    // only once.
    auto name = [&](int32_t nr) -> const std::string& {
        auto it = lines.Names.find(nr);
        if (it == lines.Names.end())
            it = lines.Names.emplace(nr, data.PersonalName(nr)).first;
        return it->second;
    };
    // Take orders entries by project, then by employee name through NameBefore, then by cost
    // centre, so each project's entries sit next to each other.
    lines.Table =
        sum.Take([&](int32_t a, int32_t b) { return NameBefore(name(a), a, name(b), b); });
    // The sort asks for names only where it compares: a period of one
    // employee compares nothing, so every employee is named here.
    for (const TOrderHoursSum::TTable::TEntry& e : lines.Table.Entries)
        name(e.Employee);
    return lines;
}

// The rows of the hours per order straight from the summed entries.
class TOrderLinesCursor final : public TReportRowCursor
{
public:
    TOrderLinesCursor(TOrderLines lines, TDocumentTexts documents)
        : FLines(std::move(lines)), FDocuments(std::move(documents))
    {}
    // Rewind goes back to the first entry. Row is valid only after a Next that returned true.
    void Rewind() override { FNext = 0; }
    bool Next() override
    {
        if (FNext >= FLines.Table.Entries.size())
            return false;
        FCurrent = FNext++;
        return true;
    }
    void Row(std::vector<std::string>& row) const override
    {
        const TOrderHoursSum::TTable::TEntry& e = FLines.Table.Entries[FCurrent];
        // Subject and customer once per project: its lines come together.
        if (e.Project != FTextsOf) {
            FTextsOf = e.Project;
            FTexts = FDocuments ? FDocuments(FLines.Table.Projects[e.Project])
                                : std::pair<std::string, std::string>();
        }
        // The column order has to match OrdersReportHeaders.
        row = {FLines.Table.Projects[e.Project],
               FTexts.first,
               FTexts.second,
               std::to_string(e.Employee),
               FLines.Names.at(e.Employee),
               FLines.Table.CostCentres[e.CostCentre],
               std::to_string(e.Minutes),
               std::to_string(e.Bookings)};
    }

private:
    TOrderLines FLines;
    TDocumentTexts FDocuments;
    size_t FNext = 0, FCurrent = 0;
    // UINT32_MAX is not a valid project index, so the first Row always loads the texts.
    mutable uint32_t FTextsOf = UINT32_MAX;
    mutable std::pair<std::string, std::string> FTexts;
};

} // namespace

TOrdersReport BuildOrdersReport(const TzeProjektBuchungslist& bookings, const TzeSettings& settings,
                                const TzeMasterData& data, TDateTime today, TDateTime from,
                                TDateTime to, const std::string& projectPrefix,
                                const TDocumentTexts& documents)
{
    TOrdersReport report;
    report.From = from;
    report.To = to;
    const TOrderLines lines =
        SumOrderLines(bookings, settings, data, today, from, to, projectPrefix);
    const TOrderHoursSum::TTable& table = lines.Table;
    uint32_t project = UINT32_MAX;
    for (const TOrderHoursSum::TTable::TEntry& e : table.Entries) {
        // The table is sorted by project, so a change of index starts a new order. Project texts
        // are stored once each, so equal indices mean equal projects.
        if (e.Project != project) {
            project = e.Project;
            TOrdersReport::TOrder order;
            order.Project = table.Projects[e.Project];
            if (documents)
                std::tie(order.Betreff, order.Kunde) = documents(order.Project);
            report.Orders.push_back(std::move(order));
        }
        TOrdersReport::TOrder& order = report.Orders.back();
        const std::string& name = lines.Names.at(e.Employee);
        order.Lines.push_back(
            {e.Employee, name, table.CostCentres[e.CostCentre], e.Minutes, e.Bookings});
        // Within a project the entries are sorted by employee, so consecutive lines of one
        // employee (different cost centres) add to a single sum.
        if (order.Employees.empty() || order.Employees.back().Nr != e.Employee)
            order.Employees.push_back({e.Employee, name, 0});
        order.Employees.back().Minutes += e.Minutes;
        order.Minutes += e.Minutes;
        order.Bookings += e.Bookings;
        report.Minutes += e.Minutes;
    }
    return report;
}

std::unique_ptr<TReportRowCursor>
OrdersReportLines(const TzeProjektBuchungslist& bookings, const TzeSettings& settings,
                  const TzeMasterData& data, TDateTime today, TDateTime from, TDateTime to,
                  const std::string& projectPrefix, TDocumentTexts documents, size_t* orders)
{
    TOrderLines lines = SumOrderLines(bookings, settings, data, today, from, to, projectPrefix);
    // *orders is set to the number of distinct project texts the sum kept, before the cursor takes
    // the lines.
    if (orders)
        *orders = lines.Table.Projects.size();
    return std::make_unique<TOrderLinesCursor>(std::move(lines), std::move(documents));
}

std::vector<std::string> TimesReportHeaders()
{
    // The column order has to match the rows built in TimesReportCursor.
    return {
        "Pers.-Nr.",          "Mitarbeiter", "Datum",       "Beginn",   "Ende",      "Pause (Min.)",
        "Arbeitszeit (Min.)", "Soll (Min.)", "Abwesenheit", "Feiertag", "Buchungen", "Hinweise"};
}

namespace {

// Walks two levels (employees and their days, orders and their lines),
// skipping the inner entries skip names.
template <class TOuter, class TInnerOf, class TSkip, class TRowOf>
class TTwoLevelCursor final : public TReportRowCursor
{
public:
    TTwoLevelCursor(const TOuter& outer, TInnerOf inner, TSkip skip, TRowOf row)
        : FOuter(outer), FInner(inner), FSkip(skip), FRowOf(row)
    {}
    // Rewind only clears FStarted, and the next Next starts again from the first outer entry.
    void Rewind() override { FStarted = false; }
    bool Next() override
    {
        if (!FStarted) {
            FStarted = true;
            FO = 0;
            // Starts FI at the largest size_t, so the ++FI below wraps it round to 0 for the first
            // inner entry.
            FI = static_cast<size_t>(-1);
        }
        // An outer entry with no inner entries, or only skipped ones, is passed over, and FI is
        // reset for each new outer entry.
        for (; FO < FOuter.size(); ++FO, FI = static_cast<size_t>(-1)) {
            const auto& inner = FInner(FOuter[FO]);
            while (++FI < inner.size())
                if (!FSkip(FOuter[FO], inner[FI]))
                    return true;
        }
        return false;
    }
    void Row(std::vector<std::string>& row) const override
    {
        // Valid only after Next has returned true. FOuter is a reference, so the report must still
        // exist.
        FRowOf(FOuter[FO], FInner(FOuter[FO])[FI], row);
    }

private:
    const TOuter& FOuter;
    TInnerOf FInner;
    TSkip FSkip;
    TRowOf FRowOf;
    bool FStarted = false;
    size_t FO = 0, FI = 0;
};

template <class TOuter, class TInnerOf, class TSkip, class TRowOf>
std::unique_ptr<TReportRowCursor> MakeCursor(const TOuter& outer, TInnerOf inner, TSkip skip,
                                             TRowOf row)
{
    return std::make_unique<TTwoLevelCursor<TOuter, TInnerOf, TSkip, TRowOf>>(outer, inner, skip,
                                                                              row);
}

std::vector<std::vector<std::string>> AllRows(TReportRowCursor& cursor)
{
    std::vector<std::vector<std::string>> rows;
    // Each row is appended empty and then filled in by Row.
    while (cursor.Next())
        cursor.Row(rows.emplace_back());
    return rows;
}

} // namespace

std::unique_ptr<TReportRowCursor> TimesReportCursor(const TTimesReport& report)
{
    return MakeCursor(
        report.Employees, [](const TTimesReport::TEmployee& e) -> auto& { return e.Days; },
        [](const TTimesReport::TEmployee& e, const TWorkDay& day) {
            // Notes-only days (no bookings and no account entry for the date) get no row.
            // TimesReportText still lists their notes.
            return day.Bookings == 0 && !e.Account.count(day.Date);
        },
        [](const TTimesReport::TEmployee& e, const TWorkDay& day, std::vector<std::string>& row) {
            const auto account = e.Account.find(day.Date);
            // Begin and End are empty on days without bookings, such as account-only days, because
            // those fields hold 0 there.
            const bool booked = day.Bookings > 0;
            row = {std::to_string(e.Nr),
                   e.Name,
                   DateText(day.Date),
                   booked ? DayTimeText(day.Date, day.Begin) : std::string(),
                   booked ? DayTimeText(day.Date, day.End) : std::string(),
                   std::to_string(day.PauseMinutes),
                   std::to_string(day.WorkMinutes),
                   account != e.Account.end() ? std::to_string(account->second.Soll)
                                              : std::string(),
                   account != e.Account.end() ? AbsenceText(account->second) : std::string(),
                   account != e.Account.end() ? HolidayText(account->second) : std::string(),
                   std::to_string(day.Bookings),
                   Join(day.Notes, " | ")};
        });
}

std::vector<std::vector<std::string>> TimesReportRows(const TTimesReport& report)
{
    return AllRows(*TimesReportCursor(report));
}

std::vector<std::string> OrdersReportHeaders()
{
    // The column order has to match OrdersReportCursor and TOrderLinesCursor.
    return {"Projekt",     "Betreff",      "Kunde",   "Pers.-Nr.",
            "Mitarbeiter", "Kostenstelle", "Minuten", "Buchungen"};
}

std::unique_ptr<TReportRowCursor> OrdersReportCursor(const TOrdersReport& report)
{
    return MakeCursor(
        report.Orders, [](const TOrdersReport::TOrder& o) -> auto& { return o.Lines; },
        [](const TOrdersReport::TOrder&, const TOrdersReport::TLine&) { return false; },
        [](const TOrdersReport::TOrder& order, const TOrdersReport::TLine& line,
           std::vector<std::string>& row) {
            row = {order.Project,
                   order.Betreff,
                   order.Kunde,
                   std::to_string(line.Nr),
                   line.Name,
                   line.CostCentre,
                   std::to_string(line.Minutes),
                   std::to_string(line.Bookings)};
        });
}

std::vector<std::vector<std::string>> OrdersReportRows(const TOrdersReport& report)
{
    return AllRows(*OrdersReportCursor(report));
}

std::string TimesReportText(const TTimesReport& report)
{
    std::string text =
        TimesReportTitle(report) + "\nZeitraum " + PeriodText(report.From, report.To) + "\n";
    if (report.Employees.empty())
        return text + "\nKeine Buchungen in diesem Zeitraum.\n";
    for (const TTimesReport::TEmployee& e : report.Employees) {
        text += "\n" + e.Name + " (" + std::to_string(e.Nr) + ")\n";
        text += Pad("Datum", 14) + Pad("Beginn", 7) + Pad("Ende", 7) + Pad("Pause", 7, true) +
                Pad("Arbeitszeit", 12, true) + Pad("Buchungen", 10, true) + "  Hinweise\n";
        size_t week = 0;
        std::vector<std::string> notes;
        auto weekLine = [&](const TTimesReport::TWeek& w) {
            text += "  " + WeekText(w) + ": " + HoursMinutes(w.WorkMinutes) + " Arbeitszeit, " +
                    HoursMinutes(w.PauseMinutes) + " Pause\n";
        };
        for (const TWorkDay& day : e.Days) {
            // Days without bookings get no table line. Their notes go only into the Hinweise list
            // under the employee's totals.
            if (day.Bookings == 0) {
                for (const std::string& note : day.Notes)
                    notes.push_back(DateText(day.Date) + ": " + note);
                continue;
            }
            // A week's line is printed once the first later booked day arrives, so each week's sum
            // follows its last day.
            while (week < e.Weeks.size() && e.Weeks[week].Last < day.Date)
                weekLine(e.Weeks[week++]);
            text += Pad(DayText(day.Date), 14) + Pad(DayTimeText(day.Date, day.Begin), 7) +
                    Pad(DayTimeText(day.Date, day.End), 7) +
                    Pad(HoursMinutes(day.PauseMinutes), 7, true) +
                    Pad(HoursMinutes(day.WorkMinutes), 12, true) +
                    Pad(std::to_string(day.Bookings), 10, true) + "  " + Join(day.Notes, " | ") +
                    "\n";
            // The notes of booked days appear both in the day's line and, with their date, in the
            // list below.
            for (const std::string& note : day.Notes)
                notes.push_back(DateText(day.Date) + ": " + note);
        }
        // Prints the weeks after the last booked day, which no later day closed.
        while (week < e.Weeks.size())
            weekLine(e.Weeks[week++]);
        text += "Summe " + PeriodText(report.From, report.To) + ": " + HoursMinutes(e.WorkMinutes) +
                " Arbeitszeit, " + HoursMinutes(e.PauseMinutes) + " Pause an " +
                std::to_string(e.WorkingDays) + (e.WorkingDays == 1 ? " Tag\n" : " Tagen\n");
        if (!notes.empty()) {
            text += "Hinweise:\n";
            for (const std::string& note : notes)
                text += "  " + note + "\n";
        }
    }
    return text;
}

std::string OrdersReportText(const TOrdersReport& report)
{
    std::string text = "Stunden je Auftrag (" + PeriodText(report.From, report.To) + ")\n";
    if (report.Orders.empty())
        return text + "\nKeine Buchungen in diesem Zeitraum.\n";
    for (const TOrdersReport::TOrder& order : report.Orders) {
        text += "\n" + order.Project;
        if (!order.Betreff.empty())
            text += " " + order.Betreff;
        if (!order.Kunde.empty())
            text += " (" + order.Kunde + ")";
        text += "\n";
        for (const TOrdersReport::TLine& line : order.Lines)
            text += "  " + Pad(line.Name + " (" + std::to_string(line.Nr) + ")", 30) +
                    Pad(line.CostCentre, 20) + Pad(HoursMinutes(line.Minutes), 8, true) + "\n";
        // Per-employee sums are printed only when an order has more than one line or employee;
        // otherwise they would repeat the single line.
        if (order.Employees.size() > 1 || order.Lines.size() > 1)
            for (const TOrdersReport::TEmployeeSum& e : order.Employees)
                text += "  Summe " + Pad(e.Name, 44) + Pad(HoursMinutes(e.Minutes), 8, true) + "\n";
        text += "  Summe Auftrag " + order.Project + ": " + HoursMinutes(order.Minutes) + "\n";
    }
    text += "\nGesamt: " + HoursMinutes(report.Minutes) + "\n";
    return text;
}
