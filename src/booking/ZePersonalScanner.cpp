/*
 * Stores a personal scanner as the base header followed by the employee number and the scanner id,
 * and Load reads them back in that order.
 */
#include "booking/ZePersonalScanner.h"

NOX_DEFINE_CLASS(TzePersonalScanner, TzeBase)
NOX_DEFINE_CLASS(TzePersonalScannerList, TzeBase)

void TzePersonalScanner::Load(TNoxWriteReader& reader)
{
    TzeBase::Load(reader);
    Employee = reader.ReadInteger();
    reader.ReadString(ScannerId);
}

void TzePersonalScanner::Store(TNoxWriteReader& writer)
{
    TzeBase::Store(writer);
    writer.WriteInteger(Employee);
    writer.WriteString(ScannerId);
}
