#include "gui/main/ProgramEntry.h"
#include "booking/DomainData.h"
#include "persist/NoxStreams.h"

#include "persist/Log.h"

int main(int argc, char** argv)
{
    NoxStreamsInitialize();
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
