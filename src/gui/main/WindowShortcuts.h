#pragma once

#include <QObject>

class QWidget;

// Lets the window's commands (Ctrl+E, Ctrl+R, F5 ...) work while a text
// field of the window has the focus. A line edit claims some of these keys
// for itself (on Linux Ctrl+E moves to the end of the line), so a command
// key would do nothing after Ctrl+F or on a settings page. Keys of actions
// bound to one widget (Delete, Ctrl+F) and the undo keys stay the field's.
class TWindowShortcuts final : public QObject
{
    Q_OBJECT
public:
    // Watches the application's events for window; excluded holds the
    // actions whose keys remain with the text fields.
    TWindowShortcuts(QWidget& window, QList<QObject*> excluded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& FWindow;
    QList<QObject*> FExcluded;
};
