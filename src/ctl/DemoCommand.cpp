/*
 * Builds a demo installation in the folder given as first argument, using the simulator library
 * beside the executable. It reports the number of scans and prints the environment script on
 * standard output; any exception becomes one error message and ctlError.
 */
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
        ShowInformation(ctx.Ui, "Demo-Installation in " + demo.Dir.string() + " angelegt (" +
                                    std::to_string(demo.ScanCount) + " Scans in 3 Scannern)");
        std::fputs(DemoEnvironmentScript(demo).c_str(), stdout);
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
        return ctlError;
    }
    return ctlOk;
}
