#include "gui/main/StayingToolTips.h"

#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <QWidget>

#include <limits>

namespace {

// Qt hides a tooltip after a time it computes from the text unless given
// one; this is the longest it takes (about 24 days).
constexpr int Forever = std::numeric_limits<int>::max();

} // namespace

bool TStayingToolTips::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    auto* help = static_cast<QHelpEvent*>(event);
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        QAction* action = menu->actionAt(help->pos());
        if (!menu->toolTipsVisible() || !action || action->toolTip() == action->iconText())
            return QObject::eventFilter(watched, event);
        QToolTip::showText(help->globalPos(), action->toolTip(), menu, menu->actionGeometry(action),
                           Forever);
        return true;
    }
    if (widget->toolTip().isEmpty())
        return QObject::eventFilter(watched, event);
    // The rect hides the tip as soon as the pointer leaves the control.
    QToolTip::showText(help->globalPos(), widget->toolTip(), widget, widget->rect(), Forever);
    return true;
}
