#pragma once

#include "booking/ZeManualScan.h"
#include "booking/ZePersonalScanner.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "persist/DateTime.h"

#include <filesystem>
#include <memory>
#include <optional>

// Registers the stream classes of the domain, in the order the files have
// always been read with. Runs before the first file is read.
void RegisterDomainClasses();

inline constexpr const char* ScanListFileName = "Scanlist.bin";
inline constexpr const char* PersonalScannerFileName = "PersScanner.bin";

// Scanlist.bin: the scan list and the booking list, in this order. Both
// loaders answer lists that always exist: without a file (or for a file
// holding no list, class ID 0) they are empty. A damaged file raises the
// stream's error.
struct TScanListContent
{
    std::unique_ptr<TzeScanList> Scans;
    std::unique_ptr<TzeProjektBuchungslist> Bookings;
};
TScanListContent LoadScanList(const std::filesystem::path& file);
// A path that exists but is no regular file (a directory) raises
// EFOpenError instead of reading as no file.
// Copies the existing file to a new folder Archiv/<YYYY-MM-DD_HH-NN-SS-ZZZ>_<pid>/
// beside it (NewArchiveFolder), then replaces it with the two lists. When
// the lists give the very bytes the file holds, nothing is written and no
// copy made. The file is written to a temporary file
// first: a failure leaves the previous file intact and raises. A
// write-protected file (the data-file lock) is replaced only by its holder,
// who gives holderMode: the new file takes that mode as it replaces the old
// one, so that saving and releasing the lock are one step.
void SaveScanList(const std::filesystem::path& file, TzeScanList& scans,
                  TzeProjektBuchungslist& bookings, const IClock& clock = SystemClock(),
                  std::optional<std::filesystem::perms> holderMode = std::nullopt);

// The name of the archive folder of a save at time now:
// Archiv/<YYYY-MM-DD_HH-NN-SS-ZZZ>_<pid> beside file (milliseconds and this
// process's id, so that saves never meet in one folder).
std::filesystem::path ArchiveFolderFor(const std::filesystem::path& file, TDateTime now);
// Creates a new archive folder for a save at time now, group-writable as the
// installation is (SharedFiles.h): ArchiveFolderFor, or with "-2", "-3"
// behind when that is taken. Never uses an existing folder, so an old
// read-only leftover never blocks a save. Raises EInOutError.
std::filesystem::path NewArchiveFolder(const std::filesystem::path& file, TDateTime now);
// Moves file into a new archive folder. Raises EInOutError.
std::filesystem::path MoveIntoArchive(const std::filesystem::path& file, TDateTime now);

// The recovery copy beside Scanlist.bin: what the lists held after the last
// change of a normal run, written while the run goes on and deleted by its
// normal close. The scan list, the booking list and the personal-scanner
// list back to back in the stream format of the files above; replaced as a
// whole (never seen half-written), no archive copy.
inline constexpr const char* RecoveryFileName = "Scanlist.recovery";
struct TRecoveryContent
{
    TScanListContent Lists;
    std::unique_ptr<TzePersonalScannerList> PersonalScanners;
};
void SaveRecoveryCopy(const std::filesystem::path& file, TzeScanList& scans,
                      TzeProjektBuchungslist& bookings, TzePersonalScannerList& personalScanners);
// Raises the stream's error for a damaged copy; absent lists read as empty.
TRecoveryContent LoadRecoveryCopy(const std::filesystem::path& file);

std::unique_ptr<TzePersonalScannerList> LoadPersonalScanners(const std::filesystem::path& file);
void SavePersonalScanners(const std::filesystem::path& file, TzePersonalScannerList& list);

// The objects of the files as they stand, without replacing absent lists
// (the file check of the command-line tool reports what is there).
TScanListContent ReadScanListFile(const std::filesystem::path& path);
std::unique_ptr<TzePersonalScannerList> ReadPersonalScannerFile(const std::filesystem::path& path);
