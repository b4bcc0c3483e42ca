/*
 * Holds single scanner reads and the sorted list they live in. A TzeScan stores its texts after
 * the base data and converts older Latin-1 files on load. It keeps an optional raw scanner stamp
 * as a marker entry inside its own entry list, and Load turns that entry back into FRawTimeStamp.
 * CompareScans defines one order over scans, and TzeScanList uses it to search, insert without
 * duplicates and re-sort. AddScan, AddRawScan and TakeOver all pass through AddScanRecord.
 */
#include "booking/ZeScan.h"

#include "booking/ScannerStamp.h"
#include "persist/Text.h"

#include <charconv>

NOX_DEFINE_CLASS(TzeScan, TzeBase)
NOX_DEFINE_CLASS(TzeScanList, TzeBase)

TzeScan::TzeScan(std::string scannerId, std::string barcode, std::string codeType,
                 TDateTime scanTime, std::string bookingText)
    : ScannerId(std::move(scannerId)), CodeType(std::move(codeType)), ScanTime(scanTime),
      Barcode(std::move(barcode)), BookingText(std::move(bookingText))
{}

void TzeScan::Load(TNoxWriteReader& reader)
{
    TzeBase::Load(reader);
    uint8_t version = GetClassVersion(StaticClass);
    reader.ReadString(ScannerId);
    reader.ReadString(CodeType);
    ScanTime = ReadDateTime(reader);
    reader.ReadString(Barcode);
    // Version 0 files carry no booking text, so BookingText keeps its previous value.
    if (version >= 1)
        reader.ReadString(BookingText);
    // Up to version 1 the three texts were stored as Latin-1; version 1
    // added the booking text, already stored as it is held.
    if (version <= 1) {
        ScannerId = Latin1ToUtf8(ScannerId);
        CodeType = Latin1ToUtf8(CodeType);
        Barcode = Latin1ToUtf8(Barcode);
    }
    // Runs last because the marker entry arrives through the base's load. FRawTimeStamp itself is
    // never written, so this is its only source after reading.
    TakeRawStampEntry();
}

void TzeScan::TakeRawStampEntry()
{
    // Cleared first, so a scan without a valid marker reports no stamp even if it had one before.
    FRawTimeStamp.reset();
    for (int i = 0; i < Count(); ++i) {
        const auto* entry = dynamic_cast<const TzeScan*>(At(i));
        // Skips other classes, other code types and barcodes not exactly eight characters long.
        // from_chars with base 16 must then consume all eight, so "0001E240" gives 123456, while a
        // sign, a 0x prefix or a non-hex digit rejects the entry. The first valid marker wins.
        if (!entry || entry->CodeType != RawStampMarker || entry->Barcode.size() != 8)
            continue;
        uint32_t raw = 0;
        const char* end = entry->Barcode.data() + entry->Barcode.size();
        auto [ptr, ec] = std::from_chars(entry->Barcode.data(), end, raw, 16);
        if (ec == std::errc() && ptr == end) {
            FRawTimeStamp = raw;
            return;
        }
    }
}

void TzeScan::SetRawTimeStamp(uint32_t raw)
{
    // Walks backwards so that deleting an entry does not shift the ones still to be checked. Every
    // earlier marker is removed, which leaves exactly one after the Add.
    for (int i = Count() - 1; i >= 0; --i) {
        const auto* entry = dynamic_cast<const TzeScan*>(At(i));
        if (entry && entry->CodeType == RawStampMarker)
            DeleteAt(i);
    }
    // The marker has an empty scanner id and booking text and ScanTime 0. ScannerStampHex supplies
    // the barcode digits that TakeRawStampEntry reads back.
    Add(std::make_unique<TzeScan>(std::string(), ScannerStampHex(raw), RawStampMarker, 0,
                                  std::string()));
    FRawTimeStamp = raw;
}

void TzeScan::Store(TNoxWriteReader& writer)
{
    // Set before the base writes, so the file is tagged CurrentVersion and the next Load skips the
    // Latin-1 conversion.
    SetClassVersion(StaticClass, CurrentVersion);
    TzeBase::Store(writer);
    writer.WriteString(ScannerId);
    writer.WriteString(CodeType);
    writer.WriteDouble(ScanTime);
    writer.WriteString(Barcode);
    writer.WriteString(BookingText);
}

namespace {

bool IsBadgeForOrder(const std::string& barcode)
{
    // Only an upper-case M counts as a badge here.
    return !barcode.empty() && barcode[0] == 'M';
}

bool IsProjectCode(const std::string& barcode)
{
    // A or P in either case counts as a project code; an empty barcode is neither a badge nor a
    // project.
    if (barcode.empty())
        return false;
    char c = barcode[0];
    return c == 'A' || c == 'P' || c == 'a' || c == 'p';
}

} // namespace

int CompareScans(const TzeScan& a, const TzeScan& b)
{
    // Exact time comes first. Doubtful scans all have ScanTime 0, so they fall through to the
    // later keys.
    if (a.ScanTime != b.ScanTime)
        return a.ScanTime < b.ScanTime ? -1 : 1;
    if (int r = CompareTextNoCase(a.ScannerId, b.ScannerId))
        return r;
    // With equal time and scanner, "M1004" sorts before "P77" because it is a badge, and "p12"
    // sorts before "4711" because it is a project code.
    bool badgeA = IsBadgeForOrder(a.Barcode), badgeB = IsBadgeForOrder(b.Barcode);
    if (badgeA != badgeB)
        return badgeA ? -1 : 1;
    bool projectA = IsProjectCode(a.Barcode), projectB = IsProjectCode(b.Barcode);
    if (projectA != projectB)
        return projectA ? -1 : 1;
    if (int r = CompareTextNoCase(a.Barcode, b.Barcode))
        return r;
    // std::optional ranks an empty value below any stamp, so a scan without a stamp sorts before
    // one with a stamp.
    const std::optional<uint32_t> rawA = a.RawTimeStamp(), rawB = b.RawTimeStamp();
    if (rawA == rawB)
        return 0;
    return rawA < rawB ? -1 : 1;
}

int TzeScanList::AddScan(const std::string& scannerId, const std::string& barcode,
                         const std::string& codeType, TDateTime scanTime,
                         const std::string& bookingText)
{
    return AddScanRecord(
        std::make_unique<TzeScan>(scannerId, barcode, codeType, scanTime, bookingText));
}

int TzeScanList::AddScanRecord(std::unique_ptr<TzeScan> scan)
{
    // barcode refers into scan, which stays owned here until it is moved into the final Insert.
    const std::string& barcode = scan->Barcode;
    // search answers whether an equal scan exists and sets index. When no equal scan exists, index
    // is the position where Insert keeps the order.
    auto search = [this](const TzeScan& key, int& index) {
        return SearchIndex([&](TNoxPersistent* entry,
                               int) { return CompareScans(key, *static_cast<TzeScan*>(entry)); },
                           index);
    };
    int index = 0;
    // An equal scan keeps its place and the new record is dropped, raw stamp included.
    if (search(*scan, index))
        return index;
    // Older versions cut the wage type off a badge scan when they booked it.
    // Read again, the whole badge goes back into that scan instead of
    // standing beside it as a second badge that the cut one would hide.
    if (size_t dollar = barcode.find('$');
        dollar != std::string::npos && dollar > 1 && (barcode[0] == 'M' || barcode[0] == 'm')) {
        // For "M1004$2" the cut form is "M1004"; dollar > 1 requires at least two characters
        // before the $. It is built without a raw stamp, so it only matches a stored cut scan that
        // has none.
        TzeScan cut(scan->ScannerId, barcode.substr(0, dollar), scan->CodeType, scan->ScanTime,
                    scan->BookingText);
        int cutIndex = 0;
        if (search(cut, cutIndex)) {
            // The stored scan is taken out and inserted again because its longer barcode can move
            // it. The incoming record is dropped, and the stored one keeps its own entries.
            std::unique_ptr<TNoxPersistent> stored = Extract(cutIndex);
            auto& storedScan = static_cast<TzeScan&>(*stored);
            storedScan.Barcode = barcode;
            search(storedScan, index);
            Insert(index, std::move(stored));
            return index;
        }
    }
    Insert(index, std::move(scan));
    return index;
}

int TzeScanList::AddRawScan(const std::string& scannerId, const std::string& barcode,
                            const std::string& codeType, uint32_t rawStamp)
{
    auto scan = std::make_unique<TzeScan>(scannerId, barcode, codeType, 0, std::string());
    scan->SetRawTimeStamp(rawStamp);
    return AddScanRecord(std::move(scan));
}

void TzeScanList::TakeOver(TzeScanList& from)
{
    // From the back: the source list does not move its entries each time.
    while (from.Count() > 0) {
        std::unique_ptr<TNoxPersistent> entry = from.Extract(from.Count() - 1);
        // Each scan goes through AddScanRecord, so scans equal to ones already here are dropped
        // and cut badges are completed.
        AddScanRecord(std::unique_ptr<TzeScan>(static_cast<TzeScan*>(entry.release())));
    }
}

int TzeScanList::IndexOfScan(const TzeScan& scan) const
{
    int index = 0;
    const bool found =
        SearchIndexBy([&](const TNoxPersistent* entry,
                          int) { return CompareScans(scan, *static_cast<const TzeScan*>(entry)); },
                      index);
    return found ? index : -1;
}

void TzeScanList::Resort()
{
    // The comparator is the same CompareScans that AddScanRecord and IndexOfScan search by.
    SortBy([](TNoxPersistent* a, TNoxPersistent* b) {
        return CompareScans(*static_cast<TzeScan*>(a), *static_cast<TzeScan*>(b));
    });
}
