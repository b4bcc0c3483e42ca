#include "ctl/CtlCommands.h"

#include "booking/MasterData.h"
#include "booking/WorkReports.h"
#include "booking/WorkingTime.h"
#include "booking/ZeProjektBuchung.h"
#include "ctl/TableOutput.h"
#include "persist/TempFiles.h"
#include "persist/Text.h"
#include "print/ReportDocument.h"
#include "session/Commands.h"

#include <QString>

#include <cstdio>

namespace fs = std::filesystem;

namespace {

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
        to = MonthOf(*from).second;
    else if (!from)
        from = MonthOf(*to).first;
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
            std::string error;
            employee =
                ResolveReportEmployee(o.Employee, session.MasterData(), session.Bookings(), error);
            if (!employee) {
                ShowError(ctx.Ui, error);
                return ctlError;
            }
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
            if (!AnyProjectMatches(session.Bookings(), o.Project)) {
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
        const TOrdersReport report =
            BuildOrdersReport(session.Bookings(), settings, session.MasterData(), today, *from, *to,
                              o.Project, ReportDocumentTexts(session));
        ctx.Note("Stunden je Auftrag " + PeriodText(*from, *to) + ": " +
                 CountOf(static_cast<long long>(report.Orders.size()), "Auftrag", "Aufträge"));
        if (pdf) {
            html = OrdersReportHtml(report);
            title = ToQ(OrdersReportTitle(report));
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
    if (const fs::path file = fs::absolute(o.Output); !WriteFileWhole(file, bytes).empty()) {
        ShowError(ctx.Ui, "Die Datei " + file.string() + " kann nicht geschrieben werden.");
        return ctlError;
    }
    ctx.Say(o.Output);
    return ctlOk;
}
