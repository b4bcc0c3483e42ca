#pragma once

// For the tests of the session and above, which link the ERP fixture writer
// and the booking layer; header-only, so the core test support does not.

#include "ErpFixture.h"
#include "booking/Settings.h"
#include "booking/SettingsFile.h"

#include <filesystem>

// An installation's ERP data: the fixture written into dir/erp, and
// Quarnel.ini in dir with settings whose ERP data path points there.
inline void WriteErpInstallation(const std::filesystem::path& dir, const TErpFixture& erp,
                                 TzeSettings settings = {})
{
    WriteErpFixture(dir / "erp", erp);
    settings.VordaDataPath = (dir / "erp").string() + "/";
    SaveSettings(settings, dir);
}

// The smallest installation a program run needs without asking about ERP
// data: Anna (1), the cost centre "Werkstatt" (7), one document (PO01234),
// and Quarnel.ini pointing there.
inline void WriteSmallErpInstallation(const std::filesystem::path& dir)
{
    TErpFixture erp;
    erp.Personal = {{"1", "Anna", false}};
    erp.CostCentres = {{"7", "Werkstatt", false}};
    erp.Documents = {{"PO01234", "", "Dach", "Klein", false}};
    WriteErpInstallation(dir, erp);
}
