/*
 * Helpers shared by the record pages. Two scope guards hold a busy state or a frozen view for
 * exactly their own lifetime, and their destructors undo what the constructors did, so a command
 * that returns early or throws still restores the cursor, the busy flag and painting. Two builders
 * attach a context menu and its entries to a record view. A yes/no question returns whether the
 * user agreed, and a snapshot collects a view's current rows.
 */
#include "gui/pages/PageSupport.h"

#include "gui/views/RecordView.h"
#include "models/RecordTableModel.h"
#include "persist/UserDialogs.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

TCommandScope::TCommandScope(IBusyGuard& guard) : FGuard(guard)
{
    // The guard learns of the command before the wait cursor shows, and the destructor undoes the
    // two steps in reverse order.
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
    // Without the custom policy the view would not emit customContextMenuRequested. The position
    // arrives relative to the viewport, so the lambda maps it through the viewport and not through
    // the view itself.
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
        // The action is also added to the view, so the Delete key triggers it only while the focus
        // is in the view or one of its children.
        action->setShortcut(QKeySequence::Delete);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        view.addAction(action);
    }
    if (tip)
        action->setToolTip(QString::fromUtf8(tip));
    return action;
}

bool Confirmed(IUserDialogs& ui, const char* question)
{
    return ui.Message(TMsgType::Confirmation, question, TMsgButtons::YesNo) == TMsgResult::Yes;
}

std::vector<const TNoxPersistent*> RowRecords(const TRecordView& view)
{
    std::vector<const TNoxPersistent*> records;
    const TRecordTableModel& model = *view.RecordModel();
    // Holds one pointer per model row, in model order; it is empty when the model has no rows.
    records.reserve(static_cast<size_t>(model.rowCount()));
    for (int row = 0; row < model.rowCount(); ++row)
        records.push_back(model.RecordAt(row));
    return records;
}
