#pragma once

#include "gui/common/UserConfiguration.h"

#include <filesystem>
#include <optional>

class QMainWindow;
class QTabWidget;
class TRecordView;

// The layout file of the installation directory dir: the program file's
// name with ".xml" (beside the program and its log file).
std::filesystem::path LayoutFilePath(const std::filesystem::path& dir);

// Reads a layout file. Answers none when the file is missing or is not a
// well-formed layout file, so that the caller keeps its defaults; unknown
// elements are skipped.
std::optional<TWindowLayout> ReadLayoutFile(const std::filesystem::path& file);

// Writes the layout file, replacing it only once completely written.
// Answers false when it cannot be written (the layout is no data: the
// caller logs that and goes on).
bool WriteLayoutFile(const std::filesystem::path& file, const TWindowLayout& layout);

// The main window's layout: first its default geometry (wide enough for the
// bookings' columns where the screen allows, at most 1024×768, centred),
// then the layout the user keeps (UserConfiguration.h) or, when the user has none,
// what the installation's file holds: the geometry (a window that would lie off every
// screen keeps its size only), the active page of pages and the header
// states of scans (ScanTree) and bookings (BuchTree). Without a file the
// views get their default columns.
void RestoreWindowLayout(const std::filesystem::path& file, QMainWindow& window, QTabWidget& pages,
                         TRecordView& scans, TRecordView& bookings);
// Keeps the layout for the user (every run mode: each PC its own); a
// configuration that cannot be written is logged.
void SaveWindowLayout(const QMainWindow& window, const QTabWidget& pages, const TRecordView& scans,
                      const TRecordView& bookings);
