#pragma once

#include "booking/ZeBase.h"

#include <cstdint>
#include <optional>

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

    // A scan whose scanner stamp was no trustworthy time (booking/
    // ScannerStamp.h) keeps the stamp's raw number instead: its ScanTime is
    // 0, the booking engine passes it over and the scan view shows it with
    // DoubtfulStampReason. Nothing for every other scan.
    std::optional<uint32_t> RawTimeStamp() const { return FRawTimeStamp; }
    void SetRawTimeStamp(uint32_t raw);

    static constexpr uint8_t CurrentVersion = 2;

private:
    // The raw stamp is stored as one entry in the scan's own list, which
    // every version of the file format reads and writes back unchanged: a
    // scan of the same class with RawStampMarker as its code type and the
    // number as eight hex digits in its barcode. A new field would make the
    // files unreadable for the installations not yet updated.
    void TakeRawStampEntry();
    std::optional<uint32_t> FRawTimeStamp;

public:
    static constexpr const char* RawStampMarker = "Zeitstempel des Scanners";
};

// The scan order: time, scanner (letter case ignored), badges first, then
// projects and orders, then the barcode (letter case ignored), then the raw
// stamp (none first), so that two doubtful scans differing only in their
// stamps are two scans. Negative when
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
    // The same for a scan whose stamp is no trustworthy time: kept with its
    // raw stamp and ScanTime 0.
    int AddRawScan(const std::string& scannerId, const std::string& barcode,
                   const std::string& codeType, uint32_t rawStamp);
    // The same for a whole record (its raw stamp kept); an equal scan
    // already there keeps its place and scan is dropped.
    int AddScanRecord(std::unique_ptr<TzeScan> scan);
    // Moves every scan of from into this list as AddScanRecord does; from is
    // left empty.
    void TakeOver(TzeScanList& from);
    // The index of a scan equal to scan (CompareScans 0), or -1. Leaves the
    // list as it is.
    int IndexOfScan(const TzeScan& scan) const;

    // Sorts the whole list into scan order again (the commands "Scanlist neu
    // sortieren" and reorganise). It sorts by time, then scanner ignoring
    // case, and breaks the remaining ties by the rest of the scan order, so
    // that the list is afterwards exactly in the order AddScan searches.
    void Resort();
};
