/*
 * Unpacks the scanner's packed stamp into its fields, grades them as a scan time and turns an Ok
 * stamp into a TDateTime; the text and hex forms show any stamp, whatever its grade.
 */
#include "booking/ScannerStamp.h"

#include <cstdio>

TScannerTimeStamp DecodeScannerStamp(uint32_t raw)
{
    TScannerTimeStamp t;
    t.Second = static_cast<int>(raw >> 26 & 63);
    t.Minute = static_cast<int>(raw >> 20 & 63);
    t.Hour = static_cast<int>(raw >> 15 & 31);
    t.Day = static_cast<int>(raw >> 10 & 31);
    t.Month = static_cast<int>(raw >> 6 & 15);
    // Example: raw 0xFC000000 gives second 63, every other field 0 and year 2000.
    t.Year = 2000 + static_cast<int>(raw & 63);
    return t;
}

TStampCheck CheckScannerStamp(const TScannerTimeStamp& stamp)
{
    TDateTime date = 0;
    TDateTime time = 0;
    // The date is tested first, so that stamp, second 63 with day 0, is Impossible rather than
    // Doubtful.
    if (stamp.Year < 2000 || stamp.Year > 2099 ||
        !TryEncodeDate(stamp.Year, stamp.Month, stamp.Day, date))
        return TStampCheck::Impossible;
    // Only with hour 0 to 23 and minute 0 to 59; otherwise the time check below decides.
    if (stamp.Second >= 60 && stamp.Second <= 63 && stamp.Hour >= 0 && stamp.Hour <= 23 &&
        stamp.Minute >= 0 && stamp.Minute <= 59)
        return TStampCheck::Doubtful;
    if (!TryEncodeTime(stamp.Hour, stamp.Minute, stamp.Second, 0, time))
        return TStampCheck::Impossible;
    return TStampCheck::Ok;
}

bool TryScannerStampToDateTime(const TScannerTimeStamp& stamp, TDateTime& result)
{
    // The check has passed, so the encode results below need no test.
    if (CheckScannerStamp(stamp) != TStampCheck::Ok)
        return false;
    TDateTime date = 0;
    TDateTime time = 0;
    TryEncodeDate(stamp.Year, stamp.Month, stamp.Day, date);
    TryEncodeTime(stamp.Hour, stamp.Minute, stamp.Second, 0, time);
    result = date + time;
    return true;
}

std::string ScannerStampText(uint32_t raw)
{
    const TScannerTimeStamp t = DecodeScannerStamp(raw);
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d %02d:%02d:%02d", t.Day, t.Month, t.Year % 100,
                  t.Hour, t.Minute, t.Second);
    return text;
}

std::string ScannerStampHex(uint32_t raw)
{
    char text[12];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(raw));
    return text;
}
