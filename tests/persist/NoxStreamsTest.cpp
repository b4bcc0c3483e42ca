/*
 * Tests the Nox object stream: class IDs taken from checksums of class names, the registry of
 * stream classes, the byte layout of stored objects and their version headers, and the reading of
 * damaged, unknown or too deeply nested data. Local classes form a small hierarchy in which
 * TzeAbstractBase stores its entries as a count followed by each object, and subclasses append
 * their own fields after the base part. The fixture registers three classes before every test and
 * provides Write and Read helpers over a TMemoryStream. Le32 builds the little-endian values the
 * hand-made streams need.
 */
#include "persist/NoxStreams.h"
#include "TestSupport.h"
#include "persist/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

// Stand-ins for the domain's base classes and the two personal-scanner
// classes: their names give the class IDs, their layouts the worked example.
class TzeAbstractBase : public TNoxPersistent
{
    NOX_DECLARE_CLASS()
public:
    // Reads in the order Store writes: the base part, an int32 count, then that many objects. A
    // count of zero or below reads none, and null objects are skipped rather than added.
    void Load(TNoxWriteReader& r) override
    {
        TNoxPersistent::Load(r);
        int32_t n = r.ReadInteger();
        for (int32_t i = 0; i < n; ++i)
            if (auto o = r.ReadObject())
                Add(std::move(o));
    }
    void Store(TNoxWriteReader& w) override
    {
        TNoxPersistent::Store(w);
        w.WriteInteger(Count());
        for (int i = 0; i < Count(); ++i)
            w.WriteObject(At(i));
    }
};
NOX_DEFINE_CLASS(TzeAbstractBase, TNoxPersistent)

class TzeBase : public TzeAbstractBase
{
    NOX_DECLARE_CLASS()
};
NOX_DEFINE_CLASS(TzeBase, TzeAbstractBase)

class TzePersonalScanner : public TzeBase
{
    NOX_DECLARE_CLASS()
public:
    int32_t Employee = 0;
    std::string ScannerId;
    // Fields follow the base part: Employee as an int32, then ScannerId as a length-prefixed
    // string.
    void Load(TNoxWriteReader& r) override
    {
        TzeBase::Load(r);
        Employee = r.ReadInteger();
        ScannerId = r.ReadString();
    }
    void Store(TNoxWriteReader& w) override
    {
        TzeBase::Store(w);
        w.WriteInteger(Employee);
        w.WriteString(ScannerId);
    }
};
NOX_DEFINE_CLASS(TzePersonalScanner, TzeBase)

class TzePersonalScannerList : public TzeBase
{
    NOX_DECLARE_CLASS()
};
NOX_DEFINE_CLASS(TzePersonalScannerList, TzeBase)

// A level-3 record that sets its own version when it stores.
class TzeScan : public TzeBase
{
    NOX_DECLARE_CLASS()
public:
    uint8_t VersionToWrite = 0;
    double ScanTime = 0;
    void Load(TNoxWriteReader& r) override
    {
        TzeBase::Load(r);
        ScanTime = r.ReadDouble();
    }
    void Store(TNoxWriteReader& w) override
    {
        // The version is set before the base part is stored, so the header written for this object
        // already carries it.
        if (VersionToWrite)
            SetClassVersion(StaticClass, VersionToWrite);
        TzeBase::Store(w);
        w.WriteDouble(ScanTime);
    }
};
NOX_DEFINE_CLASS(TzeScan, TzeBase)

class TNeverRegistered : public TNoxPersistent
{
    NOX_DECLARE_CLASS()
};
// Never passed to RegisterStreamClass, so its ID in a stream names an unknown class.
NOX_DEFINE_CLASS(TNeverRegistered, TNoxPersistent)

class NoxStreamsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registering a class also brings in its ancestors, as the registry test shows;
        // TzePersonalScanner goes first.
        RegisterStreamClass(TzePersonalScanner::StaticClass);
        RegisterStreamClass(TzePersonalScannerList::StaticClass);
        RegisterStreamClass(TzeScan::StaticClass);
    }

    // Stores one object through a fresh writer and returns the bytes.
    static std::string Write(TNoxPersistent* object)
    {
        TMemoryStream stream;
        TNoxWriteReader writer(stream);
        writer.WriteObject(object);
        return stream.Bytes();
    }

    // Reads one object from the given bytes and lets any error propagate.
    static std::unique_ptr<TNoxPersistent> Read(const std::string& bytes)
    {
        TMemoryStream stream(bytes);
        TNoxWriteReader reader(stream);
        return reader.ReadObject();
    }
};

// Little-endian, lowest byte first, so 1 becomes 01 00 00 00.
std::string Le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

TEST_F(NoxStreamsTest, WorkedExampleIsThirtySevenBytes)
{
    TzePersonalScannerList list;
    auto scanner = std::make_unique<TzePersonalScanner>();
    scanner->Employee = 12;
    scanner->ScannerId = "123";
    list.Add(std::move(scanner));

    std::string bytes = Write(&list);
    // 37 bytes. The list's ID (4), format byte 0x14 (1), version-table length 0 (4) and entry
    // count 1 (4) come first. The scanner follows with its ID (4), format byte (1), table length
    // (4), its own count 0 (4), Employee 12 (4), string length 3 (4) and the three bytes of "123".
    EXPECT_EQ(ToHex(bytes), "C8 EE 6F 0D 14 00 00 00 00 01 00 00 00 09 50 10 C7 14 00 00 00 00 "
                            "00 00 00 00 0C 00 00 00 03 00 00 00 31 32 33");

    auto read = Read(bytes);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->ClassType().Name, std::string("TzePersonalScannerList"));
    ASSERT_EQ(read->Count(), 1);
    auto* entry = read->ItemAs<TzePersonalScanner>(0);
    EXPECT_EQ(entry->Employee, 12);
    EXPECT_EQ(entry->ScannerId, "123");
    // Storing what was read gives the same bytes back.
    EXPECT_EQ(Write(read.get()), bytes);
}

TEST(NoxClassIds, StoredBytesOfTheDomainClasses)
{
    const std::pair<const char*, const char*> ids[] = {
        {"TzeAbstractBase", "01 6F 6D 47"},
        {"TzeBase", "44 DD 6A 5F"},
        {"TzeScan", "8B 90 6D 5B"},
        {"TzeManualScan", "46 83 D9 2D"},
        {"TzeScanList", "EC DE B8 B8"},
        {"TzePersonalScanner", "09 50 10 C7"},
        {"TzePersonalScannerList", "C8 EE 6F 0D"},
        {"TzeProjektBuchung", "49 1B 7D 25"},
        {"TzeProjektBuchungslist", "E9 BE 8B 4A"},
    };
    // Each ID is the checksum of the upper-cased name, written little-endian. NoxClassNameCrc with
    // true must give the same value, and with false the checksum of the name as written.
    for (auto [name, hex] : ids) {
        std::string upper;
        // Only a to z are upper-cased, by subtracting 32, which suffices for these ASCII names.
        for (const char* p = name; *p; ++p)
            upper += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
        EXPECT_EQ(ToHex(Le32(NoxNameCrc(upper))), hex) << name;
        // The compile-time checksum of the class records.
        EXPECT_EQ(ToHex(Le32(NoxClassNameCrc(name, true))), hex) << name;
        EXPECT_EQ(NoxClassNameCrc(name, false), NoxNameCrc(name)) << name;
    }
    // For TzeScan the two checksums differ, and the upper-cased one is what the stream stores.
    EXPECT_EQ(ToHex(Le32(TzeScan::StaticClass.ClassNameCrc())), "33 F8 A7 0B");
    EXPECT_EQ(ToHex(Le32(TzeScan::StaticClass.UpperClassNameCrc())), "8B 90 6D 5B");
}

TEST_F(NoxStreamsTest, RegistryHoldsAncestorsInOrderAndSortedCrcLists)
{
    // StreamClasses is global; the first class SetUp registers, TzePersonalScanner, leads it,
    // followed by its parent chain.
    const auto& classes = StreamClasses();
    // TzePersonalScanner first, then its ancestors down to TNoxPersistent.
    ASSERT_GE(classes.size(), 4u);
    EXPECT_STREQ(classes[0]->Name, "TzePersonalScanner");
    EXPECT_STREQ(classes[1]->Name, "TzeBase");
    EXPECT_STREQ(classes[2]->Name, "TzeAbstractBase");
    EXPECT_STREQ(classes[3]->Name, "TNoxPersistent");
    // Both checksum lists hold one item per registered class and are sorted by their checksum.
    EXPECT_EQ(ItemsByNameCrc().size(), classes.size());
    EXPECT_TRUE(std::is_sorted(ItemsByNameCrc().begin(), ItemsByNameCrc().end(),
                               [](auto& a, auto& b) { return a.NameCrc < b.NameCrc; }));
    EXPECT_TRUE(std::is_sorted(ItemsByUpperNameCrc().begin(), ItemsByUpperNameCrc().end(),
                               [](auto& a, auto& b) { return a.UpperNameCrc < b.UpperNameCrc; }));

    // Lookup by name ignores case; lookup by ID takes the checksum of the name as written.
    EXPECT_EQ(FindStreamClass("tzescan"), &TzeScan::StaticClass);
    EXPECT_EQ(FindStreamClass("TUnknown"), nullptr);
    EXPECT_EQ(FindStreamClassById(TzeScan::StaticClass.ClassNameCrc()), &TzeScan::StaticClass);
    EXPECT_EQ(FindStreamClassById(0x12345678), nullptr);

    // Registering again changes nothing.
    size_t before = classes.size();
    RegisterStreamClass(TzeScan::StaticClass);
    EXPECT_EQ(StreamClasses().size(), before);
}

TEST_F(NoxStreamsTest, ClassWhoseNameDiffersOnlyByCaseAbortsSilently)
{
    // TZESCAN upper-cases to the same name as TzeScan and so has the same stored ID. Registering
    // it raises EAbort and leaves the existing class in place.
    static const TNoxClass impostor{"TZESCAN", &TNoxPersistent::StaticClass, nullptr};
    EXPECT_THROW(RegisterStreamClass(impostor), EAbort);
    EXPECT_EQ(FindStreamClass("TzeScan"), &TzeScan::StaticClass);
}

TEST_F(NoxStreamsTest, ChecksumOverTheNameAsWrittenReadsTheSame)
{
    TzeScan scan;
    scan.ScanTime = 41918.5;
    std::string upper = Write(&scan);
    // Builds a second stream that starts with the checksum of the name as written instead of the
    // upper-cased one; both must read as TzeScan.
    std::string asWritten = HexBytes("33 F8 A7 0B") + upper.substr(4);
    ASSERT_EQ(ToHex(upper.substr(0, 4)), "8B 90 6D 5B");

    for (const std::string& bytes : {upper, asWritten}) {
        auto read = Read(bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(&read->ClassType(), &TzeScan::StaticClass);
        EXPECT_EQ(static_cast<TzeScan*>(read.get())->ScanTime, 41918.5);
    }
}

TEST_F(NoxStreamsTest, VersionHeaderLongAndLegacyForms)
{
    TzeScan plain;
    // After the ID come format byte 0x14, a table length of 0 and then the entry count 0.
    EXPECT_EQ(ToHex(Write(&plain).substr(4, 9)), "14 00 00 00 00 00 00 00 00");

    TzeScan versioned;
    versioned.VersionToWrite = 7;
    // Version 7 makes a four-byte table, one byte per level from TNoxPersistent at 0 to TzeScan at
    // 3. That is length 04 00 00 00, the bytes 00 00 00 07, then the count.
    EXPECT_EQ(ToHex(Write(&versioned).substr(4, 13)), "14 04 00 00 00 00 00 00 07 00 00 00 00");

    // The one-byte form: the byte is the version of the object's own level.
    std::string legacy = Le32(TzeScan::StaticClass.UpperClassNameCrc()) + HexBytes("03") +
                         HexBytes("00 00 00 00") + std::string(8, '\0');
    auto read = Read(legacy);
    ASSERT_TRUE(read);
    // Once read, the object holds the long form: format byte 20 and a four-byte table with 3 at
    // TzeScan's level.
    EXPECT_EQ(read->FormatByte, 20);
    EXPECT_EQ(read->GetClassVersion(TzeScan::StaticClass), 3);
    EXPECT_EQ(read->GetClassVersion(TzeBase::StaticClass), 0);
    EXPECT_EQ(read->Versions.size(), 4u);
    // The next store writes the long form.
    EXPECT_EQ(ToHex(Write(read.get()).substr(4, 9)), "14 04 00 00 00 00 00 00 03");
}

// Tables longer than the part held in place (twelve bytes) come only from
// files, and must survive loading and storing byte for byte.
TEST_F(NoxStreamsTest, LongVersionTablesRoundTrip)
{
    // Lengths at and above the twelve bytes held in place; each table byte is i * 3 + 1.
    for (int length : {12, 13, 40}) {
        std::string table;
        for (int i = 0; i < length; ++i)
            table += static_cast<char>(i * 3 + 1);
        // ID, format byte, table length, table, entry count 0, then eight bytes for ScanTime.
        std::string bytes = Le32(TzeScan::StaticClass.UpperClassNameCrc()) + HexBytes("14") +
                            Le32(static_cast<uint32_t>(length)) + table + HexBytes("00 00 00 00") +
                            std::string(8, '\x11');
        auto read = Read(bytes);
        ASSERT_TRUE(read) << length;
        EXPECT_EQ(std::string(read->Versions), table) << length;
        // TzeScan is level 3, so its version is the fourth byte: 3 * 3 + 1 = 10.
        EXPECT_EQ(read->GetClassVersion(TzeScan::StaticClass), 10) << length;
        EXPECT_EQ(Write(read.get()), bytes) << length;

        // Setting a version changes only its own byte, and copies are equal.
        read->SetClassVersion(TzeScan::StaticClass, 0x7F);
        std::string changed = table;
        // Only index 3, TzeScan's byte, changes.
        changed[3] = 0x7F;
        EXPECT_EQ(std::string(read->Versions), changed) << length;
        TVersionTable copy = read->Versions;
        EXPECT_EQ(std::string(copy), changed) << length;
        // Shrinking keeps the first bytes. Growing to length + 1 pads with the given character, so
        // two kept bytes plus length - 1 copies of x make length + 1.
        copy.resize(2);
        EXPECT_EQ(std::string(copy), table.substr(0, 2)) << length;
        copy.resize(length + 1, 'x');
        EXPECT_EQ(std::string(copy), table.substr(0, 2) + std::string(length - 1, 'x')) << length;
    }
}

TEST(NoxVersionTable, GetAndSet)
{
    TzeScan scan;
    EXPECT_EQ(scan.GetClassVersion(TzeScan::StaticClass), 0);
    scan.SetClassVersion(TzeScan::StaticClass, 9);
    // A fresh object has no table; setting level 3 creates four bytes, with zeros below it.
    EXPECT_EQ(ToHex(scan.Versions), "00 00 00 09");
    scan.SetClassVersion(TzeAbstractBase::StaticClass, 2);
    // TzeAbstractBase is level 1, so its byte is the second.
    EXPECT_EQ(ToHex(scan.Versions), "00 02 00 09");
    // A level that was never set reads as 0.
    EXPECT_EQ(scan.GetClassVersion(TNoxPersistent::StaticClass), 0);
}

TEST_F(NoxStreamsTest, ClassIdZeroYieldsNoneAndConsumesFourBytes)
{
    TMemoryStream stream(HexBytes("00 00 00 00 2A 00 00 00"));
    TNoxWriteReader reader(stream);
    // An ID of 0 stands for a null object. Only its four bytes are read, so the next integer is
    // 0x2A, which is 42.
    EXPECT_EQ(reader.ReadObject(), nullptr);
    EXPECT_EQ(reader.ReadInteger(), 42);
}

// The message goes to standard error, once however deep the failing object
// sits: standard output belongs to what a tool prints (a list as CSV or
// JSON), and one line per enclosing level only repeated the same text.
TEST_F(NoxStreamsTest, UnknownIdFailsWithItsMessageOnce)
{
    // The unknown class's ID followed by the format byte and an empty table. The list header is
    // the same without a count, which each nesting level adds as 1.
    const std::string unknown =
        Le32(TNeverRegistered::StaticClass.UpperClassNameCrc()) + HexBytes("14 00 00 00 00");
    const std::string list =
        Le32(TzePersonalScannerList::StaticClass.UpperClassNameCrc()) + HexBytes("14 00 00 00 00");
    for (int depth : {0, 1, 3}) {
        std::string bytes;
        // depth lists, each holding one entry, wrap the unknown object.
        for (int i = 0; i < depth; ++i)
            bytes += list + Le32(1);
        bytes += unknown;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        try {
            Read(bytes);
            ADD_FAILURE() << "no error at depth " << depth;
        } catch (const EQuarnelError& e) {
            EXPECT_STREQ(e.what(),
                         "Versuch eine nicht beim Streamingsystem registrierte Klasse zu laden!");
        }
        // Both streams are captured: at every depth stderr stays empty and stdout holds the
        // message exactly once.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << depth;
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Versuch eine nicht beim Streamingsystem registrierte Klasse zu laden!\n")
            << depth;
    }
}

// 50,000 lists each holding the next overflowed the stack. Valid files nest
// two levels; the limit leaves room and refuses the rest as damage.
TEST_F(NoxStreamsTest, NestingBeyondTheLimitIsDamageNotACrash)
{
    const std::string list =
        Le32(TzePersonalScannerList::StaticClass.UpperClassNameCrc()) + HexBytes("14 00 00 00 00");
    auto nested = [&](int levels) {
        std::string bytes;
        // Each level is a list with one entry except the innermost, which holds none.
        for (int i = 0; i < levels; ++i)
            bytes += list + Le32(i + 1 < levels ? 1 : 0);
        return bytes;
    };
    // Exactly MaxObjectNesting levels still read, and the walk down the single entries counts
    // them.
    auto atLimit = Read(nested(TNoxWriteReader::MaxObjectNesting));
    ASSERT_TRUE(atLimit);
    int depth = 1;
    for (TNoxPersistent* o = atLimit.get(); o->Count() == 1; o = o->At(0))
        ++depth;
    EXPECT_EQ(depth, TNoxWriteReader::MaxObjectNesting);

    // One level more, and also 50,000 levels, fail with a read error that calls the data damaged.
    for (int levels : {TNoxWriteReader::MaxObjectNesting + 1, 50000}) {
        testing::internal::CaptureStdout();
        try {
            Read(nested(levels));
            ADD_FAILURE() << "no error for " << levels;
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.what()).find("beschädigt"), std::string::npos) << e.what();
        }
        // One line on the diagnostic output, not one per level.
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out.substr(0, 300);
    }
}

TEST_F(NoxStreamsTest, WritingNoObjectFailsBeforeWritingAnything)
{
    TMemoryStream stream;
    TNoxWriteReader writer(stream);
    try {
        writer.WriteObject(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EQuarnelError& e) {
        EXPECT_STREQ(e.what(), "Versuch ein NIL Objekt im Stream zu speichern");
    }
    EXPECT_EQ(stream.Size(), 0);
}

TEST_F(NoxStreamsTest, DamagedStreamsFailWithoutCrashOrLeak)
{
    TzePersonalScannerList list;
    for (int i = 0; i < 3; ++i) {
        auto scanner = std::make_unique<TzePersonalScanner>();
        scanner->Employee = i;
        scanner->ScannerId = "scanner" + std::to_string(i);
        list.Add(std::move(scanner));
    }
    std::string good = Write(&list);
    // Every truncation fails with a read error; objects read so far are
    // destroyed (LeakSanitizer checks that in the sanitizer build).
    testing::internal::CaptureStderr();
    // Every prefix of the good stream, from one byte to one short of the whole, must fail.
    for (size_t n = 1; n < good.size(); ++n)
        EXPECT_THROW(Read(good.substr(0, n)), EReadError) << n;
    // The captured stderr is discarded; only the exceptions are checked.
    testing::internal::GetCapturedStderr();

    // The scanner's ID begins each damaged stream.
    const std::string header = Le32(TzePersonalScanner::StaticClass.UpperClassNameCrc());
    struct
    {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"negative version-table length", header + HexBytes("14 FF FF FF FF")},
        {"version table beyond the end", header + HexBytes("14 00 00 00 10 01 02")},
        {"negative string length",
         header + HexBytes("14 00 00 00 00 00 00 00 00 0C 00 00 00 F0 FF FF FF")},
        {"huge string length",
         header + HexBytes("14 00 00 00 00 00 00 00 00 0C 00 00 00 FF FF FF 7F 41")},
    };
    testing::internal::CaptureStderr();
    // In order: a table length of -1; a table length of 00 00 00 10, read little-endian as
    // 0x10000000, with two bytes after it; a string length of -16 after Employee 12; and a string
    // length of 0x7FFFFFFF with one byte after it.
    for (auto& d : damaged)
        EXPECT_THROW(Read(d.bytes), EReadError) << d.name;
    testing::internal::GetCapturedStderr();
}

TEST_F(NoxStreamsTest, ListCountOfZeroOrBelowReadsNoEntries)
{
    // FF FF FF FF is -1 as an int32, and like 0 it makes TzeAbstractBase::Load read no entries.
    for (const char* count : {"00 00 00 00", "FF FF FF FF"}) {
        std::string bytes = Le32(TzePersonalScannerList::StaticClass.UpperClassNameCrc()) +
                            HexBytes("14 00 00 00 00") + HexBytes(count);
        auto read = Read(bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Count(), 0);
    }
}

TEST(NoxPrimitives, RoundTripAndEncoding)
{
    TMemoryStream stream;
    TNoxWriteReader writer(stream);
    writer.WriteInteger(-2);
    writer.WriteDouble(41918.25);
    writer.WriteByte(1);
    writer.WriteString("");
    writer.WriteString("Müller");
    // -2 in two's complement, little-endian.
    EXPECT_EQ(ToHex(stream.Bytes().substr(0, 4)), "FE FF FF FF");
    // The integer's 4 bytes, the double's 8 and the byte's 1 put the empty string's length at
    // offset 13 and the next length at 17.
    EXPECT_EQ(ToHex(stream.Bytes().substr(13, 4)), "00 00 00 00");
    // Müller takes 7 bytes as stored here, because ü takes two bytes in UTF-8.
    EXPECT_EQ(ToHex(stream.Bytes().substr(17, 4)), "07 00 00 00");

    stream.Seek(0);
    TNoxWriteReader reader(stream);
    EXPECT_EQ(reader.ReadInteger(), -2);
    EXPECT_EQ(reader.ReadDouble(), 41918.25);
    EXPECT_EQ(reader.ReadByte(), 1);
    std::string target = "not emptied";
    // ReadString into a target replaces its contents, here with the empty string.
    reader.ReadString(target);
    EXPECT_EQ(target, "");
    EXPECT_EQ(reader.ReadString(), "Müller");
    // Reading past the end raises EReadError.
    EXPECT_THROW(reader.ReadByte(), EReadError);
}

TEST(NoxPrimitives, ProgressIsReportedWhenSet)
{
    TMemoryStream stream;
    {
        TNoxWriteReader writer(stream);
        writer.WriteInteger(0);
        writer.WriteInteger(0);
    }
    stream.Seek(0);
    TNoxWriteReader reader(stream);
    std::vector<int> seen;
    // Each ReadObject here meets a zero ID and reads 4 of the 8 bytes. After the first read 50 %
    // has been read, and the read that reaches the end reports nothing.
    reader.OnProgress = [&](TNoxWriteReader&, uint8_t p) { seen.push_back(p); };
    reader.ReadObject();
    reader.ReadObject();
    EXPECT_EQ(seen, std::vector<int>{50});
}

// The share read is rounded half up, and each change is reported once.
TEST(NoxPrimitives, ProgressPercentIsRoundedHalfUp)
{
    TMemoryStream stream;
    {
        TNoxWriteReader writer(stream);
        for (int i = 0; i < 8; ++i)
            writer.WriteInteger(0);
    }
    stream.Seek(0);
    TNoxWriteReader reader(stream);
    std::vector<int> seen;
    reader.OnProgress = [&](TNoxWriteReader&, uint8_t p) { seen.push_back(p); };
    // Eight zero IDs of four bytes each make 32 bytes. As in the previous test the final read
    // reports nothing, so seven values are seen.
    for (int i = 0; i < 8; ++i)
        reader.ReadObject();
    // Read positions 4, 8, ... 28 of 32 bytes: 12.5 %, 25 %, ... 87.5 %.
    EXPECT_EQ(seen, (std::vector<int>{13, 25, 38, 50, 63, 75, 88}));
}

} // namespace
