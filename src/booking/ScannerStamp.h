#pragma once

#include "persist/DateTime.h"

#include <cstdint>
#include <string>

// The four-byte time stamp a scanner stores with each barcode, read as one
// big-endian 32-bit number: bits 31-26 second, 25-20 minute, 19-15 hour,
// 14-10 day, 9-6 month, 5-0 year - 2000. Here, below the scanner access,
// because a scan whose stamp cannot be trusted keeps the raw number.

// The fields as stored, not checked.
struct TScannerTimeStamp
{
    int Year = 2000, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};
TScannerTimeStamp DecodeScannerStamp(uint32_t raw);

// What a stamp is worth as a scan time.
enum class TStampCheck
{
    Ok,
    // Seconds 60 to 63: the scanner marks its clock as suspect (63), or the
    // value cannot come from a running clock.
    Doubtful,
    // No date and time at all: day 0, month 0 or 13, hour 24, minute 60, a
    // day the month lacks, a year before 2000 or after 2099.
    Impossible
};
TStampCheck CheckScannerStamp(const TScannerTimeStamp& stamp);
// The date and time of a stamp, to the second; false unless the check is Ok.
bool TryScannerStampToDateTime(const TScannerTimeStamp& stamp, TDateTime& result);

// A stamp as the user reads it, every field as stored ("00.13.25 07:58:63"),
// and the raw number behind it ("0C31290E").
std::string ScannerStampText(uint32_t raw);
std::string ScannerStampHex(uint32_t raw);

// Why a scan with a raw stamp has no time.
inline constexpr const char* DoubtfulStampReason = "Uhrzeit des Scanners zweifelhaft";
