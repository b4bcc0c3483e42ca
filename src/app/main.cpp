#include "gui/main/ProgramEntry.h"
#include "persist/InstallDir.h"

int main(int argc, char** argv)
{
    return ProgramMain(argc, argv, InstallationDir());
}
