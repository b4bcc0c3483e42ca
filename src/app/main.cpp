#include "booking/DomainData.h"
#include "gui/main/ProgramEntry.h"
#include "persist/NoxStreams.h"

#include "persist/Log.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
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
        exitCode = RunProgram(argc, argv);
        Log("finalizing Zeiterfassung_mainU", ltInfo);
    }
    NoxStreamsFinalize();
    return exitCode;
}
