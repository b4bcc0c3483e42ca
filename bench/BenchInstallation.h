/*
 * BuildInstallation writes, in order, the log file, the ERP tables, the settings, and then the
 * generated scans with their rebuilt bookings and the personal scanner list, all under dir. The
 * figures it prints come from the lists and the file actually saved. Median reduces timed runs to
 * one value.
 */
#pragma once
// The installation the command-line benchmarks run quarnelctl on: ERP
// tables with the given number of documents, the settings pointing there,
// and a list of generated scans with the bookings rebuilt from them.

#include "BenchScans.h"
#include "ErpFixture.h"
#include "booking/DomainData.h"
#include "booking/Settings.h"
#include "booking/SettingsFile.h"
#include "persist/Log.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace BenchScans {

inline void BuildInstallation(const std::filesystem::path& dir, size_t total, int documents)
{
    std::filesystem::create_directories(dir);
    SetLogFilePath(dir / "bench.log");
    CreateLogFile();
    TErpFixture erp;
    // Personnel numbers 1001 to 1050, the same employees GenerateYear makes scans for.
    for (int e = 0; e < EmployeeCount; ++e)
        erp.Personal.push_back(
            {std::to_string(1001 + e), "Mitarbeiter " + std::to_string(e), false});
    // Cost centres 100 to 119, the range of K barcodes GenerateYear emits.
    for (int k = 100; k < 120; ++k)
        erp.CostCentres.push_back({std::to_string(k), "Kostenstelle " + std::to_string(k), false});
    erp.GeneratedDocuments = documents;
    WriteErpFixture(dir / "erp", erp);
    TzeSettings settings;
    settings.VordaDataPath = (dir / "erp").string() + "/";
    SaveSettings(settings, dir);

    auto scans = std::make_unique<TzeScanList>();
    auto bookings = std::make_unique<TzeProjektBuchungslist>();
    // Three percent of sessions lose their end scan. AddScans keeps min(total, year size) scans,
    // so a larger total adds the whole year.
    AddScans(*scans, GenerateYear(3), total);
    auto personal = MakePersonalScanners();
    bookings->RebuildFromScans(*scans, *personal);
    SaveScanList(dir / ScanListFileName, *scans, *bookings);
    SavePersonalScanners(dir / PersonalScannerFileName, *personal);
    std::printf("installation: %d scans, %d bookings, %d documents, Scanlist.bin %.1f MB\n",
                scans->Count(), bookings->Count(), documents,
                static_cast<double>(std::filesystem::file_size(dir / ScanListFileName)) / 1e6);
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper of the two middle values, e.g. {1,2,3,4} gives 3. No
    // values give 0.
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace BenchScans
