/*
 * Runs the regular program with the screenshot hooks, after pointing the log at the installation
 * directory's program log file.
 */
#include "ScreenshotHooks.h"

#include "gui/main/InstallationStart.h"
#include "gui/main/ProgramEntry.h"
#include "persist/Log.h"

int main(int argc, char** argv)
{
    return RunWithInstallation(argc, argv,
                               [](int count, char** args, const std::filesystem::path& dir) {
                                   SetLogFilePath(ProgramLogFile(dir));
                                   return ProgramMain(count, args, dir, ScreenshotHooks());
                               });
}
