/*
 * Qt event delivery is wrapped so that any exception escaping a handler goes to
 * ReportProgramException, with the std::exception when there is one and null otherwise.
 */
#include "app/QuarnelApplication.h"

#include "app/ProgramEntry.h"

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
