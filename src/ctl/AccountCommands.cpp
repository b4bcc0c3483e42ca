/*
 * Implements the command-line commands for the employees' account data: the public holidays of a
 * year, weekly target times, leave entitlements, start balances and absences. target, leave,
 * balance and absence each take an action word. list opens a read-only session for the employees'
 * names, loads the account data and prints a table in the chosen format, optionally limited to one
 * employee. The changing actions check and parse every option before any lock is taken. They then
 * run inside WithLockedAccount, where the employee is resolved, a setter such as SetTargetPeriod
 * validates the change, and only the one account file it names is written.
 */
#include "ctl/CtlCommands.h"

#include "booking/AccountData.h"
#include "booking/BreakLaw.h"
#include "booking/Employees.h"
#include "booking/Holidays.h"
#include "booking/MasterData.h"
#include "booking/WorkReports.h"
#include "ctl/TableOutput.h"
#include "persist/Text.h"
#include "session/Commands.h"

#include <charconv>
#include <cstdio>

namespace fs = std::filesystem;

namespace {

std::string GermanDate(TDateTime date)
{
    return FormatDateTime("dd.mm.yyyy", date);
}

// A refused request: the message, exit 1, nothing written.
int Refuse(TContext& ctx, const std::string& text)
{
    // Shows the text as an error and answers ctlError, so a caller can write return Refuse(...).
    // Callers that answer something else ignore the result.
    ShowError(ctx.Ui, text);
    return ctlError;
}

void Require(const TContext& ctx, const std::string& value, const char* option, const char* command)
{
    (void)ctx;
    // Only emptiness is checked here; the command parses the value later. UsageError reports the
    // missing option under the command's name.
    if (value.empty())
        UsageError(std::string(command) + " braucht " + option, command);
}

TTableFormat FormatOf(const TContext& ctx)
{
    // Text is the starting value; ParseTableFormat gets the --format text and may replace it.
    TTableFormat format = TTableFormat::Text;
    ParseTableFormat(ctx.Options.Format, format);
    return format;
}

void Write(const TContext& ctx, const TTable& table)
{
    WriteTable(table, FormatOf(ctx), stdout, ctx.Options.Delimiter);
}

// A date option as the administrator typed it, inside the account's years.
bool ReadDate(TContext& ctx, const std::string& text, const char* option, TDateTime& date)
{
    // A date must both parse and pass CheckAccountDate. The refusal names the option, and date is
    // left untouched on either failure.
    const std::optional<TDateTime> read = ParseDateArgument(text);
    if (!read) {
        Refuse(ctx, std::string(option) + ": \"" + text +
                        "\" ist kein Datum (TT.MM.JJJJ oder JJJJ-MM-TT).");
        return false;
    }
    std::string error;
    if (!CheckAccountDate(*read, error)) {
        Refuse(ctx, std::string(option) + ": " + error);
        return false;
    }
    date = *read;
    return true;
}

bool ReadYear(TContext& ctx, const std::string& text, int& year)
{
    const char* first = text.data();
    // from_chars must consume the whole text, so " 2024", "+2024" and "2024x" are refused. The
    // year must then lie from FirstCalendarYear to LastCalendarYear.
    const auto [end, ec] = std::from_chars(first, first + text.size(), year);
    if (ec != std::errc() || end != first + text.size() || year < FirstCalendarYear ||
        year > LastCalendarYear) {
        Refuse(ctx, "--year: \"" + text + "\" ist kein Jahr von 1900 bis 2099.");
        return false;
    }
    return true;
}

// Minutes, also negative, as "-90" or "-1:30".
bool ReadSignedMinutes(const std::string& text, int& minutes)
{
    // The leading minus is split off and applied at the end. "-1:30" gives rest "1:30", h 1, m 30,
    // total 90 and minutes -90. Without a colon the whole rest is minutes, so "-90" also gives
    // -90, and "150" is allowed above 59.
    const bool negative = !text.empty() && text[0] == '-';
    const std::string rest = negative ? text.substr(1) : text;
    int h = 0, m = 0;
    const size_t colon = rest.find(':');
    auto number = [](const std::string& t, int& v) {
        const char* first = t.data();
        const auto [end, ec] = std::from_chars(first, first + t.size(), v);
        // Each part must be a non-empty, fully consumed, non-negative number. A second minus, as
        // in "--5", parses as -5 and is refused by v >= 0.
        return !t.empty() && ec == std::errc() && end == first + t.size() && v >= 0;
    };
    if (colon == std::string::npos) {
        if (!number(rest, m))
            return false;
    } else if (!number(rest.substr(0, colon), h) || rest.size() - colon != 3 ||
               !number(rest.substr(colon + 1), m) || m > 59) {
        return false;
    }
    // Computed in long long so that a large hour count cannot overflow before the limit is
    // checked; any total within the limit fits an int.
    const long long total = 60LL * h + m;
    if (total > 100000000)
        return false;
    minutes = static_cast<int>(negative ? -total : total);
    return true;
}

// A read-only session for the lists and the employees' names.
std::unique_ptr<TzeSession> ReadingSession(TContext& ctx)
{
    auto session = std::make_unique<TzeSession>(ctx.Dir, ctx.Ui, ctx.Clock);
    session->StartUp(StartOptions(false, true, TzeSession::TDocumentLoad::None));
    return session;
}

// Runs a change of the account's files under the data-file lock, as the
// changing commands do: a held lock changes nothing (exit 3). change gets
// the data as the files hold them and answers the file it changed, or none
// after refusing (it reported why); that file is then written whole. The
// lists are neither changed nor written.
int WithLockedAccount(
    TContext& ctx,
    const std::function<std::optional<TAccountFile>(TzeSession&, TAccountData&)>& change)
{
    TzeSession session(ctx.Dir, ctx.Ui, ctx.Clock);
    TzeSession::TStartOptions options = StartOptions(true, true, TzeSession::TDocumentLoad::None);
    // AskRecovery follows --yes. An ERecoveryPending from StartUp ends the command with ctlError
    // before any account data is loaded.
    options.RecoveryCopies = false;
    options.AskRecovery = ctx.Options.Yes;
    try {
        session.StartUp(options);
    } catch (const ERecoveryPending&) {
        std::fprintf(stderr, "%s\n", RecoveryPendingText);
        return ctlError;
    } catch (const std::exception& e) {
        ReportStartUpError(ctx, e);
        return ctlError;
    }
    // Read-only run mode means the lock was not obtained. With a LockError the lock could not be
    // taken at all (ctlError); otherwise another holder has it (ctlLocked).
    if (session.RunMode() == rmReadOnly) {
        if (!session.LockError().empty())
            return Refuse(ctx, "Die Daten können nicht gesperrt werden: " + session.LockError());
        std::fprintf(stderr, "Fehler: %s\n", LockedText(session.LockHolder()).c_str());
        return ctlLocked;
    }
    int rc = ctlOk;
    try {
        // Loaded only once the lock is held, so change sees the files as they are under the lock.
        TAccountData data = LoadAccountData(ctx.Dir);
        if (const std::optional<TAccountFile> file = change(session, data)) {
            SaveAccountFile(ctx.Dir, data, *file);
            ctx.Note(std::string(AccountFileName(*file)) + " geschrieben");
        } else {
            // change answered nothing and has already reported why, so only the exit code is set.
            rc = ctlError;
        }
    } catch (const std::exception& e) {
        // An exception from loading, from change or from saving becomes an error message and
        // ctlError.
        rc = Refuse(ctx, e.what());
    }
    // Settings and lists are never saved, so the session serves only for the lock, the employee
    // lookup and the names. A failing shutdown also turns the result into ctlError.
    TzeSession::TShutdownOptions shutdown;
    shutdown.SaveSettings = false;
    shutdown.SaveLists = false;
    try {
        session.ShutDown(shutdown);
    } catch (const std::exception& e) {
        rc = Refuse(ctx, e.what());
    }
    return rc;
}

std::optional<int32_t> Employee(TContext& ctx, const TzeSession& session)
{
    std::string error;
    // Resolves the --employee text against the session's master data and bookings. On failure the
    // reason is shown and an empty value is answered.
    std::optional<int32_t> nr = ResolveAccountEmployee(ctx.Options.Employee, session, error);
    if (!nr)
        Refuse(ctx, error);
    return nr;
}

// The employees a list is limited to: all, or the one of --employee.
bool Filter(TContext& ctx, const TzeSession& session, std::optional<int32_t>& employee)
{
    // Without --employee every employee is listed: employee stays empty and the answer is true. A
    // given but unresolvable employee answers false after the refusal.
    if (ctx.Options.Employee.empty())
        return true;
    employee = Employee(ctx, session);
    return employee.has_value();
}

void CheckAction(const TContext& ctx, std::initializer_list<const char*> actions,
                 const char* command)
{
    // at(0) throws std::out_of_range when no action word was given. Matching is exact and
    // case-sensitive, and a mismatch lists the allowed actions, such as "set, list".
    const std::string action = ctx.Options.Positional.at(0);
    std::string list;
    for (const char* a : actions) {
        if (action == a)
            return;
        list += (list.empty() ? "" : ", ") + std::string(a);
    }
    UsageError("unbekannte Aktion: " + action + " (" + list + ")", command);
}

} // namespace

std::optional<int32_t> ResolveAccountEmployee(const std::string& text, const TzeSession& session,
                                              std::string& error)
{
    // Takes the master data and bookings from the given session and leaves the lookup to
    // ResolveEmployee.
    return ResolveEmployee(text, session.MasterData(), session.Bookings(), error);
}

int CmdHolidays(TContext& ctx)
{
    const TOptions& o = ctx.Options;
    Require(ctx, o.Year, "--year", "holidays");
    int year = 0;
    if (!ReadYear(ctx, o.Year, year))
        return ctlError;
    const TzeSettings settings = ReadToolSettings(ctx.Dir);
    // --state wins over the settings' Bundesland. An empty state is passed on as it is, and an
    // unknown one is refused with a prefix that names where it came from.
    std::string state = o.State.empty() ? settings.Bundesland : o.State;
    if (!state.empty() && !IsFederalState(state))
        return Refuse(ctx,
                      (o.State.empty() ? "Quarnel.ini: " : "--state: ") + UnknownStateText(state));
    std::vector<std::string> errors;
    // Lines of Betriebstage that cannot be read are collected in errors and only shown as
    // warnings.
    const std::vector<TCompanyDay> companyDays = CompanyDays(settings.Betriebstage, &errors);
    for (const std::string& e : errors)
        ShowWarning(ctx.Ui, "Quarnel.ini: " + e);
    TTable table;
    table.Headers = {"Datum", "Feiertag", "Umfang"};
    for (const THoliday& h : HolidaysOfYear(year, state, companyDays))
        table.Rows.push_back({{GermanDate(h.Date), h.Name, h.Half ? "halb" : "ganz"}, {}});
    Write(ctx, table);
    // A warning about a line of the settings is no failure of the table.
    return ctlOk;
}

int CmdTarget(TContext& ctx)
{
    const TOptions& o = ctx.Options;
    CheckAction(ctx, {"set", "list"}, "target");
    // list takes no lock; it reads through a read-only session and LoadAccountData.
    if (o.Positional[0] == "list") {
        auto session = ReadingSession(ctx);
        std::optional<int32_t> employee;
        if (!Filter(ctx, *session, employee))
            return ctlError;
        const TAccountData data = LoadAccountData(ctx.Dir);
        TTable table;
        table.Headers = {"Pers.-Nr.", "Mitarbeiter", "Ab", "Mo", "Di",
                         "Mi",        "Do",          "Fr", "Sa", "So"};
        for (const TTargetPeriod& t : data.Targets) {
            if (employee && t.Employee != *employee)
                continue;
            std::vector<std::string> row = {std::to_string(t.Employee),
                                            session->MasterData().PersonalName(t.Employee),
                                            GermanDate(t.From)};
            // One column for each entry of t.Minutes, shown as hours and minutes under the weekday
            // headers.
            for (int m : t.Minutes)
                row.push_back(HoursMinutes(m));
            table.Rows.push_back({row, {}});
        }
        Write(ctx, table);
        return ctlOk;
    }
    // Every option is checked and parsed before the lock, so bad input ends the command before any
    // lock or file is involved.
    Require(ctx, o.Employee, "--employee", "target");
    Require(ctx, o.FromText, "--from", "target");
    Require(ctx, o.Minutes, "--minutes", "target");
    TTargetPeriod period;
    if (!ReadDate(ctx, o.FromText, "--from", period.From))
        return ctlError;
    std::string error;
    if (!ParseWeekMinutes(o.Minutes, period.Minutes, error))
        return Refuse(ctx, error);
    return WithLockedAccount(
        ctx, [&](TzeSession& session, TAccountData& data) -> std::optional<TAccountFile> {
            const std::optional<int32_t> nr = Employee(ctx, session);
            if (!nr)
                return std::nullopt;
            period.Employee = *nr;
            std::string why;
            if (!SetTargetPeriod(data, period, why)) {
                Refuse(ctx, why);
                return std::nullopt;
            }
            ctx.Say("Sollzeit von " + session.MasterData().PersonalName(*nr) + " ab " +
                    GermanDate(period.From) + ": " + WeekMinutesText(period.Minutes));
            // Names the targets file, which WithLockedAccount then writes whole.
            return TAccountFile::Targets;
        });
}

int CmdLeave(TContext& ctx)
{
    const TOptions& o = ctx.Options;
    CheckAction(ctx, {"set", "list"}, "leave");
    if (o.Positional[0] == "list") {
        auto session = ReadingSession(ctx);
        std::optional<int32_t> employee;
        if (!Filter(ctx, *session, employee))
            return ctlError;
        const TAccountData data = LoadAccountData(ctx.Dir);
        TTable table;
        table.Headers = {"Pers.-Nr.", "Mitarbeiter", "Jahr", "Tage", "Übertrag"};
        for (const TLeaveEntitlement& l : data.Leave)
            if (!employee || l.Employee == *employee)
                table.Rows.push_back(
                    {{std::to_string(l.Employee), session->MasterData().PersonalName(l.Employee),
                      std::to_string(l.Year), HalfDaysText(l.HalfDays),
                      HalfDaysText(l.CarryHalfDays)},
                     {}});
        Write(ctx, table);
        return ctlOk;
    }
    Require(ctx, o.Employee, "--employee", "leave");
    Require(ctx, o.Year, "--year", "leave");
    Require(ctx, o.Days, "--days", "leave");
    TLeaveEntitlement leave;
    // The year goes straight into leave.Year; ReadYear has already refused values outside the
    // calendar range.
    if (!ReadYear(ctx, o.Year, leave.Year))
        return ctlError;
    // The refusal states the accepted form: up to 366 days, with ,5 for a half day.
    if (!ParseHalfDays(o.Days, leave.HalfDays))
        return Refuse(ctx,
                      "--days: \"" + o.Days +
                          "\" ist keine Zahl von Urlaubstagen (0 bis 366, halbe Tage als ,5).");
    // --carry is optional; when it is absent, CarryHalfDays keeps the value TLeaveEntitlement
    // starts with.
    if (!o.Carry.empty() && !ParseHalfDays(o.Carry, leave.CarryHalfDays))
        return Refuse(ctx,
                      "--carry: \"" + o.Carry +
                          "\" ist keine Zahl von Urlaubstagen (0 bis 366, halbe Tage als ,5).");
    return WithLockedAccount(
        ctx, [&](TzeSession& session, TAccountData& data) -> std::optional<TAccountFile> {
            const std::optional<int32_t> nr = Employee(ctx, session);
            if (!nr)
                return std::nullopt;
            leave.Employee = *nr;
            std::string why;
            if (!SetLeaveEntitlement(data, leave, why)) {
                Refuse(ctx, why);
                return std::nullopt;
            }
            ctx.Say("Urlaub von " + session.MasterData().PersonalName(*nr) + " " +
                    std::to_string(leave.Year) + ": " + HalfDaysText(leave.HalfDays) +
                    " Tage, Übertrag " + HalfDaysText(leave.CarryHalfDays));
            return TAccountFile::Leave;
        });
}

int CmdBalance(TContext& ctx)
{
    const TOptions& o = ctx.Options;
    CheckAction(ctx, {"set", "list"}, "balance");
    if (o.Positional[0] == "list") {
        auto session = ReadingSession(ctx);
        std::optional<int32_t> employee;
        if (!Filter(ctx, *session, employee))
            return ctlError;
        const TAccountData data = LoadAccountData(ctx.Dir);
        TTable table;
        table.Headers = {"Pers.-Nr.", "Mitarbeiter", "Datum", "Minuten"};
        // Balances are listed as plain signed minutes, not in the hours:minutes form that
        // --minutes accepts.
        for (const TStartBalance& b : data.Balances)
            if (!employee || b.Employee == *employee)
                table.Rows.push_back(
                    {{std::to_string(b.Employee), session->MasterData().PersonalName(b.Employee),
                      GermanDate(b.Date), std::to_string(b.Minutes)},
                     {}});
        Write(ctx, table);
        return ctlOk;
    }
    Require(ctx, o.Employee, "--employee", "balance");
    Require(ctx, o.Date, "--date", "balance");
    Require(ctx, o.Minutes, "--minutes", "balance");
    TStartBalance balance;
    if (!ReadDate(ctx, o.Date, "--date", balance.Date))
        return ctlError;
    // Both "-90" and "-1:30" are accepted; anything else is refused before the lock.
    if (!ReadSignedMinutes(o.Minutes, balance.Minutes))
        return Refuse(ctx,
                      "--minutes: \"" + o.Minutes + "\" sind keine Minuten (z. B. -90 oder 1:30).");
    return WithLockedAccount(
        ctx, [&](TzeSession& session, TAccountData& data) -> std::optional<TAccountFile> {
            const std::optional<int32_t> nr = Employee(ctx, session);
            if (!nr)
                return std::nullopt;
            balance.Employee = *nr;
            std::string why;
            if (!SetStartBalance(data, balance, why)) {
                Refuse(ctx, why);
                return std::nullopt;
            }
            ctx.Say("Startsaldo von " + session.MasterData().PersonalName(*nr) + " am " +
                    GermanDate(balance.Date) + ": " + std::to_string(balance.Minutes) + " Min.");
            return TAccountFile::Balances;
        });
}

int CmdAbsence(TContext& ctx)
{
    const TOptions& o = ctx.Options;
    CheckAction(ctx, {"add", "list", "remove"}, "absence");
    const std::string action = o.Positional[0];
    if (action == "list") {
        // from and to are read only when given. The filter below tests the option texts, not these
        // zeros.
        TDateTime from = 0, to = 0;
        if (!o.FromText.empty() && !ReadDate(ctx, o.FromText, "--from", from))
            return ctlError;
        if (!o.ToText.empty() && !ReadDate(ctx, o.ToText, "--to", to))
            return ctlError;
        auto session = ReadingSession(ctx);
        std::optional<int32_t> employee;
        if (!Filter(ctx, *session, employee))
            return ctlError;
        const TAccountData data = LoadAccountData(ctx.Dir);
        TTable table;
        table.Headers = {"Pers.-Nr.", "Mitarbeiter", "Von", "Bis", "Art", "Umfang"};
        for (const TAbsence& a : data.Absences) {
            // An absence is kept when it overlaps the range: it is skipped if it ends before
            // --from or starts after --to, and either bound may be missing.
            if ((employee && a.Employee != *employee) || (!o.FromText.empty() && a.To < from) ||
                (!o.ToText.empty() && a.From > to))
                continue;
            table.Rows.push_back(
                {{std::to_string(a.Employee), session->MasterData().PersonalName(a.Employee),
                  GermanDate(a.From), GermanDate(a.To), AbsenceKindName(a.Kind),
                  a.Half ? "halb" : "ganz"},
                 {}});
        }
        Write(ctx, table);
        return ctlOk;
    }
    Require(ctx, o.Employee, "--employee", "absence");
    Require(ctx, o.FromText, "--from", "absence");
    // Only add needs --kind; remove deletes by employee and date range.
    if (action == "add")
        Require(ctx, o.Kind, "--kind", "absence");
    TDateTime from = 0;
    if (!ReadDate(ctx, o.FromText, "--from", from))
        return ctlError;
    // Without --to the range is the single day of --from.
    TDateTime to = from;
    if (!o.ToText.empty() && !ReadDate(ctx, o.ToText, "--to", to))
        return ctlError;
    if (action == "remove") {
        return WithLockedAccount(
            ctx, [&](TzeSession& session, TAccountData& data) -> std::optional<TAccountFile> {
                const std::optional<int32_t> nr = Employee(ctx, session);
                if (!nr)
                    return std::nullopt;
                std::string why;
                int removed = 0;
                // RemoveAbsences reports the number removed through removed; a refusal leaves the
                // file unwritten.
                if (!RemoveAbsences(data, *nr, from, to, why, &removed)) {
                    Refuse(ctx, why);
                    return std::nullopt;
                }
                ctx.Say(CountOf(removed, "Abwesenheit", "Abwesenheiten") + " von " +
                        session.MasterData().PersonalName(*nr) + " gelöscht");
                return TAccountFile::Absences;
            });
    }
    // The kind is checked before the lock, like every other option.
    const std::optional<TAbsenceKind> kind = AbsenceKindOf(o.Kind);
    if (!kind)
        return Refuse(ctx, "--kind: " + UnknownKindText(o.Kind));
    // Employee is 0 here and is set inside the lock once resolved; Half comes straight from the
    // options.
    TAbsence absence{0, from, to, *kind, o.Half};
    return WithLockedAccount(
        ctx, [&](TzeSession& session, TAccountData& data) -> std::optional<TAccountFile> {
            const std::optional<int32_t> nr = Employee(ctx, session);
            if (!nr)
                return std::nullopt;
            absence.Employee = *nr;
            std::string why;
            if (!AddAbsence(data, absence, why)) {
                Refuse(ctx, why);
                return std::nullopt;
            }
            ctx.Say(std::string(AbsenceKindName(absence.Kind)) + (absence.Half ? " (halb)" : "") +
                    " von " + session.MasterData().PersonalName(*nr) + ": " +
                    AbsenceRangeText(absence));
            return TAccountFile::Absences;
        });
}
