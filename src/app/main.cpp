#include "booking/DomainData.h"
#include "gui/main/ProgramEntry.h"
#include "persist/InstallDir.h"
#include "persist/Log.h"
#include "persist/NoxStreams.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    // Decided here once and handed down: the log, the window and the
    // session all work on this folder.
    const std::filesystem::path dir = DefaultInstallationDir();
    SetLogFilePath(ProgramLogFile(dir));
    try {
        NoxStreamsInitialize();
    } catch (const std::exception& e) {
        // No log file (a read-only installation): say why on standard error
        // instead of ending in an uncaught error.
        std::fprintf(stderr, "Fehler: %s\n", e.what());
        return 1;
    }
    RegisterDomainClasses();
    int exitCode;
    {
        Log("initializing Zeiterfassung_mainU", ltInfo);
        exitCode = RunProgram(argc, argv, dir);
        Log("finalizing Zeiterfassung_mainU", ltInfo);
    }
    NoxStreamsFinalize();
    return exitCode;
}
