#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

class QSettings;
class QWidget;
class TzeSession;

// The user's own configuration: QSettings of organisation and application
// "Quarnel" in the user's scope, so that every user on every computer keeps
// the window layout, the sizes of the windows and the last export folder,
// read-only runs as well. Everything here opens it through
// UserConfiguration(), never on its own: nothing there is data, so a file
// that cannot be parsed is logged in one line, renamed to
// "<file>.beschaedigt" (kept for a look at what else it held, replacing an
// older one of that name) and the defaults apply.
std::unique_ptr<QSettings> UserConfiguration();

// The window layout the main window keeps between runs: its position and
// size, the active page of PageControl1 and the header states of ScanTree
// and BuchTree (opaque here). An empty value means "not stored".
struct TWindowLayout
{
    QRect Geometry; // the window without its frame, when not maximized
    bool Maximized = false;
    QString ActivePage; // the page's object name
    QByteArray ScanTreeHeader;
    QByteArray BuchTreeHeader;
};

// The main window's layout kept for this user; none when the user has none
// yet (the installation's layout file then gives the start) or it is
// damaged.
std::optional<TWindowLayout> ReadUserLayout();
// Keeps the layout for this user; false when it cannot be written.
bool WriteUserLayout(const TWindowLayout& layout);

// A window or dialog that keeps its size for the user under key: the size
// kept last time is applied now (never larger than the screen's free area),
// and the size is kept whenever the window is hidden or closed. The window
// must have its default size already.
void KeepWindowSize(QWidget& window, const QString& key);

// The size a top-level window may take by default: every window fits a
// 1024×768 screen.
inline constexpr int MaxDefaultWidth = 1024;
inline constexpr int MaxDefaultHeight = 768;

// The folder the user's last export was written to; empty when none.
QString LastExportFolder();
void SetLastExportFolder(const QString& folder);

// The file the export's dialog offers: "Zeiten_<yyyy-mm-dd>.csv" of the
// session's today, in the folder of the user's last export, else in that of
// the installation's last export file (LastExportName), else in the user's
// home folder; a folder that no longer exists is passed over.
std::filesystem::path SuggestedExportFile(const TzeSession& session);
