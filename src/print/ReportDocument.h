#pragma once

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;
struct TOrdersReport;
struct TTimesReport;
struct TAccountMonth;

#include <vector>

// The reports as printed forms: A4, German dates, selectable text. The
// time record gives each employee his own pages ("Arbeitszeitnachweis
// Dezember 2026", name and number, the days, week and period sums, the
// notes, two signature lines); the orders report one section per order.
// Laying text out needs a QGuiApplication (fonts).

// The forms as rich text for QTextDocument.
QString TimesReportHtml(const TTimesReport& report);
QString OrdersReportHtml(const TOrdersReport& report);
// The time account of a month: one page per employee with each day's Soll,
// Ist, absence or holiday and Saldo, then the month's account block.
QString AccountReportHtml(const std::vector<TAccountMonth>& months, int year, int month);
// The account block alone (Soll, Ist, Gutschrift, Saldo, Saldo gesamt, leave
// taken and left, sick days, notes), as the record shows it under the days.
QString AccountBlockHtml(const TAccountMonth& month);

// Prints rich text onto a paged device (a QPdfWriter, a printer) with page
// numbers; QTextDocument adds margins of 2 cm to the device's own.
void PrintReport(const QString& html, QPagedPaintDevice& device);

// The rich text as the bytes of a PDF file, titled title.
QByteArray ReportPdf(const QString& html, const QString& title);
