#pragma once

#include <string>
#include <vector>

class IUserDialogs;
class QString;
class QAction;
class QMenu;
class QModelIndex;
class QWidget;
class TNoxPersistent;
class TRecordView;

// Who runs the commands of the pages and the toolbar: told when a command
// starts and ends, so that nothing else (the pick-up of the terminals'
// files) changes the lists while the command's message boxes are up.
class IBusyGuard
{
public:
    virtual ~IBusyGuard() = default;
    virtual void CommandStarted() = 0;
    // Also after an error: the progress window goes.
    virtual void CommandEnded() = 0;
};

// A command from its start to its end: the busy pointer, the guard told,
// and afterwards the pointer back, whatever happened.
class TCommandScope
{
public:
    explicit TCommandScope(IBusyGuard& guard);
    ~TCommandScope();
    TCommandScope(const TCommandScope&) = delete;
    TCommandScope& operator=(const TCommandScope&) = delete;

private:
    IBusyGuard& FGuard;
};

// Repainting of a view suspended while this lives.
class TNoRepaint
{
public:
    explicit TNoRepaint(QWidget* view);
    ~TNoRepaint();
    TNoRepaint(const TNoRepaint&) = delete;
    TNoRepaint& operator=(const TNoRepaint&) = delete;

private:
    QWidget* FView;
};

// The context menu name of view, popped up where the user clicks.
QMenu* NewContextMenu(const char* name, TRecordView& view);
// An entry of a context menu. One with the delete key as its shortcut works
// while its view has the focus.
QAction* AddMenuEntry(QMenu& menu, TRecordView& view, const char* name, const char* text,
                      bool deleteKey = false, const char* tip = nullptr);

// "1 Buchung", "3 Buchungen": the number with the word in the right number,
// for the results the pages report.
QString Counted(long long n, const char* one, const char* many);
// What "Alte Buchungen löschen" did: count records (one, many) older than
// days days.
QString OldRecordsDeleted(long long count, const char* one, const char* many, int days);

// True when the user answers the question with "Ja"; "Nein" is the
// default answer, for every question asked this way destroys something.
bool Confirmed(IUserDialogs& ui, const char* question);
bool Confirmed(IUserDialogs& ui, const std::string& question);

// The record of a view's cell, through whatever proxies lie between the
// view and its record model; none for an invalid index.
const TNoxPersistent* RecordOfIndex(const QModelIndex& index);
// The view's index of a record's cell in column (a record model column), or
// an invalid index when the view does not show it.
QModelIndex ViewIndexOf(const TRecordView& view, const TNoxPersistent* record, int column);
// The records of the selected rows, in view order, mapped as above.
std::vector<const TNoxPersistent*> MarkedRecords(const TRecordView& view);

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
