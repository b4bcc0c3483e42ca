#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Where a program's installation directory comes from. Checked in this
// order; the first that applies wins.
enum class TInstallationSource
{
    CommandLine,  // --dir DIR
    Environment,  // QUARNEL_DIR
    Portable,     // the executable's folder holds Quarnel.ini or Scanlist.bin
    UserConfig,   // key Installation in the user's Quarnel.conf
    SystemConfig, // key Installation in /etc/quarnel/quarnel.conf
    None          // nothing applies: the window asks, quarnelctl stops
};

// The key naming the installation folder in both configuration files.
inline constexpr const char* InstallationKey = "Installation";
// The computer's configuration file; QUARNEL_SYSTEM_CONFIG names another
// one (tests, unusual set-ups).
inline constexpr const char* SystemConfigFileDefault = "/etc/quarnel/quarnel.conf";
inline constexpr const char* SystemConfigVariable = "QUARNEL_SYSTEM_CONFIG";

// What the lookup looks at, gathered once from the process.
struct TInstallationLookupInput
{
    std::optional<std::filesystem::path> DirOption; // --dir
    std::string EnvironmentDir;                     // QUARNEL_DIR, empty when unset
    std::filesystem::path ExecutableDir;
    std::filesystem::path UserConfigFile;
    std::filesystem::path SystemConfigFile;
};

struct TInstallationLookup
{
    // Empty when no source applies.
    std::filesystem::path Dir;
    TInstallationSource Source = TInstallationSource::None;
    // Which source won and why, one German sentence (info box, check).
    std::string Reason;
    // A configuration file naming a folder that does not exist (any more)
    // or holds no Quarnel files (empty, an unmounted share): the file, the
    // folder and the message to show. Dir is then empty.
    std::filesystem::path StaleConfigFile;
    std::filesystem::path StaleFolder;
    std::string Problem;

    bool Found() const { return Source != TInstallationSource::None; }
};

// $XDG_CONFIG_HOME/Quarnel/Quarnel.conf (default ~/.config): the file that
// QSettings in INI format for organisation and application "Quarnel" uses.
std::filesystem::path UserConfigFile();
// QUARNEL_SYSTEM_CONFIG when set, else /etc/quarnel/quarnel.conf.
std::filesystem::path SystemConfigFile();

// Takes "--dir DIR" and "--dir=DIR" out of args (the other arguments keep
// their order, so a terminal's "/I" or "/S" comes first again) and answers
// the folder named last. "--" ends the options: nothing after it is taken.
std::optional<std::filesystem::path> TakeDirOption(std::vector<std::string>& args);

// The input from the process: QUARNEL_DIR, the executable's folder and the
// two configuration files; dirOption from the command line.
TInstallationLookupInput
InstallationLookupInputFromProcess(std::optional<std::filesystem::path> dirOption);

// The lookup itself; reads the configuration files, writes nothing.
TInstallationLookup LookupInstallation(const TInstallationLookupInput& input);

// The folder holds Quarnel.ini or Scanlist.bin.
bool HoldsInstallation(const std::filesystem::path& dir);

// Remembers dir as the user's choice in configFile. False with the reason
// in error when the file cannot be written.
bool RememberInstallation(const std::filesystem::path& configFile, const std::filesystem::path& dir,
                          std::string& error);

// Makes dir usable as a new installation: creates it and a Quarnel.ini with
// the defaults (the ERP data path left empty) unless one is there. False
// with a message naming the folder and the reason when it cannot be
// created or written; nothing is left half done but the folder itself.
bool CreateNewInstallation(const std::filesystem::path& dir, std::string& error);

// What the program's entry point decided, for the info box and the log.
void SetDecidedInstallation(const TInstallationLookup& lookup);
const TInstallationLookup& DecidedInstallation();

// The text for quarnelctl and the window when nothing applies: how to name
// an installation.
std::string NoInstallationText(const TInstallationLookupInput& input);
