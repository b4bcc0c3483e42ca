#pragma once

#include <exception>
#include <filesystem>
#include <string>

class QCoreApplication;

// The report of an error that escaped a GUI event handler: "Program
// exception! ", the error's class and message, then one line per stack frame.
std::string ProgramExceptionReport(const std::exception* error);

// The application's last-resort handler of errors escaping GUI event
// handlers: logs the report, writes the recovery copies of the lists, shows
// the report in a plain message box and ends the process at once with a
// non-zero exit code (nothing else is saved; in the normal run mode the
// data-file lock stays set and the next start offers to lift it).
[[noreturn]] void ReportProgramException(const std::exception* error);

// For errors that escape every other handler: writes "An unhandled exception
// occurred at $..." and the stack to standard output. Installed as the
// terminate handler.
void LastChanceErrorWriter();

// Loads Qt's own German texts (qtbase_de from the Qt translations), so that
// standard buttons read "Ja", "Nein", "Abbrechen", "Wiederholen". False when
// they are not installed; the English texts then stay.
bool InstallGermanTranslations(QCoreApplication& app);

// The program entry: logs, initialises the GUI, creates the main window for
// the installation directory dir and runs the event loop until the
// application ends. Answers the exit code.
int RunProgram(int argc, char** argv, const std::filesystem::path& dir);
