/*
 * Shared helpers for quarnelctl's commands: result and usage output, the common start-up options,
 * the tool's log, and checks of settings, ERP tables and date arguments. StartReadingSession
 * starts a session without the lock on ctx.Ui, so every start-up message counts in the dialogs'
 * error and warning totals. When start-up throws, ReportStartUpError reads Scanlist.bin and
 * PersScanner.bin again to name a damaged one, and uses NewestArchiveCopy to point at the latest
 * backup. ReadToolSettings and ExportSettingsProblems let a command refuse before it changes
 * anything, where the settings reader alone would fall back to defaults.
 */
#include "ctl/CtlCommands.h"

#include "booking/DataFileLock.h"
#include "booking/DomainData.h"
#include "booking/ProjectCode.h"
#include "booking/Settings.h"
#include "booking/SettingsFile.h"
#include "erp/Dbf.h"
#include "erp/ErpPaths.h"
#include "erp/VordaData.h"
#include "persist/Errors.h"
#include "persist/Log.h"

#include <QDate>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

// Writes to standard output and flushes at once, so a result line is out before any later message
// on standard error, even when both streams go to one file.
void TContext::Say(const std::string& line) const
{
    if (Options.Quiet)
        return;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Goes to whatever file SetUpToolLog chose, at info level; on a folder that is no installation
// this is /dev/null.
void TContext::Note(const std::string& line) const
{
    Log(line, ltInfo);
}

// Two lines on standard error; with a command the hint becomes e.g. "Hilfe: quarnelctl help list".
// std::exit unwinds no stack, so local objects of the caller are not destroyed.
[[noreturn]] void UsageError(const std::string& text, const std::string& command)
{
    std::fprintf(stderr, "quarnelctl: %s\nHilfe: quarnelctl help%s\n", text.c_str(),
                 command.empty() ? "" : (" " + command).c_str());
    std::exit(ctlUsage);
}

// Every command uses these settings. An older INI file is never taken over, and a stale lock may
// be lifted during start-up. Only the lock, the master data and the documents vary per command.
TzeSession::TStartOptions StartOptions(bool takeLock, bool masterData,
                                       TzeSession::TDocumentLoad documents)
{
    TzeSession::TStartOptions options;
    options.Program = "quarnelctl";
    options.TakeOverOldSettings = false;
    options.TakeLock = takeLock;
    options.LoadMasterData = masterData;
    options.Documents = documents;
    options.LiftStaleLock = true;
    return options;
}

// A folder that is not an installation gets no quarnelctl.log unless mayCreate, so a mistyped
// --dir leaves no file behind. Rotation uses ToolLogLimit and ToolLogFilesKept, and a failure
// there also falls back to /dev/null rather than ending the command.
void SetUpToolLog(const fs::path& dir, bool mayCreate)
{
    const fs::path log = dir / ToolLogFileName;
    if (!mayCreate && !IsInstallation(dir)) {
        SetLogFilePath("/dev/null");
        return;
    }
    try {
        PrepareAppendingLogFile(log, ToolLogLimit, ToolLogFilesKept);
        SetLogFilePath(log);
    } catch (const std::exception&) {
        SetLogFilePath("/dev/null");
    }
}

// An argument with a blank or a shell character is wrapped in double quotes, for example {"list",
// "a b"} gives quarnelctl list "a b". An empty argument is quoted as well, so it still shows as
// "".
std::string QuotedArguments(const std::string& program, const std::vector<std::string>& args)
{
    std::string text = program;
    for (const std::string& a : args) {
        const bool plain =
            !a.empty() && a.find_first_of(" \t\"';|&<>$`\\*?()") == std::string::npos;
        text += " " + (plain ? a : "\"" + a + "\"");
    }
    return text;
}

// Three cases follow. A running holder gets the hint to retry later. No holder, or a holder on
// another computer, gets the unlock hint. A holder on this computer that is no longer running gets
// no extra sentence.
std::string LockedText(const TLockState& state)
{
    std::string text = "Die Daten sind gesperrt. " + LockHolderText(state) +
                       " Der Befehl wurde nicht ausgeführt und hat nichts geändert "
                       "(Rückgabewert 3).";
    if (state.Holder && state.Holder->Running())
        text += " Er kann wiederholt werden, sobald das Programm beendet ist.";
    else if (!state.Holder || !state.Holder->ThisComputer())
        text += " Läuft das Programm nicht mehr, hebt \"quarnelctl unlock --yes\" die Sperre "
                "auf.";
    return text;
}

// Uses the error_code forms, so a folder that cannot be inspected counts as no installation
// instead of throwing.
bool IsInstallation(const fs::path& dir)
{
    std::error_code ec;
    return fs::exists(dir / SettingsFileName, ec) || fs::exists(dir / ScanListFileName, ec);
}

// A missing or unreadable Archiv folder leaves the loop empty and the result empty. Only
// subfolders holding a regular Scanlist.bin count, compared by folder name as text.
fs::path NewestArchiveCopy(const fs::path& dir)
{
    // The folder names are time stamps (YYYY-MM-DD_HH-NN-SS): the greatest
    // name is the newest copy.
    fs::path newest;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir / "Archiv", ec)) {
        fs::path copy = entry.path() / ScanListFileName;
        if (entry.is_directory(ec) && fs::is_regular_file(copy, ec) &&
            (newest.empty() || copy.parent_path().filename() > newest.parent_path().filename()))
            newest = copy;
    }
    return newest;
}

// The session reports through ctx.Ui, so messages during start-up raise ctx.Ui.ErrorCount(), which
// callers read afterwards.
std::unique_ptr<TzeSession> StartReadingSession(TContext& ctx, bool masterData,
                                                TzeSession::TDocumentLoad documents)
{
    auto session = std::make_unique<TzeSession>(ctx.Dir, ctx.Ui, ctx.Clock);
    try {
        session->StartUp(StartOptions(false, masterData, documents));
    } catch (const std::exception& e) {
        ReportStartUpError(ctx, e);
        return nullptr;
    }
    // A window holding the lock: its latest state, not the last saved one.
    if (const std::string holder = session->ReadHoldersLatestState(); !holder.empty())
        ShowInformation(ctx.Ui, holder);
    return session;
}

// The lambda blames a file only when it exists and reading it throws. A missing file, or one that
// reads fine, is passed over. Because of ||, Scanlist.bin is tried first and at most one damage
// message is shown. If neither file is damaged, the original exception's text is reported. Only
// for Scanlist.bin is the newest backup named, or the absence of one.
void ReportStartUpError(TContext& ctx, const std::exception& error)
{
    auto damaged = [&](const char* name, const auto& read) {
        const fs::path file = ctx.Dir / name;
        std::error_code ec;
        if (!fs::exists(file, ec))
            return false;
        try {
            read(file);
            return false;
        } catch (const std::exception& e) {
            std::string text = std::string(name) + " ist beschädigt oder nicht lesbar (" +
                               e.what() + "): " + file.string() + ".";
            if (std::string(name) == ScanListFileName) {
                const fs::path copy = NewestArchiveCopy(ctx.Dir);
                text += copy.empty() ? " Im Ordner " + (ctx.Dir / "Archiv").string() +
                                           " liegt keine Sicherung."
                                     : " Die letzte Sicherung ist " + copy.string() +
                                           "; alle Sicherungen liegen im Ordner " +
                                           (ctx.Dir / "Archiv").string() + ".";
            }
            ctx.Ui.Message(TMsgType::Error, text, TMsgButtons::Ok);
            return true;
        }
    };
    if (damaged(ScanListFileName, [](const fs::path& f) { ReadScanListFile(f); }) ||
        damaged(PersonalScannerFileName, [](const fs::path& f) { ReadPersonalScannerFile(f); }))
        return;
    ctx.Ui.Message(TMsgType::Error, error.what(), TMsgButtons::Ok);
}

// The year check runs only when a number run was found, so a format yields at most one message.
// The rounding grids are checked only when rounding is enabled, one message each; RoundToStop=7
// gives "RoundFirstAndLast RoundToStop=7: ...".
std::vector<std::string> ExportSettingsProblems(const TzeSettings& settings)
{
    std::vector<std::string> problems;
    const std::string& format = settings.ProjectNumberFormat;
    const TProjectNumberLayout layout = ProjectNumberLayout(format);
    if (layout.NumberWidth == 0)
        problems.push_back("Projektnummernformat \"" + format +
                           "\": ungültiges Projektnummernformat (weder nnn, noch nnnn, noch "
                           "nnnnn enthalten");
    else if (layout.YearPos == std::string::npos)
        problems.push_back("Projektnummernformat \"" + format +
                           "\": ungültigs Projektnummernformat (kein jj enthalten)");
    const auto& round = settings.RoundFirstAndLast;
    for (auto [name, grid] : {std::pair{"RoundToStart", round.RoundToStart},
                              std::pair{"RoundToStop", round.RoundToStop}})
        if (round.Enabled && (grid < 0 || grid > 4))
            problems.push_back(std::string("RoundFirstAndLast ") + name + "=" +
                               std::to_string(grid) +
                               ": unbekannter Index für Zeitrundung erste/letzte Buchung");
    return problems;
}

// For each table, only the first failing check is reported: not found, then not opening as dBase,
// then damaged. A table can therefore add at most one message.
std::vector<std::string> ErpTableProblems(const TzeSettings& settings, const fs::path& dir)
{
    std::vector<std::string> problems;
    for (const char* name : {"FIBU\\KST.DBF", "ADRESSEN\\PERSONAL.DBF"}) {
        TErpFile file = LocateErpFile(settings.VordaDataPath, name, dir);
        if (!file.Exists())
            problems.push_back("Kann Datei " + file.DisplayName + " nicht finden!");
        else if (TDbfTable table(file.Path); !table.IsOpen())
            problems.push_back(file.DisplayName + " ist keine lesbare dBase-Tabelle (" +
                               file.Path.string() + ")");
        else if (std::string damage = table.Damage(); !damage.empty())
            problems.push_back(DamagedTableMessage(file, damage));
    }
    return problems;
}

// No file gives the defaults. A folder of that name, or a file that cannot be opened, throws
// EFOpenError.
TzeSettings ReadToolSettings(const fs::path& dir)
{
    TzeSettings settings;
    const fs::path file = dir / SettingsFileName;
    std::error_code ec;
    if (!fs::exists(file, ec))
        return settings;
    // The settings file reader gives the defaults for a file it cannot
    // read; an administrator must hear of it instead.
    if (!fs::is_regular_file(file, ec) || !std::ifstream(file, std::ios::binary))
        throw EFOpenError(std::string(SettingsFileName) +
                          " kann nicht gelesen werden: " + file.string());
    // Quiet dialogs: LoadSettings' warnings and notes are dropped here, but its errors still reach
    // standard error.
    TConsoleDialogs silent(false, stderr, true);
    LoadSettings(settings, dir, silent);
    return settings;
}

// The German form is tried first, then ISO, after trimming blanks. An impossible date such as
// 31.02.2014 fails both and gives nullopt.
std::optional<TDateTime> ParseDateArgument(const std::string& text)
{
    const QString q = QString::fromStdString(text).trimmed();
    QDate date = QDate::fromString(q, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        date = QDate::fromString(q, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return FromQDate(date);
}

// Only exactly 1 takes the singular, so 0 gives "0 Buchungen".
std::string CountOf(long long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
