/*
 * Runs the check command of the control tool: it inspects the installation directory and reports
 * each finding on standard output and each problem as an error or warning through the context's
 * dialogs. The order is the settings file, the scan list and its lock, the recovery copy, the
 * journal, the permissions, the personal scanner list, the waiting exchange files and folders, the
 * export settings and finally the ERP data. A problem never stops the remaining checks; the exit
 * code is derived afterwards from the dialogs' error count and then from the lock state. With
 * --arbzg the command instead checks the break law over a date range and prints its warnings as a
 * table.
 */
#include "ctl/CtlCommands.h"

#include "booking/BreakLaw.h"
#include "booking/DataFileLock.h"
#include "booking/DomainData.h"
#include "booking/MasterData.h"
#include "booking/RunMode.h"
#include "booking/SettingsFile.h"
#include "booking/WorkingTime.h"
#include "ctl/TableOutput.h"
#include "erp/ErpPaths.h"
#include "erp/ExchangeFiles.h"
#include "erp/VordaData.h"
#include "erp/VordaDocs.h"
#include "erp/VordaLoader.h"
#include "persist/Journal.h"

#include "persist/Processes.h"

#include <QDateTime>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace fs = std::filesystem;

namespace {

// --- check ---

// Answers questions without showing anything: the master data are loaded
// for their counts, their problems are reported by the checks themselves.
class TNoDialogs final : public IUserDialogs
{
public:
    // Every message is swallowed and answered OK, so loading the master data never waits for a
    // user.
    TMsgResult Message(TMsgType, const std::string&, TMsgButtons) override
    {
        return TMsgResult::Ok;
    }
    int Choose(const std::string&, const std::string&, const std::string&,
               const std::vector<std::string>&) override
    {
        // No item is picked; -1 is also what the console dialogs answer.
        return -1;
    }
};

// The file is only verified; a thrown exception becomes an error naming the file and its full
// path, so one bad file does not end the loop over the others.
void CheckExchangeFile(TContext& ctx, const fs::path& file)
{
    std::string name = file.filename().string();
    try {
        VerifyExchangeFile(file);
        ctx.Say(name + ": lesbar (" + file.string() + ")");
    } catch (const std::exception& e) {
        ShowError(ctx.Ui, name + ": " + e.what() + " (" + file.string() + ")");
    }
}

// A list file: its counts, or the damage with the way to the backups.
template <class TRead>
void CheckListFile(TContext& ctx, const char* name, const char* missing, const TRead& read)
{
    const fs::path file = ctx.Dir / name;
    std::error_code ec;
    // The error_code keeps exists from throwing; on an error it yields false, so an unreadable
    // entry is reported with the "missing" text.
    if (!fs::exists(file, ec)) {
        ctx.Say(std::string(name) + ": " + missing);
        return;
    }
    std::string counts;
    try {
        // The reader returns the count text; if it throws, ReportStartUpError reports the damage
        // and the count line is skipped.
        counts = read(file);
    } catch (const std::exception& e) {
        ReportStartUpError(ctx, e);
        return;
    }
    ctx.Say(std::string(name) + ": " + counts + " (" + file.string() + ")");
}

// A recovery copy newer than Scanlist.bin holds the lists of a window that
// did not end normally: every changing command refuses until it is taken
// over, so check names it as a problem.
void CheckRecoveryCopy(TContext& ctx, const TLockState& lock)
{
    const fs::path copy = ctx.Dir / RecoveryFileName;
    std::error_code ec;
    // A missing recovery copy, or one whose time cannot be read, sets ec and nothing is reported.
    const fs::file_time_type time = fs::last_write_time(copy, ec);
    if (ec)
        return;
    // ec is reused: if Scanlist.bin is missing, ec is set, the comparison below is skipped and the
    // copy counts as newer.
    const fs::file_time_type listTime = fs::last_write_time(ctx.Dir / ScanListFileName, ec);
    // The file clock is converted to whole seconds of the system clock so QDateTime can format it;
    // fractions of a second are dropped.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(time).time_since_epoch());
    const std::string when = FormatDateTime(
        "dd.mm.yyyy hh:nn:ss", FromQDateTime(QDateTime::fromSecsSinceEpoch(seconds.count())));
    // A copy no newer than the list is not a problem and is only mentioned.
    if (!ec && time <= listTime) {
        ctx.Say(std::string(RecoveryFileName) + ": älter als " + ScanListFileName + " vom " + when +
                "; der nächste Start legt sie ins Archiv (" + copy.string() + ")");
        return;
    }
    // A running holder keeps its unsaved changes there: no unclean end.
    if (lock.Held() && !lock.Stale()) {
        ctx.Say(std::string(RecoveryFileName) + " vom " + when + ": Quarnel läuft" +
                (lock.Holder ? " beim " + LockHolderName(*lock.Holder) : std::string()) +
                "; die noch nicht gespeicherten Änderungen liegen hier (" + copy.string() + ")");
        return;
    }
    // No live holder and a newer copy: reported as an error, which makes check end with the error
    // code.
    ShowError(ctx.Ui, std::string(RecoveryFileName) + " vom " + when +
                          ": Quarnel wurde zuletzt nicht ordnungsgemäß beendet; die Daten der "
                          "letzten Sitzung liegen in " +
                          copy.string() +
                          ". Ändernde Befehle lehnen ab, bis sie übernommen sind: Quarnel starten "
                          "und die Frage nach der Wiederherstellung beantworten, oder einen "
                          "ändernden Befehl mit --yes aufrufen (z. B. \"quarnelctl pickup "
                          "--yes\"), der sie übernimmt.");
}

// The ERP data directory as a path, for the reader of the report.
std::string ResolvedErpDir(const std::string& text, const fs::path& base)
{
    // Backslashes become slashes, so a setting such as "..\vorda" is read as "../vorda".
    std::string path = text;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (path.empty())
        return "(kein Verzeichnis eingestellt)";
    // Only a leading slash makes the path absolute; otherwise it is taken from base, e.g. base
    // /srv/inst with "vorda/../erp" gives /srv/inst/erp after normalising.
    fs::path dir = path.front() == '/' ? fs::path(path) : base / path;
    return dir.lexically_normal().string();
}

// Declared ahead because CheckErp calls it before its definition.
void CheckErpPathPlace(TContext& ctx, const TzeSettings& settings);

void CheckErp(TContext& ctx, const TzeSettings& settings)
{
    ctx.Say("ERP-Datenverzeichnis: \"" + settings.VordaDataPath +
            "\" = " + ResolvedErpDir(settings.VordaDataPath, ctx.Dir));
    CheckErpPathPlace(ctx, settings);
    for (const std::string& problem : ErpTableProblems(settings, ctx.Dir))
        ShowError(ctx.Ui, problem);
    // The load runs without dialogs; the table counts below come from its result, not from reading
    // the files again.
    TNoDialogs none;
    TzeMasterData data =
        LoadVordaData(settings.VordaDataPath, settings.ProjectNumberFormat, nullptr, none, ctx.Dir);
    // Counts are taken from the loaded lists whether or not the file exists; a missing file is
    // only reported for the cost type file, the other two print nothing here.
    struct TTableLine
    {
        const char* Name;
        int Count;
        const char* What;
    } tables[] = {
        {"ADRESSEN\\PERSONAL.DBF", data.PersonalList->Count(), "Mitarbeiter"},
        {"FIBU\\KST.DBF", data.KostenstellenList->Count(), "Kostenstellen"},
        {"DATEN\\KostenArten.Itm", data.KostenartenList->Count(), "Kostenarten"},
    };
    for (const TTableLine& t : tables) {
        TErpFile file = LocateErpFile(settings.VordaDataPath, t.Name, ctx.Dir);
        if (file.Exists())
            ctx.Say(std::string(t.Name) + ": " + std::to_string(t.Count) + " " + t.What + " (" +
                    file.Path.string() + ")");
        else if (std::string(t.Name) == "DATEN\\KostenArten.Itm")
            ctx.Say(std::string(t.Name) + ": fehlt (keine Kostenarten)");
    }
    TVordaDocsHolder docs;
    // An empty returned text means the documents were loaded.
    std::string error = docs.LoadNow(settings.VordaDataPath, settings.ProjectNumberFormat, ctx.Dir);
    if (!error.empty())
        ShowWarning(ctx.Ui, error + " Ohne ERP-Dokumente bleiben \"Betreff\" und \"Kunde\" leer.");
    else
        ctx.Say(
            "ERP-Dokumente: " + std::to_string(docs.Docs() ? docs.Docs()->Count() : 0) +
            " Projekte und Aufträge (" +
            LocateErpFile(settings.VordaDataPath, "DATEN\\DOKUMENT.DBF", ctx.Dir).Path.string() +
            ")");
    // Damage found during loading is warned about in both outcomes of LoadNow.
    if (!docs.LoadDamage().empty())
        ShowWarning(ctx.Ui, docs.LoadDamage());
}

// The ERP path as written: an absolute one outside the installation keeps
// pointing at the old place after the installation moved.
void CheckErpPathPlace(TContext& ctx, const TzeSettings& settings)
{
    std::string path = settings.VordaDataPath;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // Relative paths move with the installation, so only absolute ones are checked.
    if (path.empty() || path.front() != '/')
        return;
    const fs::path erp = fs::path(path).lexically_normal();
    // Inside the installation the relative path starts with a name, e.g. Dir /srv/inst and
    // /srv/inst/vorda give "vorda" and no warning; /mnt/erp gives "../../mnt/erp" and warns. An
    // empty result, when no relative path can be formed, also warns.
    const fs::path relative = erp.lexically_relative(ctx.Dir.lexically_normal());
    if (!relative.empty() && *relative.begin() != "..")
        return;
    ShowWarning(ctx.Ui, "Das ERP-Datenverzeichnis \"" + settings.VordaDataPath +
                            "\" ist ein absoluter Pfad außerhalb der Installation. Wird die "
                            "Installation verschoben, zeigt er weiter auf den alten Ort; ein "
                            "relativer Pfad (z. B. \"vorda\") zieht mit um.");
}

std::string GroupName(gid_t gid)
{
    // Without a group entry the numeric id is shown instead.
    if (const group* g = ::getgrgid(gid); g && g->gr_name)
        return g->gr_name;
    return std::to_string(gid);
}

// Files and folders of the installation the current user cannot write, or
// that another group than the folder's owns: in a folder shared by the
// office group each of them shuts somebody out. Answers whether any was
// found; the mending command follows them.
bool CheckPermissions(TContext& ctx)
{
    struct stat folder;
    // If the folder itself cannot be stat'ed the function reports nothing and answers false.
    if (::stat(ctx.Dir.c_str(), &folder) != 0)
        return false;
    const std::string group = GroupName(folder.st_gid);
    // Checked are the folder itself, its direct entries and the subfolders of Archiv, but not the
    // contents of those subfolders.
    std::vector<fs::path> paths{ctx.Dir};
    std::error_code ec;
    // With the shared error_code a failing or missing directory yields no further entries instead
    // of throwing.
    for (const auto& entry : fs::directory_iterator(ctx.Dir, ec))
        paths.push_back(entry.path());
    for (const auto& entry : fs::directory_iterator(ctx.Dir / "Archiv", ec))
        if (entry.is_directory(ec))
            paths.push_back(entry.path());
    bool found = false;
    for (const fs::path& path : paths) {
        struct stat st;
        // lstat does not follow symbolic links, so links are skipped along with every other type
        // that is neither a regular file nor a directory.
        if (::lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            continue;
        // The lock's courtesy attribute makes Scanlist.bin read-only on
        // purpose; the lock is reported above.
        const bool lockAttribute = path == ctx.Dir / ScanListFileName && (st.st_mode & 0222) == 0;
        std::vector<std::string> problems;
        // access tests against the real user, the same one named in the text.
        if (!lockAttribute && ::access(path.c_str(), W_OK) != 0)
            problems.push_back("für den Benutzer \"" + UserName() + "\" nicht schreibbar");
        if (st.st_gid != folder.st_gid)
            problems.push_back("gehört der Gruppe \"" + GroupName(st.st_gid) +
                               "\", nicht der Gruppe \"" + group +
                               "\" des Installationsverzeichnisses");
        if (problems.empty())
            continue;
        found = true;
        // Both problems of one path go into one line, e.g. "Datei /srv/inst/x: ... nicht
        // schreibbar; gehört der Gruppe ...".
        std::string text = std::string(S_ISDIR(st.st_mode) ? "Verzeichnis " : "Datei ") +
                           path.string() + ": " + problems.front();
        for (size_t i = 1; i < problems.size(); ++i)
            text += "; " + problems[i];
        ShowError(ctx.Ui, text + ".");
    }
    if (found) {
        const std::string dir = "'" + ctx.Dir.string() + "'";
        // One remedy line follows all findings; it uses the folder's group and quotes the
        // directory for the shell.
        ShowError(ctx.Ui, "Abhilfe (als Administrator): sudo chgrp -R " + group + " " + dir +
                              " && sudo chmod -R g+rwX,o-w " + dir + " && sudo find " + dir +
                              " -type d -exec chmod g+s {} +");
    }
    return found;
}

} // namespace

int CmdCheck(TContext& ctx)
{
    // --arbzg hands the whole command to the break-law check, which does its own argument checks.
    if (ctx.Options.ArbZG)
        return CmdCheckBreakLaw(ctx);
    if (!ctx.Options.Positional.empty())
        UsageError("check nimmt Argumente nur mit --arbzg VON BIS", "check");
    if (ctx.Options.FormatGiven)
        UsageError("--format gilt nur mit --arbzg", "check");

    // Reports on standard output what is fine, on standard error each
    // problem.
    ctx.Say("Installationsverzeichnis: " + ctx.Dir.string());
    ctx.Say("Gefunden: " + ctx.Installation.Reason);
    // Not being an installation is an error, but the remaining checks still run.
    if (!IsInstallation(ctx.Dir))
        ShowError(ctx.Ui, ctx.Dir.string() +
                              " ist keine Quarnel-Installation (weder Quarnel.ini noch "
                              "Scanlist.bin).");

    TzeSettings settings;
    const fs::path ini = ctx.Dir / SettingsFileName;
    try {
        // If reading throws, settings stays default-constructed, so the later checks run with
        // those values.
        settings = ReadToolSettings(ctx.Dir);
        ctx.Say(fs::exists(ini)
                    ? std::string(SettingsFileName) + ": gelesen (" + ini.string() + ")"
                    : std::string(SettingsFileName) + ": fehlt, es gelten die Voreinstellungen");
    } catch (const std::exception& e) {
        ShowError(ctx.Ui, e.what());
    }

    bool locked = false;
    // The lock is probed once; the state feeds both the warnings below and the recovery copy
    // check.
    const TLockState lock = ProbeDataFileLock(ctx.Dir);
    CheckListFile(ctx, ScanListFileName, "fehlt (leere Listen)", [&](const fs::path& file) {
        TScanListContent content = ReadScanListFile(file);
        // A list that was not read counts as 0.
        int scans = content.Scans ? content.Scans->Count() : 0;
        int bookings = content.Bookings ? content.Bookings->Count() : 0;
        return std::to_string(scans) + " Scans, " + std::to_string(bookings) + " Buchungen";
    });
    // Three cases: a stale lock is only warned about; a live lock also sets the exit code; without
    // a lock, "none" is said only when the list exists, since a missing list was reported already.
    if (lock.Held()) {
        if (lock.Stale()) {
            ShowWarning(ctx.Ui, std::string(ScanListFileName) + " ist gesperrt. " +
                                    LockHolderText(lock) +
                                    " Das Programm läuft nicht mehr; der nächste ändernde "
                                    "Befehl hebt die Sperre auf.");
        } else {
            locked = true;
            // A known holder that is not known to be gone: the window runs.
            ShowWarning(ctx.Ui, std::string(ScanListFileName) + " ist gesperrt. " +
                                    LockHolderText(lock) +
                                    (lock.Holder ? " Quarnel läuft dort." : "") +
                                    " Solange sie besteht, enden ändernde Befehle sofort mit "
                                    "Rückgabewert 3, ohne etwas zu ändern." +
                                    (lock.Holder && lock.Holder->Running()
                                         ? ""
                                         : " Läuft das Programm nicht mehr, hebt \"quarnelctl "
                                           "unlock --yes\" die Sperre auf."));
        }
    } else if (fs::exists(ctx.Dir / ScanListFileName)) {
        ctx.Say("Sperre: keine");
    }
    CheckRecoveryCopy(ctx, lock);
    if (const TJournalVerifyResult journal = VerifyJournal(ctx.Dir); journal.Ok)
        ctx.Say(journal.Text());
    else
        ShowError(ctx.Ui, journal.Text());
    // CheckPermissions answers whether it found anything; only a clean result is confirmed here.
    if (!CheckPermissions(ctx))
        ctx.Say("Rechte: alle Dateien für den Benutzer \"" + UserName() + "\" schreibbar");
    CheckListFile(ctx, PersonalScannerFileName, "fehlt (keine personalisierten Scanner)",
                  [&](const fs::path& file) {
                      auto list = ReadPersonalScannerFile(file);
                      return std::to_string(list ? list->Count() : 0) + " Scanner";
                  });

    for (const auto& file : WaitingExchangeFiles(ctx.Dir))
        CheckExchangeFile(ctx, file);
    for (const auto& folder : ExchangeFolders(ctx.Dir))
        ShowError(ctx.Ui, ExchangeFolderText(folder));

    const std::vector<std::string> settingsProblems = ExportSettingsProblems(settings);
    for (const std::string& problem : settingsProblems)
        ShowError(ctx.Ui, problem);
    // The format is shown only when the export settings raised no problem.
    if (settingsProblems.empty())
        ctx.Say("Projektnummernformat: \"" + settings.ProjectNumberFormat + "\"");

    // Any exception from the ERP checks becomes one error and does not end the command.
    try {
        CheckErp(ctx, settings);
    } catch (const std::exception& e) {
        ShowError(ctx.Ui, e.what());
    }
    // Errors outrank a held lock; warnings do not affect the exit code.
    if (ctx.Ui.ErrorCount())
        return ctlError;
    return locked ? ctlLocked : ctlOk;
}

// check --arbzg FROM TO: the break-law warnings of the working days from
// FROM to TO as a table on standard output; exit 1 when there are any.
int CmdCheckBreakLaw(TContext& ctx)
{
    // Exactly two positional arguments, FROM and TO, are accepted.
    if (ctx.Options.Positional.size() != 2)
        UsageError("--arbzg braucht VON und BIS", "check");
    std::optional<TDateTime> from = ParseDateArgument(ctx.Options.Positional[0]);
    std::optional<TDateTime> to = ParseDateArgument(ctx.Options.Positional[1]);
    if (!from || !to)
        UsageError("VON und BIS sind Daten wie 06.10.2025 oder 2025-10-06", "check");
    // Equal dates are allowed and check a single day.
    if (*to < *from)
        UsageError("BIS liegt vor VON", "check");
    TTableFormat format;
    ParseTableFormat(ctx.Options.Format, format);

    const std::unique_ptr<TzeSession> started =
        StartReadingSession(ctx, true, TzeSession::TDocumentLoad::None);
    // A session that could not be started ends with the error code.
    if (!started)
        return ctlError;
    TzeSession& session = *started;
    const TzeSettings& settings = session.Settings();
    // Bookings are counted from whichever is earlier, two days before FROM or the start of an
    // averaging window ending at TO, so the days before the range can be used when the warnings
    // for FROM to TO are computed.
    const std::vector<TBreakLawWarning> warnings =
        CheckBreakLaw(CountedBookings(session.Bookings(), settings, settings.ProjectNumberFormat,
                                      TDayTime::FromDateTime(ctx.Clock.Now()).Date,
                                      std::min(*from - 2, *to - (AverageWindowDays - 1)), *to)
                          .Spans,
                      settings, *from, *to);

    TTable table;
    table.Headers = {"Pers.-Nr.", "Mitarbeiter", "Datum", "Hinweis"};
    for (const TBreakLawWarning& w : warnings)
        table.Rows.push_back(
            {{std::to_string(w.Employee), session.MasterData().PersonalName(w.Employee),
              FormatDateTime("dd.mm.yyyy", w.Date), BreakLawWarningText(w)},
             {}});
    const std::string range =
        FormatDateTime("dd.mm.yyyy", *from) + " bis " + FormatDateTime("dd.mm.yyyy", *to);
    // The summary note is written whether or not there are warnings.
    ctx.Note("Arbeitszeitgesetz " + range + ": " +
             CountOf(static_cast<long long>(warnings.size()), "Hinweis", "Hinweise"));
    if (warnings.empty()) {
        ctx.Say("Keine Hinweise zum Arbeitszeitgesetz vom " + range + ".");
        // Without warnings the result still turns into the error code if errors were reported
        // while starting the session.
        return ctx.Ui.ErrorCount() ? ctlError : ctlOk;
    }
    WriteTable(table, format, stdout, ctx.Options.Delimiter);
    ShowWarning(ctx.Ui, CountOf(static_cast<long long>(warnings.size()), "Hinweis", "Hinweise") +
                            " zum Arbeitszeitgesetz vom " + range + ".");
    // Any warning makes the command end with the error code, as the comment above promises.
    return ctlError;
}
