#pragma once

#include "ctl/ConsoleDialogs.h"
#include "ctl/QuarnelCtl.h"
#include "persist/DateTime.h"
#include "session/Session.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// What the commands of quarnelctl share: the parsed command line, the
// console dialogs and the start-up options.

inline constexpr const char* LockHeldText =
    "Das Programm wurde bereits früher an einem anderen PC gestartet!";
inline constexpr const char* DeclinedText =
    "Abgebrochen: die Rückfrage wurde nicht bestätigt (mit --yes bestätigen).";
inline constexpr const char* StaleLockHint =
    "Die Sperre stammt von einem nicht mehr laufenden Programm auf diesem PC: mit --yes oder "
    "\"quarnelctl unlock --yes\" aufheben.";
inline constexpr const char* RecoveryPendingText =
    "Fehler: Quarnel wurde zuletzt nicht ordnungsgemäß beendet; die Daten der letzten Sitzung "
    "liegen in Scanlist.recovery. Mit --yes übernehmen oder Quarnel starten.";

struct TOptions
{
    bool Yes = false;
    bool All = false;
    bool Help = false;
    std::string Format = "text";
    std::vector<std::string> Positional;
};

struct TContext
{
    std::filesystem::path Dir;
    TOptions Options;
    TConsoleDialogs Ui{false};
    const IClock& Clock = SystemClock();
};

struct TCommand
{
    const char* Name;
    const char* Usage;
    const char* Summary;
    const char* Help;
    int MinArgs, MaxArgs;
    std::function<int(TContext&)> Run;
};

// Prints the usage error and ends the process with ctlUsage.
[[noreturn]] void UsageError(const std::string& text);

// The start-up every command shares with the main window. The tool reads
// Quarnel.ini as it stands: it neither takes an older INI file over nor
// rewrites the settings.
TzeSession::TStartOptions StartOptions(bool takeLock, bool masterData,
                                       TzeSession::TDocumentLoad documents);

// The commands; each answers the exit code.
int CmdReadScanners(TContext& ctx);
int CmdClearScanners(TContext& ctx);
int CmdSetScannerTime(TContext& ctx);
int CmdPickup(TContext& ctx);
int CmdRebuild(TContext& ctx);
int CmdReorganize(TContext& ctx);
int CmdExport(TContext& ctx);
int CmdUnlock(TContext& ctx);
int CmdList(TContext& ctx);
int CmdCheck(TContext& ctx);
int CmdDemo(TContext& ctx);
