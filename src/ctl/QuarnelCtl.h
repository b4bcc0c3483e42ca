#pragma once

#include "session/InstallationLookup.h"

// quarnelctl [--dir DIR] COMMAND [OPTIONS]: the headless way into an
// installation, for scheduled exports, administrators and tests. It wires
// the libraries together the way the main window's commands do and adds no
// rules of its own.
//
// where is what the installation lookup looks at besides --dir (main: the
// process's environment, executable and configuration files); without an
// installation a command ends with 1 and says how to name one.
//
// Exit codes: 0 success, 1 error, 2 usage, 3 the data-file lock is held by
// another process. A changing command that does not get the lock ends at
// once with 3 and changes nothing; it never waits for the lock. A changing
// command ended by SIGHUP, SIGINT or SIGTERM answers 128 + the signal's
// number (129, 130, 143), as a shell reports a process the signal killed.
int RunQuarnelCtl(int argc, char** argv, TInstallationLookupInput where);

enum TCtlExitCode
{
    ctlOk = 0,
    ctlError = 1,
    ctlUsage = 2,
    ctlLocked = 3
};
