#pragma once

#include "session/InstallationLookup.h"

#include <QDialog>

#include <functional>
#include <map>
#include <string>

class IFileDialogs;
class QLabel;
class QLineEdit;
class QPushButton;

// The variables of an environment script as quarnel-demo prints it
// ("export NAME='value'" a line, a quote inside written as '\'').
std::map<std::string, std::string> ParseEnvironmentScript(const std::string& script);

// The question at the first start, when no installation directory is
// known: a new installation (default ~/.local/share/Quarnel, or another
// folder), an existing one (a folder with Quarnel.ini or Scanlist.bin), or
// the demo installation in a folder of its own. The choice is remembered in
// the user's configuration file; a folder that cannot be created or written
// is named with the reason, nothing is remembered and the question stays.
class TFirstStartDialog final : public QDialog
{
    Q_OBJECT
public:
    struct TOptions
    {
        // Where the choice is remembered.
        std::filesystem::path UserConfigFile;
        // Why the question comes (a configuration naming a missing folder);
        // shown above the choices when not empty.
        std::string Problem;
        // Asks for the folders. None: the toolkit's folder dialog.
        IFileDialogs* FileDialogs = nullptr;
        // Shows a message. None: a warning box.
        std::function<void(QWidget*, const QString&)> ShowMessage;
        // quarnel-demo; empty: beside this program, else on PATH.
        QString DemoProgram;
    };

    explicit TFirstStartDialog(TOptions options, QWidget* parent = nullptr);

    // After acceptance: the chosen folder, from the user's configuration.
    const TInstallationLookup& Result() const { return FResult; }

    QLabel* ProblemLabel() const { return FProblemLabel; }
    QLabel* QuestionLabel() const { return FQuestionLabel; }
    QLineEdit* NewFolderEdit() const { return FNewFolderEdit; }
    QPushButton* ChooseNewFolderButton() const { return FChooseNewFolderButton; }
    QPushButton* NewButton() const { return FNewButton; }
    QPushButton* OpenButton() const { return FOpenButton; }
    QPushButton* DemoButton() const { return FDemoButton; }
    QPushButton* QuitButton() const { return FQuitButton; }
    // What each choice does, below its button.
    QLabel* NewHint() const { return FNewHint; }
    QLabel* OpenHint() const { return FOpenHint; }
    QLabel* DemoHint() const { return FDemoHint; }

private:
    void CreateNew();
    void OpenExisting();
    void CreateDemo();
    // Remembers dir and accepts; false (and the question stays) when the
    // configuration cannot be written.
    bool Take(const std::filesystem::path& dir, const std::string& how);
    void Say(const QString& text);
    QString Choose(const QString& caption, const QString& start);

    TOptions FOptions;
    TInstallationLookup FResult;
    QLabel* FProblemLabel = nullptr;
    QLabel* FQuestionLabel = nullptr;
    QLineEdit* FNewFolderEdit = nullptr;
    QPushButton* FChooseNewFolderButton = nullptr;
    QPushButton* FNewButton = nullptr;
    QPushButton* FOpenButton = nullptr;
    QPushButton* FDemoButton = nullptr;
    QPushButton* FQuitButton = nullptr;
    QLabel* FNewHint = nullptr;
    QLabel* FOpenHint = nullptr;
    QLabel* FDemoHint = nullptr;
};

// The default folder of a new installation: ~/.local/share/Quarnel (the
// user's data folder).
std::filesystem::path DefaultNewInstallationDir();
