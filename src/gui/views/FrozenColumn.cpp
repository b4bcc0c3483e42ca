/*
 * Lays a narrow table view over a grid's left edge to show one model column, sharing the grid's
 * model, selection model and delegate so its cells look and select as the grid's do. The
 * constructor copies the grid's row height, grid lines and header alignment, hides every other
 * column and links the vertical scroll bars both ways. Follow reads the grid's header to decide
 * whether the column is scrolled out, then sizes, places and shows the overlay or hides it. It
 * runs on each horizontal scroll, header resize or move, column insert, and grid resize or show.
 */
#include "gui/views/FrozenColumn.h"

#include "gui/views/RecordView.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

TFrozenColumn::TFrozenColumn(TRecordView& view, int column)
    : QTableView(&view), FView(view), FColumn(column)
{
    setObjectName(view.objectName() + QStringLiteral("Fest"));
    setAccessibleName(view.accessibleName() + QStringLiteral(": feste Spalte"));
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setModel(view.model());
    setSelectionModel(view.selectionModel());
    setItemDelegate(view.itemDelegate());
    setSelectionBehavior(view.selectionBehavior());
    setSelectionMode(view.selectionMode());
    setEditTriggers(NoEditTriggers);
    setShowGrid(view.showGrid());
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(view.verticalScrollMode());
    verticalHeader()->hide();
    // Fixed rows at the grid's default height keep each row here level with the same row in the
    // grid.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(view.verticalHeader()->defaultSectionSize());
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(view.horizontalHeader()->defaultAlignment());
    for (int c = 0; c < model()->columnCount(); ++c)
        setColumnHidden(c, c != FColumn);
    // The grid's slider moves this one; a wheel over this one moves the grid.
    connect(view.verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
    // The two links feed each other, but setValue emits valueChanged only when the value really
    // changes, so the echo stops after one round.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, view.verticalScrollBar(),
            &QScrollBar::setValue);
    connect(view.horizontalScrollBar(), &QScrollBar::valueChanged, this, &TFrozenColumn::Follow);
    connect(view.horizontalHeader(), &QHeaderView::sectionResized, this, &TFrozenColumn::Follow);
    connect(view.horizontalHeader(), &QHeaderView::sectionMoved, this, &TFrozenColumn::Follow);
    connect(model(), &QAbstractItemModel::columnsInserted, this, &TFrozenColumn::Follow);
    view.installEventFilter(this);
    hide();
}

bool TFrozenColumn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FView && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        Follow();
    return QTableView::eventFilter(watched, event);
}

void TFrozenColumn::Follow()
{
    QHeaderView* header = FView.horizontalHeader();
    // Shown while the column's left edge is scrolled out of the grid.
    const bool scrolledOut =
        !header->isSectionHidden(FColumn) && header->sectionViewportPosition(FColumn) < 0;
    if (!scrolledOut) {
        hide();
        return;
    }
    setColumnWidth(FColumn, header->sectionSize(FColumn));
    horizontalHeader()->setFixedHeight(header->height());
    const int frame = FView.frameWidth();
    // Placed inside the grid's frame and as tall as header plus viewport, so its header covers the
    // grid's header.
    setGeometry(frame, frame, header->sectionSize(FColumn),
                FView.viewport()->height() + header->height());
    // Catches scrolling that happened while the overlay was hidden.
    verticalScrollBar()->setValue(FView.verticalScrollBar()->value());
    show();
    raise();
}
