// The first-start question, offscreen: the folder choosers and messages are
// answered by the test; the user's configuration is a temporary file.

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "booking/Settings.h"
#include "booking/SettingsFile.h"
#include "gui/dialogs/AboutBox.h"
#include "gui/dialogs/FirstStartDialog.h"
#include "gui/main/InstallationStart.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace {

class FirstStartTest : public ::testing::Test
{
protected:
    TTempDir Temp;
    fs::path ConfigFile = Temp / "config/Quarnel/Quarnel.conf";
    // Each chooser call takes the front answer. An empty queue returns an empty QString, which the
    // tests use as a cancelled chooser (see the second OpenButton click in
    // OpenExistingInstallation).
    std::deque<QString> Folders; // the chooser's answers
    TAnsweringFileDialogs Files;
    std::vector<QString> Messages;

    // The lambdas capture this, so a dialog built from these options must not outlive the fixture.
    // Tests that change DemoProgram or ShowMessage start from this result and override one field.
    TFirstStartDialog::TOptions Options()
    {
        TFirstStartDialog::TOptions options;
        options.UserConfigFile = ConfigFile;
        options.FileDialogs = &Files;
        Files.OnChooseFolder = [this](const QString&, const QString&) {
            if (Folders.empty())
                return QString();
            QString folder = Folders.front();
            Folders.pop_front();
            return folder;
        };
        options.ShowMessage = [this](QWidget*, const QString& text) { Messages.push_back(text); };
        return options;
    }
    // Converts through the narrow string, so paths compare with dialog text and message text in
    // the same spelling.
    static QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }
    // Reads the remembered folder back through LookupInstallation rather than parsing ConfigFile.
    // A test passes only if the real lookup would find what the dialog wrote.
    fs::path Remembered()
    {
        TInstallationLookupInput input;
        input.UserConfigFile = ConfigFile;
        return LookupInstallation(input).Dir;
    }
};

TEST_F(FirstStartTest, ControlsHaveNamesAndTheDefaultFolder)
{
    TFirstStartDialog dialog(Options());
    const QList<QWidget*> widgets = dialog.findChildren<QWidget*>();
    ExpectNamedAndUnique({widgets.begin(), widgets.end()}, false);
    EXPECT_EQ(dialog.NewButton()->text(), "Neue Installation anlegen");
    EXPECT_EQ(dialog.OpenButton()->text(), "Vorhandene Installation öffnen …");
    EXPECT_EQ(dialog.DemoButton()->text(), "Demo-Installation anlegen");
    // Compared as fs::path against DefaultNewInstallationDir; the next line also pins the text's
    // last component.
    EXPECT_EQ(fs::path(dialog.NewFolderEdit()->text().toStdString()), DefaultNewInstallationDir());
    EXPECT_TRUE(dialog.NewFolderEdit()->text().endsWith("/Quarnel"));
    EXPECT_TRUE(dialog.ProblemLabel()->isHidden());
    // Each choice says what it does, below its button and to a screen reader.
    const struct
    {
        QPushButton* Button;
        QLabel* Hint;
        const char* Says;
    } choices[] = {{dialog.NewButton(), dialog.NewHint(), "leere Installation"},
                   {dialog.OpenButton(), dialog.OpenHint(), "schon arbeitet"},
                   {dialog.DemoButton(), dialog.DemoHint(), "simulierten Scannern"}};
    // SCOPED_TRACE tags any failure with the button text, so it is clear which of the three
    // choices failed.
    for (const auto& c : choices) {
        SCOPED_TRACE(c.Button->text().toStdString());
        EXPECT_TRUE(c.Hint->text().contains(QString::fromUtf8(c.Says)))
            << c.Hint->text().toStdString();
        // The accessible description must equal the whole hint, not just contain the phrase.
        EXPECT_EQ(c.Button->accessibleDescription(), c.Hint->text());
    }
}

// A new installation in a chosen folder: Quarnel.ini with an empty ERP
// path, the choice remembered. A folder that cannot be created first: the
// message names it, nothing is remembered, the question stays.
TEST_F(FirstStartTest, NewInstallation)
{
    // A regular file named "file" makes Temp/file/Quarnel impossible to create, because one of its
    // path components is not a directory.
    std::ofstream(Temp / "file") << "x";
    const fs::path bad = Temp / "file/Quarnel", good = Temp / "daten/Quarnel";
    TFirstStartDialog dialog(Options());
    dialog.NewFolderEdit()->setText(Q(bad));
    dialog.NewButton()->click();
    // The failed create gives exactly one message. result() stays Rejected because the dialog
    // never closed.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].contains(Q(bad))) << Messages[0].toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(fs::exists(ConfigFile));

    // The chooser button takes good from the queue and writes it into the edit. The following
    // NewButton click must add no message, so the count stays at 1.
    Folders = {Q(good)};
    dialog.ChooseNewFolderButton()->click();
    EXPECT_EQ(dialog.NewFolderEdit()->text(), Q(good));
    dialog.NewButton()->click();
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Result().Dir, good);
    EXPECT_EQ(dialog.Result().Source, TInstallationSource::UserConfig);
    EXPECT_EQ(Remembered(), good);
    TRecordingDialogs ui;
    TzeSettings settings;
    // Loads the freshly written Quarnel.ini with recording dialogs; the empty VordaDataPath shows
    // the new installation has no ERP path yet.
    LoadSettings(settings, good, ui);
    EXPECT_EQ(settings.VordaDataPath, "");
}

// An existing installation: a folder without Quarnel.ini or Scanlist.bin is
// refused, a cancelled chooser changes nothing, one with Scanlist.bin is
// taken.
TEST_F(FirstStartTest, OpenExistingInstallation)
{
    const fs::path empty = Temp / "leer", existing = Temp / "share";
    fs::create_directories(empty);
    fs::create_directories(existing);
    // Only Scanlist.bin is present, with no Quarnel.ini, so acceptance here rests on that file
    // alone.
    std::ofstream(existing / "Scanlist.bin") << "";
    TFirstStartDialog dialog(Options());
    Folders = {Q(empty)};
    dialog.OpenButton()->click();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].contains(Q(empty)));
    EXPECT_TRUE(Messages[0].contains("keine Quarnel-Installation"));
    // Folders is empty now, so the chooser returns an empty string: no new message, no acceptance.
    dialog.OpenButton()->click(); // cancelled
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(fs::exists(ConfigFile));
    // The refused folder must have had nothing written into it.
    EXPECT_TRUE(fs::is_empty(empty));

    Folders = {Q(existing)};
    dialog.OpenButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Remembered(), existing);
}

// The demo: quarnel-demo (here a stand-in script) creates its folder, the
// variables of its demo.env are set for this process.
TEST_F(FirstStartTest, DemoInstallationSetsTheSimulatorVariables)
{
    const fs::path script = Temp / "quarnel-demo";
    std::ofstream(script) << "#!/bin/sh\nmkdir -p \"$1\" && : > \"$1/Quarnel.ini\" &&\n"
                             "printf \"export QUARNEL_TEST_DEMO_VAR='a b'\\\\''c'\\n\" "
                             "> \"$1/demo.env\"\n";
    // owner_all makes the script executable, so the dialog can run it as DemoProgram.
    fs::permissions(script, fs::perms::owner_all);
    // Redirects the data home into Temp, so the demo folder lands at Temp/data/Quarnel-Demo. It is
    // unset right after the click, which runs synchronously.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((Temp / "data").string()));
    qunsetenv("QUARNEL_TEST_DEMO_VAR");
    TFirstStartDialog::TOptions options = Options();
    options.DemoProgram = Q(script);
    TFirstStartDialog dialog(options);
    dialog.DemoButton()->click();
    qunsetenv("XDG_DATA_HOME");
    // The streamed Messages.front() is evaluated only when the expectation fails, that is, when
    // Messages is not empty.
    EXPECT_TRUE(Messages.empty()) << Messages.front().toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const fs::path demo = Temp / "data/Quarnel-Demo";
    EXPECT_EQ(Remembered(), demo);
    EXPECT_TRUE(fs::exists(demo / "Quarnel.ini"));
    EXPECT_EQ(qgetenv("QUARNEL_TEST_DEMO_VAR"), "a b'c");
    // Unset so the variable does not leak into later tests in this process.
    qunsetenv("QUARNEL_TEST_DEMO_VAR");
}

// The real quarnel-demo: its demo.env points the scanner access at the
// simulator of the new folder.
TEST_F(FirstStartTest, RealDemoInstallation)
{
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((Temp / "data").string()));
    qunsetenv("QUARNEL_SCANNER_SIM");
    TFirstStartDialog::TOptions options = Options();
    options.DemoProgram = QUARNEL_DEMO_EXE;
    TFirstStartDialog dialog(options);
    dialog.DemoButton()->click();
    qunsetenv("XDG_DATA_HOME");
    const fs::path demo = Temp / "data/Quarnel-Demo";
    EXPECT_TRUE(Messages.empty()) << Messages.front().toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Remembered(), demo);
    EXPECT_TRUE(fs::exists(demo / "Quarnel.ini"));
    EXPECT_EQ(fs::path(qgetenv("QUARNEL_SCANNER_SIM").toStdString()), demo / "scanners");
    // Clears every variable the real demo.env may set, so later tests in this process start
    // without them.
    for (const char* name :
         {"QUARNEL_SCANNER_SIM", "QUARNEL_CSP2_LIBRARY", "QUARNEL_SCANNER_REGISTRY"})
        qunsetenv(name);
}

TEST(EnvironmentScript, ParsesTheDemoExportLines)
{
    // Covers a quoted value with a space, the '\'' idiom, a skipped comment line, an empty quoted
    // value and an unquoted value.
    auto vars = ParseEnvironmentScript("export A='/tmp/x y'\nexport B='it'\\''s'\n# note\n"
                                       "export C=''\nexport D=plain");
    EXPECT_EQ(vars, (std::map<std::string, std::string>{
                        {"A", "/tmp/x y"}, {"B", "it's"}, {"C", ""}, {"D", "plain"}}));
}

// A configuration naming a folder that is gone: at start a message naming
// file and folder, then the question with the problem above the choices;
// the new answer replaces the stale one.
TEST_F(FirstStartTest, MissingConfiguredFolderAsksAgain)
{
    const fs::path gone = Temp / "weg", existing = Temp / "neu";
    fs::create_directories(ConfigFile.parent_path());
    // Names a folder that is never created, so the lookup below reports nothing found.
    std::ofstream(ConfigFile) << "[General]\nInstallation=" << gone.string() << "\n";
    fs::create_directories(existing);
    std::ofstream(existing / "Quarnel.ini") << "";
    TInstallationLookupInput input;
    input.UserConfigFile = ConfigFile;
    const TInstallationLookup stale = LookupInstallation(input);
    ASSERT_FALSE(stale.Found());

    bool problemShown = false;
    // A zero timeout fires once an event loop runs, here the modal loop inside AskForInstallation.
    // If some other modal is active instead, it is closed so the test cannot hang.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFirstStartDialog*>(QApplication::activeModalWidget());
        if (!dialog) { // ends the run instead of hanging
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        // Read before clicking, while the dialog still shows the problem above its choices.
        problemShown =
            !dialog->ProblemLabel()->isHidden() && dialog->ProblemLabel()->text().contains(Q(gone));
        Folders = {Q(existing)};
        dialog->OpenButton()->click();
    });
    // The stale configuration produces one message through ShowMessage (naming ConfigFile and
    // gone) before the dialog appears.
    std::optional<TInstallationLookup> chosen = AskForInstallation(stale, Options());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].contains(Q(ConfigFile))) << Messages[0].toStdString();
    EXPECT_TRUE(Messages[0].contains(Q(gone))) << Messages[0].toStdString();
    EXPECT_TRUE(problemShown);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Dir, existing);
    EXPECT_EQ(Remembered(), existing);
}

// The start's own boxes (shown before the program's dialogs exist) name
// where they come from in their titles, as every other box does.
TEST_F(FirstStartTest, TheStartsMessageBoxesNameTheirCommand)
{
    const fs::path gone = Temp / "weg";
    fs::create_directories(ConfigFile.parent_path());
    std::ofstream(ConfigFile) << "[General]\nInstallation=" << gone.string() << "\n";
    TInstallationLookupInput input;
    input.UserConfigFile = ConfigFile;
    const TInstallationLookup stale = LookupInstallation(input);
    ASSERT_FALSE(stale.Found());

    // Each modal window as it comes up gets the next answer.
    QStringList titles;
    // Records the title of a plain message box and closes it.
    auto box = [&](QWidget* modal) {
        titles << modal->windowTitle();
        modal->close();
    };
    // Clears the folder and queues a click on New, so the dialog refuses an empty folder with its
    // own box. The click is queued so it runs after this handler returns.
    auto emptyFolder = [&](QWidget* modal) {
        titles << modal->windowTitle();
        auto* dialog = qobject_cast<TFirstStartDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->NewFolderEdit()->clear();
        QTimer::singleShot(0, dialog->NewButton(), &QPushButton::click);
    };
    auto quit = [&](QWidget* modal) {
        titles << modal->windowTitle();
        qobject_cast<QDialog*>(modal)->reject();
    };
    // Expected order: the start's box about the stale configuration, the dialog, the dialog's box
    // about the empty folder, then the dialog again, which is rejected.
    std::deque<std::function<void(QWidget*)>> answers = {box, emptyFolder, box, quit};
    // last stops the poll from answering the same modal twice while it stays up between 10 ms
    // ticks. QPointer turns null if that widget is deleted.
    QPointer<QWidget> last;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last || answers.empty())
            return;
        last = modal;
        auto answer = answers.front();
        answers.pop_front();
        answer(modal);
    });
    poll.start(10);
    TFirstStartDialog::TOptions options = Options();
    // With no ShowMessage, the start shows its own message boxes, which is what this test
    // observes.
    options.ShowMessage = nullptr;
    EXPECT_FALSE(AskForInstallation(stale, options));
    poll.stop();
    // An empty queue proves all four modals appeared and were answered.
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(titles,
              (QStringList{"Quarnel – Start", "Quarnel – Installation wählen",
                           "Quarnel – Installation wählen", "Quarnel – Installation wählen"}));
}

// The info box names the installation and why it was taken.
TEST(AboutBoxInstallation, ShowsDirectoryAndReason)
{
    TInstallationLookup lookup;
    lookup.Dir = "/srv/quarnel";
    lookup.Source = TInstallationSource::SystemConfig;
    lookup.Reason = "gewählt in der Einstellung des Computers /etc/quarnel/quarnel.conf";
    // SetDecidedInstallation sets global state that TAboutBox reads when it is built. It is reset
    // right after, so `none` and later tests see no decision.
    SetDecidedInstallation(lookup);
    TAboutBox box;
    SetDecidedInstallation({});
    auto* dir = box.findChild<QLabel*>("InstallationDir");
    auto* reason = box.findChild<QLabel*>("InstallationReason");
    ASSERT_NE(dir, nullptr);
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(dir->text(), "/srv/quarnel");
    EXPECT_EQ(reason->text(), QString::fromStdString(lookup.Reason));
    TAboutBox none;
    // With nothing decided, the box has no InstallationDir label at all.
    EXPECT_EQ(none.findChild<QLabel*>("InstallationDir"), nullptr);
}

} // namespace
