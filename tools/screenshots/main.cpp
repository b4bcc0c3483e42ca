#include "ScreenshotHooks.h"

#include "gui/main/ProgramEntry.h"
#include "persist/InstallDir.h"
#include "persist/Log.h"

int main(int argc, char** argv)
{
    const std::filesystem::path dir = DefaultInstallationDir();
    SetLogFilePath(ProgramLogFile(dir));
    return ProgramMain(argc, argv, dir, ScreenshotHooks());
}
