#pragma once

#include <vector>

class QAction;
class QMenu;
class QModelIndex;
class TNoxPersistent;
class TRecordView;

// The context menu name of view, popped up where the user clicks.
QMenu* NewContextMenu(const char* name, TRecordView& view);
// An entry of a context menu. One with the delete key as its shortcut works
// while its view has the focus.
QAction* AddMenuEntry(QMenu& menu, TRecordView& view, const char* name, const char* text,
                      bool deleteKey = false, const char* tip = nullptr);

// The record of a view's cell, through whatever proxies lie between the
// view and its record model; none for an invalid index.
const TNoxPersistent* RecordOfIndex(const QModelIndex& index);
// The view's index of a record's cell in column (a record model column), or
// an invalid index when the view does not show it.
QModelIndex ViewIndexOf(const TRecordView& view, const TNoxPersistent* record, int column);
// The records of a view's rows, in view order.
std::vector<const TNoxPersistent*> RowRecords(const TRecordView& view);

// The records as the list's own type (the view's model knows it).
template <class T> std::vector<const T*> As(const std::vector<const TNoxPersistent*>& records)
{
    std::vector<const T*> typed;
    typed.reserve(records.size());
    for (const TNoxPersistent* record : records)
        typed.push_back(static_cast<const T*>(record));
    return typed;
}
