#include "booking/ZeScan.h"

#include "persist/Text.h"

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
    if (version >= 1)
        reader.ReadString(BookingText);
    // Up to version 1 the three texts were stored as Latin-1; version 1
    // added the booking text, already stored as it is held.
    if (version <= 1) {
        ScannerId = Latin1ToUtf8(ScannerId);
        CodeType = Latin1ToUtf8(CodeType);
        Barcode = Latin1ToUtf8(Barcode);
    }
}

void TzeScan::Store(TNoxWriteReader& writer)
{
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
    return !barcode.empty() && barcode[0] == 'M';
}

bool IsProjectCode(const std::string& barcode)
{
    if (barcode.empty())
        return false;
    char c = barcode[0];
    return c == 'A' || c == 'P' || c == 'a' || c == 'p';
}

} // namespace

int CompareScans(const TzeScan& a, const TzeScan& b)
{
    if (a.ScanTime != b.ScanTime)
        return a.ScanTime < b.ScanTime ? -1 : 1;
    if (int r = CompareTextNoCase(a.ScannerId, b.ScannerId))
        return r;
    bool badgeA = IsBadgeForOrder(a.Barcode), badgeB = IsBadgeForOrder(b.Barcode);
    if (badgeA != badgeB)
        return badgeA ? -1 : 1;
    bool projectA = IsProjectCode(a.Barcode), projectB = IsProjectCode(b.Barcode);
    if (projectA != projectB)
        return projectA ? -1 : 1;
    return CompareTextNoCase(a.Barcode, b.Barcode);
}

int TzeScanList::AddScan(const std::string& scannerId, const std::string& barcode,
                         const std::string& codeType, TDateTime scanTime,
                         const std::string& bookingText)
{
    auto scan = std::make_unique<TzeScan>(scannerId, barcode, codeType, scanTime, bookingText);
    int index = 0;
    const TzeScan& key = *scan;
    if (SearchIndex([&](TNoxPersistent* entry,
                        int) { return CompareScans(key, *static_cast<TzeScan*>(entry)); },
                    index))
        return index;
    Insert(index, std::move(scan));
    return index;
}

void TzeScanList::Resort()
{
    SortBy([](TNoxPersistent* a, TNoxPersistent* b) {
        return CompareScans(*static_cast<TzeScan*>(a), *static_cast<TzeScan*>(b));
    });
}
