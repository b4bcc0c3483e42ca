#include "ctl/QuarnelCtl.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Only a PDF needs fonts and with them a QGuiApplication; every other run
// stays a plain QCoreApplication that needs no display library.
bool WritesPdf(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--format=pdf") == 0 ||
            (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc &&
             std::strcmp(argv[i + 1], "pdf") == 0))
            return true;
    return false;
}

// Qt's own notes (a missing XDG_RUNTIME_DIR, font fallbacks) are no
// message of the tool: standard error carries only what the tool says.
void DropQtNotes(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    // Without TZ the C library looks at /etc/localtime again at every local
    // time conversion (a stat per call, seconds for a million rows); naming
    // that same file once keeps the zone and reads it once.
    setenv("TZ", ":/etc/localtime", 0);
    std::unique_ptr<QCoreApplication> app;
    if (WritesPdf(argc, argv)) {
        // Run from cron or over ssh there is no display: the offscreen
        // platform lays text out with the system's fonts all the same.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(DropQtNotes);
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return RunQuarnelCtl(argc, argv, InstallationLookupInputFromProcess(std::nullopt));
}
