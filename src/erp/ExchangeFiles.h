#pragma once

#include "persist/DateTime.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

class IUserDialogs;
class TNoxPersistent;
class TzeManualScan;
class TzeProjektBuchung;
class TzeProjektBuchungslist;
class TzeScanList;

// The files the terminals hand to the main window, all in the exchange
// directory (the installation directory):
//   manual__<date>-<time>_<k>.mbn  bookings of the input terminal
//   MS<number>.scn                 one scan of the manual scan terminal
//   autoscan*.bin                  scan lists dropped there by other tools
//   <data file>.bsy                busy marker while a data file is written
// Taken-over .mbn and .scn files are moved into the folder Archiv.

inline constexpr const char* ExchangeArchiveFolder = "Archiv";
inline constexpr const char* ManualScannerId = "manual";

// The name of a manual bookings file for the time now and counter k, e.g.
// "manual__2015_ 3_ 5- 9_ 7_ 2_45_0.mbn".
std::string ManualBookingsFileName(TDateTime now, int k);
// "MS" + r + ".scn".
std::string ManualScanFileName(int32_t r);

// Numbers 0 <= r < 2147483647 for the names of manual scan files.
class IRandomSource
{
public:
    virtual ~IRandomSource() = default;
    virtual int32_t Next() = 0;
};

// Seeded from the millisecond tick count, as each terminal does at start.
class TTickSeededRandom final : public IRandomSource
{
public:
    TTickSeededRandom();
    explicit TTickSeededRandom(uint32_t seed) : FEngine(seed) {}
    int32_t Next() override;

private:
    std::mt19937 FEngine;
};

// Writers. Each writes one data file under its busy marker: the marker is
// created first (exclusively, so that two writers can never choose the same
// name), the data goes to a temporary name no reader looks at and is renamed
// into place, then the marker is deleted. A reader that honours the marker
// therefore never sees a half-written file, not even when the writer is
// killed midway. Both answer the data file written; errors raise
// (EFOpenError, EWriteError, EInOutError) and leave no marker behind.
// Writing stores the objects' current version numbers into them, hence the
// non-const records.

// Integer count, then each booking as an object, in the given order.
std::filesystem::path WriteManualBookings(const std::filesystem::path& dir,
                                          const std::vector<TzeProjektBuchung*>& bookings,
                                          const IClock& clock);
// The same for a list whose entries are bookings.
std::filesystem::path WriteManualBookings(const std::filesystem::path& dir,
                                          TNoxPersistent& bookings, const IClock& clock);
// One object. The number is drawn again while a marker or a data file of
// that number exists.
std::filesystem::path WriteManualScan(const std::filesystem::path& dir, TzeManualScan& scan,
                                      IRandomSource& random);

// Damaged exchange files already reported, so that the pick-up timer does not
// show the same message at every tick. A file counts as the same while its
// size and modification time stay; a changed file is reported again.
class TReportedFiles
{
public:
    // True the first time for this state of the file.
    bool ShouldReport(const std::filesystem::path& file);
    void Forget(const std::filesystem::path& file);
    // True when the file was reported in the state it has now.
    bool IsReported(const std::filesystem::path& file) const;

private:
    mutable std::mutex FMutex;
    std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> FFiles;
};
// The process's memory of reported files.
TReportedFiles& ReportedExchangeFiles();

// Readers (main window). A data file that cannot be read (damaged, truncated,
// an unknown class, another object than expected) stays where it is, is
// reported once through ui and logged, and does not stop the other files.
// Failing to create Archiv or to copy a file into it raises EInOutError.
// Files are taken in the order of their names.

// Archiving: a file taken over must not go into Archiv before the lists
// holding its content are written, or a failed save (a full disk) or a
// killed process would leave its content only in Archiv. Given a list of
// taken files, the readers leave the files where they are and add them to
// it; the caller archives them with ArchiveExchangeFiles once the lists are
// written. A file taken again before that adds nothing: the lists already
// hold its scans or bookings (AddScan and AddBooking skip those). Without a
// list each file is archived at once.

// Each *.mbn without marker: its bookings go to bookings (AddBooking) before
// the file is archived and deleted. True when at least one booking was read.
bool ReadManualBookings(const std::filesystem::path& dir, TzeProjektBuchungslist& bookings,
                        IUserDialogs& ui, TReportedFiles& reported = ReportedExchangeFiles(),
                        std::vector<std::filesystem::path>* taken = nullptr);
// Each MS*.scn without marker becomes two or three scans of scanner "manual"
// (badge, project one second later, cost centre two seconds later when
// given); then the file is archived and deleted. True when a file was taken.
bool ReadManualScans(const std::filesystem::path& dir, TzeScanList& scans, IUserDialogs& ui,
                     TReportedFiles& reported = ReportedExchangeFiles(),
                     std::vector<std::filesystem::path>* taken = nullptr);
// Moves taken files into the folder Archiv of dir (replacing copies of the
// same name). Files already gone are skipped. Raises EInOutError.
void ArchiveExchangeFiles(const std::filesystem::path& dir,
                          const std::vector<std::filesystem::path>& files);
// Each autoscan*.bin: its scans go to scans (AddScan drops those already
// there). The files stay and are read again at every call. True when at
// least one such file exists.
bool ReadAutoScanFiles(const std::filesystem::path& dir, TzeScanList& scans, IUserDialogs& ui,
                       TReportedFiles& reported = ReportedExchangeFiles());

// Folders in dir named like exchange files (*.mbn, MS*.scn, autoscan*.bin),
// which are never taken over, in name order; and the error that names one.
std::vector<std::filesystem::path> ExchangeFolders(const std::filesystem::path& dir);
std::string ExchangeFolderText(const std::filesystem::path& folder);

// The exchange files waiting in dir (*.mbn, MS*.scn, autoscan*.bin), in
// name order.
std::vector<std::filesystem::path> WaitingExchangeFiles(const std::filesystem::path& dir);
// Reads an exchange file exactly as the pick-up does, taking nothing over;
// raises the error for which the pick-up would report it as damaged.
void VerifyExchangeFile(const std::filesystem::path& file);

// True when a manual bookings or manual scan file waits that a pick-up
// would take: no busy marker, not reported as damaged in its present state.
// The timer asks first, so that a tick with nothing to take leaves the
// views alone.
bool ManualExchangeFilesWaiting(const std::filesystem::path& dir,
                                const TReportedFiles& reported = ReportedExchangeFiles());

// One tick of the pick-up timer: manual scans, and only when there were none,
// manual bookings. Folders named like exchange files are reported as
// errors, each once while it stays as it is. True when the bookings are to be rebuilt from the
// scans.
bool PickUpExchangeFiles(const std::filesystem::path& dir, TzeScanList& scans,
                         TzeProjektBuchungslist& bookings, IUserDialogs& ui,
                         TReportedFiles& reported = ReportedExchangeFiles(),
                         std::vector<std::filesystem::path>* taken = nullptr);
