#pragma once

#include "gui/main/LayoutFile.h"

#include <QString>

#include <memory>
#include <optional>

class QSettings;
class QWidget;

// The user's own configuration: QSettings of organisation and application
// "Quarnel" in the user's scope, so that every user on every computer keeps
// the window layout and the sizes of the windows, read-only runs as well.
// Nothing there is data: a configuration that cannot be read is logged in
// one line, removed and the defaults apply.
std::unique_ptr<QSettings> UserConfiguration();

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
