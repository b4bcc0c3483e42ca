#pragma once

#include "gui/common/ViewLayout.h"

#include <QPersistentModelIndex>
#include <QTableView>

#include <string>
#include <vector>

class IUserDialogs;
class TNoxPersistent;
class TRecordFilterProxy;
class TRecordTableModel;

// A flat grid over one record table model, which it owns: columns with an
// index (the model column) and a position (the order on screen, changed by
// dragging a header), several selected rows, uniform row heights so that
// scrolling only ever looks at the visible rows.
//
// Sorting is the view's: a header click reverses the direction when the
// column already is the sort column and otherwise makes it the sort column
// with the current direction, then asks the model to sort. Nothing else
// sorts: a fill or a restored header shows the rows in model order.
//
// The view shows the model through a filter proxy (Filter()): view rows and
// model rows differ while a filter is on, so everything that turns view
// rows into records goes through SelectedRecords, RecordAtRow or ViewIndex.
//
// Cells are drawn and edited by the item delegate set on it (see
// NewRecordGrid); an edit the model rejects comes back to ShowRejectedEdit,
// and ui shows its message.
class TRecordView : public QTableView
{
    Q_OBJECT
public:
    TRecordView(const QString& name, TRecordTableModel* model, TViewLayout layout, IUserDialogs& ui,
                QWidget* parent = nullptr);
    ~TRecordView() override;

    TRecordTableModel* RecordModel() const { return FModel; }
    TRecordFilterProxy* Filter() const { return FFilter; }
    // The view's index of a model index (invalid when the filter hides it).
    QModelIndex ViewIndex(const QModelIndex& modelIndex) const;
    // The record of a view row, or none.
    const TNoxPersistent* RecordAtRow(int row) const;
    const TViewLayout& Layout() const { return FLayout; }

    // Columns at their default positions and widths, hidden ones hidden,
    // no sort column; from the next fill on, the widths follow the content
    // (FitColumnsToContents) until a header state is restored or the user
    // sizes a column.
    void ApplyDefaultColumns();
    // ApplyDefaultColumns with the widths fitted to the content at once:
    // what "Spaltenbreiten zurücksetzen" shows.
    void ResetColumns();
    bool AutoWidths() const { return FAutoWidths; }
    // A column width of the layout for the view's font. The layout's widths
    // were made for a font whose digits are 6 pixels wide (a date just fits
    // "Datum"); a wider font widens the columns in proportion, a narrower
    // one keeps them.
    int ScaledWidth(int designWidth) const;
    // Widths, positions, visibility, sort column and direction of the
    // header. Restoring answers false and applies the default columns when
    // the state cannot be read or does not fit the columns.
    QByteArray HeaderState() const;
    bool RestoreHeaderState(const QByteArray& state);

    // -1 when there is none.
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortDirection() const { return FSortOrder; }
    // The header click (TreeHeaderClick).
    void TreeHeaderClick(int column);
    // No sort column; the direction stays for the next click.
    void ClearSortColumn();

    // The records of the selected rows, in row order.
    std::vector<const TNoxPersistent*> SelectedRecords() const;

    // True while the view paints (the pick-up leaves such a view alone).
    bool IsPainting() const { return FPainting; }
    bool IsEditing() const { return state() == EditingState; }
    // The editor opened last while it is open, or none.
    QWidget* OpenEditor() const { return indexWidget(FEditedCell); }
    // Confirms and closes the open editor, as the Enter key would; retry
    // off stores a rejected project code without the Retry box.
    void EndEdit(bool retry = true);

    // The model rejected the text of an edit with message: the message in
    // an error box whose only button is Retry, then the editor again on the
    // same cell (the text stays stored meanwhile). The editor is still being
    // closed when this comes, so both follow once the view is back in its
    // event loop. Nothing while EndEdit confirms without retry.
    void ShowRejectedEdit(const QModelIndex& index, const std::string& message);
    // edit(index) stays public beside the override that notes the cell.
    using QTableView::edit;

protected:
    void FitWidths();
    void paintEvent(QPaintEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // Enter on a cell starts its editor, as F2 does (a view with the edit
    // key among its triggers).
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Backtab commit and move to the next or previous cell without
    // opening its editor: moving never edits.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    TRecordTableModel* FModel;
    TRecordFilterProxy* FFilter;
    TViewLayout FLayout;
    int FSortColumn = -1;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    bool FPainting = false;
    bool FRetryOnReject = true;
    bool FAutoWidths = false;
    bool FFitting = false;
    IUserDialogs& FUi;
    // The cell whose editor was opened last.
    QPersistentModelIndex FEditedCell;
};
