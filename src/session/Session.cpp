#include "session/Session.h"

#include "booking/DomainData.h"
#include "booking/SettingsFile.h"
#include "erp/VordaData.h"
#include "erp/VordaLoader.h"
#include "persist/Log.h"
#include "persist/UserDialogs.h"

#include <unordered_set>

namespace fs = std::filesystem;

TzeSession::TzeSession(fs::path dir, IUserDialogs& ui, const IClock& clock, QObject* parent)
    : QObject(parent), FDir(std::move(dir)), FUi(ui), FClock(clock),
      FScans(std::make_unique<TzeScanList>()),
      FBookings(std::make_unique<TzeProjektBuchungslist>()),
      FPersonalScanners(std::make_unique<TzePersonalScannerList>()),
      FDocuments(std::make_unique<TVordaDocsHolder>())
{
    connect(FDocuments.get(), &TVordaDocsHolder::DocumentsArrived, this,
            &TzeSession::OnDocumentsChanged);
    connect(FDocuments.get(), &TVordaDocsHolder::LoadFinished, this,
            &TzeSession::OnDocumentsChanged);
}

TzeSession::~TzeSession()
{
    // Waiting for the loaders processes events, which may deliver a
    // hand-over: it must find the whole session, not one whose members are
    // being destroyed.
    FDocuments->Shutdown();
}

void TzeSession::StartUp(const TStartOptions& options)
{
    if (options.TakeOverOldSettings || fs::exists(File(SettingsFileName)))
        LoadSettings(FSettings, FDir, FUi);
    Log("config loaded", ltInfo);
    if (options.ProcessEvents)
        options.ProcessEvents();

    if (options.LoadMasterData) {
        TVordaDocsHolder* loader =
            options.Documents == TDocumentLoad::Background ? FDocuments.get() : nullptr;
        FMasterData = LoadVordaData(FSettings.VordaDataPath, FSettings.ProjectNumberFormat, loader,
                                    FUi, FDir);
        if (options.Documents == TDocumentLoad::Now)
            FDocumentsError =
                FDocuments->LoadNow(FSettings.VordaDataPath, FSettings.ProjectNumberFormat, FDir);
        emit TextsChanged();
    }
    Log("Vordadata loaded", ltInfo);

    if (options.TakeLock) {
        bool wasLocked = IsDataFileLocked(FDir);
        FRunMode = DetermineRunMode(options.Args, FDir);
        FLockTaken = FRunMode == rmNormal && !wasLocked && fs::exists(File(ScanListFileName));
    } else {
        FRunMode = rmReadOnly;
    }
    Log("determined RunMode", ltInfo);

    try {
        TScanListContent content = LoadScanList(File(ScanListFileName));
        ResetList(TzeListKind::Scans, [&] { FScans = std::move(content.Scans); });
        ResetList(TzeListKind::Bookings, [&] { FBookings = std::move(content.Bookings); });
        Log("Scanlist loaded", ltInfo);
        auto scanners = LoadPersonalScanners(File(PersonalScannerFileName));
        ResetList(TzeListKind::PersonalScanners, [&] { FPersonalScanners = std::move(scanners); });
        Log("Personalscannerlist loaded", ltInfo);
    } catch (...) {
        if (FLockTaken) {
            ReleaseDataFileLock(FDir);
            FLockTaken = false;
        }
        throw;
    }
}

void TzeSession::ShutDown(const TShutdownOptions& options)
{
    // The loaders' hand-over and completion notice need the event queue.
    FDocuments->Shutdown();
    if (FRunMode != rmNormal)
        return;
    FDocuments->ReleaseDocs();
    FDocumentCache.Clear();
    ReleaseDataFileLock(FDir);
    FLockTaken = false;
    if (options.SaveSettings)
        SaveSettings(FSettings, FDir);
    if (!options.SaveLists)
        return;
    SaveScanList(File(ScanListFileName), *FScans, *FBookings, FClock);
    SavePersonalScanners(File(PersonalScannerFileName), *FPersonalScanners);
}

const TVordaDocList* TzeSession::Docs() const
{
    return FDocuments->Docs();
}

bool TzeSession::DocumentsLoading() const
{
    return !FDocuments->Docs() && FDocuments->Loader() != nullptr;
}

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
    FMasterData = LoadVordaData(FSettings.VordaDataPath, FSettings.ProjectNumberFormat,
                                FDocuments.get(), FUi, FDir);
    emit TextsChanged();
}

void TzeSession::OnDocumentsChanged()
{
    FDocumentCache.Clear();
    emit TextsChanged();
}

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

void TzeSession::ChangeScans(const std::function<void(TzeScanList&)>& change)
{
    ResetList(TzeListKind::Scans, [&] { change(*FScans); });
}

void TzeSession::ChangeBookings(const std::function<void(TzeProjektBuchungslist&)>& change)
{
    ResetList(TzeListKind::Bookings, [&] { change(*FBookings); });
}

void TzeSession::ChangeScansAndBookings(
    const std::function<void(TzeScanList&, TzeProjektBuchungslist&)>& change)
{
    ResetList(TzeListKind::Scans,
              [&] { ResetList(TzeListKind::Bookings, [&] { change(*FScans, *FBookings); }); });
}

void TzeSession::ChangePersonalScanners(const std::function<void(TzePersonalScannerList&)>& change)
{
    ResetList(TzeListKind::PersonalScanners, [&] { change(*FPersonalScanners); });
}

TzeProjektBuchung* TzeSession::AppendBooking(std::unique_ptr<TzeProjektBuchung> booking)
{
    TzeProjektBuchung* added = booking.get();
    FBookings->Add(std::move(booking));
    emit RecordAppended(TzeListKind::Bookings, added);
    return added;
}

TzePersonalScanner* TzeSession::AppendPersonalScanner(std::unique_ptr<TzePersonalScanner> scanner)
{
    TzePersonalScanner* added = scanner.get();
    FPersonalScanners->Add(std::move(scanner));
    emit RecordAppended(TzeListKind::PersonalScanners, added);
    return added;
}

void TzeSession::DeleteRecords(TzeListKind kind, TNoxPersistent& list,
                               const std::vector<const TNoxPersistent*>& records)
{
    if (records.empty())
        return;
    emit RecordsAboutToBeRemoved(kind, records);
    std::unordered_set<const TNoxPersistent*> doomed(records.begin(), records.end());
    list.DeleteWhere([&](TNoxPersistent* entry, int) { return doomed.count(entry) != 0; });
}

void TzeSession::DeleteScans(const std::vector<const TzeScan*>& scans)
{
    DeleteRecords(TzeListKind::Scans, *FScans, {scans.begin(), scans.end()});
}

void TzeSession::DeleteBookings(const std::vector<const TzeProjektBuchung*>& bookings)
{
    DeleteRecords(TzeListKind::Bookings, *FBookings, {bookings.begin(), bookings.end()});
}

void TzeSession::DeletePersonalScanners(const std::vector<const TzePersonalScanner*>& scanners)
{
    DeleteRecords(TzeListKind::PersonalScanners, *FPersonalScanners,
                  {scanners.begin(), scanners.end()});
}

void TzeSession::EditBooking(TzeProjektBuchung* booking,
                             const std::function<void(TzeProjektBuchung&)>& change)
{
    change(*booking);
    emit RecordChanged(TzeListKind::Bookings, booking);
}

void TzeSession::SetBookingEmployee(TzeProjektBuchung* booking, int32_t employee)
{
    FBookings->SetEmployeeOf(booking, employee);
    emit RecordChanged(TzeListKind::Bookings, booking);
}

void TzeSession::EditPersonalScanner(TzePersonalScanner* scanner,
                                     const std::function<void(TzePersonalScanner&)>& change)
{
    change(*scanner);
    emit RecordChanged(TzeListKind::PersonalScanners, scanner);
}
