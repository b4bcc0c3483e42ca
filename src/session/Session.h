#pragma once

#include "booking/MasterData.h"
#include "booking/RunMode.h"
#include "booking/Settings.h"
#include "erp/BookingTexts.h"
#include "persist/DateTime.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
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
    };

    struct TShutdownOptions
    {
        // The tool never rewrites the user's settings file.
        bool SaveSettings = true;
        // Off: the lock is released but the lists are not written (the
        // tool after a declined confirmation).
        bool SaveLists = true;
    };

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
    void StartUp(const TStartOptions& options);

    // The shutdown sequence: asks running document loaders to stop and
    // waits for them by processing events; then, in rmNormal only, frees
    // the documents, releases the data-file lock and saves the settings
    // (when asked), Scanlist.bin and PersScanner.bin. Errors pass on.
    void ShutDown(const TShutdownOptions& options);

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
    // The handed-over document list, or none.
    const TVordaDocList* Docs() const;
    // A document load runs and no list has been handed over yet.
    bool DocumentsLoading() const;
    // Why a document load during start-up (TDocumentLoad::Now) gave no
    // list ("Kann Datei ... nicht finden!"), else empty.
    const std::string& DocumentsError() const { return FDocumentsError; }
    // What the booking texts of the views are computed from right now.
    TBookingTextContext BookingTextContext();

    // Reloads the ERP master data from Settings().VordaDataPath and starts a
    // new background document load (the data-directory change).
    void ReloadMasterData();

    // --- the one place where lists change ---

    // A change of a whole list: the models drop their rows before and are
    // filled again from the list afterwards, also when change raises.
    void ChangeScans(const std::function<void(TzeScanList&)>& change);
    void ChangeBookings(const std::function<void(TzeProjektBuchungslist&)>& change);
    void ChangeScansAndBookings(
        const std::function<void(TzeScanList&, TzeProjektBuchungslist&)>& change);
    void ChangePersonalScanners(const std::function<void(TzePersonalScannerList&)>& change);

    // Appends a record at the end of its list; the models add its row.
    TzeProjektBuchung* AppendBooking(std::unique_ptr<TzeProjektBuchung> booking);
    TzePersonalScanner* AppendPersonalScanner(std::unique_ptr<TzePersonalScanner> scanner);

    // Removes the records from their list and destroys them; the models
    // remove their rows first. Records not in the list are ignored.
    void DeleteScans(const std::vector<const TzeScan*>& scans);
    void DeleteBookings(const std::vector<const TzeProjektBuchung*>& bookings);
    void DeletePersonalScanners(const std::vector<const TzePersonalScanner*>& scanners);

    // Changes one record in place; the models repaint its row. A booking's
    // employee is changed with SetBookingEmployee, which keeps the list's
    // key order.
    void EditBooking(TzeProjektBuchung* booking,
                     const std::function<void(TzeProjektBuchung&)>& change);
    void SetBookingEmployee(TzeProjektBuchung* booking, int32_t employee);
    void EditPersonalScanner(TzePersonalScanner* scanner,
                             const std::function<void(TzePersonalScanner&)>& change);

signals:
    void ListAboutToBeReset(TzeListKind kind);
    void ListReset(TzeListKind kind);
    void RecordsAboutToBeRemoved(TzeListKind kind,
                                 const std::vector<const TNoxPersistent*>& records);
    void RecordAppended(TzeListKind kind, const TNoxPersistent* record);
    void RecordChanged(TzeListKind kind, const TNoxPersistent* record);
    // The master data, the documents or the project number format changed:
    // every text of the booking views may differ.
    void TextsChanged();

private:
    void ResetList(TzeListKind kind, const std::function<void()>& change);
    void DeleteRecords(TzeListKind kind, TNoxPersistent& list,
                       const std::vector<const TNoxPersistent*>& records);
    void OnDocumentsChanged();

    std::filesystem::path FDir;
    IUserDialogs& FUi;
    const IClock& FClock;
    TRunMode FRunMode = rmNormal;
    bool FLockTaken = false;
    TzeSettings FSettings;
    TzeMasterData FMasterData;
    std::unique_ptr<TzeScanList> FScans;
    std::unique_ptr<TzeProjektBuchungslist> FBookings;
    std::unique_ptr<TzePersonalScannerList> FPersonalScanners;
    std::unique_ptr<TVordaDocsHolder> FDocuments;
    std::string FDocumentsError;
    TDocumentLookupCache FDocumentCache;
    std::string FCacheFormat;
};
