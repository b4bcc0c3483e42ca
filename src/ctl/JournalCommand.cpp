/*
 * Prints the change journal as a table, filtered by day range and by employee, or with --verify
 * checks the journal instead. The journal is read straight from the folder. A session, with master
 * data but no lock or documents, is started only to turn --employee into a personnel number. The
 * date filter compares the first ten characters of each entry's time as text with --from and --to
 * written as yyyy-mm-dd.
 */
#include "booking/Employees.h"
#include "booking/WorkReports.h"
#include "ctl/CtlCommands.h"
#include "ctl/TableOutput.h"
#include "persist/Journal.h"
#include "persist/UserDialogs.h"

#include <QString>

namespace {

// The employee --employee names, as the reports resolve it.
std::optional<int32_t> JournalEmployee(const std::string& text, const TzeSession& session,
                                       std::string& error)
{
    // Resolves through master data and bookings together, like the reports do.
    return ResolveEmployee(text, session.MasterData(), session.Bookings(), error);
}

// An entry about a booking of the employee: the record names the
// employee, or the entry moved a booking to or from them.
bool ConcernsEmployee(const TJournalEntry& e, int32_t employee)
{
    // The prefix must end at the text's end, a comma or a semicolon, so "Pers.-Nr. 12" does not
    // match "Pers.-Nr. 123". A change of the Pers.-Nr. field must equal the number exactly in Alt
    // or Neu.
    const std::string nr = std::to_string(employee);
    const std::string prefix = "Pers.-Nr. " + nr;
    auto named = [&](const std::string& text) {
        return text.compare(0, prefix.size(), prefix) == 0 &&
               (text.size() == prefix.size() || text[prefix.size()] == ',' ||
                text[prefix.size()] == ';');
    };
    return named(e.Datensatz) || named(e.Alt) || named(e.Neu) ||
           (e.Feld == "Pers.-Nr." && (e.Alt == nr || e.Neu == nr));
}

// The result is always logged. A failure is shown as an error with ctlError; success goes through
// Say, so --quiet prints nothing.
int VerifyCommand(TContext& ctx)
{
    const TJournalVerifyResult result = VerifyJournal(ctx.Dir);
    ctx.Note(result.Text());
    if (!result.Ok) {
        ShowError(ctx.Ui, result.Text());
        return ctlError;
    }
    ctx.Say(result.Text());
    return ctlOk;
}

} // namespace

int CmdJournal(TContext& ctx)
{
    const TOptions& o = ctx.Options;
    if (o.Verify) {
        // --verify refuses date, employee and format options together with it, as a usage error.
        if (o.From || o.To || !o.Employee.empty() || o.FormatGiven)
            UsageError("--verify nimmt keine weiteren Optionen", "journal");
        return VerifyCommand(ctx);
    }
    TTableFormat format;
    ParseTableFormat(o.Format, format);

    std::optional<int32_t> employee;
    if (!o.Employee.empty()) {
        // This session serves only the name lookup; the journal itself needs no session.
        TzeSession session(ctx.Dir, ctx.Ui, ctx.Clock);
        try {
            session.StartUp(StartOptions(false, true, TzeSession::TDocumentLoad::None));
        } catch (const std::exception& e) {
            ReportStartUpError(ctx, e);
            return ctlError;
        }
        std::string error;
        employee = JournalEmployee(o.Employee, session, error);
        if (!employee) {
            ShowError(ctx.Ui, error);
            return ctlError;
        }
    }
    // As text, e.g. an entry at "2014-10-06 08:15:00" has day "2014-10-06" and is kept for --to
    // 06.10.2014.
    const std::string from = o.From ? FormatDateTime("yyyy-mm-dd", *o.From) : std::string();
    const std::string to = o.To ? FormatDateTime("yyyy-mm-dd", *o.To) : std::string();

    TTable table;
    table.Headers = {"Nr.",       "Zeit", "Benutzer", "Rechner", "Programm", "Aktion",
                     "Datensatz", "Feld", "Alt",      "Neu",     "Grund"};
    for (const TJournalEntry& e : ReadJournal(ctx.Dir)) {
        const std::string day = e.Zeit.substr(0, 10);
        if ((!from.empty() && day < from) || (!to.empty() && day > to))
            continue;
        if (employee && !ConcernsEmployee(e, *employee))
            continue;
        auto q = [](const std::string& text) { return QVariant(QString::fromStdString(text)); };
        // Text columns for text and csv; the raw fields add vorher and hash, which the text
        // columns leave out.
        table.Rows.push_back({{std::to_string(e.Seq), e.Zeit, e.Benutzer, e.Rechner, e.Programm,
                               e.Aktion, e.Datensatz, e.Feld, e.Alt, e.Neu, e.Grund},
                              {{"seq", QVariant(static_cast<qlonglong>(e.Seq))},
                               {"zeit", q(e.Zeit)},
                               {"benutzer", q(e.Benutzer)},
                               {"rechner", q(e.Rechner)},
                               {"programm", q(e.Programm)},
                               {"aktion", q(e.Aktion)},
                               {"datensatz", q(e.Datensatz)},
                               {"feld", q(e.Feld)},
                               {"alt", q(e.Alt)},
                               {"neu", q(e.Neu)},
                               {"grund", q(e.Grund)},
                               {"vorher", q(e.Vorher)},
                               {"hash", q(e.Hash)}}});
    }
    // The logged count is after filtering, the same number of rows that are printed.
    ctx.Note("Journal: " +
             CountOf(static_cast<long long>(table.Rows.size()), "Eintrag", "Einträge"));
    WriteTable(table, format, stdout, o.Delimiter);
    return ctlOk;
}
