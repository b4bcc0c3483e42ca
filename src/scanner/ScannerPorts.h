#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a scanner's port number names a device, shared by the walk (which
// forms the port numbers) and the scanner library (which opens them), so the
// two can never disagree. Plain C++ without Qt: the scanner library links it.

// The beginnings of the friendly names of the scanners' COM ports, tried in
// this order. The port number follows, then a closing parenthesis.
inline constexpr std::array<const char*, 3> FriendlyNamePrefixes = {
    "Opticon USB Code Reader (COM", "Barcode Scanner (COM", "Opticon USB Code Reader(1D) (COM"};

// The port number of a friendly name that begins with prefix: the rest after
// the prefix without its last character, read as a decimal number (blanks
// around it and a leading '+' allowed). Nothing when that is no number.
std::optional<int> PortNumberOf(const std::string& friendlyName, const std::string& prefix);

// Linux has no COM numbers; the scanners' tty nodes get these:
// ttyACM<n> (cdc_acm) is port n, ttyUSB<n> (the usb-serial opticon driver)
// is port UsbSerialPortBase + n. The kernel allots fewer than 1000 nodes of
// either kind, so every port names exactly one node.
inline constexpr int UsbSerialPortBase = 1000;
inline constexpr int MaxScannerPort = 2 * UsbSerialPortBase - 1;
// The port of a tty name such as "ttyUSB0" or "ttyACM3"; nothing for others.
std::optional<int> PortOfTtyName(std::string_view ttyName);
// The tty name of a port ("ttyACM3", "ttyUSB0"); nothing outside the ranges.
std::optional<std::string> TtyNameOfPort(int port);

// One line of the registry file (the stand-in for the Windows registry
// named by QUARNEL_SCANNER_REGISTRY): UTF-8, the sub-key name, then
// optionally a tab and the friendly name, then optionally a tab and the
// device node to open for that entry. A line without a tab is a sub-key
// without a friendly name; empty lines and lines starting with '#' are
// ignored; a CR before the line end is dropped. Of two lines with the same
// sub-key name the first counts.
struct TScannerRegistryLine
{
    std::string SubKey;
    std::optional<std::string> FriendlyName;
    std::string DeviceNode; // empty: none given
};
// The lines of the file; nothing when it cannot be read.
std::optional<std::vector<TScannerRegistryLine>>
ReadScannerRegistryFile(const std::filesystem::path& file);

// The tty name under a USB device's sysfs folder (root/bus/usb/devices/
// <subKey>) for either driver: <iface>/tty/ttyACM<n> (cdc_acm) or
// <iface>/ttyUSB<n> (usb-serial). Of several, the lowest port. Nothing when
// no driver is bound.
std::optional<std::string> SysfsScannerTty(const std::filesystem::path& root,
                                           const std::string& subKey);

// The device node the scanner library opens for a port: when the registry
// file named by QUARNEL_SCANNER_REGISTRY has an entry whose friendly name
// gives this port and that names a device node, that node (a udev symlink,
// a pseudo-terminal in tests); otherwise /dev/ plus TtyNameOfPort. Empty
// when neither applies.
std::string ScannerDeviceNode(int port);

// The same mapping read once: the scanner library keeps one and reads the
// registry file again only when the variable names another file or the file
// itself changed (its size or time), not at every port it opens.
class TScannerPortMap
{
public:
    // Reads the file when it is not the one read last.
    void Refresh();
    // As ScannerDeviceNode, from what was read.
    std::string Node(int port) const;

private:
    std::string FSource; // the file's path, size and time when read; empty: none
    std::vector<std::pair<int, std::string>> FNodes;
};
