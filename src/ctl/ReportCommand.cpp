#include "ctl/CtlCommands.h"

#include "booking/MasterData.h"
#include "booking/WorkReports.h"
#include "booking/WorkingTime.h"
#include "booking/ZeProjektBuchung.h"
#include "ctl/TableOutput.h"
#include "erp/BookingTexts.h"
#include "erp/VordaDocs.h"
#include "persist/TempFiles.h"
#include "persist/Text.h"
#include "print/ReportDocument.h"

#include <QString>

#include <cstdio>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// The first and the last day of the calendar month before today's.
std::pair<TDateTime, TDateTime> PreviousMonth(TDateTime today)
{
    const TDateTimeParts t = DecodeDateTime(today);
    const TDateTime first = EncodeDate(t.Year, t.Month, 1);
    const TDateTimeParts before = DecodeDateTime(first - 1);
    return {EncodeDate(before.Year, before.Month, 1), first - 1};
}

TDateTime MonthBegin(TDateTime day)
{
    const TDateTimeParts t = DecodeDateTime(day);
    return EncodeDate(t.Year, t.Month, 1);
}

TDateTime MonthEnd(TDateTime day)
{
    const TDateTimeParts t = DecodeDateTime(day);
    return t.Month == 12 ? EncodeDate(t.Year, 12, 31) : EncodeDate(t.Year, t.Month + 1, 1) - 1;
}

// The employee --employee names: a personnel number of the master data or
// of the bookings, else the employees whose name equals the text (letter
// case ignored), else those whose name contains it. Several: an error that
// lists them.
std::optional<int32_t> ResolveEmployee(TContext& ctx, const std::string& text,
                                       const TzeMasterData& data,
                                       const TzeProjektBuchungslist& bookings)
{
    const std::string wanted = Trim(text);
    int number = 0;
    if (TryStrToInt(wanted, number)) {
        bool known = data.IndexOfPersonalNr(number) >= 0;
        for (int i = 0; !known && i < bookings.Count(); ++i)
            known = bookings[i]->Employee == number;
        if (known)
            return number;
        ShowError(ctx.Ui, "Einen Mitarbeiter mit der Personalnummer " + wanted + " gibt es nicht.");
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
        ShowError(ctx.Ui,
                  "Einen Mitarbeiter \"" + text + "\" gibt es in den ERP-Stammdaten nicht.");
        return std::nullopt;
    }
    std::string list;
    for (const TPersonalEntry* e : matches)
        list += (list.empty() ? "" : ", ") + e->Name + " (" + std::to_string(e->Nr) + ")";
    ShowError(ctx.Ui, "\"" + text + "\" passt auf mehrere Mitarbeiter: " + list +
                          ". Bitte die Personalnummer angeben.");
    return std::nullopt;
}

TTable TableOf(std::vector<std::string> headers, std::vector<std::vector<std::string>> rows)
{
    TTable table;
    table.Headers = std::move(headers);
    for (auto& row : rows)
        table.Rows.push_back({std::move(row), {}});
    return table;
}

// The rows as JSON objects with the columns as keys in column order (the
// order the columns are defined in, which a QJsonObject would sort away),
// in the indented layout of the tool's other JSON output; counts, minutes
// and personnel numbers as JSON numbers.
std::string JsonBytes(const TTable& table)
{
    std::string json = "[";
    for (size_t r = 0; r < table.Rows.size(); ++r) {
        json += r ? ",\n    {\n" : "\n    {\n";
        for (size_t c = 0; c < table.Headers.size(); ++c) {
            json += "        ";
            AppendJsonString(json, table.Headers[c]);
            json += ": ";
            const std::string& text = table.Rows[r].Texts[c];
            // Counts and minutes as numbers; every other text a string.
            const bool number = !text.empty() && text.size() < 10 &&
                                (text == "0" || text[0] != '0') &&
                                text.find_first_not_of("0123456789") == std::string::npos;
            if (number)
                json += text;
            else
                AppendJsonString(json, text);
            json += c + 1 < table.Headers.size() ? ",\n" : "\n";
        }
        json += "    }";
    }
    return json + (table.Rows.empty() ? "]\n" : "\n]\n");
}

std::string TableBytes(const TTable& table, TTableFormat format, char delimiter)
{
    if (format == TTableFormat::Json)
        return JsonBytes(table);
    char* data = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&data, &size);
    if (!memory)
        throw std::runtime_error("kein Speicher für die Ausgabe");
    WriteTable(table, format, memory, delimiter);
    std::fclose(memory);
    std::string bytes(data, size);
    std::free(data);
    return bytes;
}

// Writes the whole output or nothing: a temporary file beside the target
// takes its name only when complete. Answers the error, else empty.
std::string WriteOutput(const fs::path& file, const std::string& bytes)
{
    const fs::path temporary = TemporaryPathFor(file);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out)
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out || !out.flush()) {
            std::error_code ec;
            fs::remove(temporary, ec);
            return "Die Datei " + file.string() + " kann nicht geschrieben werden.";
        }
    }
    std::error_code ec;
    fs::rename(temporary, file, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return "Die Datei " + file.string() + " kann nicht geschrieben werden.";
    }
    return {};
}

} // namespace

// report times|orders: the working-time record or the hours per order of a
// period, from a read-only session (nothing written but the output).
int CmdReport(TContext& ctx)
{
    const TOptions& o = ctx.Options;
    const std::string kind = o.Positional.at(0);
    if (kind != "times" && kind != "orders")
        UsageError("unbekannter Bericht: " + kind + " (times oder orders)", "report");
    if (kind == "times" && !o.Project.empty())
        UsageError("--project gilt nur für orders", "report");
    if (kind == "orders" && !o.Employee.empty())
        UsageError("--employee gilt nur für times", "report");
    const bool pdf = o.Format == "pdf";
    TTableFormat format = TTableFormat::Text;
    if (!pdf)
        ParseTableFormat(o.Format, format);
    if (pdf && o.Output.empty())
        UsageError("--format pdf braucht --output DATEI", "report");

    // Bad dates are errors of the request, not of the call: exit 1.
    std::optional<TDateTime> from, to;
    for (auto [text, date, name] :
         {std::tuple(&o.FromText, &from, "--from"), std::tuple(&o.ToText, &to, "--to")}) {
        if (text->empty())
            continue;
        *date = ParseDateArgument(*text);
        if (!*date) {
            ShowError(ctx.Ui, std::string(name) + ": \"" + *text +
                                  "\" ist kein Datum (TT.MM.JJJJ oder JJJJ-MM-TT).");
            return ctlError;
        }
    }
    if (!from && !to)
        std::tie(from, to) = PreviousMonth(DateOf(ctx.Clock.Now()));
    else if (!to)
        to = MonthEnd(*from);
    else if (!from)
        from = MonthBegin(*to);
    if (*to < *from) {
        ShowError(ctx.Ui, "--from " + FormatDateTime("dd.mm.yyyy", *from) + " liegt nach --to " +
                              FormatDateTime("dd.mm.yyyy", *to) + ".");
        return ctlError;
    }

    TzeSession session(ctx.Dir, ctx.Ui, ctx.Clock);
    try {
        session.StartUp(StartOptions(false, true,
                                     kind == "orders" ? TzeSession::TDocumentLoad::Now
                                                      : TzeSession::TDocumentLoad::None));
    } catch (const std::exception& e) {
        ReportStartUpError(ctx, e);
        return ctlError;
    }
    const TzeSettings& settings = session.Settings();
    const TDateTime today = TDayTime::FromDateTime(ctx.Clock.Now()).Date;

    std::string bytes;
    QString html, title;
    if (kind == "times") {
        std::optional<int32_t> employee;
        if (!o.Employee.empty()) {
            employee = ResolveEmployee(ctx, o.Employee, session.MasterData(), session.Bookings());
            if (!employee)
                return ctlError;
        }
        const TTimesReport report = BuildTimesReport(
            session.Bookings(), settings, session.MasterData(), today, *from, *to, employee);
        ctx.Note(
            "Arbeitszeitnachweis " + PeriodText(*from, *to) + ": " +
            CountOf(static_cast<long long>(report.Employees.size()), "Mitarbeiter", "Mitarbeiter"));
        if (pdf) {
            html = TimesReportHtml(report);
            title = ToQ(TimesReportTitle(report));
        } else if (format == TTableFormat::Text) {
            bytes = TimesReportText(report);
        } else {
            bytes = TableBytes(TableOf(TimesReportHeaders(), TimesReportRows(report)), format,
                               o.Delimiter);
        }
    } else {
        if (!o.Project.empty()) {
            bool known = false;
            for (int i = 0; !known && i < session.Bookings().Count(); ++i)
                known = ProjectCodeMatches(session.Bookings()[i]->Project, o.Project);
            if (!known) {
                ShowError(ctx.Ui,
                          "Ein Projekt \"" + o.Project + "\" gibt es in den Buchungen nicht.");
                return ctlError;
            }
        }
        if (!session.Docs()) {
            const std::string why = session.DocumentsError();
            ShowWarning(ctx.Ui, "Keine ERP-Dokumente geladen" +
                                    (why.empty() ? std::string() : " (" + why + ")") +
                                    ": \"Betreff\" und \"Kunde\" bleiben leer.");
        }
        TDocumentLookupCache cache;
        const TOrdersReport report = BuildOrdersReport(
            session.Bookings(), settings, session.MasterData(), today, *from, *to, o.Project,
            [&](const std::string& project) -> std::pair<std::string, std::string> {
                if (!session.Docs())
                    return {};
                const TVordaDoc* doc =
                    cache.Find(project, *session.Docs(), settings.ProjectNumberFormat);
                return doc ? std::pair(doc->Betreff, doc->Kunde)
                           : std::pair<std::string, std::string>();
            });
        ctx.Note("Stunden je Auftrag " + PeriodText(*from, *to) + ": " +
                 CountOf(static_cast<long long>(report.Orders.size()), "Auftrag", "Aufträge"));
        if (pdf) {
            html = OrdersReportHtml(report);
            title = QStringLiteral("Stunden je Auftrag ") + ToQ(PeriodText(*from, *to));
        } else if (format == TTableFormat::Text) {
            bytes = OrdersReportText(report);
        } else {
            bytes = TableBytes(TableOf(OrdersReportHeaders(), OrdersReportRows(report)), format,
                               o.Delimiter);
        }
    }
    if (pdf) {
        const QByteArray document = ReportPdf(html, title);
        bytes.assign(document.constData(), static_cast<size_t>(document.size()));
    }

    if (o.Output.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::fflush(stdout);
        return ctlOk;
    }
    if (const std::string error = WriteOutput(fs::absolute(o.Output), bytes); !error.empty()) {
        ShowError(ctx.Ui, error);
        return ctlError;
    }
    ctx.Say(o.Output);
    return ctlOk;
}
