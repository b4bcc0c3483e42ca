/*
 * An application-wide filter on ShortcutOverride events of line edits and spin boxes in one
 * window. When an enabled window-level action that is not excluded owns the pressed key, the event
 * is swallowed, so the field never claims the key and the shortcut fires.
 */
#include "gui/main/WindowShortcuts.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

TWindowShortcuts::TWindowShortcuts(QWidget& window, QList<QObject*> excluded)
    : QObject(&window), FWindow(window), FExcluded(std::move(excluded))
{}

bool TWindowShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto* field = qobject_cast<QWidget*>(watched);
    if (!field || (!qobject_cast<QLineEdit*>(field) && !qobject_cast<QAbstractSpinBox*>(field)) ||
        field->window() != &FWindow)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The key plus modifiers, as a one-key sequence; shortcuts of several chords never match.
    const QKeySequence pressed(key->keyCombination());
    for (QAction* action : FWindow.findChildren<QAction*>()) {
        if (!action->isEnabled() || FExcluded.contains(action) ||
            action->shortcutContext() == Qt::WidgetShortcut ||
            action->shortcutContext() == Qt::WidgetWithChildrenShortcut)
            continue;
        // Not accepting the override hands the key to the shortcut.
        if (action->shortcuts().contains(pressed))
            return true;
    }
    // A key with no matching action gets Qt's normal handling.
    return false;
}
