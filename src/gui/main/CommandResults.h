#pragma once

#include <QString>

#include <filesystem>
#include <string>

// What the main window says after a command: a short line for the status
// bar and, after the export, the message that names the file and the
// numbers.

// The scanners' read-out: walked is the walk's answer, scans the scans it
// added from scanners, fileScans those the terminals' files added,
// bookings the current bookings afterwards.
QString ReadScannersResult(bool walked, int scans, int scanners, int fileScans, int bookings);

// "39 Buchungen nach /srv/erp/import/zeiten.csv exportiert, 1 zurückgehalten".
QString ExportResult(const std::filesystem::path& file, int lines, int heldBack);
// The message after the export: the file and the lines written, then the
// bookings held back and where they stay.
std::string ExportResultMessage(const std::filesystem::path& file, int lines, int heldBack);
