// quarnelctl finding its installation: the real executable with HOME,
// XDG_CONFIG_HOME and the computer's configuration file pointed into a
// temporary folder, never at the real user's or /etc.

#include "ProcessRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

using TRun = TProcessRun;

// Every test gets its own temporary HOME and a computer-wide settings file path inside it;
// UserFile lies where the tool looks under that HOME.
class CtlInstallationTest : public ::testing::Test
{
protected:
    TTempDir Temp;
    fs::path Home = Temp / "home";
    fs::path UserFile = Temp / "home/.config/Quarnel/Quarnel.conf";
    fs::path SystemFile = Temp / "etc/quarnel.conf";

    // Creates any missing parent folders first, so settings files can be written into a fresh
    // temporary tree.
    static void Write(const fs::path& file, const std::string& text)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // A folder counts as an installation here once it holds a Quarnel.ini with just a [config]
    // section.
    fs::path Installation(const std::string& name)
    {
        const fs::path dir = Temp / name;
        Write(dir / "Quarnel.ini", "[config]\n");
        return dir;
    }

    // HOME and QUARNEL_SYSTEM_CONFIG are always set to the temporary paths; the caller's variables
    // are added afterwards and replace either one of the same name.
    TRun Ctl(const QStringList& args, const std::map<QString, QString>& env = {})
    {
        std::map<QString, QString> variables{
            {"HOME", QString::fromStdString(Home.string())},
            {"QUARNEL_SYSTEM_CONFIG", QString::fromStdString(SystemFile.string())}};
        for (const auto& [name, value] : env)
            variables[name] = value;
        return RunProcess(QUARNELCTL_EXE, args, variables, {"XDG_CONFIG_HOME"});
    }
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Without any source: exit 1, saying every way to name an installation.
TEST_F(CtlInstallationTest, WithoutInstallationSaysHowToChooseOne)
{
    // With no source at all, check fails with exit code 1, prints nothing on standard output and
    // names all four ways on standard error.
    TRun r = Ctl({"check"});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Out, "");
    for (const std::string& part :
         {std::string("--dir"), std::string("QUARNEL_DIR"), UserFile.string(), SystemFile.string()})
        EXPECT_TRUE(Has(r.Err, part)) << part << " in " << r.Err;
    // Help needs no installation.
    EXPECT_EQ(Ctl({"help"}).Code, 0);
}

// Each source in turn wins over the ones after it; check shows which and
// why.
TEST_F(CtlInstallationTest, CheckShowsWhichSourceWon)
{
    const fs::path system = Installation("system"), user = Installation("user"),
                   env = Installation("env"), cmd = Installation("cmd");
    // The computer-wide file is written without a section header, while the user file below uses
    // [General].
    Write(SystemFile, "Installation=" + system.string() + "\n");
    struct TCase
    {
        QStringList Args;
        std::map<QString, QString> Env;
        fs::path Dir;
        std::string Why;
    };
    auto q = [](const fs::path& p) { return QString::fromStdString(p.string()); };
    // An XDG_CONFIG_HOME pointing at an empty folder still leaves the computer-wide setting in
    // force.
    const std::vector<TCase> cases = {
        {{"check"},
         {},
         system,
         "Gefunden: gewählt in der Einstellung des Computers " + SystemFile.string()},
        {{"check"}, {{"XDG_CONFIG_HOME", q(Temp / "xdg")}}, system, "Einstellung des Computers"},
    };
    for (const TCase& c : cases) {
        TRun r = Ctl(c.Args, c.Env);
        EXPECT_TRUE(Has(r.Out, "Installationsverzeichnis: " + c.Dir.string() + "\n")) << r.Out;
        EXPECT_TRUE(Has(r.Out, c.Why)) << r.Out;
    }
    // Once the user file exists it beats the computer-wide one; QUARNEL_DIR beats both, and --dir,
    // or its short form -d, beats QUARNEL_DIR.
    Write(UserFile, "[General]\nInstallation=" + user.string() + "\n");
    const std::vector<TCase> later = {
        {{"check"}, {}, user, "Gefunden: gewählt in der Benutzereinstellung " + UserFile.string()},
        {{"check"},
         {{"QUARNEL_DIR", q(env)}},
         env,
         "Gefunden: angegeben in der Umgebungsvariablen "
         "QUARNEL_DIR"},
        {{"--dir", q(cmd), "check"},
         {{"QUARNEL_DIR", q(env)}},
         cmd,
         "Gefunden: angegeben mit --dir"},
        {{"-d", q(cmd), "check"}, {}, cmd, "--dir"},
    };
    for (const TCase& c : later) {
        TRun r = Ctl(c.Args, c.Env);
        EXPECT_TRUE(Has(r.Out, "Installationsverzeichnis: " + c.Dir.string() + "\n"))
            << c.Args.join(' ').toStdString() << "\n"
            << r.Out << r.Err;
        EXPECT_TRUE(Has(r.Out, c.Why)) << r.Out;
    }
}

// A configuration naming a folder that is gone: exit 1 naming the file and
// the folder, and nothing created.
TEST_F(CtlInstallationTest, ConfigurationNamingMissingFolder)
{
    const fs::path gone = Temp / "weg";
    // Each settings file names the missing folder in turn and is removed afterwards, so the second
    // run sees only the computer-wide file; the folder must never be created.
    for (const fs::path& file : {UserFile, SystemFile}) {
        Write(file, "[General]\nInstallation=" + gone.string() + "\n");
        TRun r = Ctl({"list", "scans"});
        EXPECT_EQ(r.Code, 1) << file;
        EXPECT_TRUE(Has(r.Err, file.string())) << r.Err;
        EXPECT_TRUE(Has(r.Err, gone.string())) << r.Err;
        EXPECT_FALSE(fs::exists(gone));
        fs::remove(file);
    }
}

} // namespace
