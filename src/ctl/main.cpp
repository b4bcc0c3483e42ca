#include "ctl/QuarnelCtl.h"

#include <QCoreApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Without TZ the C library looks at /etc/localtime again at every local
    // time conversion (a stat per call, seconds for a million rows); naming
    // that same file once keeps the zone and reads it once.
    setenv("TZ", ":/etc/localtime", 0);
    QCoreApplication app(argc, argv);
    return RunQuarnelCtl(argc, argv, InstallationLookupInputFromProcess(std::nullopt));
}
