/*
 * Computes each employee's time account per day and per month and turns it into report rows.
 * TAccountCalendar reads the federal state, company days and default target from the settings
 * once. Settings it cannot read become messages in Problems instead of errors, and it caches each
 * year's holidays the first time that year is asked for. AccountDay combines the Ist minutes,
 * holiday, absence and target of one date. ComputeAccountMonth sums the days of a month, carries
 * the running balance from a start balance or the earliest activity, and derives leave left.
 * BuildAccountReport gets Ist from the counted bookings of every day up to the month's end, picks
 * the employees and sorts their months by name.
 */
#include "booking/TimeAccount.h"

#include "booking/MasterData.h"
#include "booking/Settings.h"
#include "booking/WorkRecords.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Text.h"

#include <algorithm>
#include <functional>
#include <set>

namespace {

// The difference of two encoded first days is the month's length in days. For example,
// EncodeDate(2024,3,1) − EncodeDate(2024,2,1) gives 29; December takes 1 January of the next year.
int DaysInMonth(int year, int month)
{
    const int next = month == 12 ? 1 : month + 1;
    const int nextYear = month == 12 ? year + 1 : year;
    return static_cast<int>(EncodeDate(nextYear, next, 1) - EncodeDate(year, month, 1));
}

// Drops both the day and the time of day, so every date of a month maps to the same value.
TDateTime FirstOfMonth(TDateTime date)
{
    const TDateTimeParts p = DecodeDateTime(date);
    return EncodeDate(p.Year, p.Month, 1);
}

// Needs Absences sorted by employee, then From. lower_bound finds the employee's first absence,
// and the walk stops at the first one starting after the date. It returns the first absence whose
// To reaches the date, or null.
const TAbsence* AbsenceOn(const TAccountData& data, int32_t employee, TDateTime date)
{
    // Sorted by employee, then From.
    auto it = std::lower_bound(data.Absences.begin(), data.Absences.end(), employee,
                               [](const TAbsence& a, int32_t nr) { return a.Employee < nr; });
    for (; it != data.Absences.end() && it->Employee == employee && it->From <= date; ++it)
        if (date <= it->To)
            return &*it;
    return nullptr;
}

} // namespace

// An unknown state is only reported and leaves FState empty, so holidays are computed without a
// state. Each problem is prefixed with the settings file name.
TAccountCalendar::TAccountCalendar(const TzeSettings& settings, const TAccountData& data)
    : FData(data)
{
    if (!settings.Bundesland.empty()) {
        if (IsFederalState(settings.Bundesland))
            FState = settings.Bundesland;
        else
            FProblems.push_back("Quarnel.ini: " + UnknownStateText(settings.Bundesland));
    }
    std::vector<std::string> errors;
    FCompanyDays = CompanyDays(settings.Betriebstage, &errors);
    for (const std::string& e : errors)
        FProblems.push_back("Quarnel.ini: " + e);
    // A blank Sollzeit leaves FDefault empty, so only an employee's own target periods give a
    // target.
    if (!Trim(settings.Sollzeit).empty()) {
        TWeekMinutes week{};
        std::string error;
        if (ParseWeekMinutes(settings.Sollzeit, week, error))
            FDefault = week;
        else
            FProblems.push_back("Quarnel.ini: " + error);
    }
}

// Holidays are computed once per year and kept in the mutable FYears, which is why this const
// method fills a cache. Matching is exact equality, so the date must be a whole day without a time
// part.
const THoliday* TAccountCalendar::Holiday(TDateTime date) const
{
    const int year = DecodeDateTime(date).Year;
    auto it = FYears.find(year);
    if (it == FYears.end())
        it = FYears.emplace(year, HolidaysOfYear(year, FState, FCompanyDays)).first;
    for (const THoliday& h : it->second)
        if (h.Date == date)
            return &h;
    return nullptr;
}

// Scans every period because Targets holds all employees. With the list sorted by From, the last
// match is the latest period begun on or before the date.
std::optional<TWeekMinutes> TAccountCalendar::Target(int32_t employee, TDateTime date) const
{
    const TTargetPeriod* found = nullptr;
    for (const TTargetPeriod& t : FData.Targets)
        if (t.Employee == employee && t.From <= date)
            found = &t; // sorted by From
    if (found)
        return found->Minutes;
    return FDefault;
}

// A default target covers every month. Otherwise any period of the employee begun by the month's
// last day counts, even one begun in an earlier month.
bool TAccountCalendar::HasTarget(int32_t employee, int year, int month) const
{
    const TDateTime last = EncodeDate(year, month, DaysInMonth(year, month));
    if (FDefault)
        return true;
    return std::any_of(FData.Targets.begin(), FData.Targets.end(), [&](const TTargetPeriod& t) {
        return t.Employee == employee && t.From <= last;
    });
}

std::string AbsenceText(const TAccountDay& day)
{
    // No absence gives an empty text rather than a kind name.
    if (!day.Absence)
        return {};
    return std::string(AbsenceKindName(day.Absence->Kind)) + (day.Absence->Half ? " (halb)" : "");
}

std::string HolidayText(const TAccountDay& day)
{
    if (!day.Holiday)
        return {};
    return day.Holiday->Name + (day.Holiday->Half ? " (halb)" : "");
}

// Order matters here: the holiday cuts Soll before the absence is looked at. So an absence credits
// only what the holiday left. For example, a target of 480 on a half holiday gives Soll 240, and
// half a day of Urlaub then credits 120.
TAccountDay AccountDay(const TAccountCalendar& calendar, int32_t employee, TDateTime date,
                       const TDailyMinutes& ist)
{
    TAccountDay day;
    day.Date = date;
    if (auto it = ist.find(date); it != ist.end()) {
        day.Ist = it->second;
        day.Worked = true;
    }
    if (const THoliday* holiday = calendar.Holiday(date))
        day.Holiday = *holiday;
    if (const TAbsence* absence = AbsenceOn(calendar.Data(), employee, date))
        day.Absence = *absence;
    if (const std::optional<TWeekMinutes> target = calendar.Target(employee, date))
        day.Soll = (*target)[static_cast<size_t>(DayOfTheWeek(date) - 1)];
    if (day.Holiday)
        day.Soll = day.Holiday->Half ? day.Soll / 2 : 0;
    if (day.Absence) {
        switch (day.Absence->Kind) {
        case TAbsenceKind::Urlaub:
        case TAbsenceKind::Krank:
        case TAbsenceKind::Berufsschule:
        case TAbsenceKind::Sonderurlaub:
            day.Credit = day.Absence->Half ? day.Soll / 2 : day.Soll;
            break;
        // Time off in lieu credits nothing and keeps Soll, so the day is drawn from the balance:
        // Saldo = Ist − Soll.
        case TAbsenceKind::Freizeitausgleich:
            break;
        case TAbsenceKind::Unbezahlt:
            // Unpaid time owes nothing; half a day unpaid owes the other half.
            day.Soll = day.Absence->Half ? day.Soll - day.Soll / 2 : 0;
            break;
        }
    }
    day.Saldo = day.Ist + day.Credit - day.Soll;
    return day;
}

// Every day of the month is computed, including weekends, so Days always has the month's full
// length.
TAccountMonth ComputeAccountMonth(const TAccountCalendar& calendar, int32_t employee, int year,
                                  int month, const TDailyMinutes& ist)
{
    TAccountMonth m;
    m.Nr = employee;
    m.Year = year;
    m.Month = month;
    const TDateTime first = EncodeDate(year, month, 1);
    const TDateTime last = first + DaysInMonth(year, month) - 1;
    const TAccountData& data = calendar.Data();

    for (TDateTime date = first; date <= last; date += 1) {
        TAccountDay day = AccountDay(calendar, employee, date, ist);
        m.Soll += day.Soll;
        m.Ist += day.Ist;
        m.Credit += day.Credit;
        m.Saldo += day.Saldo;
        // Leave and sick days are counted only on days that owed something, so an Urlaub entry
        // over a weekend or a full holiday costs nothing. A full day counts two halves, a half day
        // one.
        if (day.Absence && day.Soll > 0) {
            const int halves = day.Absence->Half ? 1 : 2;
            if (day.Absence->Kind == TAbsenceKind::Urlaub)
                m.LeaveTakenHalfDays += halves;
            else if (day.Absence->Kind == TAbsenceKind::Krank)
                m.SickHalfDays += halves;
        }
        const std::string dateText = FormatDateTime("dd.mm.yyyy", date);
        // Only full holidays and full absences with worked minutes get a note; half ones are
        // expected to have work.
        if (day.Worked && day.Ist > 0 && day.Holiday && !day.Holiday->Half)
            m.Notes.push_back("Arbeit am Feiertag " + dateText);
        else if (day.Worked && day.Ist > 0 && day.Absence && !day.Absence->Half)
            m.Notes.push_back("Arbeit bei " + AbsenceText(day) + " " + dateText);
        m.Days.push_back(day);
    }

    // Saldo gesamt: from the start balance, else from the earliest month with
    // a counted booking or an absence, or this month.
    const TStartBalance* balance = nullptr;
    // The last start balance in the list dated by the month's end wins. Its Minutes is the total
    // at its date.
    for (const TStartBalance& b : data.Balances)
        if (b.Employee == employee && b.Date <= last)
            balance = &b;
    TDateTime from = first;
    int total = 0;
    if (balance) {
        from = balance->Date;
        total = balance->Minutes;
    } else {
        // ist is a std::map, so begin() holds the earliest counted day.
        if (!ist.empty())
            from = std::min(from, FirstOfMonth(ist.begin()->first));
        for (const TAbsence& a : data.Absences)
            if (a.Employee == employee)
                from = std::min(from, FirstOfMonth(a.From));
    }
    m.SaldoFrom = from;
    // Earlier days are recomputed one by one from the start day to the day before the month. A
    // balance dated after the month's first makes this loop empty.
    for (TDateTime date = from; date < first; date += 1)
        total += AccountDay(calendar, employee, date, ist).Saldo;
    // A start balance inside the month counts from its day on.
    if (from >= first) {
        // For example, a start balance of 600 dated on the 15th gives 600 plus the Saldo of days
        // 15 to the month's end.
        for (const TAccountDay& day : m.Days)
            if (day.Date >= from)
                total += day.Saldo;
    } else {
        total += m.Saldo;
    }
    m.SaldoTotal = total;

    // Leave left: the year's entitlement and carry less the leave taken from
    // 1 January to the month's end.
    for (const TLeaveEntitlement& l : data.Leave)
        if (l.Employee == employee && l.Year == year) {
            int taken = m.LeaveTakenHalfDays;
            for (TDateTime date = EncodeDate(year, 1, 1); date < first; date += 1) {
                const TAbsence* a = AbsenceOn(data, employee, date);
                if (!a || a->Kind != TAbsenceKind::Urlaub)
                    continue;
                if (AccountDay(calendar, employee, date, ist).Soll > 0)
                    taken += a->Half ? 1 : 2;
            }
            m.LeaveLeftHalfDays = l.HalfDays + l.CarryHalfDays - taken;
        }

    // The note appears when the total balance exceeds half the month's Soll. Doubling in long long
    // avoids overflow. For example, Soll 9600 and total 4801 give 9602 > 9600, so the note is
    // added.
    if (m.Soll > 0 && 2 * static_cast<long long>(m.SaldoTotal) > m.Soll)
        m.Notes.push_back(MiLoGNote);
    return m;
}

std::vector<TAccountMonth> BuildAccountReport(const TzeProjektBuchungslist& bookings,
                                              const TzeSettings& settings,
                                              const TzeMasterData& data,
                                              const TAccountData& account, TDateTime today,
                                              int year, int month, std::optional<int32_t> employee)
{
    // The calendar's problems are not passed on from here.
    const TAccountCalendar calendar(settings, account);
    const TDateTime first = EncodeDate(year, month, 1);
    const TDateTime last = first + DaysInMonth(year, month) - 1;
    std::function<bool(const TzeProjektBuchung&)> accept;
    if (employee)
        accept = [nr = *employee](const TzeProjektBuchung& b) { return b.Employee == nr; };
    // Every earlier day as well: Saldo gesamt runs from the account's start.
    TCountedBookings counted = CountedBookings(bookings, settings, settings.ProjectNumberFormat,
                                               today, AllDaysFrom, last, accept);
    std::vector<TWorkDay> days = WorkDays(std::move(counted.Spans), {}, settings);
    std::map<int32_t, TDailyMinutes> ist;
    std::set<int32_t> worked;
    for (const TWorkDay& d : days) {
        // Days with Bookings 0 carry only notes from WorkDays and contribute no Ist.
        if (d.Bookings <= 0)
            continue;
        ist[d.Employee][d.Date] = d.WorkMinutes;
        // worked holds only employees with bookings inside the asked month, not in earlier ones.
        if (d.Date >= first)
            worked.insert(d.Employee);
    }

    std::set<int32_t> who;
    if (employee) {
        who.insert(*employee);
    } else {
        for (const TPersonalEntry& e : data.PersonalList->Entries)
            if (calendar.HasTarget(e.Nr, year, month))
                who.insert(e.Nr);
        for (int32_t nr : worked)
            if (nr > 0)
                who.insert(nr);
    }
    // Employees without bookings get an empty map instead of a missing entry.
    const TDailyMinutes none;
    std::vector<TAccountMonth> months;
    for (int32_t nr : who) {
        auto it = ist.find(nr);
        TAccountMonth m =
            ComputeAccountMonth(calendar, nr, year, month, it == ist.end() ? none : it->second);
        m.Name = data.PersonalName(nr);
        months.push_back(std::move(m));
    }
    // The names are compared in the locale's order, with the number deciding ties. stable_sort
    // keeps the set's ascending order otherwise.
    std::stable_sort(months.begin(), months.end(),
                     [](const TAccountMonth& a, const TAccountMonth& b) {
                         const int c = CompareTextLocale(ToQ(a.Name), ToQ(b.Name));
                         return c != 0 ? c < 0 : a.Nr < b.Nr;
                     });
    return months;
}

std::vector<std::string> AccountReportHeaders()
{
    return {"Pers.-Nr.",       "Mitarbeiter",       "Monat",        "Soll (Min.)",
            "Ist (Min.)",      "Gutschrift (Min.)", "Saldo (Min.)", "Saldo gesamt (Min.)",
            "Urlaub genommen", "Urlaub Rest",       "Krank (Tage)", "Hinweise"};
}

std::string AccountReportTitle(int year, int month)
{
    // The month is padded to two digits, for example "03.2026".
    const std::string mm = (month < 10 ? "0" : "") + std::to_string(month);
    return "Zeitkonto " + mm + "." + std::to_string(year);
}

std::vector<std::string> AccountReportRow(const TAccountMonth& m)
{
    std::string notes;
    for (const std::string& n : m.Notes)
        notes += (notes.empty() ? "" : "; ") + n;
    const std::string mm = (m.Month < 10 ? "0" : "") + std::to_string(m.Month);
    return {std::to_string(m.Nr),
            m.Name,
            mm + "." + std::to_string(m.Year),
            std::to_string(m.Soll),
            std::to_string(m.Ist),
            std::to_string(m.Credit),
            std::to_string(m.Saldo),
            std::to_string(m.SaldoTotal),
            HalfDaysText(m.LeaveTakenHalfDays),
            m.LeaveLeftHalfDays ? HalfDaysText(*m.LeaveLeftHalfDays) : std::string(),
            HalfDaysText(m.SickHalfDays),
            notes};
}
