#pragma once

#include "booking/ZeManualScan.h"
#include "booking/ZePersonalScanner.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "persist/DateTime.h"

#include <filesystem>
#include <memory>

// The domain's process-wide lists. They exist from LoadScanList /
// LoadPersonalScanners to the end of the process.
extern std::unique_ptr<TzeScanList> Scans;
extern std::unique_ptr<TzeProjektBuchungslist> Bookings;
extern std::unique_ptr<TzePersonalScannerList> PersonalScanners;

// Registers the stream classes of the domain, in the order the files have
// always been read with. Runs before the first file is read.
void RegisterDomainClasses();

inline constexpr const char* ScanListFileName = "Scanlist.bin";
inline constexpr const char* PersonalScannerFileName = "PersScanner.bin";

// Loads Scans and Bookings from the file (an empty path, or one naming no
// existing file, means Scanlist.bin of the installation directory). Without
// a file both lists start empty. A damaged file raises the stream's error
// and leaves the lists as they were.
void LoadScanList(const std::filesystem::path& path = {});
// Copies the existing file to Archiv/<YYYY-MM-DD_HH-NN-SS>/ beside it, then
// replaces it with Scans and Bookings. The file is written to a temporary
// file first: a failure leaves the previous file intact and raises.
void SaveScanList(const std::filesystem::path& path = {}, const IClock& clock = SystemClock());

void LoadPersonalScanners(const std::filesystem::path& path = {});
void SavePersonalScanners(const std::filesystem::path& path = {});

// The two objects of a scan list file, read without touching the globals
// (the file check of the command-line tool uses it too).
struct TScanListContent
{
    std::unique_ptr<TzeScanList> Scans;
    std::unique_ptr<TzeProjektBuchungslist> Bookings;
};
TScanListContent ReadScanListFile(const std::filesystem::path& path);
std::unique_ptr<TzePersonalScannerList> ReadPersonalScannerFile(const std::filesystem::path& path);
