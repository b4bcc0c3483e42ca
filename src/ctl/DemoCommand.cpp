#include "ctl/CtlCommands.h"

#include "DemoInstallation.h"
#include "persist/InstallDir.h"

#include <cstdio>

namespace fs = std::filesystem;

int CmdDemo(TContext& ctx)
{
    fs::path dir = ctx.Options.Positional.at(0);
    try {
        TDemoInstallation demo = CreateDemoInstallation(
            dir, ExecutablePath().parent_path() / "libcsp2sim.so", ctx.Clock);
        std::fprintf(stderr, "Info: Demo-Installation in %s angelegt (%d Scans in 3 Scannern)\n",
                     demo.Dir.c_str(), demo.ScanCount);
        std::fputs(DemoEnvironmentScript(demo).c_str(), stdout);
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
        return ctlError;
    }
    return ctlOk;
}
