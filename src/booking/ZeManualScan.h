/*
 * Declares a scan typed in by hand: who scanned, for which project and cost centre, when, and with
 * what text. It is stored under a class version, and older versions are upgraded on Load.
 */
#pragma once

#include "booking/ZeBase.h"

// A scan typed in at the manual scan terminal.
class TzeManualScan : public TzeBase
{
    NOX_DECLARE_CLASS()
public:
    TzeManualScan() = default;
    TzeManualScan(int32_t employee, std::string project, std::string costCentre, TDateTime scanTime,
                  std::string bookingText);

    void Load(TNoxWriteReader& reader) override;
    void Store(TNoxWriteReader& writer) override;
    std::string GetColumnText(int column, const TzeMasterData& data) const override;

    int32_t Employee = 0;
    std::string Project;
    // The constructor with arguments does not set this, so every new scan keeps "Code 128".
    std::string CodeType = "Code 128";
    std::string CostCentre;
    std::string BookingText;
    TDateTime ScanTime = 0;

    static constexpr uint8_t CurrentVersion = 2;
};
