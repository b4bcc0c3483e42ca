/*
 * Ties a record view to a context menu and turns cells into records and back. The menu is a child
 * of the view and pops up where the user clicks. The index helpers walk the chain of proxies
 * between a view and its TRecordTableModel: downward to find a record, then upward again to find a
 * record's cell.
 */
#include "gui/views/ViewRecords.h"

#include "gui/views/RecordView.h"
#include "models/RecordTableModel.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QMenu>

QMenu* NewContextMenu(const char* name, TRecordView& view)
{
    auto* menu = new QMenu(&view);
    menu->setObjectName(QString::fromUtf8(name));
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        &view, &QWidget::customContextMenuRequested, menu,
        [menu, &view](const QPoint& pos) { menu->popup(view.viewport()->mapToGlobal(pos)); });
    return menu;
}

QAction* AddMenuEntry(QMenu& menu, TRecordView& view, const char* name, const char* text,
                      bool deleteKey, const char* tip)
{
    QAction* action = menu.addAction(QString::fromUtf8(text));
    action->setObjectName(QString::fromUtf8(name));
    if (deleteKey) {
        action->setShortcut(QKeySequence::Delete);
        // The view itself, not an open cell editor in it: there the key
        // belongs to the text.
        action->setShortcutContext(Qt::WidgetShortcut);
        // A shortcut fires only through an action added to a widget, and with WidgetShortcut only
        // while that widget has the focus.
        view.addAction(action);
    }
    if (tip)
        action->setToolTip(QString::fromUtf8(tip));
    return action;
}

const TNoxPersistent* RecordOfIndex(const QModelIndex& index)
{
    QModelIndex source = index;
    // Each step maps one proxy level down; a model that is neither a record model nor a proxy ends
    // the walk with none.
    while (source.isValid()) {
        if (auto* records = qobject_cast<const TRecordTableModel*>(source.model()))
            return records->RecordAt(source.row());
        auto* proxy = qobject_cast<const QAbstractProxyModel*>(source.model());
        if (!proxy)
            return nullptr;
        source = proxy->mapToSource(source);
    }
    return nullptr;
}

QModelIndex ViewIndexOf(const TRecordView& view, const TNoxPersistent* record, int column)
{
    // The proxies from the view down to the record model, then the index
    // mapped up again.
    std::vector<const QAbstractProxyModel*> proxies;
    const QAbstractItemModel* model = view.model();
    while (auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) {
        proxies.push_back(proxy);
        model = proxy->sourceModel();
    }
    auto* records = qobject_cast<const TRecordTableModel*>(model);
    const int row = records ? records->RowOf(record) : -1;
    if (row < 0)
        return {};
    QModelIndex index = records->index(row, column);
    // Mapped from the innermost proxy outward; a proxy that filters the row out gives an invalid
    // index, which ends the loop.
    for (auto it = proxies.rbegin(); it != proxies.rend() && index.isValid(); ++it)
        index = (*it)->mapFromSource(index);
    return index;
}

std::vector<const TNoxPersistent*> RowRecords(const TRecordView& view)
{
    std::vector<const TNoxPersistent*> records;
    const TRecordTableModel& model = *view.RecordModel();
    // Reads the record model directly, not through the view's filter proxy.
    records.reserve(static_cast<size_t>(model.rowCount()));
    for (int row = 0; row < model.rowCount(); ++row)
        records.push_back(model.RecordAt(row));
    return records;
}
