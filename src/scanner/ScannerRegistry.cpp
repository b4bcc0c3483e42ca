/*
 * Provides the scanner sources behind IScannerRegistry and the choice among them. The file source
 * reads its whole file only in SubKeyNames and keeps the entries, so OpenSubKey and FriendlyName
 * answer from what the file held at the last SubKeyNames call and find nothing before the first
 * one. The sysfs source lists USB devices whose idVendor and idProduct match, and looks at the
 * filesystem again on every call. DefaultScannerRegistry prefers the file named by the environment
 * over the platform's source.
 */
#include "scanner/ScannerRegistry.h"

#include "persist/Text.h"
#include "scanner/ScannerPorts.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

std::optional<std::vector<std::string>> TFileScannerRegistry::SubKeyNames()
{
    // Cleared first so that a failed read leaves no entries from an earlier call: every sub-key
    // then counts as unopenable.
    FEntries.clear();
    std::optional<std::vector<TScannerRegistryLine>> lines = ReadScannerRegistryFile(FFile);
    if (!lines)
        return std::nullopt;
    std::vector<std::string> names;
    for (TScannerRegistryLine& line : *lines) {
        // The name is copied into names before the next line moves it out of line; swapping the
        // two lines would list empty names.
        names.push_back(line.SubKey);
        FEntries.push_back({std::move(line.SubKey), std::move(line.FriendlyName)});
    }
    return names;
}

const TFileScannerRegistry::TEntry* TFileScannerRegistry::Find(const std::string& subKey) const
{
    // Exact, case-sensitive match; with duplicate sub-key lines the list shows both, but only the
    // first entry is ever found.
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
    // An entry without a friendly name answers the same as an unknown sub-key.
    return entry == nullptr ? std::nullopt : entry->FriendlyName;
}

namespace {

// The first line of a small sysfs attribute file, trimmed; "" when unreadable.
std::string ReadAttribute(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    // An unreadable or missing file leaves line empty, so the result is "".
    std::getline(in, line);
    return Trim(line);
}

bool IsScannerDevice(const std::filesystem::path& dir)
{
    // Case is ignored, so "065A" matches as well; a directory lacking either attribute reads ""
    // and is no scanner.
    return SameTextNoCase(ReadAttribute(dir / "idVendor"), "065a") &&
           SameTextNoCase(ReadAttribute(dir / "idProduct"), "0009");
}

} // namespace

std::filesystem::path TSysfsScannerRegistry::DeviceDir(const std::string& subKey) const
{
    // Sub-key names come from the directory listing; anything that could
    // leave the devices folder is no sub-key.
    if (subKey.empty() || subKey == "." || subKey == ".." || subKey.find('/') != std::string::npos)
        return {};
    // The empty path returned above is how rejection is signalled; OpenSubKey checks for it.
    return FRoot / "bus" / "usb" / "devices" / subKey;
}

std::optional<std::vector<std::string>> TSysfsScannerRegistry::SubKeyNames()
{
    // If the devices folder cannot be listed, the iterator starts at its end and the walk answers
    // nothing, as for no scanner.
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
    // The order is by text, so "1-10" comes before "1-2".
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
    std::optional<std::string> tty = SysfsScannerTty(FRoot, subKey);
    if (!tty)
        return std::nullopt;
    // The first prefix, the port number and ")": port 3 gives the prefix followed by "3)".
    return FriendlyNamePrefixes[0] + std::to_string(*PortOfTtyName(*tty)) + ")";
}

std::unique_ptr<IScannerRegistry> DefaultScannerRegistry()
{
    const char* file = std::getenv("QUARNEL_SCANNER_REGISTRY");
    // A set but empty variable counts as unset; the value is taken as UTF-8.
    if (file != nullptr && *file != '\0')
        return std::make_unique<TFileScannerRegistry>(std::filesystem::u8path(file));
#ifdef _WIN32
    return std::make_unique<TWindowsScannerRegistry>();
#else
    return std::make_unique<TSysfsScannerRegistry>();
#endif
}
