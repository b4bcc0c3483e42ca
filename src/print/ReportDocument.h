#pragma once

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;
struct TOrdersReport;
struct TTimesReport;

// The reports as printed forms: A4, German dates, selectable text. The
// time record gives each employee his own pages ("Arbeitszeitnachweis
// Dezember 2026", name and number, the days, week and period sums, the
// notes, two signature lines); the orders report one section per order.
// Laying text out needs a QGuiApplication (fonts).

// The forms as rich text for QTextDocument.
QString TimesReportHtml(const TTimesReport& report);
QString OrdersReportHtml(const TOrdersReport& report);

// Prints rich text onto a paged device (a QPdfWriter, a printer) with page
// numbers; QTextDocument adds margins of 2 cm to the device's own.
void PrintReport(const QString& html, QPagedPaintDevice& device);

// The rich text as the bytes of a PDF file, titled title.
QByteArray ReportPdf(const QString& html, const QString& title);
