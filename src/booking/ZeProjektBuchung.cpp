/*
 * Implements project bookings and their list, which is kept sorted by a key: the 2-second slot of
 * ScanBegin, then the employee. Lookups either halve the list (SearchKey) or gallop from a hint
 * (FindKeyNear), and both hand the result to CompleteOrInsert. CompleteOrInsert fills a missing
 * End on a found booking or inserts a new one in place. MergeInKeyOrder merges a sorted batch in
 * one pass, IsInKeyOrder checks the order, and SetEmployeeOf moves a booking whose key has
 * changed.
 */
#include "booking/ZeProjektBuchung.h"

#include "persist/Text.h"

#include <algorithm>
#include <cmath>

NOX_DEFINE_CLASS(TzeProjektBuchung, TzeBase)
NOX_DEFINE_CLASS(TzeProjektBuchungslist, TzeBase)

TzeProjektBuchung::TzeProjektBuchung(int32_t employee, std::string scannerId, std::string project,
                                     TDateTime scanBegin, TDateTime begin, TDateTime end,
                                     std::string bookingText, std::string costCentre)
    : Employee(employee), Project(std::move(project)), ScanBegin(scanBegin), Begin(begin), End(end),
      BookingText(std::move(bookingText)), CostCentre(std::move(costCentre)),
      ScannerId(std::move(scannerId))
{}

void TzeProjektBuchung::Load(TNoxWriteReader& reader)
{
    TzeBase::Load(reader);
    uint8_t version = GetClassVersion(StaticClass);
    Employee = reader.ReadInteger();
    reader.ReadString(Project);
    Begin = ReadDateTime(reader);
    End = ReadDateTime(reader);
    // The version-1 byte is read and discarded to keep the following fields aligned.
    if (version == 1)
        reader.ReadByte();
    ExportedAt = version >= 2 ? ReadDateTime(reader) : 0;
    // Bookings older than version 3 take Begin as their ScanBegin, and therefore as their key.
    ScanBegin = version >= 3 ? ReadDateTime(reader) : Begin;
    ManuallyValid = version >= 4 ? reader.ReadByte() != 0 : false;
    if (version >= 5)
        reader.ReadString(BookingText);
    else
        BookingText = "Scannerzeit";
    if (version >= 6)
        reader.ReadString(CostCentre);
    if (version >= 8)
        reader.ReadString(ScannerId);
    // Below version 7 the strings were Latin-1. The ASCII default text of versions below 5 passes
    // through unchanged.
    if (version < 7) {
        Project = Latin1ToUtf8(Project);
        BookingText = Latin1ToUtf8(BookingText);
        CostCentre = Latin1ToUtf8(CostCentre);
    }
    // These flags are derived and never stored, so every load starts them cleared.
    IsFirstOfDay = IsLastOfDay = OutsideCoreTime = false;
}

void TzeProjektBuchung::Store(TNoxWriteReader& writer)
{
    SetClassVersion(StaticClass, CurrentVersion);
    TzeBase::Store(writer);
    writer.WriteInteger(Employee);
    writer.WriteString(Project);
    writer.WriteDouble(Begin);
    writer.WriteDouble(End);
    writer.WriteDouble(ExportedAt);
    writer.WriteDouble(ScanBegin);
    writer.WriteByte(ManuallyValid ? 1 : 0);
    writer.WriteString(BookingText);
    writer.WriteString(CostCentre);
    writer.WriteString(ScannerId);
}

bool TzeProjektBuchung::IsIncomplete() const
{
    // A zero Begin or End counts as missing, so an open booking (End 0) is incomplete.
    return Employee <= 0 || Project.empty() || Begin == 0 || End == 0;
}

bool TzeProjektBuchung::IsValid() const
{
    return ManuallyValid ? true : !OutsideCoreTime;
}

namespace {

// Whole days since 30 December 1899 of 1 January 1980 and of 1 January 2100.
constexpr double FirstSlotDay = 29221;
constexpr double EndSlotDay = 73051;
// A slot spans 2000 ms, so a day has 43200 slots. The 43830 days of the range give at most
// 1,893,456,000 slots, which fits in uint32_t.
constexpr int64_t MSecsPerSlot = 2000;

// Orders by slot first, then by employee, answering -1, 0 or 1.
int CompareSlotKeys(uint32_t slotA, int32_t employeeA, uint32_t slotB, int32_t employeeB)
{
    if (slotA != slotB)
        return slotA < slotB ? -1 : 1;
    if (employeeA != employeeB)
        return employeeA < employeeB ? -1 : 1;
    return 0;
}

} // namespace

uint32_t BookingTimeSlot(TDateTime scanBegin)
{
    // Rounded to the millisecond as DecodeDateTime rounds, so that a value a
    // hair before a full second counts as that second.
    if (!std::isfinite(scanBegin))
        return 0;
    double days = std::trunc(scanBegin);
    int64_t ms = TimeOfDayMSecs(scanBegin);
    // When the time of day rounds up to a whole day, it becomes 00:00 of the next date, moving one
    // day away from zero.
    if (ms >= static_cast<int64_t>(MSecsPerDay)) {
        ms -= static_cast<int64_t>(MSecsPerDay);
        days += scanBegin >= 0 ? 1 : -1;
    }
    // Every day outside [1980, 2100), negative values included, gets slot 0. These begins tie on
    // the slot and sort by employee alone.
    if (days < FirstSlotDay || days >= EndSlotDay)
        return 0;
    // Worked example: 1 January 1980 00:00:01 gives 1 + 0 + 1000/2000 = 1, and 00:00:02 gives 2. 2
    // January 1980 00:00:00 gives 1 + 43200 = 43201.
    return 1 + static_cast<uint32_t>(static_cast<int64_t>(days - FirstSlotDay) *
                                         (static_cast<int64_t>(MSecsPerDay) / MSecsPerSlot) +
                                     ms / MSecsPerSlot);
}

int CompareBookingKeys(TDateTime scanBeginA, int32_t employeeA, TDateTime scanBeginB,
                       int32_t employeeB)
{
    // Two begins in the same 2-second slot with the same employee compare as 0, so they are one
    // key.
    return CompareSlotKeys(BookingTimeSlot(scanBeginA), employeeA, BookingTimeSlot(scanBeginB),
                           employeeB);
}

bool TzeProjektBuchungslist::SearchKey(TDateTime scanBegin, int32_t employee, int& index)
{
    const uint32_t slot = BookingTimeSlot(scanBegin);
    return SearchIndexBy(
        [&](const TNoxPersistent* entry, int) {
            auto* b = static_cast<const TzeProjektBuchung*>(entry);
            // Each probe turns the entry's ScanBegin into its slot, so an entry matches when its
            // begin falls in the searched slot.
            return CompareSlotKeys(slot, employee, BookingTimeSlot(b->ScanBegin), b->Employee);
        },
        index);
}

int TzeProjektBuchungslist::AddBooking(int32_t employee, const std::string& scannerId,
                                       const std::string& project, TDateTime scanBegin,
                                       TDateTime begin, TDateTime end,
                                       const std::string& bookingText,
                                       const std::string& costCentre)
{
    int index = 0;
    bool found = SearchKey(scanBegin, employee, index);
    return CompleteOrInsert(found, index, employee, scannerId, project, scanBegin, begin, end,
                            bookingText, costCentre);
}

bool TzeProjektBuchungslist::FindKeyNear(int hint, TDateTime scanBegin, int32_t employee,
                                         int& index) const
{
    const uint32_t slot = BookingTimeSlot(scanBegin);
    // Positive exactly while the entry at i sorts before the searched key.
    auto keyAfter = [&](int i) {
        const TzeProjektBuchung& b = *Item(i);
        return CompareSlotKeys(slot, employee, BookingTimeSlot(b.ScanBegin), b.Employee);
    };
    // The first entry that does not sort before the key lies in [lo, hi]:
    // every entry below lo sorts before it, none from hi on.
    const int count = Count();
    int lo = 0, hi = count;
    // A stale or out-of-range hint, such as -1 or one past the end, is clamped; it only lengthens
    // the gallop.
    int start = std::clamp(hint, 0, count);
    // The entry at the hint sorts before the key, so the answer lies above it. Steps of 1, 2, 4,
    // ... probe upward until an entry does not sort before the key.
    if (start < count && keyAfter(start) > 0) {
        lo = start + 1;
        for (int step = 1; lo < count; step *= 2) {
            // The probe is capped at the last index. If even that entry sorts before the key, lo
            // reaches count and the answer is count.
            int probe = std::min(lo + step - 1, count - 1);
            if (keyAfter(probe) <= 0) {
                hi = probe;
                break;
            }
            lo = probe + 1;
        }
    } else {
        // The answer is at or below start, and the gallop goes downward. Example: hint 10, with
        // the key belonging at 7. Probes 9 and 7 do not sort before it, so hi becomes 7; probe 3
        // does, so lo becomes 4, and the halving then searches [4, 7).
        hi = start;
        for (int step = 1; hi > 0; step *= 2) {
            int probe = std::max(hi - step, 0);
            if (keyAfter(probe) > 0) {
                lo = probe + 1;
                break;
            }
            hi = probe;
        }
    }
    // Lower-bound halving in [lo, hi) ends at the first entry that does not sort before the key.
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (keyAfter(mid) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    index = lo;
    // Found only when that first entry carries exactly the searched key.
    return lo < count && keyAfter(lo) == 0;
}

int TzeProjektBuchungslist::AddBookingNear(int& hint, int32_t employee,
                                           const std::string& scannerId, const std::string& project,
                                           TDateTime scanBegin, TDateTime begin, TDateTime end,
                                           const std::string& bookingText,
                                           const std::string& costCentre)
{
    int index = 0;
    bool found = FindKeyNear(hint, scanBegin, employee, index);
    // The answered index becomes the next call's hint, so the search for an ascending key starts
    // next to the previous booking.
    hint = CompleteOrInsert(found, index, employee, scannerId, project, scanBegin, begin, end,
                            bookingText, costCentre);
    return hint;
}

void TzeProjektBuchungslist::MergeInKeyOrder(
    std::vector<std::unique_ptr<TzeProjektBuchung>> bookings)
{
    if (bookings.empty())
        return;
    // Works on the raw entry vector: each new booking is released into it, and the list then owns
    // it.
    std::vector<TNoxPersistent*>& items = Entries();
    std::vector<TNoxPersistent*> merged;
    merged.reserve(items.size() + bookings.size());
    auto before = [](const TNoxPersistent* a, const TNoxPersistent* b) {
        auto* x = static_cast<const TzeProjektBuchung*>(a);
        auto* y = static_cast<const TzeProjektBuchung*>(b);
        return CompareBookingKeys(x->ScanBegin, x->Employee, y->ScanBegin, y->Employee) < 0;
    };
    size_t i = 0;
    for (auto& booking : bookings) {
        // Copies the existing entries that sort strictly before the new booking. An existing entry
        // with an equal key would land after the new one.
        while (i < items.size() && before(items[i], booking.get()))
            merged.push_back(items[i++]);
        merged.push_back(booking.release());
    }
    // The remaining old entries all sort after the last new booking and are appended unchanged.
    merged.insert(merged.end(), items.begin() + static_cast<std::ptrdiff_t>(i), items.end());
    // After the swap, merged holds only raw pointers that items now holds as well.
    items.swap(merged);
}

int TzeProjektBuchungslist::CompleteOrInsert(bool found, int index, int32_t employee,
                                             const std::string& scannerId,
                                             const std::string& project, TDateTime scanBegin,
                                             TDateTime begin, TDateTime end,
                                             const std::string& bookingText,
                                             const std::string& costCentre)
{
    if (found) {
        TzeProjektBuchung* booking = Item(index);
        // A found booking only gets End, and only when it had none and the call brings one. The
        // call's project, times and texts are dropped, so a repeat call with the same key changes
        // nothing.
        if (booking->End == 0 && end != 0)
            booking->End = end;
        return index;
    }
    // Inserting at the searched index keeps the list in key order.
    Insert(index, std::make_unique<TzeProjektBuchung>(employee, scannerId, project, scanBegin,
                                                      begin, end, bookingText, costCentre));
    return index;
}

bool TzeProjektBuchungslist::IsInKeyOrder(bool& uniqueKeys) const
{
    uniqueKeys = true;
    for (int i = 1; i < Count(); ++i) {
        const TzeProjektBuchung& a = *Item(i - 1);
        const TzeProjektBuchung& b = *Item(i);
        int r = CompareBookingKeys(a.ScanBegin, a.Employee, b.ScanBegin, b.Employee);
        // The first pair out of order ends the check, so uniqueKeys covers only the pairs before
        // it.
        if (r > 0)
            return false;
        if (r == 0)
            uniqueKeys = false;
    }
    return true;
}

void TzeProjektBuchungslist::SetEmployeeOf(TzeProjektBuchung* booking, int32_t employee)
{
    int at = IndexOf(booking);
    // A booking that is not in the list has no order to keep and only gets the new employee.
    if (at < 0) {
        booking->Employee = employee;
        return;
    }
    // The booking is taken out before its key changes, so the search below does not meet it at its
    // old place. Until Insert, owned holds it.
    std::unique_ptr<TNoxPersistent> owned = Extract(at);
    booking->Employee = employee;
    int index = 0;
    // The found flag is ignored: if another booking has the same key, the moved one is inserted at
    // the searched index next to it.
    SearchKey(booking->ScanBegin, employee, index);
    Insert(index, std::move(owned));
}
