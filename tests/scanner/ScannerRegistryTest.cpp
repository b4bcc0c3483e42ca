/*
 * Tests the two scanner registries that list sub-keys and give each one a friendly name. One reads
 * a text file line by line; the other walks a USB devices folder laid out as sysfs lays it out.
 * The file cases are table-driven: each writes a fresh file, then checks the sub-key order,
 * OpenSubKey and FriendlyName against the same index. The sysfs fixture builds a fake device tree
 * whose tty nodes become COM port numbers, and PortOfTtyName and TtyNameOfPort are checked as a
 * round trip. ScannerDeviceNode and DefaultScannerRegistry are then checked to follow
 * QUARNEL_SCANNER_REGISTRY, which TScopedEnv sets for one scope at a time.
 */
#include "scanner/ScannerRegistry.h"
#include "ScannerTestSupport.h"
#include "scanner/ScannerPorts.h"

#include <gtest/gtest.h>

namespace {

using TNames = std::vector<std::string>;

// A missing file yields no list at all (nullopt), while an empty file yields an empty list; the
// walk tells "no key" from "empty key" by this difference.
TEST(FileScannerRegistry, MissingFileIsAKeyThatCannotBeOpened)
{
    TTempDir dir;
    TFileScannerRegistry registry(dir / "none.txt");
    EXPECT_FALSE(registry.SubKeyNames().has_value());
}

TEST(FileScannerRegistry, ReadsSubKeysAndFriendlyNamesInFileOrder)
{
    struct TCase
    {
        const char* Name;
        std::string File;
        TNames SubKeys;
        std::vector<std::optional<std::string>> FriendlyNames;
    };
    // Each row gives file contents, the sub-keys expected in file order, and the friendly name of
    // the sub-key at the same index, where nullopt means the line had no tab. For example,
    // "K1\nK2\tX (COM1)" gives K1 without a name and K2 named "X (COM1)"; only the text between
    // the first and second tab is the name.
    const TCase cases[] = {
        {"empty file", "", {}, {}},
        {"comments and blank lines only", "# scanners\n\n#\tx\n", {}, {}},
        {"two sub-keys",
         "B7\tOpticon USB Code Reader (COM3)\nA1\tBarcode Scanner (COM4)\n",
         {"B7", "A1"},
         {"Opticon USB Code Reader (COM3)", "Barcode Scanner (COM4)"}},
        {"no tab: no friendly name", "K1\nK2\tX (COM1)", {"K1", "K2"}, {std::nullopt, "X (COM1)"}},
        {"empty value after the tab", "K1\t\n", {"K1"}, {""}},
        {"CR LF line ends", "K1\tA\r\nK2\r\n", {"K1", "K2"}, {"A", std::nullopt}},
        {"a second tab starts the device node", "K1\tA\t/dev/x\tB\n", {"K1"}, {"A"}},
        {"the first of two equal names counts", "K1\tA\nK1\tB\n", {"K1"}, {"A"}},
        {"UTF-8 kept", "Gerät\tScanner (COM5)\n", {"Gerät"}, {"Scanner (COM5)"}},
        {"comment between entries", "K1\tA\n# K9\tZ\nK2\tB\n", {"K1", "K2"}, {"A", "B"}},
    };
    for (const TCase& c : cases) {
        // A new temporary directory per case keeps one case's file from being read by the next.
        TTempDir dir;
        WriteFileBytes(dir / "registry.txt", c.File);
        TFileScannerRegistry registry(dir / "registry.txt");
        std::optional<TNames> names = registry.SubKeyNames();
        // ASSERT returns from the whole test, so a failing case here also skips the cases after
        // it.
        ASSERT_TRUE(names.has_value()) << c.Name;
        EXPECT_EQ(*names, c.SubKeys) << c.Name;
        // The loop is bounded by both sizes so that a result shorter than expected cannot index
        // past it; the EXPECT_EQ above already reports the mismatch.
        for (std::size_t i = 0; i < c.SubKeys.size() && i < names->size(); ++i) {
            EXPECT_TRUE(registry.OpenSubKey(c.SubKeys[i])) << c.Name;
            EXPECT_EQ(registry.FriendlyName(c.SubKeys[i]), c.FriendlyNames[i]) << c.Name;
        }
        // An absent key cannot be opened in every case, including the empty file.
        EXPECT_FALSE(registry.OpenSubKey("not there")) << c.Name;
    }
}

// A fake sysfs tree: USB devices with vendor and product files and their
// interfaces' tty nodes.
class SysfsScannerRegistry : public ::testing::Test
{
protected:
    // Each device folder gets idVendor and idProduct files with a trailing newline. Each
    // (interface, tty) pair adds a node, for example ("1.0", "ttyACM3") on "1-2" gives
    // 1-2/1-2:1.0/tty/ttyACM3, and ("1.0", "ttyUSB0") on "2-2" gives
    // 2-2/2-2:1.0/ttyUSB0/tty/ttyUSB0.
    void AddDevice(const std::string& name, const std::string& vendor, const std::string& product,
                   const std::vector<std::pair<std::string, std::string>>& ttys = {})
    {
        auto dir = Devices() / name;
        std::filesystem::create_directories(dir);
        WriteFileBytes(dir / "idVendor", vendor + "\n");
        WriteFileBytes(dir / "idProduct", product + "\n");
        // cdc_acm puts its node in the interface's tty folder, usb-serial
        // (the opticon driver) a port device in the interface folder.
        for (const auto& [iface, tty] : ttys)
            std::filesystem::create_directories(tty.rfind("ttyUSB", 0) == 0
                                                    ? dir / (name + ":" + iface) / tty / "tty" / tty
                                                    : dir / (name + ":" + iface) / "tty" / tty);
    }
    // The registry is built from Dir.Path() and looks below bus/usb/devices, so all devices go
    // here.
    std::filesystem::path Devices() const { return Dir / "bus" / "usb" / "devices"; }

    TTempDir Dir;
};

TEST_F(SysfsScannerRegistry, FindsTheScannersAndNamesTheirPortsAsWindowsWould)
{
    // Only the vendor and product pair 065a/0009 is a scanner; the second device shows that an
    // upper-case vendor id still matches.
    AddDevice("3-1", "065a", "0009", {{"1.0", "ttyACM12"}});
    AddDevice("1-2", "065A", "0009", {{"1.0", "ttyACM3"}});
    AddDevice("1-3", "065a", "0001", {{"1.0", "ttyACM0"}}); // another product
    AddDevice("2-4", "1d6b", "0009", {{"1.0", "ttyACM1"}}); // another vendor
    AddDevice("2-1", "065a", "0009");                       // no driver bound yet
    AddDevice("2-2", "065a", "0009", {{"1.0", "ttyUSB0"}}); // the opticon driver
    AddDevice("2-3", "065a", "0009", {{"1.0", "ttyS0"}});   // neither driver's node
    // An interface entry beside the devices is no device.
    std::filesystem::create_directories(Devices() / "1-2:1.0");

    TSysfsScannerRegistry registry(Dir.Path());
    std::optional<TNames> names = registry.SubKeyNames();
    ASSERT_TRUE(names.has_value());
    // Sub-keys come sorted by name, not in creation order. Every matching device is listed, even
    // with no tty (2-1) or with a node of neither driver (2-3), while other products, other
    // vendors and the interface entry "1-2:1.0" are left out.
    EXPECT_EQ(*names, (TNames{"1-2", "2-1", "2-2", "2-3", "3-1"}));
    // ttyACM3 becomes port 3 and ttyACM12 becomes port 12, written as "(COMn)" after the scanner's
    // product text.
    EXPECT_EQ(registry.FriendlyName("1-2"), "Opticon USB Code Reader (COM3)");
    EXPECT_EQ(registry.FriendlyName("3-1"), "Opticon USB Code Reader (COM12)");
    // Listed devices without a usable node have no friendly name, so the walk passes them over.
    EXPECT_EQ(registry.FriendlyName("2-1"), std::nullopt);
    // ttyUSB nodes are numbered from 1000, so ttyUSB0 is port 1000.
    EXPECT_EQ(registry.FriendlyName("2-2"), "Opticon USB Code Reader (COM1000)");
    EXPECT_EQ(registry.FriendlyName("2-3"), std::nullopt);
    EXPECT_TRUE(registry.OpenSubKey("1-2"));
    EXPECT_FALSE(registry.OpenSubKey("9-9"));
    // Names that lead out of the devices folder are refused, both for opening and for naming.
    EXPECT_FALSE(registry.OpenSubKey("../devices"));
    EXPECT_EQ(registry.FriendlyName("../../bus"), std::nullopt);
}

TEST_F(SysfsScannerRegistry, TakesTheLowestNodeOfADeviceWithSeveralInterfaces)
{
    // The interfaces are given with the higher port first, yet port 5 is chosen: the lowest port
    // wins whatever the folder order.
    AddDevice("1-1", "065a", "0009", {{"1.2", "ttyACM7"}, {"1.0", "ttyACM5"}});
    TSysfsScannerRegistry registry(Dir.Path());
    EXPECT_EQ(registry.FriendlyName("1-1"), "Opticon USB Code Reader (COM5)");
}

TEST_F(SysfsScannerRegistry, NoScannerPluggedInIsAMissingKey)
{
    // A tree without a matching device and a root that does not exist both give nullopt, the same
    // "missing key" the file registry gives for a missing file.
    AddDevice("1-3", "046d", "c52b", {{"1.0", "ttyACM0"}});
    EXPECT_FALSE(TSysfsScannerRegistry(Dir.Path()).SubKeyNames().has_value());
    EXPECT_FALSE(TSysfsScannerRegistry(Dir / "nothing").SubKeyNames().has_value());
}

TEST_F(SysfsScannerRegistry, EveryPortNamesOneNodeBothWays)
{
    // ttyUSB3 is port 1003 and ttyACM3 is port 3; since 3 < 1003, the ACM node names the device.
    AddDevice("1-1", "065a", "0009", {{"1.0", "ttyUSB3"}, {"1.1", "ttyACM3"}});
    TSysfsScannerRegistry registry(Dir.Path());
    // ACM numbers are the lower ports: the lowest port of the device wins.
    EXPECT_EQ(registry.FriendlyName("1-1"), "Opticon USB Code Reader (COM3)");
    struct TCase
    {
        const char* Tty;
        std::optional<int> Port;
    };
    // ttyACMn maps to n and ttyUSBn maps to 1000 + n, for n from 0 to 999. ttyUSB1000 would reach
    // 2000 and is refused, as are a missing number, a sign, a space and any other prefix.
    const TCase cases[] = {{"ttyACM0", 0},
                           {"ttyACM3", 3},
                           {"ttyACM999", 999},
                           {"ttyUSB0", 1000},
                           {"ttyUSB17", 1017},
                           {"ttyUSB999", 1999},
                           {"ttyUSB1000", std::nullopt},
                           {"ttyACM", std::nullopt},
                           {"ttyUSB-1", std::nullopt},
                           {"ttyS0", std::nullopt},
                           {"ttyACM 1", std::nullopt}};
    for (const TCase& c : cases) {
        EXPECT_EQ(PortOfTtyName(c.Tty), c.Port) << c.Tty;
        // Only valid ports are checked in reverse, for example 1017 back to "ttyUSB17".
        if (c.Port) {
            EXPECT_EQ(TtyNameOfPort(*c.Port), c.Tty);
        }
    }
    // Valid ports run from 0 to 1999, so -1 and 2000 have no tty.
    EXPECT_EQ(TtyNameOfPort(-1), std::nullopt);
    EXPECT_EQ(TtyNameOfPort(2000), std::nullopt);
}

// A third column in the registry file gives the port's node outright. Without one, or when the
// friendly name is not a scanner's, the node comes from the port: 1002 gives /dev/ttyUSB2 and 6
// gives /dev/ttyACM6. Row D shows that the "Barcode Scanner" name counts as a scanner's.
TEST(ScannerDeviceNode, TheRegistryFileNamesANodeElseTheTtyOfThePort)
{
    TTempDir dir;
    WriteFileBytes(dir / "reg.txt", "A\tOpticon USB Code Reader (COM5)\t/dev/scanner-werkstatt\n"
                                    "B\tBarcode Scanner (COM1002)\n"
                                    "C\tSomething else (COM6)\t/dev/other\n"
                                    "D\tBarcode Scanner (COM7)\t/dev/pts/9\n");
    {
        // The inner scope restores the variable before the fallback checks below.
        TScopedEnv env("QUARNEL_SCANNER_REGISTRY", (dir / "reg.txt").string());
        EXPECT_EQ(ScannerDeviceNode(5), "/dev/scanner-werkstatt");
        EXPECT_EQ(ScannerDeviceNode(7), "/dev/pts/9");
        EXPECT_EQ(ScannerDeviceNode(1002), "/dev/ttyUSB2"); // no node column
        EXPECT_EQ(ScannerDeviceNode(6), "/dev/ttyACM6");    // not a scanner's name
    }
    // With an empty value no registry file is used: ports map straight to ttys, and a negative
    // port gives an empty string.
    TScopedEnv env("QUARNEL_SCANNER_REGISTRY", "");
    EXPECT_EQ(ScannerDeviceNode(5), "/dev/ttyACM5");
    EXPECT_EQ(ScannerDeviceNode(1000), "/dev/ttyUSB0");
    EXPECT_EQ(ScannerDeviceNode(-3), "");
}

TEST(DefaultScannerRegistry, UsesTheFileNamedByTheEnvironment)
{
    TTempDir dir;
    WriteFileBytes(dir / "reg.txt", "ONLY\tBarcode Scanner (COM2)\n");
    TScopedEnv env("QUARNEL_SCANNER_REGISTRY", (dir / "reg.txt").string());
    // When the variable names a file, the default registry reads that file.
    std::unique_ptr<IScannerRegistry> registry = DefaultScannerRegistry();
    EXPECT_EQ(registry->SubKeyNames(), (TNames{"ONLY"}));
    EXPECT_EQ(registry->FriendlyName("ONLY"), "Barcode Scanner (COM2)");
}

} // namespace
