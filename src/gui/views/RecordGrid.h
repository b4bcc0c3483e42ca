#pragma once

#include "gui/views/RecordView.h"

class IUserDialogs;
class QWidget;
class TRecordTableModel;

// The edit triggers of a grid edited in place: focus on a cell opens its
// editor; so do a click on the current cell, a double click and the
// platform's edit key.
constexpr QAbstractItemView::EditTriggers CellEditTriggers =
    QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed;

// The edit triggers of a grid a clerk works through with the keyboard:
// moving (keys, clicks) never edits; F2, Enter, a double click or a typed
// character (which the editor then starts with) do.
constexpr QAbstractItemView::EditTriggers ClerkEditTriggers = QAbstractItemView::DoubleClicked |
                                                              QAbstractItemView::EditKeyPressed |
                                                              QAbstractItemView::AnyKeyPressed;

// A record view named name over model (which it owns), drawn and edited by
// a TRecordDelegate: the delegate colours the cells as the layout says and
// reports a rejected edit, which the view shows through ui.
TRecordView* NewRecordGrid(const QString& name, TRecordTableModel* model, TViewLayout layout,
                           IUserDialogs& ui, QWidget* parent = nullptr);
