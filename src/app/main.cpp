#include "gui/main/InstallationStart.h"
#include "gui/main/ProgramEntry.h"
#include "persist/Log.h"

int main(int argc, char** argv)
{
    // Decided here once and handed down: the log, the window and the
    // session all work on this folder.
    return RunWithInstallation(argc, argv,
                               [](int count, char** args, const std::filesystem::path& dir) {
                                   SetLogFilePath(ProgramLogFile(dir));
                                   return ProgramMain(count, args, dir);
                               });
}
