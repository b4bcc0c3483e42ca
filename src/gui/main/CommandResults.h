#pragma once

#include <QString>

#include <filesystem>
#include <string>

struct TScannerWalkReport;

// What the main window says after a command: a short line for the status
// bar and, after the export, the message that names the file and the
// numbers.

// The scanners' read-out: walked is the walk's answer, scans the scans it
// added from scanners, fileScans those the terminals' files added,
// bookings the current bookings afterwards.
QString ReadScannersResult(bool walked, int scans, int scanners, int fileScans, int bookings);

// The message after the read-out, once the pages show its result: the
// walk's summary, then the numbers of the status bar's line.
std::string ReadScannersMessage(const std::string& summary, const QString& result);

// The scanners' clearing and the setting of their clocks: how many
// scanners, or why none.
QString ClearScannersResult(const TScannerWalkReport& report);
QString SetScannersTimeResult(const TScannerWalkReport& report);

// The rebuild of the bookings: replaced is the number of current bookings
// it threw away, made those it made from scans.
QString ReorganizeResult(int replaced, int made, int scans);

// "39 Buchungen nach /srv/erp/import/zeiten.csv exportiert, 1 zurückgehalten".
QString ExportResult(const std::filesystem::path& file, int lines, int heldBack);
// The message after the export: the file and the lines written, then the
// bookings held back and where they stay.
std::string ExportResultMessage(const std::filesystem::path& file, int lines, int heldBack);
