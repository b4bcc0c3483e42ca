/*
 * Decides which folder a program uses as its installation and keeps that decision for the rest of
 * the process. LookupInstallation tries the command line, QUARNEL_DIR, the executable's folder,
 * then the user's and the computer's configuration files, in that order. The first that applies
 * wins through Won, which makes the path absolute. The configuration files are INI files read and
 * written with QSettings under InstallationKey; one naming a missing or empty folder yields a
 * lookup with Problem set and no directory. The decision itself lives in a function-local static.
 */
#include "session/InstallationLookup.h"

#include "booking/DomainData.h"
#include "booking/Settings.h"
#include "booking/SettingsFile.h"
#include "persist/InstallDir.h"
#include "persist/Text.h"

#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name)
{
    // An unset variable and one set to the empty string both give an empty string, which callers
    // treat as unset.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The folder a configuration file names, or empty when it names none.
std::string ConfiguredFolder(const fs::path& file)
{
    // The error_code overload keeps a missing or unreadable file from throwing; it simply names no
    // folder.
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec))
        return {};
    QSettings settings(ToQ(file.string()), QSettings::IniFormat);
    // The value is trimmed, so one of only spaces names no folder.
    return FromQ(settings.value(QString::fromLatin1(InstallationKey)).toString().trimmed());
}

TInstallationLookup Won(fs::path dir, TInstallationSource source, std::string reason)
{
    TInstallationLookup lookup;
    // Normalizing /srv/quarnel/ leaves an empty last element, so the parent /srv/quarnel is taken
    // and Dir names the folder itself.
    lookup.Dir = fs::absolute(dir).lexically_normal();
    if (!lookup.Dir.has_filename() && lookup.Dir.has_parent_path())
        lookup.Dir = lookup.Dir.parent_path();
    lookup.Source = source;
    lookup.Reason = std::move(reason);
    return lookup;
}

TInstallationLookup TakeConfigured(const fs::path& file, TInstallationSource source,
                                   const char* whose)
{
    const std::string folder = ConfiguredFolder(file);
    // Source stays None and Problem empty, which LookupInstallation reads as "this file does not
    // apply".
    if (folder.empty())
        return {};
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // A folder that does not exist gives Dir empty and Source None, but the file, the folder
        // and the message set.
        TInstallationLookup stale;
        stale.StaleConfigFile = file;
        stale.StaleFolder = folder;
        // whose begins with "der ": the sentence begins with "Die".
        stale.Problem = "Die " + std::string(whose + 4) + " " + file.string() +
                        " nennt das Installationsverzeichnis " + folder +
                        ", das es nicht (mehr) gibt.";
        return stale;
    }
    if (!HoldsInstallation(folder)) {
        // An unmounted share or a moved installation: starting there would
        // silently begin a new, empty installation.
        TInstallationLookup empty;
        empty.StaleConfigFile = file;
        empty.StaleFolder = folder;
        empty.Problem = "Die " + std::string(whose + 4) + " " + file.string() +
                        " nennt das Installationsverzeichnis " + folder +
                        ", das keine Quarnel-Dateien enthält (weder Quarnel.ini noch "
                        "Scanlist.bin). Ist das Laufwerk nicht eingebunden oder wurde die "
                        "Installation verschoben?";
        return empty;
    }
    // For the user's file the reason reads "gewählt in der Benutzereinstellung" followed by the
    // file's path.
    return Won(folder, source, std::string("gewählt in ") + whose + " " + file.string());
}

} // namespace

fs::path UserConfigFile()
{
    // Asked each time: tests point XDG_CONFIG_HOME and HOME elsewhere.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // An empty answer from Qt falls back to $HOME/.config.
    if (base.isEmpty())
        base = ToQ(Env("HOME") + "/.config");
    return fs::path(FromQ(base)) / "Quarnel" / "Quarnel.conf";
}

fs::path SystemConfigFile()
{
    const std::string file = Env(SystemConfigVariable);
    // An empty QUARNEL_SYSTEM_CONFIG counts as unset.
    return file.empty() ? fs::path(SystemConfigFileDefault) : fs::path(file);
}

std::optional<fs::path> TakeDirOption(std::vector<std::string>& args)
{
    std::optional<fs::path> dir;
    std::vector<std::string> rest;
    bool ended = false;
    // Example: {"/I", "--dir", "/srv/q", "x"} leaves args {"/I", "x"} and answers /srv/q; a later
    // --dir overwrites an earlier one.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!ended && a == "--") {
            ended = true;
            // The "--" itself stays in the arguments, so later parsing still sees where options
            // end.
            rest.push_back(a);
        } else if (!ended && a == "--dir" && i + 1 < args.size()) {
            dir = args[++i];
        } else if (!ended && a.rfind("--dir=", 0) == 0) {
            // "--dir=" with nothing after it gives an empty path, which LookupInstallation treats
            // like no option.
            dir = a.substr(6);
        } else {
            rest.push_back(a);
        }
    }
    args = std::move(rest);
    return dir;
}

TInstallationLookupInput InstallationLookupInputFromProcess(std::optional<fs::path> dirOption)
{
    TInstallationLookupInput input;
    input.DirOption = std::move(dirOption);
    input.EnvironmentDir = Env("QUARNEL_DIR");
    input.ExecutableDir = ExecutablePath().parent_path();
    input.UserConfigFile = UserConfigFile();
    input.SystemConfigFile = SystemConfigFile();
    return input;
}

bool HoldsInstallation(const fs::path& dir)
{
    std::error_code ec;
    return fs::exists(dir / SettingsFileName, ec) || fs::exists(dir / ScanListFileName, ec);
}

TInstallationLookup LookupInstallation(const TInstallationLookupInput& input)
{
    // Neither the option nor QUARNEL_DIR is checked for existence; they win as given.
    if (input.DirOption && !input.DirOption->empty())
        return Won(*input.DirOption, TInstallationSource::CommandLine,
                   "angegeben mit --dir auf der Befehlszeile");
    if (!input.EnvironmentDir.empty())
        return Won(input.EnvironmentDir, TInstallationSource::Environment,
                   "angegeben in der Umgebungsvariablen QUARNEL_DIR");
    // The executable's folder wins only when it already holds installation files, so a program
    // merely installed somewhere is not taken as portable.
    if (!input.ExecutableDir.empty() && HoldsInstallation(input.ExecutableDir))
        return Won(input.ExecutableDir, TInstallationSource::Portable,
                   "das Verzeichnis des Programms (es enthält Quarnel.ini oder Scanlist.bin)");
    // A stale user's choice is not passed over for the computer's default:
    // the user chose on purpose and is asked again.
    TInstallationLookup user = TakeConfigured(input.UserConfigFile, TInstallationSource::UserConfig,
                                              "der Benutzereinstellung");
    // A user file with a Problem is returned too, so the system file is read only when the user
    // file names no folder at all.
    if (user.Found() || !user.Problem.empty())
        return user;
    return TakeConfigured(input.SystemConfigFile, TInstallationSource::SystemConfig,
                          "der Einstellung des Computers");
}

bool RememberInstallation(const fs::path& configFile, const fs::path& dir, std::string& error)
{
    std::error_code ec;
    // create_directories reports no error for a folder that already exists, so only a real failure
    // stops here.
    fs::create_directories(configFile.parent_path(), ec);
    if (ec) {
        error =
            "Die Einstellung kann nicht gespeichert werden: " + configFile.parent_path().string() +
            ": " + ec.message();
        return false;
    }
    QSettings settings(ToQ(configFile.string()), QSettings::IniFormat);
    settings.setValue(QString::fromLatin1(InstallationKey), ToQ(dir.string()));
    // sync writes at once, so status reports a write failure now rather than when settings is
    // destroyed.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        error = "Die Einstellung kann nicht in " + configFile.string() + " gespeichert werden.";
        return false;
    }
    return true;
}

bool CreateNewInstallation(const fs::path& dir, std::string& error)
{
    const std::string prefix =
        "Im Ordner " + dir.string() + " kann keine Installation angelegt " + "werden: ";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = prefix + ec.message();
        return false;
    }
    if (!fs::is_directory(dir, ec)) {
        error = prefix + "das ist kein Ordner";
        return false;
    }
    // An existing installation counts as success and its Quarnel.ini is not rewritten.
    if (HoldsInstallation(dir))
        return true;
    // Written probe first: a folder where nothing can be written says so
    // in the words of the system, not as a failed settings file.
    const fs::path probe = dir / ".quarnel-write-test";
    {
        std::ofstream out(probe);
        if (!out) {
            error = prefix + std::generic_category().message(errno);
            return false;
        }
    }
    fs::remove(probe, ec);
    // SaveSettings reports failure by throwing; its message follows the prefix naming the folder.
    try {
        TzeSettings settings;
        // The settings page asks for the ERP data path of a new installation.
        settings.VordaDataPath.clear();
        // A break over a project change is taken in part from each booking:
        // the payroll export then pays what the signed record shows. Older
        // installations without the key keep their rule.
        settings.PausenAnteilig = true;
        SaveSettings(settings, dir);
    } catch (const std::exception& e) {
        error = prefix + e.what();
        return false;
    }
    return true;
}

namespace {
TInstallationLookup& Decided()
{
    // Before SetDecidedInstallation runs, DecidedInstallation answers a default lookup: Source
    // None, Dir empty.
    static TInstallationLookup decided;
    return decided;
}
} // namespace

void SetDecidedInstallation(const TInstallationLookup& lookup)
{
    // Assigns a copy; references handed out by DecidedInstallation then see the new value.
    Decided() = lookup;
}

const TInstallationLookup& DecidedInstallation()
{
    return Decided();
}

std::string NoInstallationText(const TInstallationLookupInput& input)
{
    // Only the two configuration file paths come from input; the rest is fixed text.
    return "Kein Installationsverzeichnis gewählt. Es wird mit --dir DIR oder der "
           "Umgebungsvariablen QUARNEL_DIR angegeben, liegt neben dem Programm (mit "
           "Quarnel.ini oder Scanlist.bin), oder steht als \"Installation=DIR\" in " +
           input.UserConfigFile.string() + " (für diesen Benutzer) oder in " +
           input.SystemConfigFile.string() +
           " (für alle Benutzer); das Fenster \"quarnel\" fragt beim ersten Start danach.";
}
