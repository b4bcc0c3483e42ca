#pragma once

#include <vector>

// How a grid colours the background of its rows and cells.
enum class TRowColours
{
    Default,     // the style's colours
    Alternating, // white and light cream by row index, faulty rows and cells as below
    Bookings     // alternating, then incomplete light red, not valid yellow, red error cells
};

// The fixed layout of a grid: its columns in screen order and how it
// selects, draws and sorts.
struct TViewLayout
{
    struct TColumn
    {
        int Index; // the model column (the model's column enum)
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
