#include "gui/views/RecordView.h"

#include "gui/views/ColumnFit.h"
#include "models/RecordFilter.h"
#include "models/RecordTableModel.h"
#include "persist/UserDialogs.h"

#include <QDataStream>
#include <QHeaderView>
#include <QIODevice>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

constexpr quint32 HeaderStateMagic = 0x51524831; // "QRH1"

} // namespace

TRecordView::TRecordView(const QString& name, TRecordTableModel* model, TViewLayout layout,
                         IUserDialogs& ui, QWidget* parent)
    : QTableView(parent), FModel(model), FFilter(new TRecordFilterProxy(model, this)),
      FLayout(std::move(layout)), FUi(ui)
{
    setObjectName(name);
    model->setParent(this);
    setModel(FFilter);
    setSelectionBehavior(FLayout.SelectRows ? SelectRows : SelectItems);
    setSelectionMode(ExtendedSelection);
    setShowGrid(FLayout.GridLines);
    setWordWrap(false);
    setEditTriggers(NoEditTriggers);
    setCornerButtonEnabled(false);
    // Tab and Ctrl+Tab leave the view (to the next control, to the next
    // page) instead of walking its cells, so a keyboard user is never kept
    // inside a grid; the arrow keys move between cells, and Tab inside an
    // open editor still goes on to the next cell.
    setTabKeyNavigation(false);

    // One fixed height for every row: the view never asks a row for its
    // size, so scrolling and filling stay independent of the row count.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fontMetrics().height() + 10);

    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(FLayout.Sortable);
    header->setSectionsClickable(FLayout.Sortable);
    header->setSortIndicatorShown(FLayout.Sortable);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The header's own click handling flips its sort mark before it reports
    // the click; TreeHeaderClick sets the mark by its own rule afterwards.
    connect(header, &QHeaderView::sectionClicked, this, &TRecordView::TreeHeaderClick);
    if (FLayout.ClearSortColumnOnFill)
        connect(model, &TRecordTableModel::Filled, this, &TRecordView::ClearSortColumn);
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (!FFitting)
            FAutoWidths = false;
    });
    connect(model, &QAbstractItemModel::modelReset, this, &TRecordView::FitWidths);
    // The texts of every row changed at once (the ERP documents came).
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (topLeft.row() == 0 && bottomRight.row() == FModel->rowCount() - 1)
                    FitWidths();
            });
    ApplyDefaultColumns();
}

TRecordView::~TRecordView()
{
    // The model is a child and outlives the view part of this object: the
    // view lets go of it first.
    setModel(nullptr);
}

void TRecordView::FitWidths()
{
    if (!FAutoWidths || FModel->rowCount() == 0)
        return;
    FFitting = true;
    FitColumnsToContents(*this);
    FFitting = false;
}

void TRecordView::ApplyDefaultColumns()
{
    FFitting = true;
    QHeaderView* header = horizontalHeader();
    for (int position = 0; position < static_cast<int>(FLayout.Columns.size()); ++position) {
        const TViewLayout::TColumn& column = FLayout.Columns[static_cast<size_t>(position)];
        header->moveSection(header->visualIndex(column.Index), position);
        header->resizeSection(column.Index, ScaledWidth(column.Width));
        header->setSectionHidden(column.Index, column.Hidden);
    }
    FFitting = false;
    FAutoWidths = true;
    ClearSortColumn();
}

void TRecordView::ResetColumns()
{
    ApplyDefaultColumns();
    FitWidths();
}

int TRecordView::ScaledWidth(int designWidth) const
{
    constexpr double DesignDigitWidth = 6.0;
    const double scale =
        std::max(1.0, fontMetrics().horizontalAdvance(QLatin1Char('0')) / DesignDigitWidth);
    return static_cast<int>(std::lround(designWidth * scale));
}

// The saved form names the view and its column count before Qt's own
// header state: Qt takes a state of another column count without a word.
QByteArray TRecordView::HeaderState() const
{
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    out << HeaderStateMagic << objectName() << static_cast<qint32>(FModel->columnCount())
        << horizontalHeader()->saveState();
    return state;
}

bool TRecordView::RestoreHeaderState(const QByteArray& state)
{
    QDataStream in(state);
    quint32 magic = 0;
    QString name;
    qint32 columns = -1;
    QByteArray qtState;
    in >> magic >> name >> columns >> qtState;
    QHeaderView* header = horizontalHeader();
    if (in.status() != QDataStream::Ok || magic != HeaderStateMagic || name != objectName() ||
        columns != FModel->columnCount() || !header->restoreState(qtState) ||
        header->count() != FModel->columnCount()) {
        ApplyDefaultColumns();
        return false;
    }
    // The file may come from anywhere: no column may vanish or turn up
    // that the layout does not allow.
    for (const TViewLayout::TColumn& column : FLayout.Columns) {
        header->setSectionHidden(column.Index, column.Hidden);
        if (!column.Hidden && header->sectionSize(column.Index) < header->minimumSectionSize())
            header->resizeSection(column.Index, ScaledWidth(column.Width));
    }
    FSortColumn = FLayout.Sortable ? header->sortIndicatorSection() : -1;
    if (FSortColumn < 0 || FSortColumn >= FModel->columnCount())
        FSortColumn = -1;
    FSortOrder = header->sortIndicatorOrder();
    header->setSortIndicator(FSortColumn, FSortOrder);
    FAutoWidths = false;
    return true;
}

void TRecordView::TreeHeaderClick(int column)
{
    if (!FLayout.Sortable || column < 0 || column >= FModel->columnCount())
        return;
    if (column == FSortColumn)
        FSortOrder = FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    FSortColumn = column;
    horizontalHeader()->setSortIndicator(FSortColumn, FSortOrder);
    FModel->sort(FSortColumn, FSortOrder);
}

void TRecordView::ClearSortColumn()
{
    FSortColumn = -1;
    horizontalHeader()->setSortIndicator(-1, FSortOrder);
}

std::vector<const TNoxPersistent*> TRecordView::SelectedRecords() const
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<const TNoxPersistent*> records;
    records.reserve(rows.size());
    for (int row : rows)
        if (const TNoxPersistent* record = RecordAtRow(row))
            records.push_back(record);
    return records;
}

QModelIndex TRecordView::ViewIndex(const QModelIndex& modelIndex) const
{
    return FFilter->mapFromSource(modelIndex);
}

const TNoxPersistent* TRecordView::RecordAtRow(int row) const
{
    return FFilter->RecordAt(row);
}

void TRecordView::EndEdit(bool retry)
{
    QWidget* editor = IsEditing() ? OpenEditor() : nullptr;
    if (!editor)
        return;
    FRetryOnReject = retry;
    commitData(editor);
    FRetryOnReject = true;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TRecordView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened)
        FEditedCell = index;
    return opened;
}

void TRecordView::keyPressEvent(QKeyEvent* event)
{
    // An editor that passes its Enter on to the view is still open here;
    // that Enter only confirms.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && state() != EditingState && (editTriggers() & EditKeyPressed) &&
        currentIndex().isValid() && edit(currentIndex(), EditKeyPressed, event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TRecordView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint != QAbstractItemDelegate::EditNextItem &&
        hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const QModelIndex next = moveCursor(
        hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
    if (next.isValid())
        setCurrentIndex(next);
}

void TRecordView::ShowRejectedEdit(const QModelIndex& index, const std::string& message)
{
    if (!FRetryOnReject)
        return;
    QPersistentModelIndex cell(index);
    QPointer<TRecordView> view(this);
    IUserDialogs* ui = &FUi;
    QMetaObject::invokeMethod(
        this,
        [view, ui, cell, message] {
            ui->Message(TMsgType::Error, message, TMsgButtons::Retry);
            if (!view || !cell.isValid())
                return;
            view->setCurrentIndex(cell);
            if (!view->IsEditing())
                view->edit(cell);
        },
        Qt::QueuedConnection);
}

void TRecordView::paintEvent(QPaintEvent* event)
{
    FPainting = true;
    QTableView::paintEvent(event);
    FPainting = false;
}
