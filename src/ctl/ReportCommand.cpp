/*
 * Writes the report command's output: the working-time record, the hours per order and the monthly
 * time account, each as text, CSV, JSON or PDF, to standard output or to a file. Each command
 * checks its options, settles the period, starts a read-only session and builds the whole report
 * before it opens the output. Table rows reach the writers through cursors: TCursorRows adapts a
 * report cursor to the table writers, and TAccountRows walks the built account months. TOutput
 * hands out a FILE* that goes either to stdout or into a replacing file stream, which only Finish
 * commits.
 */
#include "ctl/CtlCommands.h"

#include "booking/AccountData.h"
#include "booking/Employees.h"
#include "booking/MasterData.h"
#include "booking/TimeAccount.h"
#include "booking/WorkReports.h"
#include "booking/WorkingTime.h"
#include "booking/ZeProjektBuchung.h"
#include "ctl/TableOutput.h"
#include "erp/VordaLoader.h"
#include "persist/SharedFiles.h"
#include "persist/Streams.h"
#include "persist/Text.h"
#include "print/ReportDocument.h"
#include "session/Commands.h"

#include <QString>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

namespace fs = std::filesystem;

namespace {

// A report's rows as the table writers pull them.
class TCursorRows final : public TTableRows
{
public:
    // The cursor is held by reference and must outlive this adapter. Rewind is passed through
    // because the text writer reads the rows twice.
    explicit TCursorRows(TReportRowCursor& cursor) : FCursor(cursor) {}
    void Rewind() override { FCursor.Rewind(); }
    bool Next() override
    {
        if (!FCursor.Next())
            return false;
        FCursor.Row(FRow);
        return true;
    }
    // at() throws std::out_of_range when a row has fewer cells than the column asked for.
    void Text(size_t column, std::string& text) override { text = FRow.at(column); }
    // Report rows carry no raw fields, so the shared JSON writer would key every row by the
    // headers alone.
    void Raw(TRawFields& fields) override { fields.clear(); }

private:
    TReportRowCursor& FCursor;
    std::vector<std::string> FRow;
};

// The rows as JSON objects with the columns as keys in column order (the
// order the columns are defined in, which a QJsonObject would sort away),
// in the indented layout of the tool's other JSON output; counts, minutes
// and personnel numbers as JSON numbers. Row by row into out.
void WriteJson(const std::vector<std::string>& headers, TReportRowCursor& cursor, FILE* out)
{
    // The text is built in a string and written out in pieces of at least 64 KiB, so memory stays
    // bounded however many rows the cursor yields.
    std::string json = "[";
    std::vector<std::string> row;
    bool first = true;
    while (cursor.Next()) {
        cursor.Row(row);
        json += first ? "\n    {\n" : ",\n    {\n";
        first = false;
        for (size_t c = 0; c < headers.size(); ++c) {
            json += "        ";
            AppendJsonString(json, headers[c]);
            json += ": ";
            const std::string& text = row[c];
            // Counts and minutes (a balance below zero too) as numbers;
            // every other text a string.
            const std::string_view digits =
                text.size() > 1 && text[0] == '-' ? std::string_view(text).substr(1) : text;
            // Fewer than 10 digits keeps the value inside a 32-bit int, and a leading zero (as in
            // "007") keeps a code a string. So "-15" and "0" become numbers, while "-0", "-" and
            // "1234567890" stay strings.
            const bool number = !digits.empty() && digits.size() < 10 &&
                                (text == "0" || digits[0] != '0') &&
                                digits.find_first_not_of("0123456789") == std::string::npos;
            if (number)
                json += text;
            else
                AppendJsonString(json, text);
            json += c + 1 < headers.size() ? ",\n" : "\n";
        }
        json += "    }";
        // 1 << 16 is 65536 bytes. Whatever is left over is written after the loop.
        if (json.size() >= 1 << 16) {
            std::fwrite(json.data(), 1, json.size(), out);
            json.clear();
        }
    }
    // With no rows this gives "[]"; otherwise the closing bracket goes on its own line.
    json += first ? "]\n" : "\n]\n";
    std::fwrite(json.data(), 1, json.size(), out);
}

// JSON goes to the writer above so that the columns keep their order. Text and CSV go through the
// shared table writers via the adapter.
void WriteRows(const std::vector<std::string>& headers, TReportRowCursor& cursor,
               TTableFormat format, char delimiter, FILE* out)
{
    if (format == TTableFormat::Json) {
        WriteJson(headers, cursor, out);
        return;
    }
    TCursorRows rows(cursor);
    WriteTable(headers, rows, format, out, delimiter);
}

// Where the report goes: standard output, or a file replaced whole (the
// program's replacing stream: a temporary file that takes the name only when
// complete), so that a failed run leaves the old file or none. The table
// writers get a FILE* over that stream.
class TOutput
{
public:
    // A failure to construct the replacing stream is swallowed: FOut stays null, File() answers
    // null and Finish reports the file as not writable.
    explicit TOutput(const fs::path& file) : FFile(file)
    {
        if (FFile.empty()) {
            FOut = stdout;
            return;
        }
        try {
            FStream = std::make_unique<TReplacingFileStream>(FFile);
        } catch (const std::exception&) {
            return;
        }
        // fopencookie (a glibc extension) gives a FILE* whose writes reach the callback below with
        // this object as the cookie. The object must not move, and the deleted copy operations
        // also suppress the implicit move operations.
        cookie_io_functions_t io{};
        // The C library wants the count of bytes taken, never -1: a short
        // count marks the stream as failed.
        io.write = [](void* cookie, const char* bytes, size_t size) -> ssize_t {
            auto* output = static_cast<TOutput*>(cookie);
            errno = 0;
            const size_t written = output->FStream->Write(bytes, size);
            // Only the first failure's errno is kept. EIO is used when the stream failed without
            // setting errno.
            if (written != size && !output->FWriteError)
                output->FWriteError = errno ? errno : EIO;
            return static_cast<ssize_t>(written);
        };
        FOut = fopencookie(this, "w", io);
    }
    // stdout is never closed here. For a file, fclose flushes the buffered bytes into FStream,
    // which is destroyed after this body without Commit.
    ~TOutput()
    {
        if (FStream && FOut)
            std::fclose(FOut);
    }
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    // Null when the file cannot be begun.
    FILE* File() const { return FOut; }

    // Completes the output; answers the error, else empty.
    std::string Finish()
    {
        // Without a stream, either the output is stdout, which only needs a flush, or the file
        // could not be begun, and its error then carries no reason.
        if (!FStream) {
            std::fflush(stdout);
            return FFile.empty() ? std::string() : Error();
        }
        // A failed flush and an earlier failed write both count. The stream is closed before
        // Commit so that every byte has passed through the callback.
        const bool written = FOut && std::fflush(FOut) == 0 && !std::ferror(FOut);
        if (FOut)
            std::fclose(FOut);
        // Cleared so that the destructor does not close the stream a second time.
        FOut = nullptr;
        if (!written) {
            FStream.reset(); // the temporary file goes
            return Error(WriteErrorText(FWriteError));
        }
        try {
            // Commit may throw; the stream is then dropped and the exception's message is passed
            // on.
            FStream->Commit();
        } catch (const std::exception& e) {
            FStream.reset();
            return Error(e.what());
        }
        return {};
    }

private:
    std::string Error(const std::string& why = {}) const
    {
        return "Die Datei " + FFile.string() + " kann nicht geschrieben werden" +
               (why.empty() ? std::string(".") : ": " + why);
    }

    fs::path FFile;
    std::unique_ptr<TReplacingFileStream> FStream;
    FILE* FOut = nullptr;
    int FWriteError = 0;
};

// The rows of the time account, one per employee.
class TAccountRows final : public TReportRowCursor
{
public:
    // Holds the months by reference, so the vector must outlive the cursor. Row is meaningful only
    // after Next has answered true.
    explicit TAccountRows(const std::vector<TAccountMonth>& months) : FMonths(months) {}
    void Rewind() override { FNext = 0; }
    bool Next() override
    {
        if (FNext >= FMonths.size())
            return false;
        // FCurrent keeps the row that Next moved onto, while FNext already points past it.
        FCurrent = FNext++;
        return true;
    }
    void Row(std::vector<std::string>& row) const override
    {
        row = AccountReportRow(FMonths[FCurrent]);
    }

private:
    const std::vector<TAccountMonth>& FMonths;
    size_t FNext = 0, FCurrent = 0;
};

// "2026-12" or "12.2026"; none for anything else or a year outside the
// account's range.
std::optional<std::pair<int, int>> ParseMonth(const std::string& text)
{
    int year = 0, month = 0;
    // Accepts at most four digits, and sets v through stoi inside the condition.
    auto number = [](const std::string& t, int& v) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos &&
               t.size() <= 4 && (v = std::stoi(t), true);
    };
    bool read = false;
    // Examples: "12.2026" has '.' at index 2 and gives month 12, year 2026; "2026-1x" fails the
    // digit check, and "2026-13" fails the month range below.
    if (text.size() == 7 && text[4] == '-')
        read = number(text.substr(0, 4), year) && number(text.substr(5, 2), month);
    else if (text.size() == 7 && text[2] == '.')
        read = number(text.substr(0, 2), month) && number(text.substr(3, 4), year);
    if (!read || month < 1 || month > 12 || year < FirstCalendarYear || year > LastCalendarYear)
        return std::nullopt;
    return std::pair(year, month);
}

} // namespace

// report account: the time account of a month, from a read-only session.
int CmdReportAccount(TContext& ctx)
{
    const TOptions& o = ctx.Options;
    // Options that belong to the other report kinds are refused before any work is done.
    if (!o.Project.empty())
        UsageError("--project gilt nur für orders", "report");
    if (!o.FromText.empty() || !o.ToText.empty())
        UsageError("account nimmt --month statt --from und --to", "report");
    const bool pdf = o.Format == "pdf";
    TTableFormat format = TTableFormat::Text;
    if (!pdf)
        ParseTableFormat(o.Format, format);
    // PDF bytes cannot go to the terminal; they need a file.
    if (pdf && o.Output.empty())
        UsageError("--format pdf braucht --output DATEI", "report");
    int year = 0, month = 0;
    // Without --month, the report covers the month that PreviousMonth gives for today's date by
    // the context clock.
    if (o.Month.empty()) {
        const TDateTimeParts p = DecodeDateTime(PreviousMonth(DateOf(ctx.Clock.Now())).first);
        year = p.Year;
        month = p.Month;
    } else if (const auto m = ParseMonth(o.Month)) {
        std::tie(year, month) = *m;
    } else {
        ShowError(ctx.Ui, "--month: \"" + o.Month +
                              "\" ist kein Monat von 1900 bis 2099 (JJJJ-MM, z. B. 2026-12).");
        return ctlError;
    }

    TzeSession session(ctx.Dir, ctx.Ui, ctx.Clock);
    try {
        // A failure at startup is reported through ReportStartUpError and ends the command with
        // exit 1.
        session.StartUp(StartOptions(false, true, TzeSession::TDocumentLoad::None));
    } catch (const std::exception& e) {
        ReportStartUpError(ctx, e);
        return ctlError;
    }
    std::optional<int32_t> employee;
    if (!o.Employee.empty()) {
        std::string error;
        employee = ResolveAccountEmployee(o.Employee, session, error);
        if (!employee) {
            ShowError(ctx.Ui, error);
            return ctlError;
        }
    }
    // Calendar problems only warn; the report is still built.
    const TAccountData account = LoadAccountData(ctx.Dir);
    const TAccountCalendar calendar(session.Settings(), account);
    for (const std::string& problem : calendar.Problems())
        ShowWarning(ctx.Ui, problem);
    const TDateTime today = TDayTime::FromDateTime(ctx.Clock.Now()).Date;
    const std::vector<TAccountMonth> months =
        BuildAccountReport(session.Bookings(), session.Settings(), session.MasterData(), account,
                           today, year, month, employee);
    // The note counts the employees in the built months.
    ctx.Note(AccountReportTitle(year, month) + ": " +
             CountOf(static_cast<long long>(months.size()), "Mitarbeiter", "Mitarbeiter"));

    std::string bytes;
    // The PDF is rendered into memory before the output is opened, so the file is begun only once
    // all of its content exists.
    if (pdf) {
        const QByteArray document =
            ReportPdf(AccountReportHtml(months, year, month), ToQ(AccountReportTitle(year, month)));
        bytes.assign(document.constData(), static_cast<size_t>(document.size()));
    }
    const fs::path outputFile = o.Output.empty() ? fs::path() : fs::absolute(o.Output);
    TOutput output(outputFile);
    // When the file could not be begun, nothing is written and Finish answers the error.
    if (FILE* out = output.File()) {
        if (pdf) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
        } else {
            TAccountRows rows(months);
            WriteRows(AccountReportHeaders(), rows, format, o.Delimiter, out);
        }
    }
    if (const std::string error = output.Finish(); !error.empty()) {
        ShowError(ctx.Ui, error);
        return ctlError;
    }
    // Echoes the output path as given, not the absolute path.
    if (!o.Output.empty())
        ctx.Say(o.Output);
    return ctlOk;
}

// report times|orders: the working-time record or the hours per order of a
// period, from a read-only session (nothing written but the output).
int CmdReport(TContext& ctx)
{
    const TOptions& o = ctx.Options;
    // at(0) throws when no positional argument is present.
    const std::string kind = o.Positional.at(0);
    // account has its own option rules and is handed to CmdReportAccount before the checks that
    // apply to times and orders.
    if (kind == "account")
        return CmdReportAccount(ctx);
    if (kind != "times" && kind != "orders")
        UsageError("unbekannter Bericht: " + kind + " (times, orders oder account)", "report");
    if (!o.Month.empty())
        UsageError("--month gilt nur für account", "report");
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
    // Each tuple pairs an option's text with the optional it fills and the option's name for the
    // message; an empty option leaves its end unset.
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
    // Missing ends are filled by month. No dates gives the previous month; only --from runs to the
    // end of its month by MonthOf; only --to starts at the beginning of its month.
    if (!from && !to)
        std::tie(from, to) = PreviousMonth(DateOf(ctx.Clock.Now()));
    else if (!to)
        to = MonthOf(*from).second;
    else if (!from)
        from = MonthOf(*to).first;
    // Example: --from 10.03.2026 --to 01.03.2026 ends here with exit 1 before any session starts.
    if (*to < *from) {
        ShowError(ctx.Ui, "--from " + FormatDateTime("dd.mm.yyyy", *from) + " liegt nach --to " +
                              FormatDateTime("dd.mm.yyyy", *to) + ".");
        return ctlError;
    }

    // Only the orders report loads the ERP documents, which fill the "Betreff" and "Kunde"
    // columns.
    const std::unique_ptr<TzeSession> started = StartReadingSession(
        ctx, true,
        kind == "orders" ? TzeSession::TDocumentLoad::Now : TzeSession::TDocumentLoad::None);
    // A null session ends the command with exit 1, with no further message here.
    if (!started)
        return ctlError;
    TzeSession& session = *started;
    const TzeSettings& settings = session.Settings();
    const TDateTime today = TDayTime::FromDateTime(ctx.Clock.Now()).Date;

    // The report is built first, so that a refused request writes nothing;
    // the rows go out one by one, never held as a table or as bytes.
    const fs::path outputFile = o.Output.empty() ? fs::path() : fs::absolute(o.Output);
    std::string bytes;
    QString html, title;
    std::optional<TTimesReport> times;
    std::optional<TOrdersReport> orders;
    // Kept alive until the rows are written, because the times report is given its address.
    TAccountData account; // the time account's days in the record
    // Set only for orders in CSV or JSON, and the last write branch dereferences it only in that
    // case.
    std::unique_ptr<TReportRowCursor> rows;
    if (kind == "times") {
        std::optional<int32_t> employee;
        if (!o.Employee.empty()) {
            std::string error;
            employee = ResolveEmployee(o.Employee, session.MasterData(), session.Bookings(), error);
            if (!employee) {
                ShowError(ctx.Ui, error);
                return ctlError;
            }
        }
        account = LoadAccountData(ctx.Dir);
        times = BuildTimesReport(session.Bookings(), settings, session.MasterData(), today, *from,
                                 *to, employee, &account);
        ctx.Note(
            "Arbeitszeitnachweis " + PeriodText(*from, *to) + ": " +
            CountOf(static_cast<long long>(times->Employees.size()), "Mitarbeiter", "Mitarbeiter"));
        if (pdf) {
            html = TimesReportHtml(*times);
            title = ToQ(TimesReportTitle(*times));
        } else if (format == TTableFormat::Text) {
            bytes = TimesReportText(*times);
        }
    } else {
        if (!o.Project.empty()) {
            // An unknown project is an error rather than an empty report.
            if (!AnyProjectMatches(session.Bookings(), o.Project)) {
                ShowError(ctx.Ui,
                          "Ein Projekt \"" + o.Project + "\" gibt es in den Buchungen nicht.");
                return ctlError;
            }
        }
        // Missing or damaged documents only warn; the report is still produced.
        if (!session.Docs()) {
            const std::string why = session.DocumentsError();
            ShowWarning(ctx.Ui, "Keine ERP-Dokumente geladen" +
                                    (why.empty() ? std::string() : " (" + why + ")") +
                                    ": \"Betreff\" und \"Kunde\" bleiben leer.");
        } else if (const std::string& damage = session.Documents().LoadDamage(); !damage.empty()) {
            ShowWarning(ctx.Ui, damage);
        }
        size_t count = 0;
        // PDF and text need the whole report, so it is built up front and the count is taken from
        // its orders. The table formats get the count back through the pointer.
        if (pdf || format == TTableFormat::Text) {
            orders = BuildOrdersReport(session.Bookings(), settings, session.MasterData(), today,
                                       *from, *to, o.Project, ReportDocumentTexts(session));
            count = orders->Orders.size();
        } else {
            // The table formats need no sums: the rows go out as they are read.
            rows = OrdersReportLines(session.Bookings(), settings, session.MasterData(), today,
                                     *from, *to, o.Project, ReportDocumentTexts(session), &count);
        }
        ctx.Note("Stunden je Auftrag " + PeriodText(*from, *to) + ": " +
                 CountOf(static_cast<long long>(count), "Auftrag", "Aufträge"));
        if (pdf) {
            html = OrdersReportHtml(*orders);
            title = ToQ(OrdersReportTitle(*orders));
        } else if (format == TTableFormat::Text) {
            bytes = OrdersReportText(*orders);
        }
    }
    // Either kind's HTML becomes the PDF here, still before the output is opened.
    if (pdf) {
        const QByteArray document = ReportPdf(html, title);
        bytes.assign(document.constData(), static_cast<size_t>(document.size()));
    }

    TOutput output(outputFile);
    if (FILE* out = output.File()) {
        // Text and PDF go out as one block, while CSV and JSON stream row by row from a cursor.
        if (pdf || format == TTableFormat::Text) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
        } else if (times) {
            WriteRows(TimesReportHeaders(), *TimesReportCursor(*times), format, o.Delimiter, out);
        } else {
            WriteRows(OrdersReportHeaders(), *rows, format, o.Delimiter, out);
        }
    }
    // On a failed write or commit, nothing takes the file's name, and the command ends with exit
    // 1.
    if (const std::string error = output.Finish(); !error.empty()) {
        ShowError(ctx.Ui, error);
        return ctlError;
    }
    if (!o.Output.empty())
        ctx.Say(o.Output);
    return ctlOk;
}
