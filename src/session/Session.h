#pragma once

#include "booking/DataFileLock.h"
#include "booking/DomainData.h"
#include "booking/Export.h"
#include "booking/MasterData.h"
#include "booking/RunMode.h"
#include "booking/Settings.h"
#include "erp/BookingTexts.h"
#include "persist/DateTime.h"
#include "persist/Errors.h"
#include "persist/Journal.h"
#include "persist/NoxStreams.h"
#include "persist/Text.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class IUserDialogs;
class TNoxPersistent;
class TVordaDocList;
class TVordaDocsHolder;
class TzePersonalScanner;
class TzePersonalScannerList;
class TzeProjektBuchung;
class TzeProjektBuchungslist;
class TzeScan;
class TzeScanList;

// The lists a session owns and the views show.
enum class TzeListKind
{
    Scans,
    Bookings,
    PersonalScanners
};

// Raised by StartUp when a recovery copy waits and the start-up was told not
// to ask about it (the tool without --yes).
QUARNEL_DECLARE_ERROR(ERecoveryPending);

// Everything one run of Quarnel works on, owned in one place: the settings,
// the scan, booking and personal-scanner lists, the ERP master data, the
// ERP documents with their background loader, the run mode and the
// data-file lock. The main window, the terminals and quarnelctl each own one
// session and hand it to whatever needs it; nothing below them reaches a
// global.
//
// Every change of a list goes through the session, which tells the table
// models before and after (signals below), so no model ever refers to a
// record that was destroyed or to a list that was replaced. Lives on the GUI
// thread (or the tool's only thread).
//
// Nothing is lost when the process dies. In rmNormal a run with recovery
// copies (the windows) writes the lists to the recovery copy beside
// Scanlist.bin after every change of a whole list, every append and every
// delete, and at most every RecoveryInterval while single records are
// edited; the next start offers it when the run did not end normally. Files
// taken over from the terminals go into Archiv only once the lists holding
// them are written (ArchiveWhenSecured). The export is one transaction
// (ExportBookings). The shutdown writes Scanlist.bin and releases the
// data-file lock in one step.
class TzeSession final : public QObject
{
    Q_OBJECT
public:
    enum class TDocumentLoad
    {
        Background, // a loader thread hands the list over (the windows)
        Now,        // read on the calling thread during start-up (the tool)
        None
    };

    struct TStartOptions
    {
        // The command-line arguments without the program; the first one may
        // select a terminal mode.
        std::vector<std::string> Args;
        // When Quarnel.ini is missing, take an older INI file over (asking
        // which one when there are several). Off: the defaults apply.
        bool TakeOverOldSettings = true;
        bool LoadMasterData = true;
        TDocumentLoad Documents = TDocumentLoad::Background;
        // Off: the session runs rmReadOnly without looking at the lock (the
        // tool's commands that only read); nothing is saved at shutdown.
        bool TakeLock = true;
        // Run once after the settings were read (the window lets the GUI
        // paint its splash there).
        std::function<void()> ProcessEvents;
        // Keep a recovery copy while the run goes on (the windows). Off: the
        // tool, whose commands write Scanlist.bin before they archive or
        // publish anything.
        bool RecoveryCopies = true;
        // A recovery copy left by a run that did not end normally is offered
        // with the question. Off: StartUp raises ERecoveryPending instead
        // and leaves the copy alone.
        bool AskRecovery = true;
        // A lock of this computer whose holder no longer runs is lifted
        // without the question, saying whose it was (the tool: a scheduled
        // job must not stay blocked until someone unlocks by hand).
        bool LiftStaleLock = false;
        // The least time between two recovery copies while records are
        // edited one by one.
        std::chrono::milliseconds RecoveryInterval = std::chrono::minutes(5);
        // The program as the journal's entries name it; the version is
        // added.
        std::string Program = "quarnel";
    };

    struct TShutdownOptions
    {
        // The tool never rewrites the user's settings file.
        bool SaveSettings = true;
        // Off: the lock is released but the lists are not written (the
        // tool after a declined confirmation).
        bool SaveLists = true;
    };

    static constexpr const char* RecoveryQuestion =
        "Quarnel wurde zuletzt nicht ordnungsgemäß beendet. Sollen die Daten der letzten Sitzung "
        "wiederhergestellt werden?";
    static constexpr const char* StaleLockQuestion =
        "Die Sperre stammt von einem nicht mehr laufenden Quarnel auf diesem PC. Sperre aufheben "
        "und normal starten?";
    static constexpr const char* NothingToExportText =
        "Es gibt keine fehlerfreien, noch nicht exportierten Projektbuchungen.";
    static constexpr const char* ReadOnlyText =
        "Das Programm wurde bereits früher an einem anderen PC gestartet!\r\nSie können daher "
        "keine Änderungen durchführen!";

    TzeSession(std::filesystem::path dir, IUserDialogs& ui, const IClock& clock = SystemClock(),
               QObject* parent = nullptr);
    // Waits for running document loaders as ShutDown does; saves nothing.
    ~TzeSession() override;

    // The start-up sequence: settings ("config loaded"), ERP master data and
    // the document load ("Vordadata loaded"), the run mode with the
    // data-file lock ("determined RunMode"), Scanlist.bin ("Scanlist
    // loaded") and PersScanner.bin ("Personalscannerlist loaded"). Errors
    // pass on; a lock taken by this start-up is released first, so that a
    // damaged file does not leave every later start read-only.
    //
    // A lock held by a process of this computer that no longer runs is
    // offered to be lifted (StaleLockQuestion), or lifted with an
    // information message (LiftStaleLock). An installation where the
    // lock cannot be written (a read-only mount) runs rmReadOnly with
    // LockError set. In rmNormal a recovery copy newer than Scanlist.bin is
    // offered (RecoveryQuestion): Yes loads the lists from it, No moves it
    // into Archiv; an older one is moved there without a question. Then an
    // export that a killed process left half done is finished or undone.
    void StartUp(const TStartOptions& options);

    // The shutdown sequence: asks running document loaders to stop and
    // waits for them by processing events; then, in rmNormal only, frees
    // the documents and saves the settings (when asked), PersScanner.bin
    // and Scanlist.bin; Scanlist.bin replaces the locked file with the
    // released permissions, so the lock is held until the new content is in
    // place. Then the lock note, the recovery copy and the files waiting for
    // Archiv follow. A failed save of the lists raises after the other saves
    // were tried; with recovery copies the lock and the recovery copy then
    // stay for the next start, without them the lock is released (the files
    // on disk are as before the run).
    void ShutDown(const TShutdownOptions& options);

    // Writes the settings to Quarnel.ini now when they differ from what this
    // run last read or wrote (the main window once a settings page accepted
    // a change). rmNormal only; the other modes never write the file.
    // Answers empty when written or nothing was to write, else the message
    // naming the file and the reason; the settings stay as they are and the
    // save at shutdown tries again.
    std::string SaveChangedSettings();

    // The read-only message: who holds the lock and since when, or why the
    // lock could not be taken.
    std::string ReadOnlyMessage() const;
    // Who held the lock when this run started read-only.
    const TLockState& LockHolder() const { return FLockHolder; }
    // Why the lock could not be written (a read-only installation), else
    // empty.
    const std::string& LockError() const { return FLockError; }

    const std::filesystem::path& Dir() const { return FDir; }
    std::filesystem::path File(const std::filesystem::path& name) const { return FDir / name; }
    IUserDialogs& Ui() const { return FUi; }
    const IClock& Clock() const { return FClock; }
    TRunMode RunMode() const { return FRunMode; }

    TzeSettings& Settings() { return FSettings; }
    const TzeSettings& Settings() const { return FSettings; }
    const TzeMasterData& MasterData() const { return FMasterData; }

    TzeScanList& Scans() { return *FScans; }
    TzeProjektBuchungslist& Bookings() { return *FBookings; }
    TzePersonalScannerList& PersonalScanners() { return *FPersonalScanners; }
    const TzeScanList& Scans() const { return *FScans; }
    const TzeProjektBuchungslist& Bookings() const { return *FBookings; }
    const TzePersonalScannerList& PersonalScanners() const { return *FPersonalScanners; }

    // VordaDocs, the loaders and DocumentsLoaded.
    TVordaDocsHolder& Documents() { return *FDocuments; }
    const TVordaDocsHolder& Documents() const { return *FDocuments; }
    // The handed-over document list, or none.
    const TVordaDocList* Docs() const;
    // A document load runs and no list has been handed over yet.
    bool DocumentsLoading() const;
    // Why a document load during start-up (TDocumentLoad::Now) gave no
    // list ("Kann Datei ... nicht finden!"), else empty.
    const std::string& DocumentsError() const { return FDocumentsError; }
    // The ERP document table that the last finished load could not read:
    // the file as the messages name it and why. None while loading, when
    // the documents arrived, or when no load ran. The status bar shows it;
    // the session announces it once per run (DocumentsProblemText).
    struct TDocumentsProblem
    {
        std::string File;
        std::string Reason;
    };
    std::optional<TDocumentsProblem> DocumentsProblem() const;
    static std::string DocumentsProblemText(const TDocumentsProblem& problem);
    // A document table cut short is read as far as it goes and announced
    // the same way, once per run, with what is wrong with it.
    static std::string DocumentsDamageText(const std::string& damage);

    // What the booking texts of the views are computed from right now.
    TBookingTextContext BookingTextContext();

    // Reloads the ERP master data from Settings().VordaDataPath and starts a
    // new background document load (the data-directory change).
    void ReloadMasterData();

    // --- nothing lost ---

    // Exchange files taken over into the lists go into Archiv as soon as the
    // lists holding them are written: at once when they are (the recovery
    // copy after the change), else with the next recovery copy or the save
    // at shutdown.
    void ArchiveWhenSecured(std::vector<std::filesystem::path> files);
    // One tick of the pick-up timer: manual scans, else manual bookings,
    // taken over as one step with the archiving above; rebuilds the
    // bookings when something was taken. rmNormal only.
    bool PickUpExchangeFiles();

    // The export of the bookings to file as one transaction (ExportToFile):
    // the marks are made durable in the recovery copy (the windows) or in
    // Scanlist.bin (the tool) before the file takes its name. rmNormal only.
    // Answers the number of lines (heldBack, when given, receives the number
    // of current bookings left out); errors raise with the lists unchanged.
    //
    // An export the ERP may not have read yet is never lost: a non-empty
    // file of that name is first copied into Archiv (ArchiveCopyOfExport).
    // With nothing to export (ExportableBookings 0) the file is neither
    // created nor touched and NothingToExportText is shown; answers 0.
    // append keeps such a file and adds the new lines to it (ExportToFile);
    // keptCopy, when given, receives the copy in Archiv (empty: none).
    // Whether a file still there may be replaced or appended to the caller
    // decides (ExportFileStillThere).
    int ExportBookings(const std::filesystem::path& file, const TExportProgress& progress = {},
                       int* heldBack = nullptr, bool append = false,
                       std::filesystem::path* keptCopy = nullptr);
    // An export file of that name is there: the ERP has not fetched it yet.
    static bool ExportFileStillThere(const std::filesystem::path& file);
    // No ERP data folder is set (a new installation): the window opens on
    // the settings page and asks for it.
    bool ErpFolderMissing() const { return Trim(FSettings.VordaDataPath).empty(); }
    // For a run that reads only (TakeLock off) while another program holds
    // the lock and is alive (on this PC or another): takes that holder's
    // latest state, its recovery copy when it is newer than Scanlist.bin and
    // can be read, into the lists. Answers the "Info:" sentence that names
    // the holder and what is shown; empty when no live holder is there.
    std::string ReadHoldersLatestState();
    // The current bookings the export would take up now: those it writes
    // and those it would stop at with an error (a project code the format
    // cannot split), so that such an error still shows.
    int ExportableBookings() const;
    // Copies a non-empty file into the time-stamped folder under Archiv
    // beside Scanlist.bin, as Scanlist.bin's own copies; a copy of the same
    // name already there is kept and the new one numbered. Answers the
    // copy, or an empty path when there was nothing to keep. Raises
    // EInOutError.
    std::filesystem::path ArchiveCopyOfExport(const std::filesystem::path& file) const;

    // Replays all scans into the current bookings (the booking engine),
    // reporting progress.
    void RebuildBookings();

    // Writes the recovery copy when changes wait for it; false when none
    // was written. Never raises (a failure is logged and shown once).
    bool WritePendingRecoveryCopy();
    // Saves what ShutDown would save (the settings only when asked) while
    // the run goes on and keeps the lock: for the desktop's question before
    // a logout. Only in rmNormal with the lock taken; false otherwise.
    // Errors pass on.
    bool SaveKeepingLock(bool saveSettings);
    // For the application's error report, which ends the process: every
    // session that keeps recovery copies writes the changes not yet in one.
    static void WriteEmergencyRecoveryCopies() noexcept;

    // --- the journal ---

    // While one lives, the session's journal entries are marked as part of
    // this action ("Rückgängig", "Buchungen neu aufbauen"): a whole-list
    // change is journaled as the action, a record's change as
    // "action: change". Scopes nest; the outer action comes first.
    class TJournalScope
    {
    public:
        TJournalScope(TzeSession& session, const std::string& action);
        ~TJournalScope();
        TJournalScope(const TJournalScope&) = delete;
        TJournalScope& operator=(const TJournalScope&) = delete;

    private:
        TzeSession& FSession;
        std::string FOuter;
    };

    // Whether changes are journaled: a started run in rmNormal holding the
    // lock.
    bool Journaling() const;
    // Raises EInOutError naming the journal file when an entry could not be
    // written now; nothing while not journaling.
    void CheckJournalWritable() const;
    // Appends entries for a change this session makes (the action of the
    // scopes is put in front). Raises EInOutError naming the file.
    void Journal(std::vector<TJournalChange> changes);
    // How many entries the installation's journal holds.
    int64_t JournalEntryCount() const;
    // The entries about one booking, newest first: those naming it by its
    // begin as scanned and its employee, following changes of the employee
    // back to the ones it had before.
    std::vector<TJournalEntry> JournalOfBooking(const TzeProjektBuchung& booking) const;

    // How the journal names a record ("datensatz"): a booking by Pers.-Nr.,
    // its begin as scanned (its key, which an edit never changes) and its
    // project; a scan by scanner, time and code.
    static std::string JournalRecordOf(const TzeProjektBuchung& booking);
    static std::string JournalRecordOf(const TzeScan& scan);
    // Every stored field of a record, for a record deleted or put back.
    static std::string JournalWholeRecord(const TzeProjektBuchung& booking);
    static std::string JournalWholeRecord(const TzeScan& scan);

    // --- the one place where lists change ---

    // Every change below is journaled (Journaling) before it is reported
    // done. A whole-list change is refused by raising EInOutError, before
    // anything changed, when the journal cannot be written; it is then
    // journaled as one entry naming the action of the scopes and the
    // lists' sizes before and after. A single record's change whose entry
    // cannot be written is taken back (or not made) and the message naming
    // the journal file is shown; the calls then answer false or nullptr.

    // A change of a whole list: the models drop their rows before and are
    // filled again from the list afterwards, also when change raises.
    void ChangeScans(const std::function<void(TzeScanList&)>& change);
    void ChangeBookings(const std::function<void(TzeProjektBuchungslist&)>& change);
    void ChangeScansAndBookings(
        const std::function<void(TzeScanList&, TzeProjektBuchungslist&)>& change);
    void ChangePersonalScanners(const std::function<void(TzePersonalScannerList&)>& change);

    // Appends a record at the end of its list; the models add its row.
    // Answers nullptr when the change was refused (the booking is gone).
    TzeProjektBuchung* AppendBooking(std::unique_ptr<TzeProjektBuchung> booking);
    TzePersonalScanner* AppendPersonalScanner(std::unique_ptr<TzePersonalScanner> scanner);

    // Removes the records from their list and destroys them; the models
    // remove their rows first. Records not in the list are ignored.
    bool DeleteScans(const std::vector<const TzeScan*>& scans);
    bool DeleteBookings(const std::vector<const TzeProjektBuchung*>& bookings);
    void DeletePersonalScanners(const std::vector<const TzePersonalScanner*>& scanners);

    // Records taken off their list with the indexes they had, owned by the
    // taker (an undo step) until they are put back.
    using TTakenRecords = std::vector<TNoxPersistent::TTakenEntry>;
    // Removes the records from their list without destroying them; the
    // models remove their rows first. Records not in the list are ignored.
    TTakenRecords TakeScans(const std::vector<const TzeScan*>& scans);
    TTakenRecords TakeBookings(const std::vector<const TzeProjektBuchung*>& bookings);
    // Puts taken records back at their old indexes, every field as it was;
    // the models add their rows where the list order puts them. taken is
    // emptied.
    // A refused put-back leaves taken as it was.
    void PutBackScans(TTakenRecords& taken);
    void PutBackBookings(TTakenRecords& taken);

    // Changes one record in place; the models repaint its row. A booking's
    // employee is changed with SetBookingEmployee, which keeps the list's
    // key order.
    bool EditBooking(TzeProjektBuchung* booking,
                     const std::function<void(TzeProjektBuchung&)>& change);
    bool SetBookingEmployee(TzeProjektBuchung* booking, int32_t employee);
    void EditPersonalScanner(TzePersonalScanner* scanner,
                             const std::function<void(TzePersonalScanner&)>& change);

signals:
    void ListAboutToBeReset(TzeListKind kind);
    void ListReset(TzeListKind kind);
    void RecordsAboutToBeRemoved(TzeListKind kind,
                                 const std::vector<const TNoxPersistent*>& records);
    void RecordAppended(TzeListKind kind, const TNoxPersistent* record);
    // Records were put back into the list at their old places, in list
    // order (an undo).
    void RecordsInserted(TzeListKind kind, const std::vector<const TNoxPersistent*>& records);
    // Sent before a record is changed in place, RecordChanged after.
    void RecordAboutToChange(TzeListKind kind, const TNoxPersistent* record);
    void RecordChanged(TzeListKind kind, const TNoxPersistent* record);
    // The master data, the documents or the project number format changed:
    // every text of the booking views may differ.
    void TextsChanged();

private:
    void ResetList(TzeListKind kind, const std::function<void()>& change);
    void DetermineRunModeAndLock(const TStartOptions& options);
    // The lists of a recovery copy to start with (asks when needed), or
    // none: Scanlist.bin applies.
    std::optional<TRecoveryContent> TakeRecoveryCopy(const TStartOptions& options);
    bool RecoveryActive() const;
    void ListsChanged(bool handEdit);
    bool WriteRecoveryCopy();
    // Makes the lists durable before something depends on them: the
    // recovery copy, or Scanlist.bin kept locked. Raises on failure.
    void SecureLists();
    void ArchivePending();
    // Removes the backups in Archiv that the retention rule lets go
    // (BackupsToRemove), each journaled first with the SHA-256 of the
    // Scanlist.bin it held. Never fails a save: problems are logged.
    void PruneBackups();
    void SaveAndRelease(const TShutdownOptions& options);
    bool DeleteRecords(TzeListKind kind, TNoxPersistent& list,
                       const std::vector<const TNoxPersistent*>& records);
    void OnDocumentsChanged();
    TTakenRecords TakeRecords(TzeListKind kind, TNoxPersistent& list,
                              const std::vector<const TNoxPersistent*>& records);
    void PutBackRecords(TzeListKind kind, TNoxPersistent& list, TTakenRecords& taken);
    // The entries of records deleted (deleted) or put back, whole.
    std::vector<TJournalChange>
    WholeRecordChanges(TzeListKind kind, const std::vector<const TNoxPersistent*>& records,
                       bool deleted) const;
    // Journals a single record's change; false (with the message shown)
    // when the entry could not be written.
    bool TryJournal(std::vector<TJournalChange> changes);
    // The whole-list change with its journal entry.
    void JournaledListChange(const std::function<void()>& change);
    std::string ListSizes() const;

    std::filesystem::path FDir;
    IUserDialogs& FUi;
    const IClock& FClock;
    TRunMode FRunMode = rmNormal;
    bool FLockTaken = false;
    TLockState FLockHolder;
    std::string FLockError;
    bool FStarted = false;
    bool FRecoveryCopies = false;
    std::chrono::milliseconds FRecoveryInterval{0};
    QTimer FRecoveryTimer;
    TDateTime FLastRecoveryCopy = 0; // 0: none written by this run
    bool FRecoveryWarned = false;
    // Changes not yet in the recovery copy (or, without one, in Scanlist.bin).
    bool FUnsecured = false;
    // Scanlist.bin holds exactly the lists: written by this run since the
    // last change.
    bool FScanListCurrent = false;
    std::vector<std::filesystem::path> FPendingArchive;
    TzeSettings FSettings;
    // What Quarnel.ini holds as far as this run knows.
    TzeSettings FSettingsInFile;
    TzeMasterData FMasterData;
    std::unique_ptr<TzeScanList> FScans;
    std::unique_ptr<TzeProjektBuchungslist> FBookings;
    std::unique_ptr<TzePersonalScannerList> FPersonalScanners;
    std::unique_ptr<TVordaDocsHolder> FDocuments;
    std::string FDocumentsError;
    bool FDocumentsProblemTold = false;
    TDocumentLookupCache FDocumentCache;
    std::unique_ptr<TzeJournal> FJournal;
    std::string FJournalAction;
    std::string FCacheFormat;
};
