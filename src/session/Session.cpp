/*
 * Holds one data folder's scans, bookings and personal scanners for a run and controls their life.
 * StartUp loads the settings and ERP master data, takes the data-file lock or falls back to
 * read-only, then fills the lists from a recovery copy or from Scanlist.bin. ShutDown saves and
 * releases. Each list change passes through ResetList, which brackets it with reset signals, and
 * through ListsChanged, which marks the lists unsecured and writes a recovery copy at once or
 * after the interval. Journal entries are written only while the lock is held, and TJournalScope
 * prefixes them with the current action. A process-wide registry lets WriteEmergencyRecoveryCopies
 * reach every live session.
 */
#include "session/Session.h"

#include "booking/BackupRetention.h"
#include "booking/DomainData.h"
#include "booking/ExportFile.h"
#include "booking/SettingsFile.h"
#include "booking/WorkingTime.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "erp/ErpPaths.h"
#include "erp/ExchangeFiles.h"
#include "erp/VordaData.h"
#include "erp/VordaLoader.h"
#include "persist/Log.h"
#include "persist/SharedFiles.h"
#include "persist/Streams.h"
#include "persist/UserDialogs.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

// The sessions of the process, for the error report's last recovery copies.
struct TSessionRegistry
{
    // Guards Sessions. The constructor, the destructor and WriteEmergencyRecoveryCopies lock it,
    // so a report can walk the list while sessions come and go.
    std::mutex Mutex;
    std::vector<TzeSession*> Sessions;
};

// A function-local static is built on first use. Its construction is thread-safe and does not
// depend on the order of static initialisation.
TSessionRegistry& Registry()
{
    static TSessionRegistry registry;
    return registry;
}

// A zero time means unset and gives an empty string, so the journal shows an empty cell rather
// than the zero date. Other times get a date and time joined by 'T'.
std::string JournalTime(TDateTime value)
{
    return value == 0 ? std::string() : FormatDateTime("yyyy-mm-dd'T'hh:nn:ss", value);
}

// What a booking edit can change, compared before and after for the
// journal.
struct TBookingFields
{
    // Employee is compared for the journal, but Restore does not write it back.
    int32_t Employee;
    std::string Project;
    TDateTime Begin, End, ExportedAt;
    std::string BookingText, CostCentre;
    bool ManuallyValid;
};

// Takes a copy, so later edits to the booking do not alter the snapshot.
TBookingFields FieldsOf(const TzeProjektBuchung& b)
{
    return {b.Employee,   b.Project,     b.Begin,      b.End,
            b.ExportedAt, b.BookingText, b.CostCentre, b.ManuallyValid};
}

// Writes back every field except Employee. EditBooking uses it to undo an edit whose journal entry
// could not be written.
void Restore(TzeProjektBuchung& b, const TBookingFields& f)
{
    b.Project = f.Project;
    b.Begin = f.Begin;
    b.End = f.End;
    b.ExportedAt = f.ExportedAt;
    b.BookingText = f.BookingText;
    b.CostCentre = f.CostCentre;
    b.ManuallyValid = f.ManuallyValid;
}

// Gives the values of the journal's "Gültig" column.
const char* YesNo(bool value)
{
    return value ? "ja" : "nein";
}

// One entry per field that differs; the record named as it was before.
std::vector<TJournalChange> FieldChanges(const std::string& record, const TBookingFields& a,
                                         const TBookingFields& b)
{
    std::vector<TJournalChange> changes;
    // Skips fields whose text is unchanged. If only the project goes from "A" to "B", the result
    // is one entry, "Projekt", from A to B. Times are compared in their journal form, so a change
    // below a second produces no entry.
    auto add = [&](const char* field, std::string before, std::string after) {
        if (before != after)
            changes.push_back(
                {"Bearbeiten", record, field, std::move(before), std::move(after), ""});
    };
    add("Pers.-Nr.", std::to_string(a.Employee), std::to_string(b.Employee));
    add("Projekt", a.Project, b.Project);
    add("Beginn", JournalTime(a.Begin), JournalTime(b.Begin));
    add("Ende", JournalTime(a.End), JournalTime(b.End));
    add("Exportiert am", JournalTime(a.ExportedAt), JournalTime(b.ExportedAt));
    add("Buchungstext", a.BookingText, b.BookingText);
    add("Kostenstelle", a.CostCentre, b.CostCentre);
    add("Gültig", YesNo(a.ManuallyValid), YesNo(b.ManuallyValid));
    return changes;
}

// The recovery copy is newer than Scanlist.bin (or Scanlist.bin is gone).
bool IsNewerThan(const fs::path& file, const fs::path& other)
{
    // If the copy's own time cannot be read, it counts as not newer, so it is neither taken nor
    // archived as newer.
    std::error_code ec;
    fs::file_time_type time = fs::last_write_time(file, ec);
    if (ec)
        return false;
    // If the other file's time cannot be read (for example, Scanlist.bin is missing), the result
    // is true, so the copy wins.
    fs::file_time_type otherTime = fs::last_write_time(other, ec);
    return ec || time > otherTime;
}

// Takes the messages of a step whose failure is shown otherwise.
class TQuietDialogs final : public IUserDialogs
{
public:
    // Logs the text instead of showing it. It answers Cancel, so any question asked in this step
    // is declined.
    TMsgResult Message(TMsgType, const std::string& text, TMsgButtons) override
    {
        Log(text, ltInfo);
        return TMsgResult::Cancel;
    }
    int Choose(const std::string&, const std::string&, const std::string&,
               const std::vector<std::string>&) override
    {
        // Means no choice was made.
        return -1;
    }
};

} // namespace

// The lists start empty. StartUp fills them. The session is added to the registry last, after all
// members exist.
TzeSession::TzeSession(fs::path dir, IUserDialogs& ui, const IClock& clock, QObject* parent)
    : QObject(parent), FDir(std::move(dir)), FUi(ui), FClock(clock),
      FScans(std::make_unique<TzeScanList>()),
      FBookings(std::make_unique<TzeProjektBuchungslist>()),
      FPersonalScanners(std::make_unique<TzePersonalScannerList>()),
      FDocuments(std::make_unique<TVordaDocsHolder>())
{
    // New documents and a finished load both invalidate the cached booking texts and ask the views
    // to redraw.
    connect(FDocuments.get(), &TVordaDocsHolder::DocumentsArrived, this,
            &TzeSession::OnDocumentsChanged);
    connect(FDocuments.get(), &TVordaDocsHolder::LoadFinished, this,
            &TzeSession::OnDocumentsChanged);
    // Without the documents every row says "nicht gefunden": the clerk is
    // told once that the table is missing, not the projects.
    connect(FDocuments.get(), &TVordaDocsHolder::LoadFinished, this, [this] {
        // Shown at most once per session through FDocumentsProblemTold. Nothing is shown when
        // there is no problem and no damage. A problem takes precedence over damage.
        std::optional<TDocumentsProblem> problem = DocumentsProblem();
        const std::string& damage = FDocuments->LoadDamage();
        if ((!problem && damage.empty()) || FDocumentsProblemTold)
            return;
        FDocumentsProblemTold = true;
        TDialogCommand command(FUi, "ERP-Daten");
        const std::string text =
            problem ? DocumentsProblemText(*problem) : DocumentsDamageText(damage);
        Log(text, ltInfo);
        ShowWarning(FUi, text);
    });
    // Single-shot, so each start causes one delayed copy. ListsChanged does not restart it while
    // it runs, so a pending write is never pushed further back.
    FRecoveryTimer.setSingleShot(true);
    connect(&FRecoveryTimer, &QTimer::timeout, this, [this] { WritePendingRecoveryCopy(); });
    // Registered only after construction is complete, so the emergency writer never sees
    // half-built members.
    std::lock_guard<std::mutex> lock(Registry().Mutex);
    Registry().Sessions.push_back(this);
}

TzeSession::~TzeSession()
{
    // Waiting for the loaders processes events, which may deliver a
    // hand-over: it must find the whole session, not one whose members are
    // being destroyed.
    FDocuments->Shutdown();
    // Unregistered after the loaders have stopped, so WriteEmergencyRecoveryCopies can still reach
    // this session while they wind down.
    std::lock_guard<std::mutex> lock(Registry().Mutex);
    auto& sessions = Registry().Sessions;
    sessions.erase(std::remove(sessions.begin(), sessions.end(), this), sessions.end());
}

// Order matters. Settings come first, then master data (which needs the ERP path and number format
// from the settings), then the lock, the journal and the lists. If loading the lists fails, the
// lock taken here is released before the error propagates.
void TzeSession::StartUp(const TStartOptions& options)
{
    // Without a settings file, and without the request to take over old settings, the defaults in
    // FSettings stay.
    if (options.TakeOverOldSettings || fs::exists(File(SettingsFileName)))
        LoadSettings(FSettings, FDir, FUi);
    // SaveChangedSettings compares against this snapshot, so unchanged settings are never
    // rewritten.
    FSettingsInFile = FSettings;
    Log("config loaded", ltInfo);
    if (options.ProcessEvents)
        options.ProcessEvents();

    if (options.LoadMasterData) {
        // The loader is passed only for background loading. With Now, the documents are loaded
        // synchronously below.
        TVordaDocsHolder* loader =
            options.Documents == TDocumentLoad::Background ? FDocuments.get() : nullptr;
        // A new installation has no ERP folder yet: the window's settings
        // page asks for it, a box per missing table would only repeat that.
        // The tool's commands still name each missing table.
        TQuietDialogs quiet;
        // Quiet only when the ERP folder is missing and loading runs in the background. Otherwise
        // every missing table is reported to the user.
        const bool quietly = ErpFolderMissing() && loader != nullptr;
        FMasterData = LoadVordaData(FSettings.VordaDataPath, FSettings.ProjectNumberFormat, loader,
                                    quietly ? static_cast<IUserDialogs&>(quiet) : FUi, FDir);
        // The error is kept for the caller rather than shown here.
        if (options.Documents == TDocumentLoad::Now)
            FDocumentsError =
                FDocuments->LoadNow(FSettings.VordaDataPath, FSettings.ProjectNumberFormat, FDir);
        emit TextsChanged();
    }
    Log("Vordadata loaded", ltInfo);

    DetermineRunModeAndLock(options);
    Log("determined RunMode", ltInfo);
    // Created regardless of run mode. Journaling() still requires the lock before anything is
    // written.
    FJournal = std::make_unique<TzeJournal>(FDir, options.Program + " " + QUARNEL_VERSION, FClock);

    FRecoveryCopies = options.RecoveryCopies;
    FRecoveryInterval = options.RecoveryInterval;
    try {
        std::optional<TRecoveryContent> recovered;
        // A recovery copy is considered only in normal run mode. Other modes read Scanlist.bin.
        if (FRunMode == rmNormal)
            recovered = TakeRecoveryCopy(options);
        if (recovered) {
            TRecoveryContent& content = *recovered;
            // Each list is swapped inside ResetList, so views drop their rows before the old list
            // is destroyed.
            ResetList(TzeListKind::Scans, [&] { FScans = std::move(content.Lists.Scans); });
            ResetList(TzeListKind::Bookings,
                      [&] { FBookings = std::move(content.Lists.Bookings); });
            Log("Scanlist loaded", ltInfo);
            ResetList(TzeListKind::PersonalScanners,
                      [&] { FPersonalScanners = std::move(content.PersonalScanners); });
            Log("Personalscannerlist loaded", ltInfo);
            // The copy holds the lists; without recovery copies (the tool)
            // only Scanlist.bin will.
            FUnsecured = !FRecoveryCopies;
        } else {
            // Scanlist.bin holds both scans and bookings. The personal scanners come from their
            // own file.
            TScanListContent content = LoadScanList(File(ScanListFileName));
            ResetList(TzeListKind::Scans, [&] { FScans = std::move(content.Scans); });
            ResetList(TzeListKind::Bookings, [&] { FBookings = std::move(content.Bookings); });
            Log("Scanlist loaded", ltInfo);
            auto scanners = LoadPersonalScanners(File(PersonalScannerFileName));
            ResetList(TzeListKind::PersonalScanners,
                      [&] { FPersonalScanners = std::move(scanners); });
            Log("Personalscannerlist loaded", ltInfo);
        }
        // Only a locked, normal run may settle an export left pending.
        if (FRunMode == rmNormal)
            if (std::string done = ResolvePendingExport(FDir, *FBookings); !done.empty())
                Log(done, ltInfo);
    } catch (...) {
        // A failed start must not leave the data locked for other runs.
        if (FLockTaken) {
            ReleaseDataFileLock(FDir);
            FLockTaken = false;
        }
        throw;
    }
    // RecoveryActive, Journaling and SaveKeepingLock all require this flag, so nothing is written
    // for a half-started session.
    FStarted = true;
}

void TzeSession::DetermineRunModeAndLock(const TStartOptions& options)
{
    // Without the lock option, the session is read-only and the lock is never touched.
    if (!options.TakeLock) {
        FRunMode = rmReadOnly;
        return;
    }
    // A run mode derived from the arguments skips the lock entirely. FLockTaken stays false, so
    // saving and journaling remain off.
    if (std::optional<TRunMode> terminal = TerminalRunMode(options.Args)) {
        FRunMode = *terminal;
        return;
    }
    try {
        TLockState held;
        // When the lock is not taken, held describes the current holder.
        bool taken = TakeDataFileLock(FDir, FClock.Now(), &held);
        // A stale lock is lifted only when the option allows it or the user answers Yes. A live
        // holder is never lifted.
        if (!taken && held.Stale() &&
            (options.LiftStaleLock || FUi.Message(TMsgType::Confirmation, StaleLockQuestion,
                                                  TMsgButtons::YesNo) == TMsgResult::Yes)) {
            // Copied because the retry below overwrites held.
            const TLockState stale = held;
            // Even if lifting fails, the lock is tried once more.
            if (LiftStaleDataFileLock(FDir, *stale.Holder)) {
                Log("Sperre von Prozess " + std::to_string(stale.Holder->Pid) + " aufgehoben",
                    ltInfo);
                // Informs the user only for an automatic lift. In the other case the user has
                // already been asked.
                if (options.LiftStaleLock)
                    ShowInformation(FUi, "Sperre eines nicht mehr laufenden Programms "
                                         "aufgehoben: " +
                                             LockHolderName(*stale.Holder) + ".");
            }
            taken = TakeDataFileLock(FDir, FClock.Now(), &held);
        }
        FRunMode = taken ? rmNormal : rmReadOnly;
        FLockTaken = taken;
        // Kept for ReadOnlyMessage's holder text.
        if (!taken)
            FLockHolder = held;
    } catch (const std::exception& e) {
        // An installation where nothing can be written runs read-only.
        FRunMode = rmReadOnly;
        // Kept for ReadOnlyMessage, which reports this error in place of a lock holder.
        FLockError = e.what();
        Log("Sperre nicht möglich: " + FLockError, ltInfo);
    }
}

// Possible outcomes are: no copy, or a copy older than Scanlist.bin (archived); a pending copy
// without permission to ask (ERecoveryPending thrown); a declined copy (archived); an unreadable
// copy (error shown, archived); or the loaded content. A taken copy stays on disk until a save
// removes it.
std::optional<TRecoveryContent> TzeSession::TakeRecoveryCopy(const TStartOptions& options)
{
    const fs::path copy = File(RecoveryFileName);
    std::error_code ec;
    // An existence check that fails counts as no copy.
    if (!fs::exists(copy, ec))
        return std::nullopt;
    if (!IsNewerThan(copy, File(ScanListFileName))) {
        // Scanlist.bin was saved after it: a normal close that could not
        // delete it. Kept in Archiv all the same.
        Log("Alte Wiederherstellungskopie nach " + MoveIntoArchive(copy, FClock.Now()).string() +
                " verschoben",
            ltInfo);
        return std::nullopt;
    }
    // The caller decides how to ask. Nothing has been moved at this point, so a later start finds
    // the copy again.
    if (!options.AskRecovery)
        throw ERecoveryPending(RecoveryQuestion);
    if (FUi.Message(TMsgType::Confirmation, RecoveryQuestion, TMsgButtons::YesNo) !=
        TMsgResult::Yes) {
        Log("Wiederherstellungskopie abgelehnt, nach " +
                MoveIntoArchive(copy, FClock.Now()).string() + " verschoben",
            ltInfo);
        return std::nullopt;
    }
    try {
        TRecoveryContent content = LoadRecoveryCopy(copy);
        Log("Daten der letzten Sitzung wiederhergestellt", ltInfo);
        return content;
    } catch (const std::exception& e) {
        std::string text = "Die Wiederherstellungskopie \"" + copy.string() +
                           "\" kann nicht gelesen werden: " + e.what();
        Log(text, ltInfo);
        ShowError(FUi, text);
        MoveIntoArchive(copy, FClock.Now());
        return std::nullopt;
    }
}

// Applies only to a read-only session that holds no lock of its own, while a live run holds the
// lock. It returns the status text, or empty text when there is nothing to report. If the holder's
// recovery copy is newer than Scanlist.bin, its lists replace the loaded ones.
std::string TzeSession::ReadHoldersLatestState()
{
    if (FRunMode != rmReadOnly || FLockTaken)
        return {};
    const TLockState lock = ProbeDataFileLock(FDir);
    // With no holder, or only a stale one, Scanlist.bin is current and there is nothing to add.
    if (!lock.Held() || lock.Stale())
        return {};
    const std::string holder = lock.Holder ? "Quarnel läuft beim " + LockHolderName(*lock.Holder)
                                           : std::string("Quarnel läuft (wer, ist nicht bekannt)");
    const fs::path copy = File(RecoveryFileName);
    if (!IsNewerThan(copy, File(ScanListFileName)))
        return holder + "; gezeigt wird der zuletzt gespeicherte Stand (" + ScanListFileName + ").";
    try {
        TRecoveryContent content = LoadRecoveryCopy(copy);
        ResetList(TzeListKind::Scans, [&] { FScans = std::move(content.Lists.Scans); });
        ResetList(TzeListKind::Bookings, [&] { FBookings = std::move(content.Lists.Bookings); });
        ResetList(TzeListKind::PersonalScanners,
                  [&] { FPersonalScanners = std::move(content.PersonalScanners); });
    } catch (const std::exception& e) {
        // A copy being written or damaged: the saved state is still whole.
        Log("Wiederherstellungskopie nicht lesbar: " + std::string(e.what()), ltInfo);
        return holder + "; gezeigt wird der zuletzt gespeicherte Stand (" + ScanListFileName +
               "), die ungespeicherten Änderungen sind nicht lesbar.";
    }
    return holder +
           "; gezeigt wird sein aktueller Stand mit den noch nicht gespeicherten "
           "Änderungen (" +
           RecoveryFileName + ").";
}

// Returns empty text on success or when there is nothing to save. On failure it returns the error
// text and leaves FSettingsInFile unchanged, so the difference remains and a later save tries
// again.
std::string TzeSession::SaveChangedSettings()
{
    if (FRunMode != rmNormal || !FLockTaken || FSettings == FSettingsInFile)
        return {};
    try {
        SaveSettings(FSettings, FDir);
    } catch (const std::exception& e) {
        std::string text = "Die Einstellungen können nicht in \"" +
                           File(SettingsFileName).string() + "\" gespeichert werden: " + e.what() +
                           "\r\nSie bleiben erhalten und werden beim Beenden erneut gespeichert.";
        Log(text, ltInfo);
        return text;
    }
    FSettingsInFile = FSettings;
    return {};
}

// A failure to take the lock takes precedence over the text about another holder.
std::string TzeSession::ReadOnlyMessage() const
{
    if (!FLockError.empty())
        return "Die Daten können nicht gesperrt werden: " + FLockError +
               "\r\nSie können daher keine Änderungen durchführen!";
    return std::string(ReadOnlyText) + "\r\n" + LockHolderText(FLockHolder);
}

// The loaders stop first, while the event queue still runs. The timer stops so no copy is written
// during the save. Without the lock, nothing is saved.
void TzeSession::ShutDown(const TShutdownOptions& options)
{
    // The loaders' hand-over and completion notice need the event queue.
    FDocuments->Shutdown();
    FRecoveryTimer.stop();
    if (FRunMode != rmNormal || !FLockTaken)
        return;
    // Documents and cached texts are dropped before saving.
    FDocuments->ReleaseDocs();
    FDocumentCache.Clear();
    SaveAndRelease(options);
}

// Requires journaling, because every removal is journaled before anything is deleted.
void TzeSession::PruneBackups()
{
    if (!Journaling())
        return;
    const fs::path archive = File("Archiv");
    // Never prune through a planted link: the save refuses it with a message.
    if (IsSymbolicLink(archive))
        return;
    std::vector<std::string> names;
    std::error_code ec;
    // An error ends the scan of folders silently, and only the folders found so far are
    // considered.
    for (fs::directory_iterator it(archive, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec))
            names.push_back(it->path().filename().string());
    const std::vector<std::string> doomed =
        BackupsToRemove(names, FClock.Now(), FSettings.Aufbewahrung);
    if (doomed.empty())
        return;
    try {
        std::vector<TJournalChange> changes;
        for (const std::string& name : doomed) {
            std::string held;
            // The hash of the backup's Scanlist.bin goes into the journal before deletion, so the
            // entry still identifies the removed content. If the file cannot be opened, the
            // "before" value stays empty.
            QFile list(QString::fromStdString((archive / name / ScanListFileName).string()));
            if (list.open(QIODevice::ReadOnly)) {
                QCryptographicHash hash(QCryptographicHash::Sha256);
                hash.addData(&list);
                held = std::string(ScanListFileName) + " SHA-256 " +
                       hash.result().toHex().toStdString();
            }
            changes.push_back(
                {"Sicherung entfernt", (archive / name).string(), "", held, "",
                 "Aufbewahrung " + std::to_string(FSettings.Aufbewahrung) + " Jahre"});
        }
        // Journaled first. If that throws, nothing is removed.
        Journal(std::move(changes));
        for (const std::string& name : doomed) {
            // A failed removal is only logged. The remaining folders are still removed.
            fs::remove_all(archive / name, ec);
            if (ec)
                Log("Sicherung \"" + (archive / name).string() +
                        "\" kann nicht entfernt werden: " + ec.message(),
                    ltInfo);
        }
    } catch (const std::exception& e) {
        // The backups stay until the next save; the save itself goes on.
        Log(e.what(), ltInfo);
    }
}

void TzeSession::SaveAndRelease(const TShutdownOptions& options)
{
    // Checked before anything is written. FLockTaken is cleared so that no later step writes or
    // releases the other run's lock.
    if (LockTakenByOther(FDir)) {
        // The lock was lifted and taken by another run meanwhile: writing
        // now would overwrite its data.
        FLockTaken = false;
        throw EInOutError("Die Sperre von \"" + File(ScanListFileName).string() +
                          "\" wurde aufgehoben und von einem anderen Programm übernommen. Die "
                          "Daten dieser Sitzung wurden nicht gespeichert.");
    }
    // A settings error is held back so the lists are still saved. It is rethrown at the end.
    std::exception_ptr firstError;
    if (options.SaveSettings) {
        try {
            SaveSettings(FSettings, FDir);
            FSettingsInFile = FSettings;
        } catch (...) {
            firstError = std::current_exception();
        }
    }
    // When the lists are not to be saved, the lock is only released.
    if (!options.SaveLists) {
        ReleaseDataFileLock(FDir);
        FLockTaken = false;
        if (firstError)
            std::rethrow_exception(firstError);
        return;
    }
    // Before the save adds its backup: the lock is still held for the
    // journal.
    PruneBackups();
    try {
        SavePersonalScanners(File(PersonalScannerFileName), *FPersonalScanners);
        // FScanListCurrent means Scanlist.bin already holds these lists (set by SaveKeepingLock or
        // SecureLists), so only the release is needed.
        if (FScanListCurrent) {
            ReleaseDataFileLock(FDir);
        } else {
            // Saving and releasing in one step: the new file replaces the
            // locked one with the released permissions.
            SaveScanList(File(ScanListFileName), *FScans, *FBookings, FClock,
                         ReleasedDataFileMode(FDir));
            RemoveOwnLockNote(FDir);
        }
    } catch (...) {
        // With recovery copies, the lock and FLockTaken stay on failure, so RecoveryActive remains
        // true and the emergency writer can still secure the lists.
        if (!FRecoveryCopies) {
            // The files are as they were before this run: nobody needs the
            // lock any more.
            try {
                ReleaseDataFileLock(FDir);
            } catch (...) {
            }
            FLockTaken = false;
        }
        throw;
    }
    FLockTaken = false;
    FUnsecured = false;
    std::error_code ec;
    // The save holds everything the copy held. A removal error is ignored.
    fs::remove(File(RecoveryFileName), ec);
    ArchivePending();
    if (firstError)
        std::rethrow_exception(firstError);
}

// Copies are written only after a complete start, with copies enabled, in normal mode and with the
// lock held.
bool TzeSession::RecoveryActive() const
{
    return FStarted && FRecoveryCopies && FRunMode == rmNormal && FLockTaken;
}

// Any change clears FScanListCurrent, so the next release saves Scanlist.bin again. Other changes
// write a copy at once. A hand edit soon after a copy waits for the rest of the interval. Example:
// with a 30000 ms interval and the last copy 12000 ms ago, the timer fires after 18001 ms.
void TzeSession::ListsChanged(bool handEdit)
{
    FUnsecured = true;
    FScanListCurrent = false;
    if (!RecoveryActive())
        return;
    if (handEdit && FLastRecoveryCopy != 0) {
        // TDateTime counts days, so the difference times MSecsPerDay gives milliseconds.
        const double sinceMs = (FClock.Now() - FLastRecoveryCopy) * MSecsPerDay;
        const double intervalMs = static_cast<double>(FRecoveryInterval.count());
        // A negative value (the clock moved back) falls through and writes immediately.
        if (sinceMs >= 0 && sinceMs < intervalMs) {
            if (!FRecoveryTimer.isActive())
                FRecoveryTimer.start(static_cast<int>(intervalMs - sinceMs) + 1);
            return;
        }
    }
    WriteRecoveryCopy();
}

// Returns whether the copy was written. A failure is logged every time but shown only once until a
// copy succeeds again.
bool TzeSession::WriteRecoveryCopy()
{
    try {
        SaveRecoveryCopy(File(RecoveryFileName), *FScans, *FBookings, *FPersonalScanners);
    } catch (const std::exception& e) {
        std::string text = "Die Wiederherstellungskopie \"" + File(RecoveryFileName).string() +
                           "\" kann nicht geschrieben werden: " + e.what();
        Log(text, ltInfo);
        if (!FRecoveryWarned) {
            FRecoveryWarned = true;
            ShowWarning(FUi, text);
        }
        return false;
    }
    // Success makes the next failure visible again and restarts the interval that ListsChanged
    // counts from.
    FRecoveryWarned = false;
    FUnsecured = false;
    FLastRecoveryCopy = FClock.Now();
    FRecoveryTimer.stop();
    // The copy counts as written even if archiving fails. Files that were not moved stay pending.
    try {
        ArchivePending();
    } catch (const std::exception& e) {
        // The files stay and wait for the next copy; their content is safe.
        Log(e.what(), ltInfo);
        ShowError(FUi, e.what());
    }
    return true;
}

// The timer's target. It does nothing if the lists were secured meanwhile.
bool TzeSession::WritePendingRecoveryCopy()
{
    if (!RecoveryActive() || !FUnsecured)
        return false;
    return WriteRecoveryCopy();
}

// Saves in place with the locked file mode, so the lock stays held. Exceptions propagate. It
// returns false without writing when the session is not started, locked and in normal mode.
bool TzeSession::SaveKeepingLock(bool saveSettings)
{
    if (!FStarted || FRunMode != rmNormal || !FLockTaken)
        return false;
    if (saveSettings)
        SaveSettings(FSettings, FDir);
    SavePersonalScanners(File(PersonalScannerFileName), *FPersonalScanners);
    SaveScanList(File(ScanListFileName), *FScans, *FBookings, FClock, LockedDataFileMode(FDir));
    // Lets SaveAndRelease only release, unless a later change clears this flag again.
    FScanListCurrent = true;
    FUnsecured = false;
    FRecoveryTimer.stop();
    PruneBackups();
    // Scanlist.bin holds everything the copy held.
    std::error_code ec;
    fs::remove(File(RecoveryFileName), ec);
    ArchivePending();
    return true;
}

// Copies the pointer list under the mutex and writes without it, so a slow write never blocks
// registration. Every error is swallowed so the report that calls this goes on.
void TzeSession::WriteEmergencyRecoveryCopies() noexcept
{
    std::vector<TzeSession*> sessions;
    {
        std::lock_guard<std::mutex> lock(Registry().Mutex);
        sessions = Registry().Sessions;
    }
    for (TzeSession* session : sessions) {
        try {
            if (session->RecoveryActive() && session->FUnsecured) {
                SaveRecoveryCopy(session->File(RecoveryFileName), *session->FScans,
                                 *session->FBookings, *session->FPersonalScanners);
                session->FUnsecured = false;
                Log("Wiederherstellungskopie geschrieben", ltInfo);
            }
        } catch (...) {
            // The lists could not be written any more; the report goes on.
        }
    }
}

// Makes the lists survive a crash, either as a recovery copy or directly in Scanlist.bin.
// ExportBookings passes it to ExportToFile. It throws without the lock.
void TzeSession::SecureLists()
{
    if (FRunMode != rmNormal || !FLockTaken)
        throw EInOutError("Die Daten sind nicht gesperrt und können nicht gespeichert werden.");
    if (FRecoveryCopies) {
        SaveRecoveryCopy(File(RecoveryFileName), *FScans, *FBookings, *FPersonalScanners);
        FRecoveryWarned = false;
        FLastRecoveryCopy = FClock.Now();
        FRecoveryTimer.stop();
    } else {
        SaveScanList(File(ScanListFileName), *FScans, *FBookings, FClock, LockedDataFileMode(FDir));
        FScanListCurrent = true;
        PruneBackups();
    }
    FUnsecured = false;
}

// Exchange files whose content is now in the lists are archived only after the lists are secured.
// Until then they wait in FPendingArchive.
void TzeSession::ArchiveWhenSecured(std::vector<fs::path> files)
{
    FPendingArchive.insert(FPendingArchive.end(), files.begin(), files.end());
    if (!FUnsecured)
        ArchivePending();
}

// The swap empties the queue during the attempt. On failure every file is queued again.
void TzeSession::ArchivePending()
{
    if (FPendingArchive.empty())
        return;
    std::vector<fs::path> files;
    files.swap(FPendingArchive);
    try {
        ArchiveExchangeFiles(FDir, files);
    } catch (...) {
        // Those already moved are skipped next time.
        FPendingArchive.insert(FPendingArchive.end(), files.begin(), files.end());
        throw;
    }
}

bool TzeSession::PickUpExchangeFiles()
{
    if (FRunMode != rmNormal)
        return false;
    // Files taken but not yet archived are in the lists already; until the
    // lists can be written, taking more would only lengthen the list.
    if (!FPendingArchive.empty() && RecoveryActive() && !WriteRecoveryCopy())
        return false;
    // Receives the files whose content was added to the lists.
    std::vector<fs::path> taken;
    bool picked = false;
    TJournalScope scope(*this, "Dateien der Terminals übernehmen");
    // The timer looks every few seconds: only a pick-up that took something
    // is journaled. Refused before anything is taken when it could not be.
    CheckJournalWritable();
    const std::string before = ListSizes();
    // Set before the pick-up, so the files taken stay pending unless ListsChanged manages to
    // secure the lists.
    FUnsecured = true;
    // Both lists are reset together, because a pick-up can fill either one.
    ResetList(TzeListKind::Scans, [&] {
        ResetList(TzeListKind::Bookings, [&] {
            picked = ::PickUpExchangeFiles(FDir, *FScans, *FBookings, FUi, ReportedExchangeFiles(),
                                           &taken);
        });
    });
    // Called even when nothing was taken.
    ListsChanged(false);
    if (picked) {
        std::string files;
        for (const fs::path& file : taken)
            files += (files.empty() ? "" : ", ") + file.filename().string();
        // The empty Aktion is replaced by the scope's action.
        Journal({{"", files, "", before, ListSizes(), ""}});
    }
    ArchiveWhenSecured(std::move(taken));
    if (picked)
        RebuildBookings();
    return picked;
}

// Inside PickUpExchangeFiles, the scope nests and its entries read "Dateien der Terminals
// übernehmen: Buchungen neu aufbauen".
void TzeSession::RebuildBookings()
{
    TJournalScope scope(*this, "Buchungen neu aufbauen");
    ChangeBookings([&](TzeProjektBuchungslist& bookings) {
        bookings.RebuildFromScans(*FScans, *FPersonalScanners,
                                  [this](long long done, long long total) {
                                      FUi.Progress("Buchungen aus den Scans", done, total);
                                  });
    });
}

// Counts bookings that DecideExport holds for None, ProjectCode or Rules reasons as exportable,
// judged against today's date.
int TzeSession::ExportableBookings() const
{
    const TDateTime today = TDayTime::FromDateTime(FClock.Now()).Date;
    int count = 0;
    for (int i = 0; i < FBookings->Count(); ++i) {
        const TExportHold hold =
            DecideExport(*(*FBookings)[i], FSettings, FSettings.ProjectNumberFormat, today).Hold;
        count += hold == TExportHold::None || hold == TExportHold::ProjectCode ||
                 hold == TExportHold::Rules;
    }
    return count;
}

// Returns an empty path when the file is missing, empty or unreadable. Otherwise it returns the
// copy in a new archive folder.
fs::path TzeSession::ArchiveCopyOfExport(const fs::path& file) const
{
    std::error_code ec;
    // If file_size fails, it sets ec and returns a value the check treats as unreadable, so no
    // copy is made.
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) == 0 || ec)
        return {};
    const fs::path folder = NewArchiveFolder(File(ScanListFileName), FClock.Now());
    const fs::path copy = folder / file.filename();
    CopyFileExclusive(file, copy);
    return copy;
}

bool TzeSession::ExportFileStillThere(const fs::path& file)
{
    std::error_code ec;
    return fs::exists(file, ec);
}

// Requires the lock. With nothing exportable, it fills heldBack, shows an information message and
// returns 0 without touching the file. Otherwise it checks the journal, keeps a copy of any
// previous file, exports, and journals the line count and the number of newly marked bookings.
int TzeSession::ExportBookings(const fs::path& file, const TExportProgress& progress, int* heldBack,
                               bool append, fs::path* keptCopy)
{
    if (keptCopy)
        keptCopy->clear();
    if (FRunMode != rmNormal || !FLockTaken)
        throw EInOutError("Ohne Sperre der Daten kann nicht exportiert werden.");
    if (ExportableBookings() == 0) {
        if (heldBack) {
            const TDateTime today = TDayTime::FromDateTime(FClock.Now()).Date;
            *heldBack = 0;
            for (int i = 0; i < FBookings->Count(); ++i)
                *heldBack +=
                    DecideExport(*(*FBookings)[i], FSettings, FSettings.ProjectNumberFormat, today)
                        .HeldBack();
        }
        Log(NothingToExportText, ltInfo);
        ShowInformation(FUi, NothingToExportText);
        return 0;
    }
    // Checked before the export file is touched, so no export goes unjournaled.
    CheckJournalWritable();
    if (const fs::path copy = ArchiveCopyOfExport(file); !copy.empty()) {
        Log("Bisherige Exportdatei nach " + copy.string() + " kopiert", ltInfo);
        if (keptCopy)
            *keptCopy = copy;
    }
    // The difference from the count after export gives the number of bookings this run marked.
    int exportedBefore = 0;
    for (int i = 0; i < FBookings->Count(); ++i)
        exportedBefore += (*FBookings)[i]->ExportedAt != 0;
    int lines = 0;
    // ExportToFile sets ExportedAt on the bookings, so views drop their rows for that time.
    // ListReset follows on both paths.
    emit ListAboutToBeReset(TzeListKind::Bookings);
    try {
        lines = ExportToFile(
            file, *FBookings, FSettings.ProjectNumberFormat, FSettings,
            FMasterData.KostenstellenList.get(), FClock, FDir, [this] { SecureLists(); }, progress,
            heldBack, append);
    } catch (...) {
        emit ListReset(TzeListKind::Bookings);
        throw;
    }
    emit ListReset(TzeListKind::Bookings);
    int exportedAfter = 0;
    for (int i = 0; i < FBookings->Count(); ++i)
        exportedAfter += (*FBookings)[i]->ExportedAt != 0;
    Journal({{"Export", file.string(), "", "",
              "Zeilen " + std::to_string(lines) + ", markiert " +
                  std::to_string(exportedAfter - exportedBefore),
              ""}});
    return lines;
}

const TVordaDocList* TzeSession::Docs() const
{
    return FDocuments->Docs();
}

// A problem is reported only once loading has finished with an error. The load reason takes
// precedence over the raw error text.
std::optional<TzeSession::TDocumentsProblem> TzeSession::DocumentsProblem() const
{
    if (FDocuments->Loader() != nullptr || FDocuments->LoadError().empty())
        return std::nullopt;
    TErpFile file = LocateErpFile(FSettings.VordaDataPath, "DATEN\\DOKUMENT.DBF", FDir);
    return TDocumentsProblem{file.DisplayName, FDocuments->LoadReason().empty()
                                                   ? FDocuments->LoadError()
                                                   : FDocuments->LoadReason()};
}

std::string TzeSession::DocumentsProblemText(const TDocumentsProblem& problem)
{
    return "ERP-Dokumente fehlen: " + problem.File + " (" + problem.Reason +
           ").\r\nProjekte und Aufträge werden daher ohne Betreff und Kunde angezeigt.";
}

std::string TzeSession::DocumentsDamageText(const std::string& damage)
{
    return damage + "\r\nDie Projekte und Aufträge der fehlenden Datensätze werden ohne Betreff "
                    "und Kunde angezeigt.";
}

bool TzeSession::DocumentsLoading() const
{
    // True while no documents are present but a loader still runs.
    return !FDocuments->Docs() && FDocuments->Loader() != nullptr;
}

// The cache is cleared when the project number format changes, because cached texts depend on it.
TBookingTextContext TzeSession::BookingTextContext()
{
    // The cache holds documents of one list and one format.
    if (FCacheFormat != FSettings.ProjectNumberFormat) {
        FDocumentCache.Clear();
        FCacheFormat = FSettings.ProjectNumberFormat;
    }
    return {FMasterData, FSettings.ProjectNumberFormat, Docs(), DocumentsLoading(),
            &FDocumentCache};
}

void TzeSession::ReloadMasterData()
{
    // Always loads in the background through FDocuments and reports to the user directly.
    FMasterData = LoadVordaData(FSettings.VordaDataPath, FSettings.ProjectNumberFormat,
                                FDocuments.get(), FUi, FDir);
    emit TextsChanged();
}

void TzeSession::OnDocumentsChanged()
{
    FDocumentCache.Clear();
    emit TextsChanged();
}

// ListReset is emitted even when the change throws, so views are never left waiting for it.
void TzeSession::ResetList(TzeListKind kind, const std::function<void()>& change)
{
    emit ListAboutToBeReset(kind);
    try {
        change();
    } catch (...) {
        emit ListReset(kind);
        throw;
    }
    emit ListReset(kind);
}

// Scopes nest. Inside "A", a scope "B" sets the action to "A: B". The destructor restores "A".
TzeSession::TJournalScope::TJournalScope(TzeSession& session, const std::string& action)
    : FSession(session), FOuter(session.FJournalAction)
{
    FSession.FJournalAction = FOuter.empty() ? action : FOuter + ": " + action;
}

TzeSession::TJournalScope::~TJournalScope()
{
    FSession.FJournalAction = FOuter;
}

// Requires a complete start, a journal, normal mode and the lock.
bool TzeSession::Journaling() const
{
    return FStarted && FJournal && FRunMode == rmNormal && FLockTaken;
}

void TzeSession::CheckJournalWritable() const
{
    if (Journaling())
        FJournal->CheckWritable();
}

// Does nothing without journaling. With an active scope, each entry's Aktion gets the scope's
// action as prefix. For example, in scope "Buchungen neu aufbauen", "Bearbeiten" becomes
// "Buchungen neu aufbauen: Bearbeiten". An empty Aktion takes the scope's action alone.
void TzeSession::Journal(std::vector<TJournalChange> changes)
{
    if (!Journaling())
        return;
    for (TJournalChange& change : changes)
        if (!FJournalAction.empty())
            change.Aktion =
                change.Aktion.empty() ? FJournalAction : FJournalAction + ": " + change.Aktion;
    FJournal->Append(changes);
}

int64_t TzeSession::JournalEntryCount() const
{
    return CountJournalEntries(FDir);
}

// Walks the journal from newest to oldest and keeps entries whose record is "Pers.-Nr. <n>, Beginn
// <scan begin>," for a tracked number n. When an entry moved the record to a tracked number, its
// old number is tracked too. So for a booking now under 17 that moved from 12, older entries under
// 12 are found. Results are newest first.
std::vector<TJournalEntry> TzeSession::JournalOfBooking(const TzeProjektBuchung& booking) const
{
    const std::string begin = ", Beginn " + JournalTime(booking.ScanBegin) + ",";
    std::unordered_set<std::string> employees{std::to_string(booking.Employee)};
    std::vector<TJournalEntry> entries = ReadJournal(FDir);
    std::vector<TJournalEntry> found;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        const std::string& record = e->Datensatz;
        const size_t at = record.find(begin);
        if (record.rfind("Pers.-Nr. ", 0) != 0 || at == std::string::npos)
            continue;
        // Offset 10 is the length of "Pers.-Nr. ".
        const std::string employee = record.substr(10, at - 10);
        const bool movedHere = e->Feld == "Pers.-Nr." && employees.count(e->Neu);
        if (!employees.count(employee) && !movedHere)
            continue;
        if (movedHere)
            employees.insert(e->Alt);
        found.push_back(std::move(*e));
    }
    return found;
}

// The short form that identifies a record in journal entries. It uses the scan begin, which
// JournalOfBooking searches for.
std::string TzeSession::JournalRecordOf(const TzeProjektBuchung& b)
{
    return "Pers.-Nr. " + std::to_string(b.Employee) + ", Beginn " + JournalTime(b.ScanBegin) +
           ", Projekt " + b.Project;
}

std::string TzeSession::JournalRecordOf(const TzeScan& scan)
{
    return "Scanner " + scan.ScannerId + ", Zeit " + JournalTime(scan.ScanTime) + ", Code " +
           scan.Barcode;
}

// The full content, journaled when a record is inserted or deleted, so the record can be read back
// from the journal.
std::string TzeSession::JournalWholeRecord(const TzeProjektBuchung& b)
{
    return "Pers.-Nr. " + std::to_string(b.Employee) + "; Scanner " + b.ScannerId + "; Projekt " +
           b.Project + "; Scan-Beginn " + JournalTime(b.ScanBegin) + "; Beginn " +
           JournalTime(b.Begin) + "; Ende " + JournalTime(b.End) + "; Exportiert am " +
           JournalTime(b.ExportedAt) + "; Buchungstext " + b.BookingText + "; Kostenstelle " +
           b.CostCentre + "; Gültig " + YesNo(b.ManuallyValid);
}

std::string TzeSession::JournalWholeRecord(const TzeScan& scan)
{
    return "Scanner " + scan.ScannerId + "; Zeit " + JournalTime(scan.ScanTime) + "; Code " +
           scan.Barcode + "; Typ " + scan.CodeType + "; Buchungstext " + scan.BookingText;
}

// Only bookings and scans give entries. Personal scanners are skipped. Deleted records fill Alt,
// inserted records fill Neu.
std::vector<TJournalChange>
TzeSession::WholeRecordChanges(TzeListKind kind, const std::vector<const TNoxPersistent*>& records,
                               bool deleted) const
{
    std::vector<TJournalChange> changes;
    changes.reserve(records.size());
    for (const TNoxPersistent* record : records) {
        TJournalChange change;
        if (kind == TzeListKind::Bookings) {
            const auto& b = *static_cast<const TzeProjektBuchung*>(record);
            change.Aktion = deleted ? "Buchung gelöscht" : "Buchung eingefügt";
            change.Datensatz = JournalRecordOf(b);
            (deleted ? change.Alt : change.Neu) = JournalWholeRecord(b);
        } else if (kind == TzeListKind::Scans) {
            const auto& scan = *static_cast<const TzeScan*>(record);
            change.Aktion = deleted ? "Scan gelöscht" : "Scan eingefügt";
            change.Datensatz = JournalRecordOf(scan);
            (deleted ? change.Alt : change.Neu) = JournalWholeRecord(scan);
        } else {
            continue; // the scanners' owners are no working-time record
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

// An empty batch succeeds without writing. On failure the error is shown and false is returned, so
// the caller leaves the lists as they were.
bool TzeSession::TryJournal(std::vector<TJournalChange> changes)
{
    if (changes.empty())
        return true;
    try {
        Journal(std::move(changes));
        return true;
    } catch (const std::exception& e) {
        Log(e.what(), ltInfo);
        ShowError(FUi, e.what());
        return false;
    }
}

std::string TzeSession::ListSizes() const
{
    int exported = 0;
    for (int i = 0; i < FBookings->Count(); ++i)
        exported += (*FBookings)[i]->ExportedAt != 0;
    return "Scans " + std::to_string(FScans->Count()) + ", Buchungen " +
           std::to_string(FBookings->Count()) + " (davon exportiert " + std::to_string(exported) +
           ")";
}

// The writability check comes before the change, so a change never happens without its entry.
// Without a scope the entry is named "Listen geändert".
void TzeSession::JournaledListChange(const std::function<void()>& change)
{
    if (!Journaling()) {
        change();
        return;
    }
    FJournal->CheckWritable();
    const std::string before = ListSizes();
    change();
    Journal({{FJournalAction.empty() ? "Listen geändert" : "", "", "", before, ListSizes(), ""}});
}

// Journaled as list sizes before and after, not record by record.
void TzeSession::ChangeScans(const std::function<void(TzeScanList&)>& change)
{
    JournaledListChange([&] {
        FUnsecured = true;
        ResetList(TzeListKind::Scans, [&] { change(*FScans); });
        ListsChanged(false);
    });
}

void TzeSession::ChangeBookings(const std::function<void(TzeProjektBuchungslist&)>& change)
{
    JournaledListChange([&] {
        FUnsecured = true;
        ResetList(TzeListKind::Bookings, [&] { change(*FBookings); });
        ListsChanged(false);
    });
}

void TzeSession::ChangeScansAndBookings(
    const std::function<void(TzeScanList&, TzeProjektBuchungslist&)>& change)
{
    JournaledListChange([&] {
        FUnsecured = true;
        ResetList(TzeListKind::Scans,
                  [&] { ResetList(TzeListKind::Bookings, [&] { change(*FScans, *FBookings); }); });
        ListsChanged(false);
    });
}

// Not journaled, because personal scanners are no working-time record.
void TzeSession::ChangePersonalScanners(const std::function<void(TzePersonalScannerList&)>& change)
{
    FUnsecured = true;
    ResetList(TzeListKind::PersonalScanners, [&] { change(*FPersonalScanners); });
    ListsChanged(false);
}

// Journaled before adding. If the journal fails, nullptr is returned and the booking is destroyed
// with its unique_ptr.
TzeProjektBuchung* TzeSession::AppendBooking(std::unique_ptr<TzeProjektBuchung> booking)
{
    if (!TryJournal({{"Neue Buchung", JournalRecordOf(*booking), "", "",
                      JournalWholeRecord(*booking), ""}}))
        return nullptr;
    TzeProjektBuchung* added = booking.get();
    FBookings->Add(std::move(booking));
    emit RecordAppended(TzeListKind::Bookings, added);
    ListsChanged(false);
    return added;
}

TzePersonalScanner* TzeSession::AppendPersonalScanner(std::unique_ptr<TzePersonalScanner> scanner)
{
    TzePersonalScanner* added = scanner.get();
    FPersonalScanners->Add(std::move(scanner));
    emit RecordAppended(TzeListKind::PersonalScanners, added);
    ListsChanged(false);
    return added;
}

// Deletes the given records that are in the list and journals each one first. Returns false,
// leaving the list untouched, when the journal fails. Records not in the list are ignored.
bool TzeSession::DeleteRecords(TzeListKind kind, TNoxPersistent& list,
                               const std::vector<const TNoxPersistent*>& records)
{
    if (records.empty())
        return true;
    std::unordered_set<const TNoxPersistent*> doomed(records.begin(), records.end());
    // Only what is in the list is deleted, and journaled.
    std::vector<const TNoxPersistent*> present;
    // Stops early once every requested record has been found.
    for (int i = 0; i < list.Count() && present.size() < doomed.size(); ++i)
        if (doomed.count(list.At(i)))
            present.push_back(list.At(i));
    if (!TryJournal(WholeRecordChanges(kind, present, true)))
        return false;
    // The signal carries the records as requested, not only those found.
    emit RecordsAboutToBeRemoved(kind, records);
    FUnsecured = true;
    list.DeleteWhere([&](TNoxPersistent* entry, int) { return doomed.count(entry) != 0; });
    ListsChanged(false);
    return true;
}

bool TzeSession::DeleteScans(const std::vector<const TzeScan*>& scans)
{
    return DeleteRecords(TzeListKind::Scans, *FScans, {scans.begin(), scans.end()});
}

bool TzeSession::DeleteBookings(const std::vector<const TzeProjektBuchung*>& bookings)
{
    return DeleteRecords(TzeListKind::Bookings, *FBookings, {bookings.begin(), bookings.end()});
}

void TzeSession::DeletePersonalScanners(const std::vector<const TzePersonalScanner*>& scanners)
{
    // The result is ignored, because personal scanners give no journal entries.
    DeleteRecords(TzeListKind::PersonalScanners, *FPersonalScanners,
                  {scanners.begin(), scanners.end()});
}

// Like DeleteRecords, but the removed entries are returned so PutBackRecords can reinsert them.
// Returns empty when the journal fails.
TzeSession::TTakenRecords TzeSession::TakeRecords(TzeListKind kind, TNoxPersistent& list,
                                                  const std::vector<const TNoxPersistent*>& records)
{
    if (records.empty())
        return {};
    std::unordered_set<const TNoxPersistent*> chosen(records.begin(), records.end());
    std::vector<const TNoxPersistent*> present;
    for (int i = 0; i < list.Count() && present.size() < chosen.size(); ++i)
        if (chosen.count(list.At(i)))
            present.push_back(list.At(i));
    if (!TryJournal(WholeRecordChanges(kind, present, true)))
        return {};
    emit RecordsAboutToBeRemoved(kind, records);
    FUnsecured = true;
    TTakenRecords taken =
        list.ExtractWhere([&](TNoxPersistent* entry) { return chosen.count(entry) != 0; });
    ListsChanged(false);
    return taken;
}

// Journaled as insertions. If the journal fails, taken stays as it was and nothing is inserted.
void TzeSession::PutBackRecords(TzeListKind kind, TNoxPersistent& list, TTakenRecords& taken)
{
    if (taken.empty())
        return;
    std::vector<const TNoxPersistent*> records;
    records.reserve(taken.size());
    for (const TNoxPersistent::TTakenEntry& entry : taken)
        records.push_back(entry.Entry.get());
    if (!TryJournal(WholeRecordChanges(kind, records, false)))
        return;
    FUnsecured = true;
    list.InsertTaken(taken);
    // Emptied so the same entries cannot be put back twice.
    taken.clear();
    emit RecordsInserted(kind, records);
    ListsChanged(false);
}

TzeSession::TTakenRecords TzeSession::TakeScans(const std::vector<const TzeScan*>& scans)
{
    return TakeRecords(TzeListKind::Scans, *FScans, {scans.begin(), scans.end()});
}

TzeSession::TTakenRecords
TzeSession::TakeBookings(const std::vector<const TzeProjektBuchung*>& bookings)
{
    return TakeRecords(TzeListKind::Bookings, *FBookings, {bookings.begin(), bookings.end()});
}

void TzeSession::PutBackScans(TTakenRecords& taken)
{
    PutBackRecords(TzeListKind::Scans, *FScans, taken);
}

void TzeSession::PutBackBookings(TTakenRecords& taken)
{
    PutBackRecords(TzeListKind::Bookings, *FBookings, taken);
}

// The change is applied first, then compared field by field. If journaling fails, the fields are
// restored (all but Employee), the views are told, and false is returned. Without journaling
// nothing is compared. ListsChanged(true) throttles the recovery copy.
bool TzeSession::EditBooking(TzeProjektBuchung* booking,
                             const std::function<void(TzeProjektBuchung&)>& change)
{
    emit RecordAboutToChange(TzeListKind::Bookings, booking);
    const TBookingFields before = FieldsOf(*booking);
    const std::string record = JournalRecordOf(*booking);
    FUnsecured = true;
    change(*booking);
    if (Journaling() && !TryJournal(FieldChanges(record, before, FieldsOf(*booking)))) {
        Restore(*booking, before);
        emit RecordChanged(TzeListKind::Bookings, booking);
        return false;
    }
    emit RecordChanged(TzeListKind::Bookings, booking);
    ListsChanged(true);
    return true;
}

// An unchanged employee skips the journal but still passes through SetEmployeeOf and the change
// signals.
bool TzeSession::SetBookingEmployee(TzeProjektBuchung* booking, int32_t employee)
{
    if (booking->Employee != employee &&
        !TryJournal({{"Bearbeiten", JournalRecordOf(*booking), "Pers.-Nr.",
                      std::to_string(booking->Employee), std::to_string(employee), ""}}))
        return false;
    emit RecordAboutToChange(TzeListKind::Bookings, booking);
    FUnsecured = true;
    FBookings->SetEmployeeOf(booking, employee);
    emit RecordChanged(TzeListKind::Bookings, booking);
    ListsChanged(true);
    return true;
}

// Not journaled, unlike booking edits.
void TzeSession::EditPersonalScanner(TzePersonalScanner* scanner,
                                     const std::function<void(TzePersonalScanner&)>& change)
{
    emit RecordAboutToChange(TzeListKind::PersonalScanners, scanner);
    FUnsecured = true;
    change(*scanner);
    emit RecordChanged(TzeListKind::PersonalScanners, scanner);
    ListsChanged(true);
}
