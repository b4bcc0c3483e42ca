#include "scanner/ScannerRegistry.h"

#include "persist/Text.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

std::optional<std::vector<std::string>> TFileScannerRegistry::SubKeyNames()
{
    FEntries.clear();
    std::ifstream in(FFile, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        TEntry entry;
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            entry.SubKey = line;
        } else {
            entry.SubKey = line.substr(0, tab);
            entry.FriendlyName = line.substr(tab + 1);
        }
        if (Find(entry.SubKey) != nullptr)
            continue;
        names.push_back(entry.SubKey);
        FEntries.push_back(std::move(entry));
    }
    return names;
}

const TFileScannerRegistry::TEntry* TFileScannerRegistry::Find(const std::string& subKey) const
{
    auto it = std::find_if(FEntries.begin(), FEntries.end(),
                           [&](const TEntry& e) { return e.SubKey == subKey; });
    return it == FEntries.end() ? nullptr : &*it;
}

bool TFileScannerRegistry::OpenSubKey(const std::string& subKey)
{
    return Find(subKey) != nullptr;
}

std::optional<std::string> TFileScannerRegistry::FriendlyName(const std::string& subKey)
{
    const TEntry* entry = Find(subKey);
    return entry == nullptr ? std::nullopt : entry->FriendlyName;
}

namespace {

// The first line of a small sysfs attribute file, trimmed; "" when unreadable.
std::string ReadAttribute(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return Trim(line);
}

bool IsScannerDevice(const std::filesystem::path& dir)
{
    return SameTextNoCase(ReadAttribute(dir / "idVendor"), "065a") &&
           SameTextNoCase(ReadAttribute(dir / "idProduct"), "0009");
}

// The n of "ttyACM<n>", or -1.
int AcmNumber(const std::string& node)
{
    static constexpr std::string_view Prefix = "ttyACM";
    if (node.size() <= Prefix.size() || node.compare(0, Prefix.size(), Prefix) != 0)
        return -1;
    std::string digits = node.substr(Prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    int n = -1;
    return TryStrToInt(digits, n) ? n : -1;
}

} // namespace

std::filesystem::path TSysfsScannerRegistry::DeviceDir(const std::string& subKey) const
{
    // Sub-key names come from the directory listing; anything that could
    // leave the devices folder is no sub-key.
    if (subKey.empty() || subKey == "." || subKey == ".." || subKey.find('/') != std::string::npos)
        return {};
    return FRoot / "bus" / "usb" / "devices" / subKey;
}

std::optional<std::vector<std::string>> TSysfsScannerRegistry::SubKeyNames()
{
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(FRoot / "bus" / "usb" / "devices", ec)) {
        std::string name = entry.path().filename().string();
        // Interfaces ("1-2:1.0") carry no vendor and product of their own.
        if (name.find(':') == std::string::npos && IsScannerDevice(entry.path()))
            names.push_back(name);
    }
    // No scanner plugged in reads like a system where none was ever installed.
    if (names.empty())
        return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

bool TSysfsScannerRegistry::OpenSubKey(const std::string& subKey)
{
    std::filesystem::path dir = DeviceDir(subKey);
    std::error_code ec;
    return !dir.empty() && std::filesystem::is_directory(dir, ec);
}

std::optional<std::string> TSysfsScannerRegistry::FriendlyName(const std::string& subKey)
{
    std::filesystem::path dir = DeviceDir(subKey);
    if (dir.empty())
        return std::nullopt;
    int port = -1;
    std::error_code ec;
    for (const auto& iface : std::filesystem::directory_iterator(dir, ec)) {
        if (iface.path().filename().string().rfind(subKey + ":", 0) != 0)
            continue;
        std::error_code ttyEc;
        for (const auto& tty : std::filesystem::directory_iterator(iface.path() / "tty", ttyEc)) {
            int n = AcmNumber(tty.path().filename().string());
            if (n >= 0 && (port < 0 || n < port))
                port = n;
        }
    }
    if (port < 0)
        return std::nullopt;
    return "Opticon USB Code Reader (COM" + std::to_string(port) + ")";
}

std::unique_ptr<IScannerRegistry> DefaultScannerRegistry()
{
    const char* file = std::getenv("QUARNEL_SCANNER_REGISTRY");
    if (file != nullptr && *file != '\0')
        return std::make_unique<TFileScannerRegistry>(std::filesystem::u8path(file));
#ifdef _WIN32
    return std::make_unique<TWindowsScannerRegistry>();
#else
    return std::make_unique<TSysfsScannerRegistry>();
#endif
}
