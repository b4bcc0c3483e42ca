#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where the installed scanners are listed: on Windows the registry key of
// the scanners' USB vendor and product, one sub-key per installed scanner
// with the value "FriendlyName" naming its COM port. Other sources present
// the same shape.
inline constexpr const char* ScannerRegistryKey =
    "\\SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_065a&Pid_0009";

class IScannerRegistry
{
public:
    virtual ~IScannerRegistry() = default;

    // The sub-key names of the scanners' key in the source's order; nothing
    // when the key cannot be opened.
    virtual std::optional<std::vector<std::string>> SubKeyNames() = 0;
    // Whether a sub-key listed by SubKeyNames can be opened.
    virtual bool OpenSubKey(const std::string& subKey) = 0;
    // The value "FriendlyName" of a sub-key (UTF-8); nothing when it has none.
    virtual std::optional<std::string> FriendlyName(const std::string& subKey) = 0;
};

// A plain text file standing in for the key, so that other tools can write
// it (format at ReadScannerRegistryFile in ScannerPorts.h): one line per
// sub-key in registry order, the sub-key name, a tab, the value of
// "FriendlyName" and optionally a tab and the device node the scanner
// library opens for that entry. A missing file is a key that cannot be
// opened, a file without sub-key lines an empty key.
class TFileScannerRegistry final : public IScannerRegistry
{
public:
    explicit TFileScannerRegistry(std::filesystem::path file) : FFile(std::move(file)) {}

    std::optional<std::vector<std::string>> SubKeyNames() override;
    bool OpenSubKey(const std::string& subKey) override;
    std::optional<std::string> FriendlyName(const std::string& subKey) override;

private:
    struct TEntry
    {
        std::string SubKey;
        std::optional<std::string> FriendlyName;
    };
    const TEntry* Find(const std::string& subKey) const;

    std::filesystem::path FFile;
    std::vector<TEntry> FEntries;
};

// The USB serial devices of the scanners' vendor (065a) and product (0009)
// found in sysfs under root (normally "/sys"): one sub-key per USB device,
// named by its sysfs device name ("1-2", "3-1.4"), in name order. A device
// with a tty node (ttyUSB<n> from the opticon driver, ttyACM<n> from
// cdc_acm) gets the friendly name "Opticon USB Code Reader (COM<port>)" with
// the port that names that node (PortOfTtyName); one without a node (no
// driver bound yet) has no friendly name. See docs/scanner-discovery.md.
class TSysfsScannerRegistry final : public IScannerRegistry
{
public:
    explicit TSysfsScannerRegistry(std::filesystem::path root = "/sys") : FRoot(std::move(root)) {}

    std::optional<std::vector<std::string>> SubKeyNames() override;
    bool OpenSubKey(const std::string& subKey) override;
    std::optional<std::string> FriendlyName(const std::string& subKey) override;

private:
    std::filesystem::path DeviceDir(const std::string& subKey) const;

    std::filesystem::path FRoot;
};

#ifdef _WIN32
// The Windows registry below HKEY_LOCAL_MACHINE, read through QSettings.
class TWindowsScannerRegistry final : public IScannerRegistry
{
public:
    std::optional<std::vector<std::string>> SubKeyNames() override;
    bool OpenSubKey(const std::string& subKey) override;
    std::optional<std::string> FriendlyName(const std::string& subKey) override;
};
#endif

// The source the walk uses: the file named by the environment variable
// QUARNEL_SCANNER_REGISTRY when it is set, else the platform's (the Windows
// registry, or sysfs on Linux).
std::unique_ptr<IScannerRegistry> DefaultScannerRegistry();
