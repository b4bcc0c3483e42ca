#pragma once

#include "booking/ZeManualScan.h"
#include "booking/ZePersonalScanner.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "persist/DateTime.h"

#include <filesystem>
#include <memory>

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
// Copies the existing file to Archiv/<YYYY-MM-DD_HH-NN-SS>/ beside it, then
// replaces it with the two lists. The file is written to a temporary file
// first: a failure leaves the previous file intact and raises.
void SaveScanList(const std::filesystem::path& file, TzeScanList& scans,
                  TzeProjektBuchungslist& bookings, const IClock& clock = SystemClock());

std::unique_ptr<TzePersonalScannerList> LoadPersonalScanners(const std::filesystem::path& file);
void SavePersonalScanners(const std::filesystem::path& file, TzePersonalScannerList& list);

// The objects of the files as they stand, without replacing absent lists
// (the file check of the command-line tool reports what is there).
TScanListContent ReadScanListFile(const std::filesystem::path& path);
std::unique_ptr<TzePersonalScannerList> ReadPersonalScannerFile(const std::filesystem::path& path);
