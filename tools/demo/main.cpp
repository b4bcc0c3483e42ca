// quarnel-demo DIR [--force]: creates the demo installation behind the
// README's main command and prints the variables that point the scanner
// access at its simulated scanners. Not part of what ships.

#include "DemoInstallation.h"
#include "booking/DomainData.h"
#include "ctl/ConsoleDialogs.h"
#include "ctl/CtlCommands.h"
#include "persist/InstallDir.h"
#include "persist/Log.h"
#include "persist/NoxStreams.h"
#include "persist/Streams.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The one-line synopsis shared by the help text and every usage error.
constexpr const char* Usage = "quarnel-demo DIR [--force] [--quiet]";

// Prints the help to standard output with Usage filled in; main returns ctlOk right after it,
// before any other argument is checked.
void PrintHelp()
{
    std::printf(
        "Aufruf: %s\n\n"
        "Legt in DIR eine vollständige Demo-Installation an: Quarnel.ini, ERP-Daten in DIR/erp,\n"
        "PersScanner.bin und drei simulierte Scanner mit einer Arbeitswoche von Scans.\n"
        "DIR muss leer sein oder fehlen; --force legt sie trotzdem an.\n"
        "Gibt die Umgebungsvariablen für den Scanner-Simulator als export-Zeilen aus\n"
        "(auch in DIR/demo.env, zum Einlesen in eine Shell). quarnelctl liest diese Datei\n"
        "nie, quarnel nur beim ersten Start, wenn es die Demo selbst anlegt; sonst müssen\n"
        "die Variablen in ihrer Umgebung gesetzt sein.\n\n"
        "Optionen:\n"
        "  --force      die Demo-Installation auch in einem nicht leeren Ordner anlegen\n"
        "  -q, --quiet  nur Fehler ausgeben\n"
        "  -h, --help   diese Hilfe\n\n"
        "Beispiel:\n"
        "  eval \"$(quarnel-demo /tmp/quarnel-demo)\"\n"
        "  quarnelctl --dir /tmp/quarnel-demo read-scanners\n",
        Usage);
}

// Reports a command-line mistake on stderr and ends the process at once with ctlUsage, so callers
// in main need no return after it.
[[noreturn]] void DemoUsageError(const std::string& text)
{
    std::fprintf(stderr, "quarnel-demo: %s\nAufruf: %s\n", text.c_str(), Usage);
    std::exit(ctlUsage);
}

// Refuses a non-empty target unless forced, then sets up dialogs, log and streams, writes the demo
// and prints its export lines. Returns ctlOk or ctlError; args is used only for the log line.
int CreateDemo(fs::path dir, bool force, bool quiet, const std::vector<std::string>& args)
{
    dir = fs::absolute(dir).lexically_normal();
    // A trailing separator leaves an empty filename: "/tmp/demo/" becomes "/tmp/demo", so messages
    // and the log name the folder itself.
    if (!dir.has_filename() && dir.has_parent_path())
        dir = dir.parent_path();
    // The demo writes its own settings, ERP data and scanners: never into a
    // folder that holds anything else, such as a real installation.
    std::error_code ec;
    // Goes on only when dir is missing or is an empty directory; an existing plain file counts as
    // not empty too.
    if (!force && fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec))) {
        std::fprintf(stderr,
                     "Fehler: Der Ordner %s ist nicht leer; die Demo-Installation wird nur in "
                     "einem leeren Ordner angelegt (mit --force trotzdem).\n",
                     dir.c_str());
        return ctlError;
    }
    TConsoleDialogs ui(false, stderr, quiet);
    // Messages reported through OnMessage are also written to the log as info lines.
    ui.OnMessage = [](const std::string& line) { Log(line, ltInfo); };
    // Standard output carries the export lines only.
    SetDiagnosticOutput(nullptr);
    // A folder that cannot be created ends here with ctlError, before the log and streams are set
    // up, so nothing has to be finalised.
    try {
        ForceDirectories(dir);
    } catch (const std::exception& e) {
        ShowError(ui, e.what());
        return ctlError;
    }
    SetUpToolLog(dir, true);
    NoxStreamsInitialize(false);
    RegisterDomainClasses();
    Log(QuotedArguments("quarnel-demo", args) + " (in " + dir.string() + ")", ltInfo);
    int rc = ctlOk;
    try {
        // The simulator's library lies beside this program in the build, in
        // the package's library folder once installed.
        std::filesystem::path simulator = ExecutablePath().parent_path() / "libcsp2sim.so";
        // Falls back to the package library folder when no copy lies beside the executable; the
        // file's existence there is not checked.
        if (!std::filesystem::exists(simulator))
            simulator = std::filesystem::path(QUARNEL_PKGLIBDIR) / "libcsp2sim.so";
        TDemoInstallation demo = CreateDemoInstallation(dir, simulator, SystemClock());
        ShowInformation(ui, "Demo-Installation in " + demo.Dir.string() + " angelegt (" +
                                std::to_string(demo.ScanCount) + " Scans in 3 Scannern)");
        // Reached only after the installation was written, so a caller's eval never sees exports
        // of a failed run.
        std::fputs(DemoEnvironmentScript(demo).c_str(), stdout);
    } catch (const std::exception& e) {
        ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
        rc = ctlError;
    }
    // An error shown through the dialogs without an exception still turns the result into
    // ctlError.
    if (rc == ctlOk && ui.ErrorCount() > 0)
        rc = ctlError;
    Log("quarnel-demo beendet, Rückgabewert " + std::to_string(rc), ltInfo);
    // Runs on success and after a caught failure alike, pairing the initialisation above.
    NoxStreamsFinalize();
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    // The overwrite flag 0 keeps a TZ the caller already set; only an unset TZ is pointed at the
    // system's local time file.
    setenv("TZ", ":/etc/localtime", 0);
    QCoreApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    bool force = false, quiet = false, optionsEnded = false;
    std::vector<std::string> positional;
    for (const std::string& a : args) {
        // An empty argument, "-" and everything after "--" are positional. --help wins only if no
        // unknown option comes before it, since an unknown option exits at once.
        if (optionsEnded || a.empty() || a == "-" || a[0] != '-')
            positional.push_back(a);
        else if (a == "--")
            optionsEnded = true;
        else if (a == "--force")
            force = true;
        else if (a == "--quiet" || a == "-q")
            quiet = true;
        else if (a == "--help" || a == "-h") {
            PrintHelp();
            return ctlOk;
        } else
            DemoUsageError("unbekannte Option: " + a);
    }
    // Zero or several folders are a usage error, e.g. "quarnel-demo a b".
    if (positional.size() != 1)
        DemoUsageError("genau ein Ordner DIR erwartet");
    try {
        // Catches what CreateDemo throws outside its own try, such as a failing absolute path or
        // log setup, and prints it on one line.
        return CreateDemo(positional[0], force, quiet, args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Fehler: %s\n", OneLine(e.what()).c_str());
        return ctlError;
    }
}
