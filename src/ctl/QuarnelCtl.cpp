#include "ctl/QuarnelCtl.h"

#include "booking/DomainData.h"
#include "ctl/CtlCommands.h"
#include "persist/Errors.h"
#include "persist/InstallDir.h"
#include "persist/Log.h"
#include "persist/NoxStreams.h"

#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;

namespace {

const std::vector<TCommand>& Commands()
{
    static const std::vector<TCommand> commands = {
        {"demo", "demo DIR", "legt eine Demo-Installation an",
         "Legt in DIR eine vollständige Demo-Installation an: Quarnel.ini, ERP-Daten in DIR/erp,\n"
         "PersScanner.bin und drei simulierte Scanner mit einer Arbeitswoche von Scans.\n"
         "Gibt die Umgebungsvariablen für den Scanner-Simulator aus; sie stehen auch in\n"
         "DIR/demo.env, von wo die anderen Befehle sie übernehmen.",
         1, 1, CmdDemo},
        {"read-scanners", "read-scanners", "liest alle Scanner aus",
         "Liest alle angeschlossenen Scanner aus, übernimmt manuelle Buchungen und\n"
         "autoscan*.bin-Dateien und bildet die Buchungen neu, wenn die Scanner gelesen wurden.",
         0, 0, CmdReadScanners},
        {"clear-scanners", "clear-scanners --yes", "löscht die Daten in allen Scannern",
         "Löscht die gespeicherten Barcodes in allen angeschlossenen Scannern (nur mit --yes).", 0,
         0, CmdClearScanners},
        {"set-scanner-time", "set-scanner-time", "stellt die Uhr aller Scanner",
         "Überträgt das aktuelle Datum und die Uhrzeit an alle angeschlossenen Scanner.", 0, 0,
         CmdSetScannerTime},
        {"pickup", "pickup", "übernimmt die Dateien der Terminals",
         "Ein Schritt der automatischen Übernahme: manuelle Scans, sonst manuelle Buchungen;\n"
         "danach werden die Buchungen neu gebildet, wenn etwas übernommen wurde.",
         0, 0, CmdPickup},
        {"rebuild", "rebuild", "bildet die Buchungen aus den Scans neu",
         "Bildet die Buchungen aus allen Scans neu; korrigierte abgeschlossene Buchungen\n"
         "bleiben erhalten.",
         0, 0, CmdRebuild},
        {"reorganize", "reorganize --yes", "reorganisiert die Daten",
         "Löscht alle nicht exportierten Buchungen, sortiert die Scans neu und bildet die\n"
         "Buchungen neu (nur mit --yes). Manuelle Korrekturen gehen dabei verloren.",
         0, 0, CmdReorganize},
        {"export", "export FILE", "exportiert die Buchungen für das ERP",
         "Schreibt alle fehlerfreien, noch nicht exportierten Buchungen nach FILE und markiert\n"
         "sie als exportiert. Gibt die Zahl der geschriebenen Zeilen aus.",
         1, 1, CmdExport},
        {"unlock", "unlock --yes", "hebt die Sperre der Daten auf",
         "Nennt, wer die Daten gesperrt hat, und hebt die Sperre auf (nur mit --yes). Läuft\n"
         "das sperrende Programm auf diesem PC noch, bleibt die Sperre (Rückgabewert 3).",
         0, 0, CmdUnlock},
        {"list", "list scans|bookings|archive|personal-scanners [--format text|csv|json] [--all]",
         "zeigt eine Liste",
         "Zeigt die Zeilen einer Ansicht mit ihren Spaltentexten in Listenreihenfolge.\n"
         "json gibt je Zeile ein Objekt mit den Spaltenüberschriften und den Rohwerten aus.\n"
         "Scans: nur \"Code 128\" wie in der Ansicht, mit --all alle.",
         1, 1, CmdList},
        {"check", "check", "prüft die Dateien der Installation",
         "Lädt alle Dateien der Installation und des ERP-Verzeichnisses und meldet jedes\n"
         "Problem. Rückgabewert 0, wenn alles geladen werden kann.",
         0, 0, CmdCheck},
    };
    return commands;
}

void PrintToolHelp()
{
    std::printf("Aufruf: quarnelctl [--dir DIR] BEFEHL [OPTIONEN]\n\n"
                "DIR ist das Installationsverzeichnis (Standard: QUARNEL_DIR, sonst das\n"
                "Verzeichnis des Programms).\n\nBefehle:\n");
    for (const auto& c : Commands())
        std::printf("  %-18s %s\n", c.Name, c.Summary);
    std::printf("\n\"quarnelctl BEFEHL --help\" beschreibt einen Befehl.\n"
                "Rückgabewerte: 0 Erfolg, 1 Fehler, 2 Aufruffehler, 3 Datei gesperrt.\n");
}

} // namespace

namespace {
int RunCommand(const TCommand& command, TContext& ctx, const fs::path& dir);
}

int RunQuarnelCtl(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    TContext ctx;
    size_t i = 0;
    fs::path dir;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--dir") {
            if (++i >= args.size())
                UsageError("--dir braucht ein Verzeichnis");
            dir = args[i];
        } else if (a == "--help" || a == "-h") {
            PrintToolHelp();
            return ctlOk;
        } else if (a == "--version") {
            std::printf("quarnelctl %s\n", QUARNEL_VERSION);
            return ctlOk;
        } else if (!a.empty() && a[0] == '-') {
            UsageError("unbekannte Option: " + a);
        } else {
            break;
        }
    }
    if (i >= args.size())
        UsageError("kein Befehl angegeben");
    const std::string name = args[i++];
    auto command = std::find_if(Commands().begin(), Commands().end(),
                                [&](const TCommand& c) { return name == c.Name; });
    if (command == Commands().end())
        UsageError("unbekannter Befehl: " + name);

    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--yes")
            ctx.Options.Yes = true;
        else if (a == "--all")
            ctx.Options.All = true;
        else if (a == "--help" || a == "-h")
            ctx.Options.Help = true;
        else if (a == "--format") {
            if (++i >= args.size())
                UsageError("--format braucht text, csv oder json");
            ctx.Options.Format = args[i];
        } else if (a.rfind("--format=", 0) == 0)
            ctx.Options.Format = a.substr(9);
        else if (!a.empty() && a[0] == '-' && a != "-")
            UsageError("unbekannte Option: " + a);
        else
            ctx.Options.Positional.push_back(a);
    }
    if (ctx.Options.Help) {
        std::printf("Aufruf: quarnelctl [--dir DIR] %s\n\n%s\n", command->Usage, command->Help);
        return ctlOk;
    }
    int n = static_cast<int>(ctx.Options.Positional.size());
    if (n < command->MinArgs || n > command->MaxArgs)
        UsageError(std::string("Aufruf: quarnelctl [--dir DIR] ") + command->Usage);

    // No error ends the tool without its message (a read-only installation,
    // a full disk): what escapes a command is reported like any other.
    try {
        return RunCommand(*command, ctx, dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Fehler: %s\n", OneLine(e.what()).c_str());
        return ctlError;
    }
}

namespace {

int RunCommand(const TCommand& command, TContext& ctx, const fs::path& dir)
{
    const std::string name = command.Name;
    ctx.Dir = dir.empty() ? InstallationDir() : dir;
    if (name == "demo")
        ctx.Dir = fs::absolute(ctx.Options.Positional[0]);
    ctx.Dir = fs::absolute(ctx.Dir);
    if (name != "demo" && !fs::is_directory(ctx.Dir)) {
        std::fprintf(stderr, "Fehler: Das Installationsverzeichnis %s gibt es nicht.\n",
                     ctx.Dir.c_str());
        return ctlError;
    }
    SetInstallationDirOverride(ctx.Dir);
    ctx.Ui = TConsoleDialogs(ctx.Options.Yes);

    // The tool keeps its own log beside the data; where it cannot (a
    // read-only share) it goes without one rather than fail.
    if (name == "demo")
        ForceDirectories(ctx.Dir);
    SetLogFilePath(ctx.Dir / "quarnelctl.log");
    try {
        NoxStreamsInitialize();
    } catch (const std::exception&) {
        SetLogFilePath("/dev/null");
    }
    RegisterDomainClasses();
    Log("quarnelctl " + name, ltInfo);
    int rc = command.Run(ctx);
    Log("quarnelctl " + name + " done (" + std::to_string(rc) + ")", ltInfo);
    NoxStreamsFinalize();
    return rc;
}

} // namespace
