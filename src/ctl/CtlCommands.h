#pragma once

#include "ctl/ConsoleDialogs.h"
#include "ctl/QuarnelCtl.h"
#include "persist/DateTime.h"
#include "session/InstallationLookup.h"
#include "session/Session.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the commands of quarnelctl share: the parsed command line, the
// console dialogs and the start-up options.

inline constexpr const char* DeclinedText =
    "Abgebrochen: die Rückfrage wurde nicht bestätigt (mit --yes bestätigen).";
inline constexpr const char* ToolLogFileName = "quarnelctl.log";
// The tool's log lives across runs: it is rotated at 1 MiB, five old files
// are kept.
inline constexpr std::uintmax_t ToolLogLimit = 1024 * 1024;
inline constexpr int ToolLogFilesKept = 5;
inline constexpr const char* RecoveryPendingText =
    "Fehler: Quarnel wurde zuletzt nicht ordnungsgemäß beendet; die Daten der letzten Sitzung "
    "liegen in Scanlist.recovery. Mit --yes übernehmen oder Quarnel starten.";

struct TOptions
{
    bool Yes = false;
    bool All = false;
    bool Help = false;
    bool Quiet = false;
    bool DryRun = false;
    bool Clear = false;
    bool Append = false;  // export: to an export file that is still there
    bool Replace = false; // export: over it, the old one kept in Archiv
    bool ArbZG = false;
    bool Verify = false;
    std::string Format = "text";
    bool FormatGiven = false;
    char Delimiter = ',';
    std::optional<TDateTime> From, To; // whole days
    // report: --from and --to as given; the command answers bad dates
    // itself (exit 1).
    std::string FromText, ToText;
    std::string Output;   // --output FILE
    std::string Employee; // a personnel number or a name
    std::string Project;  // the beginning of a project code
    // The time account's commands take their values as given and answer bad
    // ones themselves (exit 1).
    std::string Year, State, Minutes, Days, Carry, Date, Kind, Month;
    bool Half = false;
    std::vector<std::string> Positional;
};

struct TContext
{
    std::filesystem::path Dir;
    // Where Dir came from and why.
    TInstallationLookup Installation;
    TOptions Options;
    TConsoleDialogs Ui{false};
    const IClock& Clock = SystemClock();

    // A result line on standard output; nothing with --quiet.
    void Say(const std::string& line) const;
    // A line of the tool's log.
    void Note(const std::string& line) const;
};

struct TCommand
{
    const char* Name;
    const char* Usage;
    const char* Summary;
    const char* Help;
    const char* Examples;
    // The options the command takes besides --dir, --quiet and --help.
    std::vector<std::string> Options;
    int MinArgs, MaxArgs;
    // The command works on an installation: a folder without Quarnel.ini
    // and Scanlist.bin is refused before anything is written there.
    bool NeedsInstallation;
    std::function<int(TContext&)> Run;
};

// Prints the usage error and ends the process with ctlUsage.
[[noreturn]] void UsageError(const std::string& text, const std::string& command = {});

// The start-up every command shares with the main window. The tool reads
// Quarnel.ini as it stands: it neither takes an older INI file over nor
// rewrites the settings.
TzeSession::TStartOptions StartOptions(bool takeLock, bool masterData,
                                       TzeSession::TDocumentLoad documents);

// Points the log at the tools' log beside the data of the installation dir
// (quarnelctl.log). A folder that is no installation gets none unless
// mayCreate, and where the log cannot be written (a read-only share) the
// tool goes without one rather than fail.
void SetUpToolLog(const std::filesystem::path& dir, bool mayCreate);

// The command line as the log shows it: program and arguments, those with
// blanks or shell characters in double quotes.
std::string QuotedArguments(const std::string& program, const std::vector<std::string>& args);
// What a held lock means for a changing command, after the holder from
// the note: that the command ended without a change (exit code 3), and how
// the lock can be lifted when nothing lifts it by itself.
std::string LockedText(const TLockState& state);

// The folder holds Quarnel.ini or Scanlist.bin.
bool IsInstallation(const std::filesystem::path& dir);

// The session of a command that only reads the lists, started without the
// lock (StartOptions); none when the start-up failed, which is then
// reported (ReportStartUpError) and the command ends with ctlError.
std::unique_ptr<TzeSession> StartReadingSession(TContext& ctx, bool masterData,
                                                TzeSession::TDocumentLoad documents);

// An error of a session's start-up, reported through ctx.Ui: a damaged
// Scanlist.bin or PersScanner.bin by its full name, with the backups of
// Scanlist.bin in Archiv; anything else by its text.
void ReportStartUpError(TContext& ctx, const std::exception& error);

// The newest backup of Scanlist.bin under Archiv (Archiv/<time stamp>/), or
// empty.
std::filesystem::path NewestArchiveCopy(const std::filesystem::path& dir);

// What keeps an export from running with these settings: a project number
// format without number run or "jj", a rounding mode outside 0 ... 4.
std::vector<std::string> ExportSettingsProblems(const TzeSettings& settings);

// The ERP tables the export needs (FIBU\KST.DBF, ADRESSEN\PERSONAL.DBF):
// one message per table that is missing, does not open or is damaged.
std::vector<std::string> ErpTableProblems(const TzeSettings& settings,
                                          const std::filesystem::path& dir);

// The settings as the commands read them: Quarnel.ini when there is one,
// else the defaults. Raises when the file exists but cannot be read.
TzeSettings ReadToolSettings(const std::filesystem::path& dir);

// A date as an administrator types it: 06.10.2014 or 2014-10-06.
std::optional<TDateTime> ParseDateArgument(const std::string& text);

// "1 Buchung", "3 Buchungen".
std::string CountOf(long long n, const char* one, const char* many);

// The commands; each answers the exit code.
int CmdReadScanners(TContext& ctx);
int CmdClearScanners(TContext& ctx);
int CmdSetScannerTime(TContext& ctx);
int CmdPickup(TContext& ctx);
int CmdRebuild(TContext& ctx);
int CmdReorganize(TContext& ctx);
int CmdExport(TContext& ctx);
int CmdExportPreview(TContext& ctx);
int CmdUnlock(TContext& ctx);
int CmdList(TContext& ctx);
int CmdCheck(TContext& ctx);
int CmdCheckBreakLaw(TContext& ctx);
int CmdScanners(TContext& ctx);
// --trace FILE: the scanner library writes every frame into the file.
void SetScannerTrace(const std::string& file);
int CmdReport(TContext& ctx);
int CmdJournal(TContext& ctx);
int CmdHolidays(TContext& ctx);
int CmdTarget(TContext& ctx);
int CmdLeave(TContext& ctx);
int CmdBalance(TContext& ctx);
int CmdAbsence(TContext& ctx);
// report account: the time account of a month.
int CmdReportAccount(TContext& ctx);

// The employee a text names, as the reports resolve it; error then holds
// the message.
std::optional<int32_t> ResolveAccountEmployee(const std::string& text, const TzeSession& session,
                                              std::string& error);
