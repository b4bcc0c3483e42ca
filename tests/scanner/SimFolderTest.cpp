/*
 * Checks the scan simulator's text description and the folder it is written to.
 * ParseSimDescription turns a line-based description into a TSimSetup of scanners and registry
 * entries. On bad input it throws a runtime_error naming the offending line. WriteSimSetup writes
 * each scanner to the simulator folder and the entries to a registry file. ReadSimScanner and
 * TFileScannerRegistry read them back, so the round trip is tested from text to files and back.
 */
#include "SimFolder.h"
#include "TestSupport.h"
#include "scanner/ScannerRegistry.h"

#include <gtest/gtest.h>

namespace {

using namespace ScanSim;

TEST(SimDescription, BuildsScannersAndRegistryInLineOrder)
{
    // Indented lines belong to the scanner above them. The top-level registry line adds its own
    // entry between the scanners' entries.
    TSimSetup setup = ParseSimDescription(R"(# two scanners and a stray sub-key
scanner 3 000000012A0B00FF
  clock 2014-04-10 02:03:03
  barcode 2014-04-10 02:03:03 code128 P1234 Ä\x00\\
  fail interrogate -1
registry ODD Barcode Scanner (COMx)
scanner 4 0000000000000004
  key DEV4
  name Barcode Scanner (COM4)
scanner 5 0000000000000005
  noname
scanner 6 0000000000000006
  unlisted
  packet 02 FF
)");
    ASSERT_EQ(setup.Scanners.size(), 4u);
    const TSimScanner& s3 = setup.Scanners[0];
    EXPECT_EQ(s3.Port, 3);
    EXPECT_EQ(ToHex(std::string(s3.DeviceId.begin(), s3.DeviceId.end())),
              "00 00 00 01 2A 0B 00 FF");
    // The clock 2014-04-10 02:03:03 comes out as the time fields 03 03 02, then day 10 as 0A,
    // month 04, and year 14 as 0E.
    EXPECT_EQ(ToHex(std::string(s3.Clock.begin(), s3.Clock.end())), "03 03 02 0A 04 0E");
    ASSERT_EQ(s3.Packets.size(), 1u);
    // L, code ID 5 (Code 128), "P1234 " + Ä as Latin-1 + a zero byte + '\', stamp.
    EXPECT_EQ(ToHex(s3.Packets[0]), "0E 05 50 31 32 33 34 20 C4 00 5C 0C 31 29 0E");
    // A fail line sets the result of one named call; calls not named give nullopt.
    EXPECT_EQ(s3.Failure("interrogate"), -1);
    EXPECT_EQ(s3.Failure("restore"), std::nullopt);
    // A packet line stores its hex bytes exactly as given.
    EXPECT_EQ(ToHex(setup.Scanners[3].Packets.at(0)), "02 FF");

    // Scanner 6 is unlisted and adds no entry, while the registry line adds one, so there are four
    // entries in line order.
    ASSERT_EQ(setup.Registry.size(), 4u);
    // A scanner without key or name gets the sub-key SIM plus its port and a default friendly name
    // ending in its COM port. Noname keeps that sub-key but leaves the name empty.
    EXPECT_EQ(setup.Registry[0].SubKey, "SIM3");
    EXPECT_EQ(setup.Registry[0].FriendlyName, "Opticon USB Code Reader (COM3)");
    EXPECT_EQ(setup.Registry[1].SubKey, "ODD");
    EXPECT_EQ(setup.Registry[1].FriendlyName, "Barcode Scanner (COMx)");
    EXPECT_EQ(setup.Registry[2].SubKey, "DEV4");
    EXPECT_EQ(setup.Registry[2].FriendlyName, "Barcode Scanner (COM4)");
    EXPECT_EQ(setup.Registry[3].SubKey, "SIM5");
    EXPECT_EQ(setup.Registry[3].FriendlyName, std::nullopt);
}

TEST(SimDescription, RejectsWhatItCannotWriteNamingTheLine)
{
    struct TCase
    {
        const char* Text;
        const char* Message; // a part of the error
    };
    const TCase cases[] = {
        {"barcode 2014-04-10 07:00:00 code128 M1", "line 1: 'barcode' before any scanner"},
        {"scanner 3 00112233", "line 1: a device ID needs 8 bytes"},
        {"scanner 3 00112233445566GG", "not a hex digit"},
        {"scanner x 0011223344556677", "not a number"},
        {"scanner 3 0011223344556677\nscanner 3 0011223344556677", "line 2: two scanners on COM3"},
        {"scanner 3 0011223344556677\nbarcode 2014-04-10 07:00:00 code128 €", "ISO-8859-1"},
        {"scanner 3 0011223344556677\nbarcode 2064-04-10 07:00:00 code128 M1", "year 2064"},
        {"scanner 3 0011223344556677\nbarcode 2014-16-10 07:00:00 code128 M1", "month 16"},
        {"scanner 3 0011223344556677\nbarcode 2014-4-10 07:00:00 code128 M1", "yyyy-mm-dd"},
        {"scanner 3 0011223344556677\nbarcode 2014-04-10 07:00:00 code128 A\\q", "backslash"},
        {"scanner 3 0011223344556677\nbarcode 2014-04-10 07:00:00 qrx M1", "not a number"},
        {"scanner 3 0011223344556677\nfail everything -1", "no call 'everything'"},
        {"scanner 3 0011223344556677\npacket 0", "odd number"},
        {"scanner 3 0011223344556677\n\n\nwhatever", "line 4: unknown statement 'whatever'"},
        {"registry A\tB", "no tab"},
    };
    // Every case must throw, and its message must contain the expected part.
    for (const TCase& c : cases) {
        try {
            ParseSimDescription(c.Text);
            ADD_FAILURE() << "accepted: " << c.Text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos)
                << c.Text << " gave: " << e.what();
        }
    }
}

TEST(SimFolder, WritesFilesTheSimulatorAndTheRegistryReadBack)
{
    TTempDir dir;
    TSimSetup setup = ParseSimDescription("scanner 3 000000012A0B00FF\n"
                                          "barcode 2014-04-10 07:00:00 ean13 4006381333931\n"
                                          "fail readdata -7\n"
                                          "registry EXTRA\n");
    // A scanner file left from an earlier setup goes; other files stay.
    TSimScanner old;
    // Only the port is set; the file this writes for COM9 must be gone after the new setup is
    // written.
    old.Port = 9;
    std::filesystem::create_directories(dir / "sim");
    WriteSimScanner(dir / "sim", old);
    WriteFileBytes(dir / "sim" / "notes.txt", "keep");

    WriteSimSetup(setup, dir / "sim", dir / "reg" / "registry.txt");

    EXPECT_FALSE(ReadSimScanner(dir / "sim", 9).has_value());
    EXPECT_EQ(ReadFileBytes(dir / "sim" / "notes.txt"), "keep");
    std::optional<TSimScanner> back = ReadSimScanner(dir / "sim", 3);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->DeviceId, setup.Scanners[0].DeviceId);
    EXPECT_EQ(back->Packets, setup.Scanners[0].Packets);
    EXPECT_EQ(back->Failures, setup.Scanners[0].Failures);

    TFileScannerRegistry registry(dir / "reg" / "registry.txt");
    // The scanner's SIM3 comes before the EXTRA line, in description order, and EXTRA has no
    // friendly name because none was given.
    EXPECT_EQ(registry.SubKeyNames(), (std::vector<std::string>{"SIM3", "EXTRA"}));
    EXPECT_EQ(registry.FriendlyName("SIM3"), "Opticon USB Code Reader (COM3)");
    EXPECT_EQ(registry.FriendlyName("EXTRA"), std::nullopt);
}

TEST(SimFolder, AMalformedScannerFileIsAnErrorNotAnEmptyScanner)
{
    TTempDir dir;
    // A one-byte clock is malformed, so reading must throw rather than return nullopt or a scanner
    // with empty fields.
    WriteFileBytes(SimScannerFile(dir.Path(), 2), "device 0011223344556677\nclock 01\n");
    EXPECT_THROW(ReadSimScanner(dir.Path(), 2), std::runtime_error);
}

} // namespace
