/*
 * Sizes every visible column of a record view to its content: the header text with its margins and
 * sort mark, and the text of the first sampleRows rows with cell padding and a check box where one
 * is shown. The result is capped at a width scaled from the design font, and then widened again to
 * the size hint of the column's editor when the column is editable, so an editor may exceed the
 * cap.
 */
#include "gui/views/ColumnFit.h"

#include "gui/views/RecordView.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <memory>

namespace {

// At the design font (see TRecordView::ScaledWidth): about 30 characters.
constexpr int DesignCap = 180;

} // namespace

void FitColumnsToContents(TRecordView& view, int sampleRows)
{
    QAbstractItemModel* model = view.model();
    QHeaderView* header = view.horizontalHeader();
    const QFontMetrics cells(view.font());
    const QFontMetrics heads(header->font());
    QStyle* style = view.style();
    // Room for the focus frame on both sides plus a few pixels, so the text is not elided.
    const int cellPadding =
        2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) + 8;
    // The header's margins and its sort mark.
    const int headPadding = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                            style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 8;
    const int checkBox = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &view) + 6;
    const int cap = view.ScaledWidth(DesignCap);
    // Only the first rows are measured, which bounds the time on large tables.
    const int rows = std::min(model->rowCount(), sampleRows);

    for (int column = 0; column < model->columnCount(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        int width = heads.horizontalAdvance(model->headerData(column, Qt::Horizontal).toString()) +
                    headPadding;
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, column);
            int cell = cells.horizontalAdvance(index.data().toString()) + cellPadding;
            // Cells with a check state also draw a check box beside their text.
            if (index.data(Qt::CheckStateRole).isValid())
                cell += checkBox;
            width = std::max(width, cell);
        }
        width = std::min(width, cap);
        // Whether a column is editable and how wide its editor is are judged from row 0 alone;
        // without rows the index is invalid and the editor is skipped. The unique_ptr destroys the
        // editor as soon as it is measured.
        const QModelIndex first = model->index(0, column);
        if (first.isValid() && (first.flags() & Qt::ItemIsEditable)) {
            QStyleOptionViewItem option;
            option.initFrom(&view);
            std::unique_ptr<QWidget> editor(
                view.itemDelegate()->createEditor(view.viewport(), option, first));
            if (editor)
                width = std::max(width, editor->sizeHint().width());
        }
        header->resizeSection(column, width);
    }
}
