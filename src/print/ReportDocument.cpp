/*
 * Builds the reports as HTML strings for QTextDocument and prints them onto a paged device or into
 * PDF bytes. Text from the data passes through H, which converts it to QString and escapes it,
 * before it joins the markup; Cell and Row wrap it in table tags. The times and account reports
 * give each employee a heading that starts a new page, except the first. ReportPdf sets up an A4
 * PDF writer in memory and hands it to PrintReport.
 */
#include "print/ReportDocument.h"

#include "booking/BreakLaw.h"
#include "booking/TimeAccount.h"
#include "booking/WorkReports.h"
#include "persist/Text.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace {

// Escaping keeps names and notes containing <, > or & from breaking the markup around them.
QString H(const std::string& text)
{
    return ToQ(text).toHtmlEscaped();
}

// Shared stylesheet for every report head: class n right-aligns numbers, week italicizes week
// rows, and wrap lets the notes column break lines while all other cells stay on one line.
const char* const Style = "<style>"
                          "body { font-family: 'DejaVu Sans', sans-serif; font-size: 9pt; }"
                          "h1 { font-size: 15pt; margin-bottom: 2pt; }"
                          "h2 { font-size: 11pt; margin-top: 10pt; margin-bottom: 4pt; }"
                          "th { text-align: left; background-color: #e8e8e8; }"
                          "td.n, th.n { text-align: right; }"
                          "td.week { font-style: italic; }"
                          "td, th { white-space: nowrap; }"
                          "td.wrap { white-space: normal; }"
                          "</style>";

// number selects class n, so the value is right-aligned by Style.
QString Cell(const std::string& text, bool number = false)
{
    return (number ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>")) + H(text) +
           QStringLiteral("</td>");
}

// Joins already-built cells in the given order.
QString Row(std::initializer_list<QString> cells)
{
    QString row = QStringLiteral("<tr>");
    for (const QString& c : cells)
        row += c;
    return row + QStringLiteral("</tr>");
}

// Full-width bordered table with collapsed borders; each user of it closes the table with its own
// </table>.
const char* const TableStart =
    "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\" "
    "style=\"border-collapse: collapse; border-color: #999999;\">";

} // namespace

QString TimesReportHtml(const TTimesReport& report)
{
    QString html =
        QStringLiteral("<html><head>") + QString::fromUtf8(Style) + QStringLiteral("</head><body>");
    // An empty report still gets its title and a line saying there are no bookings, so the
    // document is never blank.
    if (report.Employees.empty())
        html += QStringLiteral("<h1>") + H(TimesReportTitle(report)) +
                QStringLiteral("</h1><p>Keine Buchungen in diesem Zeitraum.</p>");
    // Only the first heading goes without a page break, so the output never opens with an empty
    // page.
    bool first = true;
    for (const TTimesReport::TEmployee& e : report.Employees) {
        // Each employee begins a page of his own, to be signed on its own.
        html += first ? QStringLiteral("<h1>")
                      : QStringLiteral("<h1 style=\"page-break-before: always;\">");
        first = false;
        html += H(TimesReportTitle(report)) + QStringLiteral("</h1>");
        html += QStringLiteral("<p><b>") + H(e.Name) + QStringLiteral("</b> (Pers.-Nr. ") +
                H(std::to_string(e.Nr)) + QStringLiteral(")<br/>Zeitraum ") +
                H(PeriodText(report.From, report.To)) + QStringLiteral("</p>");
        html += QString::fromUtf8(TableStart);
        html += QStringLiteral("<tr><th width=\"17%\">Datum</th><th width=\"8%\">Beginn</th>"
                               "<th width=\"8%\">Ende</th><th class=\"n\" width=\"8%\">Pause</th>"
                               "<th class=\"n\" width=\"11%\">Arbeitszeit</th>");
        // The account's columns only where the employee has one.
        const bool account = !e.Account.empty();
        // The header must have as many columns as each row adds: 9 with an account, 7 without.
        if (account)
            html += QStringLiteral("<th class=\"n\" width=\"8%\">Soll</th>"
                                   "<th>Abwesenheit/Feiertag</th>");
        html +=
            QStringLiteral("<th class=\"n\" width=\"10%\">Buchungen</th><th>Hinweise</th></tr>");
        // Index into e.Weeks that only moves forward; a week's row is written once the first day
        // after its Last date comes up.
        size_t week = 0;
        // Spans the first three columns with the week text, then pause and work time, then empty
        // cells (two for the account, two for bookings and notes), matching the header's 9 or 7
        // columns.
        auto weekRow = [&](const TTimesReport::TWeek& w) {
            html += QStringLiteral("<tr><td class=\"week\" colspan=\"3\">") + H(WeekText(w)) +
                    QStringLiteral("</td>") + Cell(HoursMinutes(w.PauseMinutes), true) +
                    Cell(HoursMinutes(w.WorkMinutes), true) +
                    (account ? QStringLiteral("<td></td><td></td>") : QString()) +
                    QStringLiteral("<td></td><td></td></tr>");
        };
        // Dated notes of days without bookings, listed below the table.
        std::vector<std::string> notes;
        for (const TWorkDay& day : e.Days) {
            const auto accountDay = e.Account.find(day.Date);
            // A day without bookings gives its notes to the list; it still gets a row, showing the
            // same notes, only when the account has an entry for that date, and is otherwise
            // skipped.
            if (day.Bookings == 0) {
                for (const std::string& n : day.Notes)
                    notes.push_back(FormatDateTime("dd.mm.yyyy", day.Date) + ": " + n);
                if (accountDay == e.Account.end())
                    continue;
            }
            // Writes every week that ended before this day, so a week's sum follows its last day
            // and precedes the next week's first row.
            while (week < e.Weeks.size() && e.Weeks[week].Last < day.Date)
                weekRow(e.Weeks[week++]);
            std::string dayNotes;
            for (const std::string& n : day.Notes)
                dayNotes += (dayNotes.empty() ? "" : "; ") + n;
            // Begin, End and Pause are shown only for booked days; work time and booking count
            // always are.
            const bool booked = day.Bookings > 0;
            QString accountCells;
            if (account) {
                std::string what;
                if (accountDay != e.Account.end()) {
                    what = AbsenceText(accountDay->second);
                    const std::string holiday = HolidayText(accountDay->second);
                    // The separator appears only when both texts are present: absence "A" and
                    // holiday "F" give "A, F"; either alone gives itself.
                    what += (what.empty() || holiday.empty() ? "" : ", ") + holiday;
                }
                // The Soll cell stays empty when the account has no entry for this date.
                accountCells =
                    Cell(accountDay != e.Account.end() ? HoursMinutes(accountDay->second.Soll)
                                                       : std::string(),
                         true) +
                    Cell(what);
            }
            html += QStringLiteral("<tr>") + Cell(DayText(day.Date)) +
                    Cell(booked ? DayTimeText(day.Date, day.Begin) : std::string()) +
                    Cell(booked ? DayTimeText(day.Date, day.End) : std::string()) +
                    Cell(booked ? HoursMinutes(day.PauseMinutes) : std::string(), true) +
                    Cell(HoursMinutes(day.WorkMinutes), true) + accountCells +
                    Cell(std::to_string(day.Bookings), true) +
                    QStringLiteral("<td class=\"wrap\">") + H(dayNotes) +
                    QStringLiteral("</td></tr>");
        }
        // Weeks after the last listed day, or all weeks when there are no days, are written here
        // so that none is lost.
        while (week < e.Weeks.size())
            weekRow(e.Weeks[week++]);
        // Sum row: pause, bold work total, empty account cells when present, working days with "
        // Tage" under Buchungen, and an empty notes cell; it also closes the table.
        html += QStringLiteral("<tr><td colspan=\"3\"><b>Summe</b></td>") +
                Cell(HoursMinutes(e.PauseMinutes), true) + QStringLiteral("<td class=\"n\"><b>") +
                H(HoursMinutes(e.WorkMinutes)) + QStringLiteral("</b></td>") +
                (account ? QStringLiteral("<td></td><td></td>") : QString()) +
                Cell(std::to_string(e.WorkingDays) + " Tage", true) +
                QStringLiteral("<td></td></tr></table>");
        // The block appears only when the month's account is set.
        if (e.AccountMonth)
            html += AccountBlockHtml(*e.AccountMonth);
        if (!notes.empty()) {
            html += QStringLiteral("<h2>Hinweise</h2><ul>");
            for (const std::string& n : notes)
                html += QStringLiteral("<li>") + H(n) + QStringLiteral("</li>");
            html += QStringLiteral("</ul>");
        }
        // Two empty paragraphs for spacing, then two signature lines drawn as top borders of 45%
        // cells with a 10% gap between them.
        html += QStringLiteral(
            "<p>&nbsp;</p><p>&nbsp;</p>"
            "<table width=\"100%\" cellpadding=\"4\"><tr>"
            "<td width=\"45%\" style=\"border-top: 1px solid black;\">Datum, Unterschrift "
            "Mitarbeiter/in</td><td width=\"10%\"></td>"
            "<td width=\"45%\" style=\"border-top: 1px solid black;\">Datum, Unterschrift "
            "Arbeitgeber</td></tr></table>");
    }
    return html + QStringLiteral("</body></html>");
}

// A two-column table of labels and right-aligned values, followed by the month's notes as a list;
// used under the times record and at the end of each account-report page.
QString AccountBlockHtml(const TAccountMonth& m)
{
    QString html = QStringLiteral("<h2>Zeitkonto</h2>") + QString::fromUtf8(TableStart);
    // Appends one label/value row to html.
    auto line = [&](const char* label, const std::string& value) {
        html += Row({Cell(label), Cell(value, true)});
    };
    line("Soll", HoursMinutes(m.Soll));
    line("Ist", HoursMinutes(m.Ist));
    line("Gutschrift", HoursMinutes(m.Credit));
    line("Saldo", HoursMinutes(m.Saldo));
    line("Saldo gesamt", HoursMinutes(m.SaldoTotal));
    line("Urlaub genommen", HalfDaysText(m.LeaveTakenHalfDays) + " Tage");
    // Without a value for leave left, a dash is shown instead of a number.
    line("Urlaub Rest",
         m.LeaveLeftHalfDays ? HalfDaysText(*m.LeaveLeftHalfDays) + " Tage" : std::string("–"));
    line("Krank", HalfDaysText(m.SickHalfDays) + " Tage");
    html += QStringLiteral("</table>");
    if (!m.Notes.empty()) {
        html += QStringLiteral("<ul>");
        for (const std::string& n : m.Notes)
            html += QStringLiteral("<li>") + H(n) + QStringLiteral("</li>");
        html += QStringLiteral("</ul>");
    }
    return html;
}

QString AccountReportHtml(const std::vector<TAccountMonth>& months, int year, int month)
{
    // Computed once and repeated on every employee's heading.
    const std::string title = AccountReportTitle(year, month);
    QString html =
        QStringLiteral("<html><head>") + QString::fromUtf8(Style) + QStringLiteral("</head><body>");
    if (months.empty())
        html += QStringLiteral("<h1>") + H(title) +
                QStringLiteral("</h1><p>Kein Mitarbeiter mit Sollzeit oder Buchungen.</p>");
    bool first = true;
    for (const TAccountMonth& m : months) {
        html += first ? QStringLiteral("<h1>")
                      : QStringLiteral("<h1 style=\"page-break-before: always;\">");
        first = false;
        html += H(title) + QStringLiteral("</h1><p><b>") + H(m.Name) +
                QStringLiteral("</b> (Pers.-Nr. ") + H(std::to_string(m.Nr)) +
                QStringLiteral(")</p>") + QString::fromUtf8(TableStart) +
                QStringLiteral("<tr><th width=\"17%\">Datum</th><th class=\"n\">Soll</th>"
                               "<th class=\"n\">Ist</th><th>Abwesenheit</th><th>Feiertag</th>"
                               "<th class=\"n\">Saldo</th></tr>");
        for (const TAccountDay& d : m.Days) {
            // Days with no Soll, no work, no absence and no holiday are left out, so the table
            // lists only days with something to account.
            if (d.Soll == 0 && !d.Worked && !d.Absence && !d.Holiday)
                continue;
            html += Row({Cell(DayText(d.Date)), Cell(HoursMinutes(d.Soll), true),
                         Cell(HoursMinutes(d.Ist), true), Cell(AbsenceText(d)),
                         Cell(HolidayText(d)), Cell(HoursMinutes(d.Saldo), true)});
        }
        // The day table is closed first because the block opens a table of its own.
        html += QStringLiteral("</table>") + AccountBlockHtml(m);
    }
    return html + QStringLiteral("</body></html>");
}

QString OrdersReportHtml(const TOrdersReport& report)
{
    // One title and period for the whole report; the grand total at the end is written even when
    // there are no orders.
    QString html = QStringLiteral("<html><head>") + QString::fromUtf8(Style) +
                   QStringLiteral("</head><body><h1>Stunden je Auftrag</h1><p>Zeitraum ") +
                   H(PeriodText(report.From, report.To)) + QStringLiteral("</p>");
    if (report.Orders.empty())
        html += QStringLiteral("<p>Keine Buchungen in diesem Zeitraum.</p>");
    for (const TOrdersReport::TOrder& order : report.Orders) {
        html += QStringLiteral("<h2>") + H(order.Project);
        // The subject follows a dash only when it is present.
        if (!order.Betreff.empty())
            html += QStringLiteral(" – ") + H(order.Betreff);
        html += QStringLiteral("</h2>");
        if (!order.Kunde.empty())
            html += QStringLiteral("<p>Kunde: ") + H(order.Kunde) + QStringLiteral("</p>");
        html += QString::fromUtf8(TableStart);
        html += QStringLiteral("<tr><th>Mitarbeiter</th><th>Pers.-Nr.</th><th>Kostenstelle</th>"
                               "<th class=\"n\">Buchungen</th><th class=\"n\">Stunden</th></tr>");
        for (const TOrdersReport::TLine& line : order.Lines)
            html += Row({Cell(line.Name), Cell(std::to_string(line.Nr)), Cell(line.CostCentre),
                         Cell(std::to_string(line.Bookings), true),
                         Cell(HoursMinutes(line.Minutes), true)});
        // Employee sums span the first four columns so their minutes line up under Stunden, after
        // all detail lines of the order.
        for (const TOrdersReport::TEmployeeSum& e : order.Employees)
            html += QStringLiteral("<tr><td colspan=\"4\"><i>Summe ") + H(e.Name) +
                    QStringLiteral("</i></td>") + Cell(HoursMinutes(e.Minutes), true) +
                    QStringLiteral("</tr>");
        html += QStringLiteral("<tr><td colspan=\"4\"><b>Summe Auftrag</b></td>"
                               "<td class=\"n\"><b>") +
                H(HoursMinutes(order.Minutes)) + QStringLiteral("</b></td></tr></table>");
    }
    html += QStringLiteral("<h2>Gesamt: ") + H(HoursMinutes(report.Minutes)) +
            QStringLiteral(" Std.</h2></body></html>");
    return html;
}

void PrintReport(const QString& html, QPagedPaintDevice& device)
{
    // The document lives only for this call; print lays it out in pages onto the device.
    QTextDocument document;
    document.setHtml(html);
    document.print(&device);
}

QByteArray ReportPdf(const QString& html, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Quarnel"));
        // QTextDocument::print lays an unpaginated document out with margins
        // of 2 cm of its own.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        // Sets the device's resolution in dots per inch, the unit the layout is scaled to on the
        // page.
        pdf.setResolution(300);
        PrintReport(html, pdf);
    }
    return bytes;
}
