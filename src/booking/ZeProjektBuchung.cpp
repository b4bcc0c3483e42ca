#include "booking/ZeProjektBuchung.h"

#include "persist/Text.h"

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
    if (version == 1)
        reader.ReadByte();
    ExportedAt = version >= 2 ? ReadDateTime(reader) : 0;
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
    if (version < 7) {
        Project = Latin1ToUtf8(Project);
        BookingText = Latin1ToUtf8(BookingText);
        CostCentre = Latin1ToUtf8(CostCentre);
    }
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
    return Employee <= 0 || Project.empty() || Begin == 0 || End == 0;
}

bool TzeProjektBuchung::IsValid() const
{
    return ManuallyValid ? true : !OutsideCoreTime;
}

uint32_t BookingTimeSlot(TDateTime scanBegin)
{
    TDateTimeParts p = DecodeDateTime(scanBegin);
    if (p.Year < 1980 || p.Year > 2099)
        return 0;
    return static_cast<uint32_t>(p.Year - 1980) << 25 | static_cast<uint32_t>(p.Month) << 21 |
           static_cast<uint32_t>(p.Day) << 16 | static_cast<uint32_t>(p.Hour) << 11 |
           static_cast<uint32_t>(p.Minute) << 5 | static_cast<uint32_t>(p.Second) >> 1;
}

int CompareBookingKeys(TDateTime scanBeginA, int32_t employeeA, TDateTime scanBeginB,
                       int32_t employeeB)
{
    uint32_t a = BookingTimeSlot(scanBeginA), b = BookingTimeSlot(scanBeginB);
    if (a != b)
        return a < b ? -1 : 1;
    if (employeeA != employeeB)
        return employeeA < employeeB ? -1 : 1;
    return 0;
}

bool TzeProjektBuchungslist::SearchKey(TDateTime scanBegin, int32_t employee, int& index)
{
    return SearchIndex(
        [&](TNoxPersistent* entry, int) {
            auto* b = static_cast<TzeProjektBuchung*>(entry);
            return CompareBookingKeys(scanBegin, employee, b->ScanBegin, b->Employee);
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
    if (SearchKey(scanBegin, employee, index)) {
        TzeProjektBuchung* found = Item(index);
        if (found->End == 0 && end != 0)
            found->End = end;
        return index;
    }
    Insert(index, std::make_unique<TzeProjektBuchung>(employee, scannerId, project, scanBegin,
                                                      begin, end, bookingText, costCentre));
    return index;
}

void TzeProjektBuchungslist::SetEmployeeOf(TzeProjektBuchung* booking, int32_t employee)
{
    int at = IndexOf(booking);
    if (at < 0) {
        booking->Employee = employee;
        return;
    }
    std::unique_ptr<TNoxPersistent> owned = Extract(at);
    booking->Employee = employee;
    int index = 0;
    SearchKey(booking->ScanBegin, employee, index);
    Insert(index, std::move(owned));
}
