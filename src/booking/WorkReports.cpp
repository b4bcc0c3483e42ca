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

namespace {

const char* const MonthNames[] = {"",        "Januar",   "Februar", "März",   "April",
                                  "Mai",     "Juni",     "Juli",    "August", "September",
                                  "Oktober", "November", "Dezember"};
const char* const DayNames[] = {"", "Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

std::string DateText(TDateTime date)
{
    return FormatDateTime("dd.mm.yyyy", date);
}

std::string Join(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i ? separator : "") + parts[i];
    return text;
}

// ISO 8601 week and its year: the week holding the date's Thursday.
std::pair<int, int> IsoWeek(TDateTime date)
{
    const TDateTime thursday = date - DayOfTheWeek(date) + 4;
    const int year = DecodeDateTime(thursday).Year;
    const int week = static_cast<int>(std::llround(thursday - EncodeDate(year, 1, 1))) / 7 + 1;
    return {year, week};
}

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
    for (unsigned char c : text)
        chars += (c & 0xC0) != 0x80;
    if (chars >= width)
        return text;
    const std::string fill(width - chars, ' ');
    return right ? fill + text : text + fill;
}

} // namespace

std::string DayTimeText(TDateTime date, TMinuteStamp stamp)
{
    const TMinuteStamp m = stamp - static_cast<TMinuteStamp>(std::llround(date)) * 1440;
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
    return "KW " + std::to_string(week.Week) + " (" + FormatDateTime("dd.mm.", week.First) + "–" +
           DateText(week.Last) + ")";
}

std::string TimesReportTitle(const TTimesReport& report)
{
    const TDateTimeParts from = DecodeDateTime(report.From);
    const TDateTimeParts after = DecodeDateTime(report.To + 1);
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
                              TDateTime to, std::optional<int32_t> employee)
{
    TTimesReport report;
    report.From = from;
    report.To = to;
    std::function<bool(const TzeProjektBuchung&)> accept;
    if (employee)
        accept = [nr = *employee](const TzeProjektBuchung& b) { return b.Employee == nr; };
    // Two days before the period for the rest before its first day.
    TCountedBookings counted = CountedBookings(bookings, settings, settings.ProjectNumberFormat,
                                               today, from - 2, to, accept);
    std::vector<TWorkDay> days = WorkDays(std::move(counted.Spans), counted.HeldBack, settings);
    const std::vector<TBreakLawWarning> warnings = CheckBreakLaw(days, from, to);

    std::map<int32_t, TTimesReport::TEmployee> byNr;
    size_t w = 0;
    for (TWorkDay& day : days) {
        // The law's warnings of the day come first among its notes.
        std::vector<std::string> law;
        for (; w < warnings.size() && std::pair(warnings[w].Employee, warnings[w].Date) <=
                                          std::pair(day.Employee, day.Date);
             ++w)
            if (warnings[w].Employee == day.Employee && warnings[w].Date == day.Date)
                law.push_back(BreakLawWarningText(warnings[w]));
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
    for (auto& [nr, e] : byNr) {
        e.Name = data.PersonalName(nr);
        report.Employees.push_back(std::move(e));
    }
    std::sort(report.Employees.begin(), report.Employees.end(),
              [](const TTimesReport::TEmployee& a, const TTimesReport::TEmployee& b) {
                  return NameBefore(a.Name, a.Nr, b.Name, b.Nr);
              });
    return report;
}

bool ProjectCodeMatches(const std::string& code, const std::string& prefix)
{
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
    const TDateTime next =
        t.Month == 12 ? EncodeDate(t.Year + 1, 1, 1) : EncodeDate(t.Year, t.Month + 1, 1);
    return {first, next - 1};
}

std::pair<TDateTime, TDateTime> PreviousMonth(TDateTime today)
{
    return MonthOf(MonthOf(today).first - 1);
}

std::vector<TReportEmployee> ReportEmployees(const TzeMasterData& data,
                                             const TzeProjektBuchungslist& bookings)
{
    std::set<int32_t> seen;
    std::vector<TReportEmployee> employees;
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

std::optional<int32_t> ResolveReportEmployee(const std::string& text, const TzeMasterData& data,
                                             const TzeProjektBuchungslist& bookings,
                                             std::string& error)
{
    const std::string wanted = Trim(text);
    int number = 0;
    if (TryStrToInt(wanted, number)) {
        bool known = data.IndexOfPersonalNr(number) >= 0;
        for (int i = 0; !known && i < bookings.Count(); ++i)
            known = bookings[i]->Employee == number;
        if (known)
            return number;
        error = "Einen Mitarbeiter mit der Personalnummer " + wanted + " gibt es nicht.";
        return std::nullopt;
    }
    std::vector<const TPersonalEntry*> matches;
    for (bool exact : {true, false}) {
        std::set<int32_t> seen;
        for (const TPersonalEntry& e : data.PersonalList->Entries) {
            const bool match = exact ? SameTextNoCase(e.Name, wanted)
                                     : ToQ(e.Name).contains(ToQ(wanted), Qt::CaseInsensitive);
            if (match && seen.insert(e.Nr).second)
                matches.push_back(&e);
        }
        if (!matches.empty())
            break;
    }
    if (matches.size() == 1)
        return matches.front()->Nr;
    if (matches.empty()) {
        error = "Einen Mitarbeiter \"" + text + "\" gibt es in den ERP-Stammdaten nicht.";
        return std::nullopt;
    }
    std::string list;
    for (const TPersonalEntry* e : matches)
        list += (list.empty() ? "" : ", ") + e->Name + " (" + std::to_string(e->Nr) + ")";
    error = "\"" + text + "\" passt auf mehrere Mitarbeiter: " + list +
            ". Bitte die Personalnummer angeben.";
    return std::nullopt;
}

TOrdersReport BuildOrdersReport(const TzeProjektBuchungslist& bookings, const TzeSettings& settings,
                                const TzeMasterData& data, TDateTime today, TDateTime from,
                                TDateTime to, const std::string& projectPrefix,
                                const TDocumentTexts& documents)
{
    TOrdersReport report;
    report.From = from;
    report.To = to;
    std::function<bool(const TzeProjektBuchung&)> accept;
    if (!projectPrefix.empty())
        accept = [&](const TzeProjektBuchung& b) {
            return ProjectCodeMatches(b.Project, projectPrefix);
        };
    // Summed as the bookings come: a year of bookings is never held twice.
    TOrderHoursSum sum(settings);
    VisitCountedBookings(
        bookings, settings, settings.ProjectNumberFormat, today, from, to, accept,
        [&](const TWorkSpan& span) { sum.Add(span); }, [](TWorkNote&&) {});
    for (const TOrderHours& h : sum.Result()) {
        if (report.Orders.empty() || report.Orders.back().Project != h.Project) {
            TOrdersReport::TOrder order;
            order.Project = h.Project;
            if (documents)
                std::tie(order.Betreff, order.Kunde) = documents(h.Project);
            report.Orders.push_back(std::move(order));
        }
        TOrdersReport::TOrder& order = report.Orders.back();
        order.Lines.push_back(
            {h.Employee, data.PersonalName(h.Employee), h.CostCentre, h.Minutes, h.Bookings});
        order.Minutes += h.Minutes;
        order.Bookings += h.Bookings;
        report.Minutes += h.Minutes;
    }
    // Employees ranked by name once: the collation is slow, and a year
    // gives many lines of few employees.
    std::map<int32_t, std::string> names;
    for (const TOrdersReport::TOrder& order : report.Orders)
        for (const TOrdersReport::TLine& line : order.Lines)
            names.emplace(line.Nr, line.Name);
    std::vector<std::pair<int32_t, const std::string*>> ranked;
    for (const auto& [nr, name] : names)
        ranked.emplace_back(nr, &name);
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return NameBefore(*a.second, a.first, *b.second, b.first);
    });
    std::map<int32_t, size_t> rank;
    for (size_t i = 0; i < ranked.size(); ++i)
        rank[ranked[i].first] = i;
    for (TOrdersReport::TOrder& order : report.Orders) {
        std::stable_sort(order.Lines.begin(), order.Lines.end(),
                         [&](const TOrdersReport::TLine& a, const TOrdersReport::TLine& b) {
                             const size_t ra = rank.at(a.Nr), rb = rank.at(b.Nr);
                             if (ra != rb)
                                 return ra < rb;
                             return a.CostCentre < b.CostCentre;
                         });
        for (const TOrdersReport::TLine& line : order.Lines) {
            if (order.Employees.empty() || order.Employees.back().Nr != line.Nr)
                order.Employees.push_back({line.Nr, line.Name, 0});
            order.Employees.back().Minutes += line.Minutes;
        }
    }
    return report;
}

std::vector<std::string> TimesReportHeaders()
{
    return {"Pers.-Nr.",    "Mitarbeiter",        "Datum",     "Beginn",  "Ende",
            "Pause (Min.)", "Arbeitszeit (Min.)", "Buchungen", "Hinweise"};
}

std::vector<std::vector<std::string>> TimesReportRows(const TTimesReport& report)
{
    std::vector<std::vector<std::string>> rows;
    for (const TTimesReport::TEmployee& e : report.Employees)
        for (const TWorkDay& day : e.Days) {
            if (day.Bookings == 0)
                continue;
            rows.push_back({std::to_string(e.Nr), e.Name, DateText(day.Date),
                            DayTimeText(day.Date, day.Begin), DayTimeText(day.Date, day.End),
                            std::to_string(day.PauseMinutes), std::to_string(day.WorkMinutes),
                            std::to_string(day.Bookings), Join(day.Notes, " | ")});
        }
    return rows;
}

std::vector<std::string> OrdersReportHeaders()
{
    return {"Projekt",     "Betreff",      "Kunde",   "Pers.-Nr.",
            "Mitarbeiter", "Kostenstelle", "Minuten", "Buchungen"};
}

std::vector<std::vector<std::string>> OrdersReportRows(const TOrdersReport& report)
{
    std::vector<std::vector<std::string>> rows;
    for (const TOrdersReport::TOrder& order : report.Orders)
        for (const TOrdersReport::TLine& line : order.Lines)
            rows.push_back({order.Project, order.Betreff, order.Kunde, std::to_string(line.Nr),
                            line.Name, line.CostCentre, std::to_string(line.Minutes),
                            std::to_string(line.Bookings)});
    return rows;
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
            if (day.Bookings == 0) {
                for (const std::string& note : day.Notes)
                    notes.push_back(DateText(day.Date) + ": " + note);
                continue;
            }
            while (week < e.Weeks.size() && e.Weeks[week].Last < day.Date)
                weekLine(e.Weeks[week++]);
            text += Pad(DayText(day.Date), 14) + Pad(DayTimeText(day.Date, day.Begin), 7) +
                    Pad(DayTimeText(day.Date, day.End), 7) +
                    Pad(HoursMinutes(day.PauseMinutes), 7, true) +
                    Pad(HoursMinutes(day.WorkMinutes), 12, true) +
                    Pad(std::to_string(day.Bookings), 10, true) + "  " + Join(day.Notes, " | ") +
                    "\n";
            for (const std::string& note : day.Notes)
                notes.push_back(DateText(day.Date) + ": " + note);
        }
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
        if (order.Employees.size() > 1 || order.Lines.size() > 1)
            for (const TOrdersReport::TEmployeeSum& e : order.Employees)
                text += "  Summe " + Pad(e.Name, 44) + Pad(HoursMinutes(e.Minutes), 8, true) + "\n";
        text += "  Summe Auftrag " + order.Project + ": " + HoursMinutes(order.Minutes) + "\n";
    }
    text += "\nGesamt: " + HoursMinutes(report.Minutes) + "\n";
    return text;
}
