/*
 * Routes every exception escaping Qt's event delivery, known or not, to ReportProgramException,
 * which never returns.
 */
#include "gui/main/QuarnelApplication.h"

#include "gui/main/ProgramEntry.h"

bool TQuarnelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportProgramException(&e);
    } catch (...) {
        ReportProgramException(nullptr);
    }
}
