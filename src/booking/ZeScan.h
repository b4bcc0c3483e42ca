#pragma once

#include "booking/ZeBase.h"

// One barcode read by a scanner (or imported), with its time.
class TzeScan : public TzeBase
{
    NOX_DECLARE_CLASS()
public:
    TzeScan() = default;
    TzeScan(std::string scannerId, std::string barcode, std::string codeType, TDateTime scanTime,
            std::string bookingText);

    void Load(TNoxWriteReader& reader) override;
    void Store(TNoxWriteReader& writer) override;
    std::string GetColumnText(int column, const TzeMasterData& data) const override;

    std::string ScannerId;
    std::string CodeType;
    TDateTime ScanTime = 0;
    std::string Barcode;
    std::string BookingText;

    static constexpr uint8_t CurrentVersion = 2;
};

// The scan order: time, scanner (letter case ignored), badges first, then
// projects and orders, then the barcode (letter case ignored). Negative when
// a sorts before b; 0 means the scans are equal.
int CompareScans(const TzeScan& a, const TzeScan& b);

// All scans, kept in scan order.
class TzeScanList : public TzeTypedList<TzeScan>
{
    NOX_DECLARE_CLASS()
public:
    // Inserts a new scan at its place in scan order unless an equal scan is
    // there already. Answers the index of the new or the equal scan. A badge
    // with a wage type ("M1004$2") replaces the same badge that an older
    // version stored cut ("M1004", same time and scanner).
    int AddScan(const std::string& scannerId, const std::string& barcode,
                const std::string& codeType, TDateTime scanTime, const std::string& bookingText);

    // Sorts the whole list into scan order again (the commands "Scanlist neu
    // sortieren" and reorganise). It sorts by time, then scanner ignoring
    // case, and breaks the remaining ties by the rest of the scan order, so
    // that the list is afterwards exactly in the order AddScan searches.
    void Resort();
};
