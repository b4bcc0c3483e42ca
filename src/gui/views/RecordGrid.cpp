/*
 * Builds a record view and gives it a TRecordDelegate made from the layout's row colours.
 */
#include "gui/views/RecordGrid.h"

#include "gui/delegates/RecordDelegate.h"

TRecordView* NewRecordGrid(const QString& name, TRecordTableModel* model, TViewLayout layout,
                           IUserDialogs& ui, QWidget* parent)
{
    // Copied first, since the layout is moved into the view next.
    const TRowColours colours = layout.Colours;
    auto* view = new TRecordView(name, model, std::move(layout), ui, parent);
    auto* delegate = new TRecordDelegate(colours, view);
    view->setItemDelegate(delegate);
    QObject::connect(delegate, &TRecordDelegate::EditRejected, view,
                     &TRecordView::ShowRejectedEdit);
    return view;
}
