/*
 * Ties scanner port numbers to device names. It reads port numbers out of friendly names and maps
 * them to tty names both ways: ttyACM ports 0 to 999 and ttyUSB ports from 1000. It reads the
 * tab-separated registry file and finds a scanner's tty under a sysfs root. TScannerPortMap keeps
 * the registry file's port-to-node entries between calls and falls back to /dev/ plus the tty
 * name. Refresh has to run before Node for the file's entries to count. ScannerDeviceNode does
 * both each time, so it reads the file on every call.
 */
#include "scanner/ScannerPorts.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>

namespace {

std::string_view TrimBlanks(std::string_view text)
{
    // The cast to unsigned char keeps bytes of 0x80 and up from counting as blanks. Every control
    // character counts as one.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

// A decimal number as the walk has always read port numbers: blanks around
// it, an optional '+'.
std::optional<int> DecimalNumber(std::string_view text)
{
    std::string_view v = TrimBlanks(text);
    // from_chars does not accept '+', so it is stripped here. "+-5" is refused, because from_chars
    // would read the '-'.
    if (!v.empty() && v.front() == '+') {
        v.remove_prefix(1);
        if (!v.empty() && v.front() == '-')
            return std::nullopt;
    }
    if (v.empty())
        return std::nullopt;
    int result = 0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), result);
    // The whole text must be read and fit an int. "12x" gives nothing, and so does an overflow
    // (result_out_of_range).
    if (ec != std::errc() || ptr != v.data() + v.size())
        return std::nullopt;
    return result;
}

// The n of "<prefix><n>" with only digits after the prefix.
std::optional<int> NodeNumber(std::string_view name, std::string_view prefix)
{
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string_view digits = name.substr(prefix.size());
    // Three digits at most keep n below 1000, so a ttyUSB port stays within MaxScannerPort.
    // "ttyACM1000" gives nothing.
    if (digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return DecimalNumber(digits);
}

} // namespace

std::optional<int> PortNumberOf(const std::string& friendlyName, const std::string& prefix)
{
    if (friendlyName.size() <= prefix.size() || friendlyName.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    // The last character, the closing parenthesis, is cut off. "Barcode Scanner (COM12)" leaves
    // "12", which gives 12. The size test above keeps the length from going negative.
    return DecimalNumber(std::string_view(friendlyName)
                             .substr(prefix.size(), friendlyName.size() - prefix.size() - 1));
}

std::optional<int> PortOfTtyName(std::string_view ttyName)
{
    if (std::optional<int> n = NodeNumber(ttyName, "ttyACM"))
        return *n;
    if (std::optional<int> n = NodeNumber(ttyName, "ttyUSB"))
        return UsbSerialPortBase + *n;
    return std::nullopt;
}

std::optional<std::string> TtyNameOfPort(int port)
{
    if (port < 0 || port > MaxScannerPort)
        return std::nullopt;
    // 3 gives "ttyACM3" and 1002 gives "ttyUSB2".
    if (port < UsbSerialPortBase)
        return "ttyACM" + std::to_string(port);
    return "ttyUSB" + std::to_string(port - UsbSerialPortBase);
}

std::optional<std::vector<TScannerRegistryLine>>
ReadScannerRegistryFile(const std::filesystem::path& file)
{
    // Binary mode keeps a CR at the line end, so the line is read the same on every platform. The
    // loop drops the CR itself.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<TScannerRegistryLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        TScannerRegistryLine entry;
        std::size_t tab = line.find('\t');
        // Without a tab, substr takes the whole line and FriendlyName stays empty (nullopt).
        entry.SubKey = line.substr(0, tab);
        if (tab != std::string::npos) {
            std::size_t second = line.find('\t', tab + 1);
            // With a tab but nothing after it, the friendly name is an empty string, not nothing.
            entry.FriendlyName = line.substr(
                tab + 1, second == std::string::npos ? std::string::npos : second - tab - 1);
            if (second != std::string::npos)
                entry.DeviceNode = line.substr(second + 1);
        }
        // The first line with a sub-key wins. Later duplicates are dropped.
        if (std::any_of(lines.begin(), lines.end(),
                        [&](const TScannerRegistryLine& l) { return l.SubKey == entry.SubKey; }))
            continue;
        lines.push_back(std::move(entry));
    }
    return lines;
}

std::optional<std::string> SysfsScannerTty(const std::filesystem::path& root,
                                           const std::string& subKey)
{
    // The sub-key becomes a path part. A '/', "." or ".." would point outside the devices folder.
    if (subKey.empty() || subKey == "." || subKey == ".." || subKey.find('/') != std::string::npos)
        return std::nullopt;
    const std::filesystem::path dir = root / "bus" / "usb" / "devices" / subKey;
    std::optional<int> best;
    auto consider = [&](const std::filesystem::path& entry) {
        std::optional<int> port = PortOfTtyName(entry.filename().string());
        // Only the lowest port is kept, so any ttyACM node ranks before any ttyUSB node.
        if (port && (!best || *port < *best))
            best = port;
    };
    std::error_code ec;
    // The error_code overloads make a missing folder an empty loop instead of an exception.
    for (const auto& iface : std::filesystem::directory_iterator(dir, ec)) {
        // Only interface folders named "<subKey>:" followed by anything are looked at.
        if (iface.path().filename().string().rfind(subKey + ":", 0) != 0)
            continue;
        std::error_code inner;
        // usb-serial: the port device sits in the interface folder.
        for (const auto& entry : std::filesystem::directory_iterator(iface.path(), inner))
            if (entry.path().filename().string().rfind("ttyUSB", 0) == 0)
                consider(entry.path());
        // cdc_acm: the tty class device in the interface's tty folder.
        for (const auto& entry : std::filesystem::directory_iterator(iface.path() / "tty", inner))
            if (entry.path().filename().string().rfind("ttyACM", 0) == 0)
                consider(entry.path());
    }
    if (!best)
        return std::nullopt;
    return TtyNameOfPort(*best);
}

namespace {

// The port of a registry line that names a device node; the first prefix the
// name begins with decides, as in the walk.
std::optional<int> NodePortOf(const TScannerRegistryLine& line)
{
    if (!line.FriendlyName || line.DeviceNode.empty())
        return std::nullopt;
    // The first matching prefix decides. If its number cannot be read, no later prefix is tried.
    for (const char* prefix : FriendlyNamePrefixes)
        if (line.FriendlyName->rfind(prefix, 0) == 0)
            return PortNumberOf(*line.FriendlyName, prefix);
    return std::nullopt;
}

std::string DefaultNode(int port)
{
    std::optional<std::string> tty = TtyNameOfPort(port);
    // A port outside 0 to MaxScannerPort gives an empty string.
    return tty ? "/dev/" + *tty : std::string();
}

} // namespace

std::string ScannerDeviceNode(int port)
{
    // A fresh map means the file is read on every call.
    TScannerPortMap map;
    map.Refresh();
    return map.Node(port);
}

void TScannerPortMap::Refresh()
{
    // The key is the path plus "\n" and size:time. It is the path alone when size or time cannot
    // be read, and then a change to the file goes unseen.
    const char* file = std::getenv("QUARNEL_SCANNER_REGISTRY");
    std::string source;
    if (file != nullptr && *file != '\0') {
        source = file;
        std::error_code sizeError, timeError;
        const std::filesystem::path path = std::filesystem::u8path(file);
        const auto size = std::filesystem::file_size(path, sizeError);
        const auto time = std::filesystem::last_write_time(path, timeError);
        if (!sizeError && !timeError)
            source +=
                "\n" + std::to_string(size) + ":" + std::to_string(time.time_since_epoch().count());
    }
    // A repeated non-empty key keeps FNodes as they are. An empty key, with no variable set,
    // always clears them.
    if (source == FSource && !source.empty())
        return;
    FSource = source;
    FNodes.clear();
    if (source.empty())
        return;
    // When the file cannot be read, FNodes stay empty but FSource is kept, so it is not tried
    // again until the key changes.
    if (auto lines = ReadScannerRegistryFile(std::filesystem::u8path(file)))
        for (const TScannerRegistryLine& line : *lines)
            if (std::optional<int> port = NodePortOf(line))
                FNodes.emplace_back(*port, line.DeviceNode);
}

std::string TScannerPortMap::Node(int port) const
{
    for (const auto& [nodePort, node] : FNodes)
        if (nodePort == port)
            return node;
    return DefaultNode(port);
}
