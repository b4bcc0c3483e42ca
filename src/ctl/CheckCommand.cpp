#include "ctl/CtlCommands.h"

#include "booking/DomainData.h"
#include "booking/MasterData.h"
#include "booking/RunMode.h"
#include "booking/SettingsFile.h"
#include "erp/ExchangeFiles.h"
#include "erp/VordaData.h"
#include "erp/VordaDocs.h"
#include "erp/VordaLoader.h"

#include <cstdio>

namespace fs = std::filesystem;

namespace {

// --- check ---

void CheckExchangeFile(TContext& ctx, const fs::path& file)
{
    std::string name = file.filename().string();
    try {
        VerifyExchangeFile(file);
        std::printf("%s: lesbar\n", name.c_str());
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, name + ": " + e.what(), TMsgButtons::Ok);
    }
}

} // namespace

int CmdCheck(TContext& ctx)
{
    // Reports on standard output what loads, on standard error each problem.
    TzeSettings settings;
    try {
        if (fs::exists(ctx.Dir / SettingsFileName)) {
            LoadSettings(settings, ctx.Dir, ctx.Ui);
            std::printf("%s: gelesen\n", SettingsFileName);
        } else {
            std::printf("%s: fehlt, es gelten die Voreinstellungen\n", SettingsFileName);
        }
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, std::string(SettingsFileName) + ": " + e.what(),
                       TMsgButtons::Ok);
    }

    fs::path scanList = ctx.Dir / ScanListFileName;
    if (!fs::exists(scanList)) {
        std::printf("%s: fehlt (leere Listen)\n", ScanListFileName);
    } else {
        try {
            TScanListContent content = ReadScanListFile(scanList);
            int scans = content.Scans ? content.Scans->Count() : 0;
            int bookings = content.Bookings ? content.Bookings->Count() : 0;
            std::printf("%s: %d Scans, %d Buchungen%s\n", ScanListFileName, scans, bookings,
                        IsDataFileLocked(ctx.Dir) ? " (gesperrt)" : "");
        } catch (const std::exception& e) {
            ctx.Ui.Message(TMsgType::Error, std::string(ScanListFileName) + ": " + e.what(),
                           TMsgButtons::Ok);
        }
    }
    fs::path personal = ctx.Dir / PersonalScannerFileName;
    if (!fs::exists(personal)) {
        std::printf("%s: fehlt (keine personalisierten Scanner)\n", PersonalScannerFileName);
    } else {
        try {
            auto list = ReadPersonalScannerFile(personal);
            std::printf("%s: %d Scanner\n", PersonalScannerFileName, list ? list->Count() : 0);
        } catch (const std::exception& e) {
            ctx.Ui.Message(TMsgType::Error, std::string(PersonalScannerFileName) + ": " + e.what(),
                           TMsgButtons::Ok);
        }
    }

    for (const auto& file : WaitingExchangeFiles(ctx.Dir))
        CheckExchangeFile(ctx, file);

    try {
        TzeMasterData data = LoadVordaData(settings.VordaDataPath, settings.ProjectNumberFormat,
                                           nullptr, ctx.Ui, ctx.Dir);
        std::printf("ERP-Daten \"%s\": %d Mitarbeiter, %d Kostenstellen, %d Kostenarten\n",
                    settings.VordaDataPath.c_str(), data.PersonalList->Count(),
                    data.KostenstellenList->Count(), data.KostenartenList->Count());
        TVordaDocsHolder docs;
        std::string error =
            docs.LoadNow(settings.VordaDataPath, settings.ProjectNumberFormat, ctx.Dir);
        if (!error.empty())
            ctx.Ui.Message(TMsgType::Error, error, TMsgButtons::Ok);
        else
            std::printf("ERP-Dokumente: %d Projekte und Aufträge\n",
                        docs.Docs() ? docs.Docs()->Count() : 0);
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
    }
    return ctx.Ui.ErrorCount() ? ctlError : ctlOk;
}
