#pragma once

#include <QBrush>
#include <QTableView>

#include <vector>

class IUserDialogs;
class TNoxPersistent;
class TRecordTableModel;

// How a view colours the background of its rows and cells.
enum class TRowColours
{
    Default,     // the style's colours
    Alternating, // white and light cream by row index
    Bookings     // alternating, then incomplete light red, not valid yellow, red error cells
};

// The fixed layout of a view: its columns in screen order and how it
// selects, draws and sorts.
struct TViewLayout
{
    struct TColumn
    {
        int Index; // the model column
        int Width; // at the design font (see TRecordView::ScaledWidth)
        bool Hidden = false;
    };
    std::vector<TColumn> Columns; // position 0 first
    bool SelectRows = true;       // whole rows, else single cells
    bool GridLines = true;
    // Header clicks sort; the sort column carries a sort mark.
    bool Sortable = true;
    // Every fill of the model leaves the view without a sort column (the
    // scan view); otherwise the sort column stays while the rows appear in
    // list order until the next header click.
    bool ClearSortColumnOnFill = false;
    TRowColours Colours = TRowColours::Alternating;
};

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
// Cells are drawn and edited by a TRecordDelegate; ui answers its messages.
class TRecordView : public QTableView
{
    Q_OBJECT
public:
    TRecordView(const QString& name, TRecordTableModel* model, TViewLayout layout, IUserDialogs& ui,
                QWidget* parent = nullptr);
    ~TRecordView() override;

    TRecordTableModel* RecordModel() const { return FModel; }
    const TViewLayout& Layout() const { return FLayout; }

    // Columns at their default positions and widths, hidden ones hidden,
    // no sort column.
    void ApplyDefaultColumns();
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

    // The background of a cell, NoBrush for the style's own. Never raises;
    // the row's state is read once per row and paint.
    QBrush CellBackground(const QModelIndex& index) const;

    // The records of the selected rows, in row order.
    std::vector<const TNoxPersistent*> SelectedRecords() const;

    // True while the view paints (the pick-up leaves such a view alone).
    bool IsPainting() const { return FPainting; }
    bool IsEditing() const { return state() == EditingState; }
    // Confirms and closes the open editor, as the Enter key would; retry
    // off stores a rejected project code without the Retry box.
    void EndEdit(bool retry = true);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TRecordTableModel* FModel;
    TViewLayout FLayout;
    int FSortColumn = -1;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    bool FPainting = false;
    // The row background of the row painted last; reset at every paint.
    mutable int FCachedRow = -1;
    mutable QBrush FCachedRowBrush;
};
