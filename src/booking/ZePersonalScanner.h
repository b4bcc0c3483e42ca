/*
 * Declares the record that ties one scanner id to one employee number. The typed list of these
 * records accepts only TzePersonalScanner entries on loading.
 */
#pragma once

#include "booking/ZeBase.h"

// A scanner that always belongs to the same employee.
class TzePersonalScanner : public TzeBase
{
    NOX_DECLARE_CLASS()
public:
    TzePersonalScanner() = default;
    TzePersonalScanner(std::string scannerId, int32_t employee)
        : ScannerId(std::move(scannerId)), Employee(employee)
    {}

    void Load(TNoxWriteReader& reader) override;
    void Store(TNoxWriteReader& writer) override;
    std::optional<TColumnEditor> CreateColumnEditor(int column,
                                                    const TzeMasterData& data) const override;
    std::string GetColumnText(int column, const TzeMasterData& data) const override;

    void SetScannerId(const std::string& id) { ScannerId = id; }
    void SetEmployee(int32_t employee) { Employee = employee; }

    std::string ScannerId;
    int32_t Employee = 0;
};

// Its EntryClass, inherited from TzeTypedList, makes Load raise on any entry that is not a
// TzePersonalScanner.
class TzePersonalScannerList : public TzeTypedList<TzePersonalScanner>
{
    NOX_DECLARE_CLASS()
};
