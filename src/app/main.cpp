#include "gui/main/ProgramEntry.h"
#include "persist/InstallDir.h"
#include "persist/Log.h"

int main(int argc, char** argv)
{
    // Decided here once and handed down: the log, the window and the
    // session all work on this folder.
    const std::filesystem::path dir = DefaultInstallationDir();
    SetLogFilePath(ProgramLogFile(dir));
    return ProgramMain(argc, argv, dir);
}
