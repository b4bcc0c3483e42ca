// The installation lookup: the five sources in their order, configuration
// files naming folders that are gone, remembering a choice per user, and a
// new installation's folder. Only temporary folders and configuration files
// are used; the process's HOME and XDG_CONFIG_HOME point there.

#include "session/InstallationLookup.h"
#include "TestSupport.h"
#include "booking/Settings.h"
#include "booking/SettingsFile.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <fstream>

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& file, const std::string& text = "")
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

void Configure(const fs::path& file, const fs::path& folder)
{
    Touch(file, "[General]\nInstallation=" + folder.string() + "\n");
}

// Sets an environment variable for the test's lifetime.
class TScopedEnv
{
public:
    TScopedEnv(const char* name, const std::string& value) : FName(name)
    {
        FHad = qEnvironmentVariableIsSet(name);
        FOld = qgetenv(name);
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~TScopedEnv()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    const char* FName;
    bool FHad;
    QByteArray FOld;
};

class InstallationLookupTest : public ::testing::Test
{
protected:
    TTempDir Temp;
    // Each source names a folder of its own, so the winner shows in Dir.
    fs::path CmdDir = Temp / "cmd", EnvDir = Temp / "env", ExeDir = Temp / "exe",
             UserDir = Temp / "user", SystemDir = Temp / "system";
    fs::path UserFile = Temp / "home/.config/Quarnel/Quarnel.conf";
    fs::path SystemFile = Temp / "etc/quarnel/quarnel.conf";

    void SetUp() override
    {
        for (const fs::path& d : {CmdDir, EnvDir, ExeDir, UserDir, SystemDir})
            fs::create_directories(d);
        // A configured folder counts only when it holds an installation.
        Touch(UserDir / "Quarnel.ini");
        Touch(SystemDir / "Scanlist.bin");
    }

    TInstallationLookupInput All()
    {
        Touch(ExeDir / "Quarnel.ini");
        Configure(UserFile, UserDir);
        Configure(SystemFile, SystemDir);
        TInstallationLookupInput input;
        input.DirOption = CmdDir;
        input.EnvironmentDir = EnvDir.string();
        input.ExecutableDir = ExeDir;
        input.UserConfigFile = UserFile;
        input.SystemConfigFile = SystemFile;
        return input;
    }
};

// Taking the sources away one by one, from the first: each time the next
// one wins, and in the end none.
TEST_F(InstallationLookupTest, FirstSourceThatAppliesWins)
{
    TInstallationLookupInput input = All();
    struct TStep
    {
        std::function<void()> TakeAway; // before the lookup
        TInstallationSource Source;
        fs::path Dir;
        std::string ReasonPart;
    };
    const std::vector<TStep> steps = {
        {[] {}, TInstallationSource::CommandLine, CmdDir, "--dir"},
        {[&] { input.DirOption.reset(); }, TInstallationSource::Environment, EnvDir, "QUARNEL_DIR"},
        {[&] { input.EnvironmentDir.clear(); }, TInstallationSource::Portable, ExeDir,
         "Verzeichnis des Programms"},
        // Scanlist.bin alone also marks a portable installation.
        {[&] {
             fs::remove(ExeDir / "Quarnel.ini");
             Touch(ExeDir / "Scanlist.bin");
         },
         TInstallationSource::Portable, ExeDir, "Verzeichnis des Programms"},
        {[&] { fs::remove(ExeDir / "Scanlist.bin"); }, TInstallationSource::UserConfig, UserDir,
         UserFile.string()},
        // A user file without the key is passed over.
        {[&] { Touch(UserFile, "[General]\nLayout=1\n"); }, TInstallationSource::SystemConfig,
         SystemDir, SystemFile.string()},
        {[&] { fs::remove(SystemFile); }, TInstallationSource::None, fs::path(), ""},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].TakeAway();
        TInstallationLookup lookup = LookupInstallation(input);
        EXPECT_EQ(lookup.Source, steps[i].Source) << "step " << i;
        EXPECT_EQ(lookup.Dir, steps[i].Dir) << "step " << i;
        EXPECT_NE(lookup.Reason.find(steps[i].ReasonPart), std::string::npos)
            << "step " << i << ": " << lookup.Reason;
        EXPECT_EQ(lookup.Problem, "") << "step " << i;
    }
    const std::string help = NoInstallationText(input);
    for (const std::string& part :
         {std::string("--dir"), std::string("QUARNEL_DIR"), UserFile.string(), SystemFile.string()})
        EXPECT_NE(help.find(part), std::string::npos) << part << " in " << help;
}

// A configuration naming a folder that is gone finds nothing and says which
// file names which folder; a stale user's choice is not replaced silently
// by the computer's default.
TEST_F(InstallationLookupTest, ConfigurationNamingMissingFolder)
{
    TInstallationLookupInput input = All();
    input.DirOption.reset();
    input.EnvironmentDir.clear();
    fs::remove(ExeDir / "Quarnel.ini");
    const fs::path gone = Temp / "gone";
    for (const fs::path& file : {UserFile, SystemFile}) {
        Configure(file, gone);
        TInstallationLookup lookup = LookupInstallation(input);
        EXPECT_FALSE(lookup.Found()) << file;
        EXPECT_EQ(lookup.Dir, fs::path());
        EXPECT_EQ(lookup.StaleConfigFile, file);
        EXPECT_EQ(lookup.StaleFolder, gone);
        EXPECT_NE(lookup.Problem.find(file.string()), std::string::npos) << lookup.Problem;
        EXPECT_NE(lookup.Problem.find(gone.string()), std::string::npos) << lookup.Problem;
        fs::remove(UserFile);
    }
    // Before any configuration: an explicit folder still wins.
    Configure(UserFile, gone);
    input.EnvironmentDir = EnvDir.string();
    EXPECT_EQ(LookupInstallation(input).Source, TInstallationSource::Environment);
}

// The files come from the environment: XDG_CONFIG_HOME (else HOME/.config)
// and QUARNEL_SYSTEM_CONFIG. Two users remember separate choices; the
// computer's default applies to both.
// An empty configured folder (an unmounted share, a moved installation) is
// refused naming the file that names it, never taken as a new
// installation; --dir and QUARNEL_DIR name a folder on purpose.
TEST_F(InstallationLookupTest, ConfiguredFolderWithoutQuarnelFilesIsRefused)
{
    const fs::path empty = Temp / "share";
    fs::create_directories(empty);
    for (const fs::path& file : {UserFile, SystemFile}) {
        Configure(file, empty);
        TInstallationLookupInput input;
        input.UserConfigFile = UserFile;
        input.SystemConfigFile = SystemFile;
        TInstallationLookup lookup = LookupInstallation(input);
        EXPECT_FALSE(lookup.Found()) << file;
        EXPECT_EQ(lookup.Dir, fs::path());
        EXPECT_EQ(lookup.StaleFolder, empty);
        EXPECT_NE(lookup.Problem.find(file.string()), std::string::npos) << lookup.Problem;
        EXPECT_NE(lookup.Problem.find("keine Quarnel-Dateien"), std::string::npos)
            << lookup.Problem;
        fs::remove(file);
    }
    TInstallationLookupInput named;
    named.EnvironmentDir = empty.string();
    EXPECT_EQ(LookupInstallation(named).Source, TInstallationSource::Environment);
}

TEST_F(InstallationLookupTest, TwoUsersSeparateChoicesSharedDefault)
{
    TScopedEnv system(SystemConfigVariable, SystemFile.string());
    TScopedEnv noDir("QUARNEL_DIR", "");
    Configure(SystemFile, SystemDir);
    const fs::path anna = Temp / "anna", bert = Temp / "bert";
    {
        TScopedEnv home("HOME", anna.string());
        TScopedEnv xdg("XDG_CONFIG_HOME", "");
        EXPECT_EQ(UserConfigFile(), anna / ".config/Quarnel/Quarnel.conf");
        EXPECT_EQ(SystemConfigFile(), SystemFile);
        TInstallationLookupInput input = InstallationLookupInputFromProcess(std::nullopt);
        input.ExecutableDir = ExeDir; // no Quarnel.ini there
        EXPECT_EQ(LookupInstallation(input).Dir, SystemDir);
        std::string error;
        ASSERT_TRUE(RememberInstallation(UserConfigFile(), UserDir, error)) << error;
        TInstallationLookup chosen = LookupInstallation(input);
        EXPECT_EQ(chosen.Source, TInstallationSource::UserConfig);
        EXPECT_EQ(chosen.Dir, UserDir);
    }
    {
        TScopedEnv home("HOME", bert.string());
        TScopedEnv xdg("XDG_CONFIG_HOME", (bert / "cfg").string());
        EXPECT_EQ(UserConfigFile(), bert / "cfg/Quarnel/Quarnel.conf");
        TInstallationLookupInput input = InstallationLookupInputFromProcess(std::nullopt);
        input.ExecutableDir = ExeDir;
        TInstallationLookup lookup = LookupInstallation(input);
        EXPECT_EQ(lookup.Source, TInstallationSource::SystemConfig);
        EXPECT_EQ(lookup.Dir, SystemDir);
    }
    EXPECT_TRUE(fs::exists(anna / ".config/Quarnel/Quarnel.conf"));
    EXPECT_FALSE(fs::exists(bert / "cfg/Quarnel/Quarnel.conf"));
}

// Remembering keeps the other keys of the shared user file.
TEST_F(InstallationLookupTest, RememberKeepsOtherKeys)
{
    Touch(UserFile, "[General]\nLayout=7\n\n[Fenster]\nBreite=800\n");
    std::string error;
    ASSERT_TRUE(RememberInstallation(UserFile, UserDir, error)) << error;
    TInstallationLookupInput input;
    input.UserConfigFile = UserFile;
    EXPECT_EQ(LookupInstallation(input).Dir, UserDir);
    const std::string text = ReadFileBytes(UserFile);
    EXPECT_NE(text.find("Layout=7"), std::string::npos) << text;
    EXPECT_NE(text.find("Breite=800"), std::string::npos) << text;

    // A configuration folder that cannot be created: false with a reason.
    Touch(Temp / "blocked");
    EXPECT_FALSE(RememberInstallation(Temp / "blocked/Quarnel/Quarnel.conf", UserDir, error));
    EXPECT_NE(error.find((Temp / "blocked").string()), std::string::npos) << error;
}

TEST(InstallationDirOption, TakenOutOfTheArguments)
{
    struct TCase
    {
        std::vector<std::string> Args;
        std::optional<fs::path> Dir;
        std::vector<std::string> Rest;
    };
    const std::vector<TCase> cases = {
        {{"--dir", "/srv/q", "/I"}, fs::path("/srv/q"), {"/I"}},
        {{"/S", "--dir=/srv/q", "/d"}, fs::path("/srv/q"), {"/S", "/d"}},
        {{"/d", "-d"}, std::nullopt, {"/d", "-d"}},
        {{"--dir", "/a", "--dir", "/b"}, fs::path("/b"), {}},
        {{"--", "--dir", "/a"}, std::nullopt, {"--", "--dir", "/a"}},
        {{"--dir"}, std::nullopt, {"--dir"}},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args = c.Args;
        EXPECT_EQ(TakeDirOption(args), c.Dir) << testing::PrintToString(c.Args);
        EXPECT_EQ(args, c.Rest) << testing::PrintToString(c.Args);
    }
}

// A new installation: Quarnel.ini with the defaults and an empty ERP data
// path; a folder that cannot be created is named with the reason.
TEST_F(InstallationLookupTest, NewInstallation)
{
    const fs::path dir = Temp / "neu/Quarnel";
    std::string error;
    ASSERT_TRUE(CreateNewInstallation(dir, error)) << error;
    EXPECT_TRUE(HoldsInstallation(dir));
    TRecordingDialogs ui;
    TzeSettings settings;
    LoadSettings(settings, dir, ui);
    EXPECT_EQ(settings.VordaDataPath, "");
    EXPECT_EQ(settings.ProjectNumberFormat, TzeSettings().ProjectNumberFormat);
    // Breaks are taken in part from each booking: record and export agree.
    EXPECT_TRUE(settings.PausenAnteilig);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // An existing installation is left as it is, and one without the key
    // keeps the old rule.
    Touch(dir / "Quarnel.ini", "[config]\nVordaDataPath=/erp\n");
    ASSERT_TRUE(CreateNewInstallation(dir, error)) << error;
    EXPECT_EQ(ReadFileBytes(dir / "Quarnel.ini"), "[config]\nVordaDataPath=/erp\n");
    TzeSettings older;
    LoadSettings(older, dir, ui);
    EXPECT_FALSE(older.PausenAnteilig);

    Touch(Temp / "file");
    EXPECT_FALSE(CreateNewInstallation(Temp / "file/Quarnel", error));
    EXPECT_NE(error.find((Temp / "file/Quarnel").string()), std::string::npos) << error;
    EXPECT_GT(error.size(), error.find("werden: ") + 8) << error; // and a reason
}

} // namespace
