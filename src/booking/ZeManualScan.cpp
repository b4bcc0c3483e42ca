/*
 * Reads and writes a manual scan as a versioned record. Store stamps CurrentVersion before the
 * base writes, and Load reads the fields in the same order, filling in or converting what older
 * versions lacked.
 */
#include "booking/ZeManualScan.h"

#include "persist/Text.h"

NOX_DEFINE_CLASS(TzeManualScan, TzeBase)

TzeManualScan::TzeManualScan(int32_t employee, std::string project, std::string costCentre,
                             TDateTime scanTime, std::string bookingText)
    : Employee(employee), Project(std::move(project)), CostCentre(std::move(costCentre)),
      BookingText(std::move(bookingText)), ScanTime(scanTime)
{}

void TzeManualScan::Load(TNoxWriteReader& reader)
{
    TzeBase::Load(reader);
    // The version is known only after the base Load has read the header.
    uint8_t version = GetClassVersion(StaticClass);
    Employee = reader.ReadInteger();
    reader.ReadString(Project);
    reader.ReadString(CostCentre);
    ScanTime = ReadDateTime(reader);
    reader.ReadString(CodeType);
    // Version 0 streams have no booking text, so such scans get the fixed text.
    if (version >= 1)
        reader.ReadString(BookingText);
    else
        BookingText = "manuelle Buchung";
    // Below version 2 the strings were Latin-1. The default text of version 0 is set in UTF-8
    // already, so only a version-1 text is converted.
    if (version < 2) {
        Project = Latin1ToUtf8(Project);
        CostCentre = Latin1ToUtf8(CostCentre);
        CodeType = Latin1ToUtf8(CodeType);
        if (version == 1)
            BookingText = Latin1ToUtf8(BookingText);
    }
}

void TzeManualScan::Store(TNoxWriteReader& writer)
{
    // The version is set before the base Store runs, so the header it writes matches what Load
    // reads back with GetClassVersion.
    SetClassVersion(StaticClass, CurrentVersion);
    TzeBase::Store(writer);
    writer.WriteInteger(Employee);
    writer.WriteString(Project);
    writer.WriteString(CostCentre);
    writer.WriteDouble(ScanTime);
    writer.WriteString(CodeType);
    writer.WriteString(BookingText);
}
