// The object streams' older layouts as golden files, one folder per case
// under data/layouts: input.hex (the stored bytes, hex with # comments),
// loaded.txt (the fields as read), saved.hex (the object stored again, in
// the current layout).

#include "TestSupport.h"
#include "booking/DomainData.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const fs::path LayoutsDir = fs::path(QUARNEL_BOOKING_TESTDATA) / "layouts";

// The bytes of a hex file: '#' starts a comment up to the line's end.
std::string ReadHexFile(const fs::path& file)
{
    std::ifstream in(file);
    std::string line, hex;
    while (std::getline(in, line))
        hex += line.substr(0, line.find('#')) + ' ';
    return HexBytes(hex);
}

std::string Number(double value)
{
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : "?";
}

// The fields of a loaded object as loaded.txt holds them; entries of a
// list follow, indented.
void Describe(const TNoxPersistent& object, const std::string& indent, std::ostringstream& out)
{
    out << indent << object.ClassType().Name << '\n';
    const std::string field = indent + "  ";
    if (const auto* scan = dynamic_cast<const TzeScan*>(&object)) {
        out << field << "ScannerId=" << scan->ScannerId << '\n'
            << field << "CodeType=" << scan->CodeType << '\n'
            << field << "ScanTime=" << Number(scan->ScanTime) << '\n'
            << field << "Barcode=" << scan->Barcode << '\n'
            << field << "BookingText=" << scan->BookingText << '\n';
    } else if (const auto* manual = dynamic_cast<const TzeManualScan*>(&object)) {
        out << field << "Employee=" << manual->Employee << '\n'
            << field << "Project=" << manual->Project << '\n'
            << field << "CostCentre=" << manual->CostCentre << '\n'
            << field << "ScanTime=" << Number(manual->ScanTime) << '\n'
            << field << "CodeType=" << manual->CodeType << '\n'
            << field << "BookingText=" << manual->BookingText << '\n';
    } else if (const auto* booking = dynamic_cast<const TzeProjektBuchung*>(&object)) {
        out << field << "Employee=" << booking->Employee << '\n'
            << field << "Project=" << booking->Project << '\n'
            << field << "Begin=" << Number(booking->Begin) << '\n'
            << field << "End=" << Number(booking->End) << '\n'
            << field << "ExportedAt=" << Number(booking->ExportedAt) << '\n'
            << field << "ScanBegin=" << Number(booking->ScanBegin) << '\n'
            << field << "ManuallyValid=" << booking->ManuallyValid << '\n'
            << field << "BookingText=" << booking->BookingText << '\n'
            << field << "CostCentre=" << booking->CostCentre << '\n'
            << field << "ScannerId=" << booking->ScannerId << '\n';
    }
    for (int i = 0; i < object.Count(); ++i)
        Describe(*object.At(i), field, out);
}

TEST(LayoutFiles, EachOlderLayoutLoadsAndIsStoredInTheCurrentOne)
{
    RegisterDomainClasses();
    std::set<std::string> cases;
    for (const auto& entry : fs::directory_iterator(LayoutsDir))
        if (entry.is_directory())
            cases.insert(entry.path().filename().string());
    // Scans 0 to 2, manual scans 0 and 1, bookings 0 to 8 and the one-byte
    // header, a list of mixed entries: a folder gone missing fails here.
    EXPECT_EQ(cases.size(), 16u);
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        const fs::path dir = LayoutsDir / name;
        TMemoryStream stream(ReadHexFile(dir / "input.hex"));
        TNoxWriteReader reader(stream);
        std::unique_ptr<TNoxPersistent> object = reader.ReadObject();
        ASSERT_TRUE(object);
        EXPECT_EQ(stream.Position(), stream.Size()) << "bytes left over";
        std::ostringstream loaded;
        Describe(*object, "", loaded);
        EXPECT_EQ(loaded.str(), ReadFileBytes(dir / "loaded.txt"));

        TMemoryStream saved;
        TNoxWriteReader writer(saved);
        writer.WriteObject(object.get());
        EXPECT_EQ(ToHex(saved.Bytes()), ToHex(ReadHexFile(dir / "saved.hex")));
    }
}

} // namespace
