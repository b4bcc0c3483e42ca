#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <filesystem>
#include <optional>

// The window layout the main window keeps between runs: its position and
// size, the active page of PageControl1 and the header states of ScanTree
// and BuchTree (opaque to the file, kept as base64). An empty value means
// "not stored".
struct TWindowLayout
{
    QRect Geometry; // the window without its frame, when not maximized
    bool Maximized = false;
    QString ActivePage; // the page's object name
    QByteArray ScanTreeHeader;
    QByteArray BuchTreeHeader;
};

// The layout file: the program file's name with ".xml", in the
// installation directory dir (beside the program's log file).
std::filesystem::path LayoutFilePath(const std::filesystem::path& dir);

// Reads a layout file. Answers none when the file is missing or is not a
// well-formed layout file, so that the caller keeps its defaults; unknown
// elements are skipped.
std::optional<TWindowLayout> ReadLayoutFile(const std::filesystem::path& file);

// Writes the layout file, replacing it only once completely written.
// Answers false when it cannot be written (the layout is no data: the
// caller logs that and goes on).
bool WriteLayoutFile(const std::filesystem::path& file, const TWindowLayout& layout);
