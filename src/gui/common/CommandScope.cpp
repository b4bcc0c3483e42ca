#include "gui/pages/PageSupport.h"

#include "gui/views/RecordView.h"
#include "models/RecordTableModel.h"
#include "persist/UserDialogs.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QWidget>

#include <algorithm>

TCommandScope::TCommandScope(IBusyGuard& guard) : FGuard(guard)
{
    FGuard.CommandStarted();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TCommandScope::~TCommandScope()
{
    QApplication::restoreOverrideCursor();
    FGuard.CommandEnded();
}

TNoRepaint::TNoRepaint(QWidget* view) : FView(view)
{
    FView->setUpdatesEnabled(false);
}

TNoRepaint::~TNoRepaint()
{
    FView->setUpdatesEnabled(true);
}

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
        view.addAction(action);
    }
    if (tip)
        action->setToolTip(QString::fromUtf8(tip));
    return action;
}

QString Counted(long long n, const char* one, const char* many)
{
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

QString OldRecordsDeleted(long long count, const char* one, const char* many, int days)
{
    return Counted(count, one, many) + QStringLiteral(" gelöscht (älter als ") +
           Counted(days, "Tag", "Tage") + QLatin1Char(')');
}

bool Confirmed(IUserDialogs& ui, const char* question)
{
    return Confirmed(ui, std::string(question));
}

bool Confirmed(IUserDialogs& ui, const std::string& question)
{
    return ui.Ask(TMsgType::Confirmation, question, TMsgButtons::YesNo, TMsgResult::No) ==
           TMsgResult::Yes;
}

const TNoxPersistent* RecordOfIndex(const QModelIndex& index)
{
    QModelIndex source = index;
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
    for (auto it = proxies.rbegin(); it != proxies.rend() && index.isValid(); ++it)
        index = (*it)->mapFromSource(index);
    return index;
}

std::vector<const TNoxPersistent*> MarkedRecords(const TRecordView& view)
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : view.selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<const TNoxPersistent*> records;
    records.reserve(rows.size());
    for (int row : rows)
        if (const TNoxPersistent* record = RecordOfIndex(view.model()->index(row, 0)))
            records.push_back(record);
    return records;
}

std::vector<const TNoxPersistent*> RowRecords(const TRecordView& view)
{
    std::vector<const TNoxPersistent*> records;
    const TRecordTableModel& model = *view.RecordModel();
    records.reserve(static_cast<size_t>(model.rowCount()));
    for (int row = 0; row < model.rowCount(); ++row)
        records.push_back(model.RecordAt(row));
    return records;
}
