/*
 * Tests the stored records of the booking domain and the lists that hold them. TBytes writes each
 * older layout by hand; the RecordsTest fixture reads it with TNoxWriteReader and writes it again,
 * and the result must be the current layout byte for byte. TzeScanList is checked for its sort
 * order, duplicate handling and raw-stamp scans. TzeProjektBuchungslist is checked for its key of
 * two-second slot plus employee, and for search and edit. DomainFilesTest covers saving and
 * loading the list files, with archive backups, failed saves, permissions and the recovery copy.
 * RegisterDomainClasses runs once per suite, before any read.
 */
#include "TestSupport.h"
#include "booking/DomainData.h"
#include "booking/MasterData.h"
#include "booking/ZeScan.h"
#include "persist/Errors.h"
#include "persist/Processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <sys/stat.h>

namespace {

// Builds stream bytes by hand, independent of the writer under test.
class TBytes
{
public:
    // Appends decoded hex bytes, so class IDs and headers can be written as they appear in dumps.
    TBytes& Hex(const std::string& hex)
    {
        FData += HexBytes(hex);
        return *this;
    }
    // Copies the four bytes in host order. The 37-byte example stores its counts little-endian
    // ("01 00 00 00").
    TBytes& Int(int32_t v)
    {
        char b[4];
        std::memcpy(b, &v, 4);
        FData.append(b, 4);
        return *this;
    }
    TBytes& Dbl(double v)
    {
        char b[8];
        std::memcpy(b, &v, 8);
        FData.append(b, 8);
        return *this;
    }
    // A length-prefixed string: a four-byte byte count, not a character count, then the raw bytes
    // with no terminator. Latin-1 and UTF-8 texts therefore differ in length.
    TBytes& Str(const std::string& s)
    {
        Int(static_cast<int32_t>(s.size()));
        FData += s;
        return *this;
    }
    TBytes& Byte(uint8_t v)
    {
        FData += static_cast<char>(v);
        return *this;
    }
    const std::string& Data() const { return FData; }

private:
    std::string FData;
};

// Class IDs as stored, and the frame of a record: version header with the
// own level's version, then an empty list body.
const char* const IdScan = "8B 90 6D 5B";
const char* const IdManualScan = "46 83 D9 2D";
const char* const IdBuchung = "49 1B 7D 25";
const char* const IdScanList = "EC DE B8 B8";
const char* const IdBuchungsList = "E9 BE 8B 4A";

// A negative version writes the short header used for version 0 and has no version byte. Otherwise
// the fixed eight header bytes are followed by the version byte. The trailing Int(0) is the empty
// list body, and record fields are appended after it.
TBytes Record(const char* id, int version)
{
    TBytes b;
    b.Hex(id);
    if (version < 0)
        b.Hex("14 00 00 00 00");
    else
        b.Hex("14 04 00 00 00 00 00 00").Byte(static_cast<uint8_t>(version));
    b.Int(0);
    return b;
}

class RecordsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterDomainClasses(); }

    // Also requires that the reader consumed every byte, so a layout whose fields match but leaves
    // data behind still fails.
    template <class T> static std::unique_ptr<T> Read(const std::string& bytes)
    {
        TMemoryStream stream(bytes);
        TNoxWriteReader reader(stream);
        auto object = reader.ReadObjectAs<T>();
        EXPECT_EQ(stream.Position(), stream.Size()) << "bytes left over";
        return object;
    }
    static std::string Write(TNoxPersistent* object)
    {
        TMemoryStream stream;
        TNoxWriteReader writer(stream);
        writer.WriteObject(object);
        return stream.Bytes();
    }
};

const TDateTime Monday = 41918.0; // 6 October 2014

// The same 37 bytes are the file size the personal-scanner save must produce in
// MissingAndDamagedFiles.
TEST_F(RecordsTest, PersonalScannerListIsTheThirtySevenByteExample)
{
    TzePersonalScannerList list;
    list.Add(std::make_unique<TzePersonalScanner>("123", 12));
    std::string bytes = Write(&list);
    EXPECT_EQ(ToHex(bytes), "C8 EE 6F 0D 14 00 00 00 00 01 00 00 00 09 50 10 C7 14 00 00 00 00 "
                            "00 00 00 00 0C 00 00 00 03 00 00 00 31 32 33");
    auto read = Read<TzePersonalScannerList>(bytes);
    ASSERT_EQ(read->Count(), 1);
    EXPECT_EQ(read->Item(0)->ScannerId, "123");
    EXPECT_EQ(read->Item(0)->Employee, 12);
}

// Version 0 strings are Latin-1 and become UTF-8 on reading, and version 0 has no text. In version
// 1 the text is taken as stored, while the fields before it are still converted. Version 2 is
// UTF-8 throughout.
TEST_F(RecordsTest, ScanLayouts)
{
    const std::string latin1 = "M\xFC"
                               "ller"; // Müller in Latin-1
    struct
    {
        const char* name;
        std::string bytes;
        std::string scanner, codeType, barcode, text;
    } cases[] = {
        {"version 0: strings are Latin-1, no text",
         Record(IdScan, -1).Str("S\xE9").Str("Code 128").Dbl(Monday).Str(latin1).Data(), "Sé",
         "Code 128", "Müller", ""},
        {"version 1: text as stored",
         Record(IdScan, 1).Str("S1").Str("Code 128").Dbl(Monday).Str(latin1).Str("Text ä").Data(),
         "S1", "Code 128", "Müller", "Text ä"},
        {"version 2: UTF-8 throughout",
         Record(IdScan, 2).Str("S1").Str("EAN-13").Dbl(Monday).Str("Müller").Str("ö").Data(), "S1",
         "EAN-13", "Müller", "ö"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scan = Read<TzeScan>(c.bytes);
        ASSERT_TRUE(scan);
        EXPECT_EQ(scan->ScannerId, c.scanner);
        EXPECT_EQ(scan->CodeType, c.codeType);
        EXPECT_EQ(scan->ScanTime, Monday);
        EXPECT_EQ(scan->Barcode, c.barcode);
        EXPECT_EQ(scan->BookingText, c.text);
        // Whatever was read is stored again in the current layout.
        std::string current = Record(IdScan, 2)
                                  .Str(c.scanner)
                                  .Str(c.codeType)
                                  .Dbl(Monday)
                                  .Str(c.barcode)
                                  .Str(c.text)
                                  .Data();
        EXPECT_EQ(ToHex(Write(scan.get())), ToHex(current));
    }
}

// A scan without a trustworthy time keeps the scanner's raw stamp as one
// entry of its own (otherwise empty) list: a scan of the same class, so
// that every version of the file format reads it and writes it back.
TEST_F(RecordsTest, ARawScannerStampRidesInTheScansOwnList)
{
    // Adds a scan with time 0 that carries the stamp. The expected bytes show the stamp as a child
    // scan: empty scanner, RawStampMarker as code type, time 0, and the stamp as eight hex digits
    // in the barcode field.
    TzeScanList list;
    list.AddRawScan("S1", "P1", "Code 128", 0xFC03A90E);
    ASSERT_EQ(list.Count(), 1);
    const std::string child = Record(IdScan, 2)
                                  .Str("")
                                  .Str(TzeScan::RawStampMarker)
                                  .Dbl(0)
                                  .Str("FC03A90E")
                                  .Str("")
                                  .Data();
    // Built by hand because the outer frame has a list count of 1 followed by the child record,
    // where Record always writes 0.
    const std::string expected = TBytes()
                                     .Hex(IdScan)
                                     .Hex("14 04 00 00 00 00 00 00 02")
                                     .Int(1)
                                     .Hex(ToHex(child))
                                     .Str("S1")
                                     .Str("Code 128")
                                     .Dbl(0)
                                     .Str("P1")
                                     .Str("")
                                     .Data();
    EXPECT_EQ(ToHex(Write(list[0])), ToHex(expected));
    auto scan = Read<TzeScan>(expected);
    ASSERT_TRUE(scan);
    ASSERT_TRUE(scan->RawTimeStamp().has_value());
    EXPECT_EQ(*scan->RawTimeStamp(), 0xFC03A90Eu);
    EXPECT_EQ(scan->ScanTime, 0);
    // Column 2 of a raw-stamp scan shows a text derived from the stamp, not from ScanTime 0.
    EXPECT_EQ(scan->GetColumnText(2, TzeMasterData()), "10.04.14 07:00:63 ?");
    EXPECT_EQ(ToHex(Write(scan.get())), ToHex(expected)) << "byte for byte";
    // A plain scan has no raw stamp, whatever its time.
    EXPECT_FALSE(
        Read<TzeScan>(Record(IdScan, 2).Str("S1").Str("Code 128").Dbl(0).Str("P1").Str("").Data())
            ->RawTimeStamp());
}

// Raw scans with the same stamp are one scan. A different stamp, or no stamp, makes a separate
// scan, and IndexOfScan must find each entry at its own index. A stamp not in the list gives -1.
TEST(ScanOrder, RawScansDifferByTheirStamps)
{
    TzeScanList list;
    list.AddRawScan("S1", "P1", "Code 128", 0xFC03A90E);
    list.AddRawScan("S1", "P1", "Code 128", 0xFC03A90E);
    EXPECT_EQ(list.Count(), 1) << "the same raw scan twice is one scan";
    list.AddRawScan("S1", "P1", "Code 128", 0x0C31280E);
    list.AddScan("S1", "P1", "Code 128", 0, "");
    EXPECT_EQ(list.Count(), 3) << "other stamps, or none, are other scans";
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.IndexOfScan(*list[i]), i);
    TzeScan absent("S1", "P1", "Code 128", 0, "");
    absent.SetRawTimeStamp(0x00000001);
    EXPECT_EQ(list.IndexOfScan(absent), -1);
}

// Version 0 has no text, so the default "manuelle Buchung" is read. Versions 0 and 1 store
// Latin-1, which is converted to UTF-8; version 2 stores UTF-8.
TEST_F(RecordsTest, ManualScanLayouts)
{
    struct
    {
        const char* name;
        std::string bytes;
        std::string project, costCentre, text;
    } cases[] = {
        {"version 0",
         Record(IdManualScan, -1)
             .Int(17)
             .Str("P1234/15")
             .Str("Werkst\xE4tte")
             .Dbl(Monday)
             .Str("Code 128")
             .Data(),
         "P1234/15", "Werkstätte", "manuelle Buchung"},
        {"version 1",
         Record(IdManualScan, 1)
             .Int(17)
             .Str("P1234/15")
             .Str("")
             .Dbl(Monday)
             .Str("Code 128")
             .Str("Gr\xFC\xDF"
                  "e")
             .Data(),
         "P1234/15", "", "Grüße"},
        {"version 2",
         Record(IdManualScan, 2)
             .Int(17)
             .Str("P1234/15")
             .Str("Büro")
             .Dbl(Monday)
             .Str("Code 128")
             .Str("Grüße")
             .Data(),
         "P1234/15", "Büro", "Grüße"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scan = Read<TzeManualScan>(c.bytes);
        ASSERT_TRUE(scan);
        EXPECT_EQ(scan->Employee, 17);
        EXPECT_EQ(scan->Project, c.project);
        EXPECT_EQ(scan->CostCentre, c.costCentre);
        EXPECT_EQ(scan->ScanTime, Monday);
        EXPECT_EQ(scan->CodeType, "Code 128");
        EXPECT_EQ(scan->BookingText, c.text);
        std::string current = Record(IdManualScan, 2)
                                  .Int(17)
                                  .Str(c.project)
                                  .Str(c.costCentre)
                                  .Dbl(Monday)
                                  .Str("Code 128")
                                  .Str(c.text)
                                  .Data();
        EXPECT_EQ(ToHex(Write(scan.get())), ToHex(current));
    }
    // The constructor sets CodeType "Code 128" whatever its other arguments.
    TzeManualScan made(5, "P1/15", "", Monday, "x");
    EXPECT_EQ(made.CodeType, "Code 128");
}

TEST_F(RecordsTest, BookingLayoutsOfEveryVersion)
{
    const double begin = Monday + 0.3, end = Monday + 0.6, exported = Monday + 1.5,
                 scanBegin = Monday + 0.29;
    struct TExpected
    {
        double exportedAt, scanBegin;
        bool valid;
        std::string project, text, costCentre, scanner;
    };
    // Each version adds fields: version 1 adds one extra byte that is read into no field, 2 adds
    // ExportedAt, 3 ScanBegin, 4 the ManuallyValid byte, 5 the booking text, 6 the cost centre and
    // 8 the scanner ID. From version 7 the texts are UTF-8.
    auto fields = [&](int version) {
        TBytes b = Record(IdBuchung, version);
        // From version 7 on the texts are UTF-8, before that Latin-1.
        bool utf8 = version >= 7;
        b.Int(1001).Str(utf8 ? "P1234/15ä" : "P1234/15\xE4").Dbl(begin).Dbl(end);
        if (version == 1)
            b.Byte(0xAA);
        if (version >= 2)
            b.Dbl(exported);
        if (version >= 3)
            b.Dbl(scanBegin);
        if (version >= 4)
            b.Byte(1);
        if (version >= 5)
            b.Str(utf8 ? "Montage ü" : "Montage \xFC");
        if (version >= 6)
            b.Str(utf8 ? "Büro" : "B\xFCro");
        if (version >= 8)
            b.Str("12A0B00FF");
        return b.Data();
    };
    for (int version = 0; version <= 8; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        // Fields absent in older versions load as follows: ExportedAt 0, ScanBegin a copy of
        // Begin, and the text "Scannerzeit".
        TExpected x{version >= 2 ? exported : 0,
                    version >= 3 ? scanBegin : begin,
                    version >= 4,
                    "P1234/15ä",
                    version >= 5 ? "Montage ü" : "Scannerzeit",
                    version >= 6 ? "Büro" : "",
                    version >= 8 ? "12A0B00FF" : ""};
        auto b = Read<TzeProjektBuchung>(fields(version));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Employee, 1001);
        EXPECT_EQ(b->Project, x.project);
        EXPECT_EQ(b->Begin, begin);
        EXPECT_EQ(b->End, end);
        EXPECT_EQ(b->ExportedAt, x.exportedAt);
        EXPECT_EQ(b->ScanBegin, x.scanBegin);
        EXPECT_EQ(b->ManuallyValid, x.valid);
        EXPECT_EQ(b->BookingText, x.text);
        EXPECT_EQ(b->CostCentre, x.costCentre);
        EXPECT_EQ(b->ScannerId, x.scanner);
        // These flags are not stored, so a freshly read booking has them all false.
        EXPECT_FALSE(b->IsFirstOfDay || b->IsLastOfDay || b->OutsideCoreTime);
        // Only version 8 is the current layout, and every older one would be written back as
        // version 8.
        if (version == 8) {
            EXPECT_EQ(ToHex(Write(b.get())), ToHex(fields(8)));
        }
    }
}

TEST_F(RecordsTest, OneByteLegacyHeaderGivesTheOwnLevelsVersion)
{
    // Version 2 in the earlier header form: the byte 2 alone.
    std::string bytes = TBytes()
                            .Hex(IdBuchung)
                            .Byte(2)
                            .Int(0)
                            .Int(7)
                            .Str("P1/15")
                            .Dbl(Monday)
                            .Dbl(Monday + 0.1)
                            .Dbl(0)
                            .Data();
    // Under the one-byte header the fields read as version 2 (ExportedAt, but no ScanBegin), and
    // GetClassVersion reports 2 for the booking's own level.
    auto b = Read<TzeProjektBuchung>(bytes);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->ScanBegin, Monday);
    EXPECT_EQ(b->BookingText, "Scannerzeit");
    EXPECT_FALSE(b->ManuallyValid);
    EXPECT_EQ(b->GetClassVersion(TzeProjektBuchung::StaticClass), 2);
}

TEST_F(RecordsTest, ForeignEntryInATypedListFailsTheLoad)
{
    // A scan list frame with one entry whose class is a manual scan must make the load throw. The
    // stderr output of the failed load is captured and dropped.
    std::string bytes =
        TBytes().Hex(IdScanList).Hex("14 00 00 00 00").Int(1).Data() +
        Record(IdManualScan, 2).Int(1).Str("P").Str("").Dbl(0).Str("Code 128").Str("").Data();
    testing::internal::CaptureStderr();
    EXPECT_THROW(Read<TzeScanList>(bytes), EStreamError);
    testing::internal::GetCapturedStderr();
}

// Date-time fields outside the years 1899 to 9999 or not finite come only
// from damaged or crafted files; taken over they made the export write
// garbage. Every date-time field of every record refuses them.
TEST_F(RecordsTest, ImpossibleTimesAreDamage)
{
    // NaN, infinity, two huge magnitudes, the day after 31.12.9999, and 31.12.1898.
    const double bad[] = {std::nan(""),
                          std::numeric_limits<double>::infinity(),
                          1e300,
                          -1e300,
                          EncodeDate(9999, 12, 31) + 1,
                          EncodeDate(1898, 12, 31)};
    auto scan = [](double t) {
        return Record(IdScan, 2).Str("S1").Str("Code 128").Dbl(t).Str("M1").Str("").Data();
    };
    auto manual = [](double t) {
        return Record(IdManualScan, 2)
            .Int(1001)
            .Str("P1234/15")
            .Str("")
            .Dbl(t)
            .Str("Code 128")
            .Str("")
            .Data();
    };
    // Begin, End, ExportedAt or ScanBegin holds the value.
    auto booking = [](double t, int field) {
        // The default values load without error. Index 2 is ExportedAt, where 0 means not set.
        double v[4] = {Monday, Monday + 0.1, 0, Monday};
        v[field] = t;
        return Record(IdBuchung, 8)
            .Int(1001)
            .Str("P1234/15")
            .Dbl(v[0])
            .Dbl(v[1])
            .Dbl(v[2])
            .Dbl(v[3])
            .Byte(0)
            .Str("")
            .Str("")
            .Str("")
            .Data();
    };
    testing::internal::CaptureStderr();
    for (double t : bad) {
        EXPECT_THROW(Read<TzeScan>(scan(t)), EReadError) << t;
        EXPECT_THROW(Read<TzeManualScan>(manual(t)), EReadError) << t;
        for (int field = 0; field < 4; ++field)
            EXPECT_THROW(Read<TzeProjektBuchung>(booking(t, field)), EReadError)
                << t << " in field " << field;
    }
    testing::internal::GetCapturedStderr();
    // The edges of the range and the "not set" 0 load.
    for (double t : {0.0, EncodeDate(1899, 1, 1), EncodeDateTime(9999, 12, 31, 23, 59, 59)}) {
        EXPECT_EQ(Read<TzeScan>(scan(t))->ScanTime, t);
        EXPECT_EQ(Read<TzeManualScan>(manual(t))->ScanTime, t);
        EXPECT_EQ(Read<TzeProjektBuchung>(booking(t, 2))->ExportedAt, t);
    }
}

struct TScanData
{
    std::string ScannerId, Barcode;
    TDateTime ScanTime;
};

TScanData MakeScan(const std::string& scanner, const std::string& barcode, TDateTime t)
{
    return {scanner, barcode, t};
}

// Both scans get the same code type and an empty text, so only scanner, barcode and time decide
// the result.
int Compare(const TScanData& a, const TScanData& b)
{
    TzeScan sa(a.ScannerId, a.Barcode, "Code 128", a.ScanTime, "");
    TzeScan sb(b.ScannerId, b.Barcode, "Code 128", b.ScanTime, "");
    return CompareScans(sa, sb);
}

// The cases show the order: time first, then the scanner ignoring case, then the barcode.
// Capital-M badges come first, then projects in either case, then all other barcodes; within a
// group the text is compared ignoring case.
TEST(ScanOrder, Comparisons)
{
    const TDateTime t = Monday + 0.3;
    struct
    {
        TScanData a, b;
        int expected; // sign
    } cases[] = {
        {MakeScan("S1", "P1", t), MakeScan("S1", "P1", t + OneSecond), -1},
        {MakeScan("ab12", "M1", t), MakeScan("AB12", "M1", t), 0},
        {MakeScan("A", "Z", t), MakeScan("B", "A", t), -1},
        {MakeScan("S1", "M1001", t), MakeScan("S1", "P1234/15", t), -1},
        {MakeScan("S1", "P1234/15", t), MakeScan("S1", "M1001", t), 1},
        {MakeScan("S1", "m1001", t), MakeScan("S1", "P1234/15", t), 1}, // only capital M
        {MakeScan("S1", "a0815/14", t), MakeScan("S1", "E", t), -1},
        {MakeScan("S1", "", t), MakeScan("S1", "E", t), -1},
        {MakeScan("S1", "p1", t), MakeScan("S1", "P1", t), 0},
        {MakeScan("S1", "P1", t), MakeScan("S1", "P2", t), -1},
    };
    for (auto& c : cases) {
        int r = Compare(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because CompareScans may return any magnitude.
        EXPECT_EQ((r > 0) - (r < 0), c.expected) << c.a.Barcode << " vs " << c.b.Barcode;
    }
}

// AddScan returns the index where the scan now sits, or the index of the equal scan already there,
// in which case nothing is added.
TEST(ScanOrder, AddScanKeepsOrderAndDropsDuplicates)
{
    const TDateTime t = Monday + 0.3;
    TzeScanList list;
    EXPECT_EQ(list.AddScan("S1", "P1234/15", "Code 128", t, ""), 0);
    EXPECT_EQ(list.AddScan("S1", "M1001", "Code 128", t, ""), 0); // badge goes first
    EXPECT_EQ(list.AddScan("S1", "E", "Code 128", t - OneSecond, ""), 0);
    EXPECT_EQ(list.Count(), 3);
    // Equal scans: scanner case and code type and text do not count.
    // A lower-case badge sorts as neither badge nor project.
    EXPECT_EQ(list.AddScan("s1", "m1001", "EAN-13", t, "other"), 3);
    EXPECT_EQ(list.AddScan("s1", "M1001", "EAN-13", t, "other"), 1);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list[1]->Barcode, "M1001");
    EXPECT_EQ(list[2]->Barcode, "P1234/15");
    EXPECT_EQ(list[3]->Barcode, "m1001");
}

// Older versions stored a badge without its wage type. The whole badge read
// again replaces that scan; nothing else is taken for a cut form of it.
TEST(ScanOrder, WholeBadgeReplacesItsCutForm)
{
    const TDateTime t = Monday + 0.3;
    TzeScanList list;
    list.AddScan("S1", "M1001", "Code 128", t, "");
    list.AddScan("S1", "M1001#", "Code 128", t, ""); // sorts between cut and whole form
    list.AddScan("S1", "P1234/15", "Code 128", t, "");
    list.AddScan("S2", "M1002", "Code 128", t, "");
    list.AddScan("S1", "M", "Code 128", t + OneSecond, "");
    auto barcodes = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i)
            out.push_back(list[i]->ScannerId + ":" + list[i]->Barcode);
        return out;
    };

    // The cut form "M1001" disappears and the whole badge sits at index 1, after "M1001#", still
    // under scanner text "S1". The count stays five.
    EXPECT_EQ(list.AddScan("s1", "M1001$05", "Code 128", t, ""), 1);
    EXPECT_EQ(barcodes(), (std::vector<std::string>{"S1:M1001#", "S1:M1001$05", "S1:P1234/15",
                                                    "S2:M1002", "S1:M"}));
    // Read once more: the same scan, nothing added.
    EXPECT_EQ(list.AddScan("S1", "M1001$05", "Code 128", t, ""), 1);
    EXPECT_EQ(list.Count(), 5);

    const std::vector<std::string> before = barcodes();
    // Another time or another scanner is another scan; "M$05" has no cut form.
    EXPECT_EQ(list.AddScan("S2", "M1002$05", "Code 128", t + OneSecond, ""), 5);
    EXPECT_EQ(list.AddScan("S3", "M1002$05", "Code 128", t, ""), 4);
    EXPECT_EQ(list.AddScan("S1", "M$05", "Code 128", t + OneSecond, ""), 6);
    EXPECT_EQ(list.Count(), 8);
    const std::vector<std::string> after = barcodes();
    for (const std::string& scan : before)
        EXPECT_NE(std::find(after.begin(), after.end(), scan), after.end()) << scan;
}

TEST(ScanOrder, ResortRestoresTheAddScanOrder)
{
    // Scans of one second on one scanner in every order: after the re-sort
    // the list is exactly what AddScan builds, so a later read-out finds its
    // duplicates and the badge comes before the project.
    std::vector<TScanData> scans;
    // Four time values, two scanners differing in case, and five barcodes across forty scans give
    // many duplicates. The expected list is what AddScan builds from them.
    for (int i = 0; i < 40; ++i) {
        TDateTime t = Monday + 0.3 + (i % 4) * OneSecond;
        std::string scanner = i % 3 ? "S1" : "s2";
        const char* codes[] = {"M1001", "P1234/15", "E", "K4711", "P0002/15"};
        scans.push_back(MakeScan(scanner, codes[i % 5], t));
    }
    TzeScanList expected;
    for (auto& s : scans)
        expected.AddScan(s.ScannerId, s.Barcode, "Code 128", s.ScanTime, "");

    // A fixed seed keeps the twenty shuffles the same on every run.
    std::mt19937 random(42);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(scans.begin(), scans.end(), random);
        TzeScanList list;
        // Adds unsorted and skips duplicates by a linear search, so Resort alone must produce the
        // AddScan order.
        for (auto& s : scans)
            if (list.FirstThat([&](TNoxPersistent* p, int) {
                    auto* scan = static_cast<TzeScan*>(p);
                    return Compare({scan->ScannerId, scan->Barcode, scan->ScanTime}, s) == 0;
                }) == nullptr)
                list.Add(
                    std::make_unique<TzeScan>(s.ScannerId, s.Barcode, "Code 128", s.ScanTime, ""));
        list.Resort();
        ASSERT_EQ(list.Count(), expected.Count());
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(CompareScans(*list[i], *expected[i]), 0) << i;
        // A second read-out of the same scans adds nothing.
        for (auto& s : scans)
            list.AddScan(s.ScannerId, s.Barcode, "Code 128", s.ScanTime, "");
        EXPECT_EQ(list.Count(), expected.Count());
    }
}

// Seconds 0 and 1 share a slot, while 1 and 2 do not. All dates outside 1980 to 2099 tie with each
// other, 1975 with 1979 and 2100 with 1970. The employee only breaks ties within the same slot.
TEST(BookingKey, TwoSecondSlotsAndTheRangeOfYears)
{
    const TDateTime eight = EncodeDateTime(2014, 10, 6, 8, 0, 0);
    struct
    {
        TDateTime a, b;
        int expected;
    } cases[] = {
        {eight, eight + OneSecond, 0},
        {eight + OneSecond, eight + 2 * OneSecond, -1},
        {EncodeDate(1975, 1, 1), EncodeDate(1979, 12, 31), 0},
        {EncodeDate(1979, 12, 31), EncodeDate(1980, 1, 1) + 0.5, -1},
        {EncodeDate(2100, 1, 1), EncodeDate(1970, 1, 1), 0},
        {EncodeDate(2043, 12, 31), EncodeDate(2050, 6, 1), -1}, // past the 31-bit range
    };
    for (auto& c : cases) {
        int r = CompareBookingKeys(c.a, 1, c.b, 1);
        EXPECT_EQ((r > 0) - (r < 0), c.expected) << FormatDateTime("yyyy-mm-dd hh:nn:ss", c.a);
    }
    EXPECT_LT(CompareBookingKeys(eight, 1, eight, 2), 0);
    EXPECT_GT(CompareBookingKeys(eight + 2 * OneSecond, 1, eight, 2), 0);
}

// The key order is defined on the packed date-and-time value; the slots
// must order and tie exactly as it does, also where rounding to the
// millisecond carries into the next second, day or year.
TEST(BookingKey, SlotsOrderAsThePackedDateTime)
{
    // Packs year - 1980, month, day, hour and minute, and halves the seconds; halving is what
    // makes two-second slots. From 2044 on, year - 1980 ≥ 64 sets the top bit, which the 2043
    // against 2050 case covers. Years outside 1980 to 2099 all pack to 0.
    auto packed = [](TDateTime t) -> uint32_t {
        TDateTimeParts p = DecodeDateTime(t);
        if (p.Year < 1980 || p.Year > 2099)
            return 0;
        return static_cast<uint32_t>(p.Year - 1980) << 25 | static_cast<uint32_t>(p.Month) << 21 |
               static_cast<uint32_t>(p.Day) << 16 | static_cast<uint32_t>(p.Hour) << 11 |
               static_cast<uint32_t>(p.Minute) << 5 | static_cast<uint32_t>(p.Second) >> 1;
    };
    // 0.4 ms as a day fraction. One step is below half a millisecond and rounds back, while 3 ×
    // halfMs = 1.2 ms stays in the earlier millisecond.
    const double halfMs = 0.4 / MSecsPerDay;
    std::vector<TDateTime> values = {
        0,
        -1.5,
        EncodeDate(1980, 1, 1) - halfMs, // rounds up into 1980
        EncodeDate(1980, 1, 1) - 3 * halfMs,
        EncodeDate(1980, 1, 1),
        EncodeDate(2100, 1, 1) - halfMs, // rounds up into 2100
        EncodeDate(2100, 1, 1) - 3 * halfMs,
        EncodeDateTime(2099, 12, 31, 23, 59, 58),
        EncodeDateTime(2014, 10, 6, 7, 59, 59) + 999 / MSecsPerDay + halfMs,
        EncodeDateTime(2014, 10, 6, 23, 59, 59) + 999 / MSecsPerDay + halfMs,
        EncodeDateTime(2014, 10, 6, 8, 0, 1),
        EncodeDateTime(2014, 10, 6, 8, 0, 2),
    };
    std::mt19937 rng(16);
    std::uniform_real_distribution<double> anyTime(EncodeDate(1975, 1, 1), EncodeDate(2105, 1, 1));
    for (int i = 0; i < 2000; ++i)
        values.push_back(anyTime(rng));
    // 43200 is the number of two-second slots per day (86400 / 2). A random time is rounded to a
    // slot edge and then moved 0.4 ms to either side.
    for (int i = 0; i < 200; ++i) // just before and after the slots' edges
        values.push_back(std::round(anyTime(rng) * 43200) / 43200 + (i % 2 ? halfMs : -halfMs));
    auto sign = [](auto a, auto b) { return (a > b) - (a < b); };
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j : {size_t{0}, size_t{3}, size_t{4}, size_t{5}, size_t{8}, i * 7919 % n}) {
            TDateTime a = values[i], b = values[j];
            ASSERT_EQ(sign(CompareBookingKeys(a, 1, b, 1), 0), sign(packed(a), packed(b)))
                << FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", a) << " / "
                << FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", b);
        }
}

TEST(BookingList, AddBookingFindsByKeyAndOnlyFillsAMissingEnd)
{
    const TDateTime t = EncodeDateTime(2014, 10, 6, 8, 0, 0);
    TzeProjektBuchungslist list;
    // The fourth argument is the key time. Employee 1 sorts before employee 2 in the same slot,
    // and the booking at t - 0.5 goes before both, giving 1@t-0.5, 1@t, 2@t.
    EXPECT_EQ(list.AddBooking(2, "S1", "P2/15", t, t, 0, "", ""), 0);
    EXPECT_EQ(list.AddBooking(1, "S1", "P1/15", t, t, t + 0.1, "", ""), 0);
    EXPECT_EQ(list.AddBooking(1, "S1", "P3/15", t - 0.5, t - 0.5, 0, "", ""), 0);
    ASSERT_EQ(list.Count(), 3);

    // Same key (same 2-second slot): the open booking gets its end, no more.
    EXPECT_EQ(list.AddBooking(2, "S9", "P9/15", t + OneSecond, t, t + 0.2, "x", "y"), 2);
    EXPECT_EQ(list[2]->Project, "P2/15");
    EXPECT_EQ(list[2]->End, t + 0.2);
    EXPECT_EQ(list[2]->BookingText, "");
    // An end is never overwritten.
    list.AddBooking(2, "S1", "P2/15", t, t, t + 0.3, "", "");
    EXPECT_EQ(list[2]->End, t + 0.2);
    EXPECT_EQ(list.Count(), 3);
}

// The engine's search from a hint must give what the halving gives: the
// same index, the same booking completed, the same place for a new one.
TEST(BookingList, AddBookingNearAnswersAsAddBookingFromAnyHint)
{
    const TDateTime day = EncodeDate(2014, 10, 6);
    std::mt19937 rng(1016);
    // Hints range beyond both ends of the list, including negatives, to test the search from any
    // start.
    std::uniform_int_distribution<int> slot(0, 400), employee(1, 6), hintOf(-3, 700);
    TzeProjektBuchungslist halved, near;
    int hint = 0;
    for (int i = 0; i < 3000; ++i) {
        TDateTime begin = day + slot(rng) * 2 * OneSecond;
        int32_t e = employee(rng);
        TDateTime end = i % 3 ? begin + 0.01 * (i % 7) : 0;
        std::string project = "P" + std::to_string(i) + "/15";
        if (i % 4 == 0)
            hint = hintOf(rng); // anywhere, also outside the list
        int expected = halved.AddBooking(e, "S1", project, begin, begin, end, "", "");
        // AddBookingNear writes its result back into hint, so the next call starts from the last
        // position.
        ASSERT_EQ(near.AddBookingNear(hint, e, "S1", project, begin, begin, end, "", ""), expected)
            << i;
        ASSERT_EQ(hint, expected);
    }
    ASSERT_EQ(near.Count(), halved.Count());
    for (int i = 0; i < near.Count(); ++i) {
        EXPECT_EQ(near[i]->Project, halved[i]->Project);
        EXPECT_EQ(near[i]->End, halved[i]->End);
    }
    bool unique = false;
    // Reports through the out parameter whether all keys are distinct. Appending a copy of the
    // first key at the end breaks the order.
    EXPECT_TRUE(near.IsInKeyOrder(unique));
    EXPECT_TRUE(unique);
    near.Add(std::make_unique<TzeProjektBuchung>(near[0]->Employee, "S1", "P1/15",
                                                 near[0]->ScanBegin, day, day, "", ""));
    EXPECT_FALSE(near.IsInKeyOrder(unique));
}

TEST(BookingList, EmployeeEditKeepsTheKeyOrder)
{
    const TDateTime t = EncodeDateTime(2014, 10, 6, 8, 0, 0);
    TzeProjektBuchungslist list;
    for (int e : {1, 2, 3, 4})
        list.AddBooking(e, "S1", "P1/15", t, t, t + 0.1, "", "");
    // The employee -1 booking's key time is t + 0.01, so the edit moves it by employee only.
    list.AddBooking(-1, "S1", "P1/15", t + 0.01, t, t + 0.1, "", "");
    TzeProjektBuchung* edited = list[4];
    // SetEmployeeOf moves the entry so that the list stays in key order; setting the field
    // directly would leave it out of order.
    list.SetEmployeeOf(edited, 0);
    EXPECT_EQ(edited->Employee, 0);
    list.SetEmployeeOf(list[1], 9);
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_LE(CompareBookingKeys(list[i - 1]->ScanBegin, list[i - 1]->Employee,
                                     list[i]->ScanBegin, list[i]->Employee),
                  0);
    // A later run finds the edited booking under its new key.
    int index;
    // SearchKey sets index to the entry with that key and returns whether it was found.
    ASSERT_TRUE(list.SearchKey(t, 9, index));
    EXPECT_EQ(list[index]->Employee, 9);
    ASSERT_TRUE(list.SearchKey(t + 0.01, 0, index));
    EXPECT_EQ(list[index], edited);
}

// Incomplete means an employee ≤ 0, an empty project, or a begin or end of 0.
TEST(BookingRecord, IncompleteAndValid)
{
    const TDateTime t = Monday + 0.3;
    struct
    {
        int32_t employee;
        std::string project;
        TDateTime begin, end;
        bool incomplete;
    } cases[] = {
        {1001, "P1/15", t, t + 0.1, false}, {0, "P1/15", t, t + 0.1, true},
        {-1, "P1/15", t, t + 0.1, true},    {1001, "", t, t + 0.1, true},
        {1001, "P1/15", 0, t + 0.1, true},  {1001, "P1/15", t, 0, true},
    };
    for (auto& c : cases) {
        TzeProjektBuchung b(c.employee, "S1", c.project, c.begin, c.begin, c.end, "", "");
        EXPECT_EQ(b.IsIncomplete(), c.incomplete) << c.employee << c.project;
    }
    TzeProjektBuchung b;
    // A default booking is valid. OutsideCoreTime makes it invalid unless it is set manually
    // valid.
    EXPECT_TRUE(b.IsValid());
    b.OutsideCoreTime = true;
    EXPECT_FALSE(b.IsValid());
    b.SetManuallyValid(true);
    EXPECT_TRUE(b.IsValid());
}

TEST(BookingRecord, DeleteAtAndDeleteItem)
{
    TzeProjektBuchungslist list;
    for (int e = 1; e <= 3; ++e)
        list.AddBooking(e, "S1", "P1/15", Monday, Monday, 0, "", "");
    TzeProjektBuchung outside;
    // Deleting a booking the list does not hold, or an index past the end, leaves the list as it
    // was.
    list.DeleteItem(&outside);
    list.DeleteAt(3);
    EXPECT_EQ(list.Count(), 3);
    list.DeleteItem(list[1]);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1]->Employee, 3);
}

class DomainFilesTest : public RecordsTest
{
protected:
    // Two scans and one open booking, saved into a fresh temporary folder for each test.
    void SetUp() override
    {
        Scans = std::make_unique<TzeScanList>();
        Bookings = std::make_unique<TzeProjektBuchungslist>();
        Scans->AddScan("12A0B00FF", "M1001", "Code 128", Monday + 0.29, "");
        Scans->AddScan("12A0B00FF", "P1234/15", "Code 128", Monday + 0.3, "");
        Bookings->AddBooking(1001, "12A0B00FF", "P1234/15", Monday + 0.3, Monday + 0.3, 0, "", "");
    }
    void Save(const IClock& clock = SystemClock()) { SaveScanList(File, *Scans, *Bookings, clock); }
    TTempDir Dir;
    std::filesystem::path File = Dir / "Scanlist.bin";
    std::unique_ptr<TzeScanList> Scans;
    std::unique_ptr<TzeProjektBuchungslist> Bookings;
};

// The backups of one second's saves in the folders they made, oldest first.
std::vector<std::string> ArchivedCopies(const std::filesystem::path& dir)
{
    std::vector<std::filesystem::path> folders;
    std::error_code ec;
    // The error_code overload turns a missing Archiv folder into an empty result instead of an
    // exception. Folder names begin with a timestamp, so sorting by name puts the oldest first.
    for (const auto& entry : std::filesystem::directory_iterator(dir / "Archiv", ec))
        folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    std::vector<std::string> copies;
    for (const auto& folder : folders)
        copies.push_back(ReadFileBytes(folder / "Scanlist.bin"));
    return copies;
}

TEST_F(DomainFilesTest, ScanListRoundTripsAndArchivesTheOldFile)
{
    TFixedClock clock(EncodeDateTime(2014, 10, 6, 17, 45, 3));
    Save(clock);
    std::string first = ReadFileBytes(File);
    // The first save has no earlier file, so no archive folder is made.
    EXPECT_FALSE(std::filesystem::exists(Dir / "Archiv")); // nothing to copy yet

    TScanListContent loaded = LoadScanList(File);
    ASSERT_EQ(loaded.Scans->Count(), 2);
    ASSERT_EQ(loaded.Bookings->Count(), 1);
    SaveScanList(File, *loaded.Scans, *loaded.Bookings, clock);
    // Saving unchanged lists rewrites the same bytes and does not archive.
    EXPECT_EQ(ReadFileBytes(File), first); // unchanged lists, same bytes
    EXPECT_FALSE(std::filesystem::exists(Dir / "Archiv")) << "a save that changes nothing";

    // Saves in the same millisecond each leave their own backup.
    Scans->AddScan("12A0B00FF", "E", "Code 128", Monday + 0.6, "");
    Save(clock);
    std::string second = ReadFileBytes(File);
    Scans->AddScan("12A0B00FF", "E", "Code 128", Monday + 0.7, "");
    Save(clock);
    // Each changed save copies the previous file into Archiv first. The name is the clock's time
    // to the millisecond plus the process ID, and a repeat in the same millisecond adds "-2", "-3"
    // and so on.
    EXPECT_EQ(ArchivedCopies(Dir.Path()), (std::vector<std::string>{first, second}));
    const std::string name = "2014-10-06_17-45-03-000_" + std::to_string(CurrentProcessId());
    EXPECT_TRUE(std::filesystem::is_directory(Dir / "Archiv" / name));
    EXPECT_TRUE(std::filesystem::is_directory(Dir / "Archiv" / (name + "-2")));

    // A read-only leftover under the next name does not block a save.
    Scans->AddScan("12A0B00FF", "E", "Code 128", Monday + 0.8, "");
    // Read before saving, so it holds what the next save must archive.
    const std::string third = ReadFileBytes(File);
    std::filesystem::create_directory(Dir / "Archiv" / (name + "-3"));
    WriteFileBytes(Dir / "Archiv" / (name + "-3") / "Scanlist.bin", "old");
    // A read-only folder under the next free name makes the save move on to "-4" and leave "-3"
    // untouched.
    std::filesystem::permissions(Dir / "Archiv" / (name + "-3"), std::filesystem::perms(0555));
    Save(clock);
    EXPECT_EQ(ReadFileBytes(Dir / "Archiv" / (name + "-4") / "Scanlist.bin"), third);
    EXPECT_EQ(ReadFileBytes(Dir / "Archiv" / (name + "-3") / "Scanlist.bin"), "old");
    // Writable again so the temporary folder can be removed.
    std::filesystem::permissions(Dir / "Archiv" / (name + "-3"), std::filesystem::perms(0755));
}

TEST_F(DomainFilesTest, FailedSaveLeavesThePreviousFile)
{
    Save();
    std::string before = ReadFileBytes(File);
    // Writing the second object fails midway: its list holds an absent entry.
    TzeProjektBuchungslist broken;
    // A non-owning list holding a null entry makes writing fail partway through the file. The old
    // file must stay intact, and no temporary file may be left in the folder.
    broken.SetOwnsEntries(false);
    broken.AddReference(nullptr);
    EXPECT_THROW(SaveScanList(File, *Scans, broken), EStreamError);
    EXPECT_EQ(ReadFileBytes(File), before);
    for (auto& entry : std::filesystem::directory_iterator(Dir.Path()))
        EXPECT_TRUE(entry.path().filename() == "Scanlist.bin" ||
                    entry.path().filename() == "Archiv")
            << entry.path();
}

TEST_F(DomainFilesTest, MissingAndDamagedFiles)
{
    // A missing file gives empty lists rather than an error.
    TScanListContent none = LoadScanList(Dir / "nowhere.bin");
    ASSERT_TRUE(none.Scans && none.Bookings);
    EXPECT_EQ(none.Scans->Count(), 0);
    EXPECT_EQ(none.Bookings->Count(), 0);
    std::unique_ptr<TzePersonalScannerList> scanners =
        LoadPersonalScanners(Dir / "PersScanner.bin");
    ASSERT_TRUE(scanners);
    EXPECT_EQ(scanners->Count(), 0);

    scanners->Add(std::make_unique<TzePersonalScanner>("123", 12));
    SavePersonalScanners(Dir / "PersScanner.bin", *scanners);
    EXPECT_EQ(ReadFileBytes(Dir / "PersScanner.bin").size(), 37u);
    EXPECT_EQ(LoadPersonalScanners(Dir / "PersScanner.bin")->Item(0)->Employee, 12);

    // A truncated scan list fails.
    Save();
    std::string bytes = ReadFileBytes(File);
    // Cutting three bytes off the end must make the load throw rather than return partial lists.
    WriteFileBytes(File, bytes.substr(0, bytes.size() - 3));
    testing::internal::CaptureStderr();
    EXPECT_THROW(LoadScanList(File), EReadError);
    testing::internal::GetCapturedStderr();
}

// A directory where a list file belongs is an error, not a missing file:
// read as empty lists it listed an empty installation as fine.
TEST_F(DomainFilesTest, DirectoriesInPlaceOfTheFilesAreErrors)
{
    std::filesystem::create_directory(File);
    std::filesystem::create_directory(Dir / "PersScanner.bin");
    EXPECT_THROW(LoadScanList(File), EFOpenError);
    EXPECT_THROW(ReadScanListFile(File), EFOpenError);
    EXPECT_THROW(LoadPersonalScanners(Dir / "PersScanner.bin"), EFOpenError);
    // The save throws and leaves the directory in place.
    EXPECT_THROW(Save(), EQuarnelError);
    EXPECT_TRUE(std::filesystem::is_directory(File));
}

// The holder of the lock replaces the write-protected file and gives the
// new one its mode in the same step; anybody else is refused.
TEST_F(DomainFilesTest, OnlyTheHolderReplacesAWriteProtectedFile)
{
    Save();
    ASSERT_EQ(::chmod(File.c_str(), 0444), 0);
    const std::string before = ReadFileBytes(File);
    Scans->AddScan("12A0B00FF", "E", "Code 128", Monday + 0.6, "");
    // A plain save refuses a file with mode 0444 and keeps its contents.
    EXPECT_THROW(Save(), EFOpenError);
    EXPECT_EQ(ReadFileBytes(File), before);

    // Passing a mode lets the save replace the write-protected file, and the new file gets exactly
    // that mode, here 0444 again and then 0644.
    SaveScanList(File, *Scans, *Bookings, SystemClock(), std::filesystem::perms(0444));
    struct stat st;
    ASSERT_EQ(::stat(File.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(LoadScanList(File).Scans->Count(), 3);

    Scans->AddScan("12A0B00FF", "E", "Code 128", Monday + 0.7, "");
    SaveScanList(File, *Scans, *Bookings, SystemClock(), std::filesystem::perms(0644));
    ASSERT_EQ(::stat(File.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(LoadScanList(File).Scans->Count(), 4);
}

TEST_F(DomainFilesTest, RecoveryCopyHoldsAllThreeLists)
{
    TzePersonalScannerList scanners;
    scanners.Add(std::make_unique<TzePersonalScanner>("123", 12));
    // A recovery copy is not archived. It holds the scans, the bookings and the personal scanners
    // in that order, so LoadScanList reads its first two lists.
    SaveRecoveryCopy(Dir / RecoveryFileName, *Scans, *Bookings, scanners);
    EXPECT_FALSE(std::filesystem::exists(Dir / "Archiv"));
    TRecoveryContent content = LoadRecoveryCopy(Dir / RecoveryFileName);
    EXPECT_EQ(content.Lists.Scans->Count(), 2);
    EXPECT_EQ(content.Lists.Bookings->Count(), 1);
    ASSERT_EQ(content.PersonalScanners->Count(), 1);
    EXPECT_EQ(content.PersonalScanners->Item(0)->Employee, 12);
    // The first two objects are what Scanlist.bin holds.
    EXPECT_EQ(LoadScanList(Dir / RecoveryFileName).Scans->Count(), 2);
}

} // namespace
