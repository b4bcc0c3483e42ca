/*
 * Puts the first-start question and carries out its three choices. Each button runs CreateNew,
 * OpenExisting or CreateDemo. Each of them checks or prepares its folder and reports a failure
 * through Say, which leaves the dialog open. On success it hands the folder to Take, which
 * remembers it in the user configuration, fills FResult and accepts. Folder questions go through
 * Choose and messages through Say, so the TOptions can replace both. ParseEnvironmentScript reads
 * the variables that quarnel-demo leaves in demo.env, and CreateDemo sets them for this process.
 */
#include "gui/dialogs/FirstStartDialog.h"

#include "gui/common/Builders.h"
#include "gui/common/FileDialogs.h"
#include "gui/dialogs/GuiDialogs.h"
#include "persist/InstallDir.h"
#include "persist/Text.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace fs = std::filesystem;

// Splits the script at '\n'. Only a line that starts with "export " and holds '=' counts, and its
// name is the text between the two. A quote switches quoting on and off and is itself dropped.
// Outside quotes a backslash takes the next character literally, and a trailing backslash is kept.
// Trace of export A='x'\''y': the quote opens and x is taken, the next quote closes, \' gives a
// quote, then the quote opens and y is taken, and the last quote closes, so A is x'y.
std::map<std::string, std::string> ParseEnvironmentScript(const std::string& script)
{
    std::map<std::string, std::string> variables;
    size_t start = 0;
    while (start < script.size()) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos)
            end = script.size();
        std::string line = script.substr(start, end - start);
        // When no '\n' follows, end is the size, so start moves past the end and the loop stops
        // after this last line.
        start = end + 1;
        const std::string prefix = "export ";
        const size_t equals = line.find('=');
        if (line.rfind(prefix, 0) != 0 || equals == std::string::npos)
            continue;
        std::string name = line.substr(prefix.size(), equals - prefix.size());
        std::string value;
        bool quoted = false;
        for (size_t i = equals + 1; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '\'')
                quoted = !quoted;
            else if (c == '\\' && !quoted && i + 1 < line.size())
                value += line[++i];
            else
                value += c;
        }
        // A line with an empty name is skipped. A name that comes again overwrites the earlier
        // value, so the last line wins.
        if (!name.empty())
            variables[name] = value;
    }
    return variables;
}

// Appends Quarnel to the first writable generic data location. CreateDemo puts its folder beside
// this one, in the same parent.
fs::path DefaultNewInstallationDir()
{
    return fs::path(FromQ(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))) /
           "Quarnel";
}

TFirstStartDialog::TFirstStartDialog(TOptions options, QWidget* parent)
    : QDialog(parent), FOptions(std::move(options))
{
    setObjectName(QStringLiteral("TFirstStartDialog"));
    setWindowTitle(QStringLiteral("Quarnel – Installation wählen"));
    setAccessibleName(QStringLiteral("Installation wählen"));

    FProblemLabel = new QLabel(ToQ(FOptions.Problem), this);
    FProblemLabel->setObjectName(QStringLiteral("ProblemLabel"));
    FProblemLabel->setAccessibleName(QStringLiteral("Hinweis"));
    FProblemLabel->setWordWrap(true);
    // The problem line takes no room when there is nothing to report.
    FProblemLabel->setVisible(!FOptions.Problem.empty());

    FQuestionLabel = new QLabel(
        QStringLiteral("Quarnel weiß noch nicht, wo seine Daten liegen. Bitte wählen Sie:"), this);
    FQuestionLabel->setObjectName(QStringLiteral("QuestionLabel"));
    FQuestionLabel->setAccessibleName(QStringLiteral("Frage"));
    FQuestionLabel->setWordWrap(true);

    FNewFolderEdit = new QLineEdit(ToQ(DefaultNewInstallationDir().string()), this);
    FNewFolderEdit->setObjectName(QStringLiteral("NewFolderEdit"));
    FNewFolderEdit->setAccessibleName(QStringLiteral("Ordner der neuen Installation"));
    FChooseNewFolderButton =
        Button(QStringLiteral("Ordner wählen …"), "ChooseNewFolderButton", this, true);
    FNewButton = Button(QStringLiteral("Neue Installation anlegen"), "NewButton", this, true);
    FOpenButton =
        Button(QStringLiteral("Vorhandene Installation öffnen …"), "OpenButton", this, true);
    FDemoButton = Button(QStringLiteral("Demo-Installation anlegen"), "DemoButton", this, true);
    FQuitButton = Button(QStringLiteral("Beenden"), "QuitButton", this, true);
    // Enter in the dialog creates the new installation in the folder shown.
    FNewButton->setDefault(true);
    // One sentence per choice: what it does and when it fits.
    auto hint = [this](const char* name, QPushButton* button, const char* text) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        label->setObjectName(QString::fromLatin1(name));
        label->setAccessibleName(button->accessibleName() + QStringLiteral(": Erklärung"));
        label->setWordWrap(true);
        label->setIndent(12);
        // The button's accessible description repeats the hint, so assistive tools read the
        // explanation with the button.
        button->setAccessibleDescription(label->text());
        return label;
    };
    FNewHint = hint("NewHint", FNewButton,
                    "Legt im Ordner oben eine leere Installation an. Danach tragen Sie auf der "
                    "Seite \"Einstellungen\" den Ordner der Vorda-Daten ein.");
    FOpenHint = hint("OpenHint", FOpenButton,
                     "Für einen Ordner, in dem Quarnel schon arbeitet (zum Beispiel auf dem "
                     "Server): Quarnel merkt sich ihn und öffnet ihn künftig gleich.");
    FDemoHint = hint("DemoHint", FDemoButton,
                     "Zum Ausprobieren: eine Installation mit erfundenen Mitarbeitern, Aufträgen "
                     "und simulierten Scannern, getrennt von Ihren echten Daten.");

    connect(FChooseNewFolderButton, &QPushButton::clicked, this, [this] {
        QString folder =
            Choose(QStringLiteral("Ordner der neuen Installation"), FNewFolderEdit->text());
        // A cancelled folder dialog answers an empty string, which keeps the typed path.
        if (!folder.isEmpty())
            FNewFolderEdit->setText(folder);
    });
    connect(FNewButton, &QPushButton::clicked, this, &TFirstStartDialog::CreateNew);
    connect(FOpenButton, &QPushButton::clicked, this, &TFirstStartDialog::OpenExisting);
    connect(FDemoButton, &QPushButton::clicked, this, &TFirstStartDialog::CreateDemo);
    // Quitting rejects, and Result stays default-constructed.
    connect(FQuitButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* newRow = new QHBoxLayout;
    newRow->addWidget(FNewFolderEdit, 1);
    newRow->addWidget(FChooseNewFolderButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FProblemLabel);
    layout->addWidget(FQuestionLabel);
    layout->addLayout(newRow);
    layout->addWidget(FNewButton);
    layout->addWidget(FNewHint);
    layout->addSpacing(8);
    layout->addWidget(FOpenButton);
    layout->addWidget(FOpenHint);
    layout->addWidget(FDemoButton);
    layout->addWidget(FDemoHint);
    layout->addSpacing(8);
    layout->addWidget(FQuitButton, 0, Qt::AlignRight);
    // The width is fixed at 560, and the height comes from the layout so the wrapped hints fit.
    resize(560, sizeHint().height());
}

void TFirstStartDialog::Say(const QString& text)
{
    // The caller's ShowMessage wins when set; otherwise a warning box titled "Quarnel –
    // Installation wählen" is shown.
    if (FOptions.ShowMessage)
        FOptions.ShowMessage(this, text);
    else
        QMessageBox::warning(this, MessageTitle("Installation wählen"), text);
}

QString TFirstStartDialog::Choose(const QString& caption, const QString& start)
{
    // Without dialogs in the options, the toolkit's folder dialog is used.
    IFileDialogs& files = FOptions.FileDialogs ? *FOptions.FileDialogs : QtFileDialogs();
    return files.ChooseFolder(this, caption, start);
}

bool TFirstStartDialog::Take(const fs::path& dir, const std::string& how)
{
    std::string error;
    // The folder is remembered before anything else. On failure FResult is left as it was and the
    // dialog stays open.
    if (!RememberInstallation(FOptions.UserConfigFile, dir, error)) {
        Say(ToQ(error));
        return false;
    }
    // Resets every field, so fields of the lookup not set below keep their defaults.
    FResult = {};
    FResult.Dir = dir;
    FResult.Source = TInstallationSource::UserConfig;
    // The reason reads, for example, "beim ersten Start neu angelegt, gespeichert in der
    // Benutzereinstellung" followed by the configuration path.
    FResult.Reason =
        how + ", gespeichert in der Benutzereinstellung " + FOptions.UserConfigFile.string();
    accept();
    return true;
}

void TFirstStartDialog::CreateNew()
{
    const QString text = FNewFolderEdit->text().trimmed();
    if (text.isEmpty()) {
        Say(QStringLiteral("Bitte einen Ordner für die neue Installation angeben."));
        return;
    }
    // A relative path is taken against the current directory and normalised, so
    // "/home/u/data/../Q" becomes "/home/u/Q".
    const fs::path dir = fs::absolute(FromQ(text)).lexically_normal();
    std::string error;
    // When the folder cannot be created, the reason is shown and nothing is remembered.
    if (!CreateNewInstallation(dir, error)) {
        Say(ToQ(error));
        return;
    }
    Take(dir, "beim ersten Start neu angelegt");
}

void TFirstStartDialog::OpenExisting()
{
    // The search starts in the home folder. Cancelling leaves everything unchanged.
    const QString folder =
        Choose(QStringLiteral("Vorhandene Installation öffnen"), QDir::homePath());
    if (folder.isEmpty())
        return;
    const fs::path dir = fs::absolute(FromQ(folder)).lexically_normal();
    // The message names the folder as chosen, not the normalised path.
    if (!HoldsInstallation(dir)) {
        Say(QStringLiteral("Der Ordner %1 ist keine Quarnel-Installation (weder Quarnel.ini noch "
                           "Scanlist.bin).")
                .arg(folder));
        return;
    }
    Take(dir, "beim ersten Start als vorhandene Installation gewählt");
}

void TFirstStartDialog::CreateDemo()
{
    // The program is looked up in this order: the options, then beside this executable, then on
    // PATH.
    QString program = FOptions.DemoProgram;
    if (program.isEmpty()) {
        const fs::path beside = ExecutablePath().parent_path() / "quarnel-demo";
        std::error_code ec;
        // The error_code overload of exists does not throw, so an unreadable path counts as
        // absent.
        program = fs::exists(beside, ec)
                      ? ToQ(beside.string())
                      : QStandardPaths::findExecutable(QStringLiteral("quarnel-demo"));
    }
    if (program.isEmpty()) {
        Say(QStringLiteral("Das Programm quarnel-demo ist nicht installiert."));
        return;
    }
    // A folder of its own, beside the default of a new installation.
    const fs::path dir = DefaultNewInstallationDir().parent_path() / "Quarnel-Demo";
    // An existing demo folder is reused, and quarnel-demo runs only when no installation is there
    // yet.
    if (!HoldsInstallation(dir)) {
        QProcess demo;
        demo.start(program, {ToQ(dir.string()), QStringLiteral("--quiet")});
        // Waits at most 120000 ms, that is two minutes, on the GUI thread.
        const bool finished = demo.waitForFinished(120000);
        const QString errors = QString::fromUtf8(demo.readAllStandardError()).trimmed();
        // A timeout, a crash or a non-zero exit code counts as failure. The reason shown is the
        // trimmed stderr, or QProcess's error string when stderr is empty, as when the program
        // could not start.
        if (!finished || demo.exitStatus() != QProcess::NormalExit || demo.exitCode() != 0) {
            Say(QStringLiteral("Die Demo-Installation in %1 konnte nicht angelegt werden: %2")
                    .arg(ToQ(dir.string()), errors.isEmpty() ? demo.errorString() : errors));
            return;
        }
    }
    // The simulated scanners are found through the variables quarnel-demo
    // wrote to demo.env; they hold for this run of the program.
    QFile env(ToQ((dir / "demo.env").string()));
    // When demo.env cannot be opened, no variables are set, and the folder is still taken.
    if (env.open(QIODevice::ReadOnly))
        for (const auto& [name, value] : ParseEnvironmentScript(env.readAll().toStdString()))
            qputenv(name.c_str(), QByteArray::fromStdString(value));
    Take(dir, "beim ersten Start als Demo-Installation angelegt");
}
