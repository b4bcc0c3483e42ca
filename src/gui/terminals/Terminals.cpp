/*
 * Starts the terminal run modes: the input terminal form again and again, or the manual scan form
 * once. Each runs while quitting on the last window closed is switched off.
 */
#include "gui/terminals/Terminals.h"

#include "gui/terminals/InputTerminalU.h"
#include "gui/terminals/ManualScanU.h"
#include "gui/terminals/TickClock.h"
#include "session/Session.h"

#include <QApplication>

namespace {

// The terminal is the only window: hiding it between two showings of the
// input terminal must not look like the last window closing.
class TKeepApplicationRunning
{
public:
    // The previous setting is remembered and restored by the destructor, so the switch lasts only
    // for the terminal's run.
    TKeepApplicationRunning() : FQuit(QGuiApplication::quitOnLastWindowClosed())
    {
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    ~TKeepApplicationRunning() { QGuiApplication::setQuitOnLastWindowClosed(FQuit); }
    TKeepApplicationRunning(const TKeepApplicationRunning&) = delete;
    TKeepApplicationRunning& operator=(const TKeepApplicationRunning&) = delete;

private:
    bool FQuit;
};

} // namespace

bool RunTerminal(TzeSession& session, IUserDialogs& ui)
{
    switch (session.RunMode()) {
    case rmInputTerminal: {
        TKeepApplicationRunning keep;
        TInputTerminalForm form(session, ui);
        // Any result other than Rejected shows the form again.
        while (form.exec() != QDialog::Rejected) {
        }
        return true;
    }
    case rmManualScan: {
        TKeepApplicationRunning keep;
        // The clock is declared before the form, so it outlives the form that holds a reference to
        // it.
        TQtTickClock ticks;
        TManualScanForm form(session, ui, ticks);
        form.Execute();
        return true;
    }
    case rmNormal:
    case rmReadOnly:
        break;
    }
    return false;
}
