/*
 * Scoped helpers for commands: one shows the busy cursor and tells the guard, one suspends a
 * view's repainting, and a yes/no question defaults to No.
 */
#include "gui/common/CommandScope.h"

#include "persist/UserDialogs.h"

#include <QApplication>
#include <QWidget>

TCommandScope::TCommandScope(IBusyGuard& guard) : FGuard(guard)
{
    FGuard.CommandStarted();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TCommandScope::~TCommandScope()
{
    // Undone in reverse order: the cursor goes back first, then the guard hears that the command
    // ended.
    QApplication::restoreOverrideCursor();
    FGuard.CommandEnded();
}

TNoRepaint::TNoRepaint(QWidget* view) : FView(view)
{
    FView->setUpdatesEnabled(false);
}

TNoRepaint::~TNoRepaint()
{
    FView->setUpdatesEnabled(true);
}

bool Confirmed(IUserDialogs& ui, const char* question)
{
    return Confirmed(ui, std::string(question));
}

bool Confirmed(IUserDialogs& ui, const std::string& question)
{
    // Any result other than Yes counts as not confirmed.
    return ui.Ask(TMsgType::Confirmation, question, TMsgButtons::YesNo, TMsgResult::No) ==
           TMsgResult::Yes;
}
