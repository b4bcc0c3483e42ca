#pragma once

#include <string>

class IUserDialogs;
class QWidget;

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

// True when the user answers the question with "Ja"; "Nein" is the
// default answer, for every question asked this way destroys something.
bool Confirmed(IUserDialogs& ui, const char* question);
bool Confirmed(IUserDialogs& ui, const std::string& question);
