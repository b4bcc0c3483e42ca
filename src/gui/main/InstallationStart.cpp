/*
 * Settles the installation directory before the main program starts. It looks the installation up
 * from the process and the "--dir" option. If nothing is found, it asks the first-start question
 * inside a short-lived QApplication. It then records the decision and passes the remaining
 * arguments and the directory to run.
 */
#include "gui/main/InstallationStart.h"

#include "gui/dialogs/GuiDialogs.h"
#include "gui/main/ProgramEntry.h"
#include "persist/Text.h"

#include <QApplication>
#include <QMessageBox>

#include <string>
#include <vector>

std::optional<TInstallationLookup> AskForInstallation(const TInstallationLookup& failed,
                                                      TFirstStartDialog::TOptions options)
{
    // A non-empty Problem is shown before the dialog opens, and it is also handed to the dialog
    // through options.
    if (!failed.Problem.empty()) {
        const QString text =
            ToQ(failed.Problem) + QStringLiteral("\nBitte wählen Sie die Installation neu.");
        if (options.ShowMessage)
            options.ShowMessage(nullptr, text);
        else
            QMessageBox::warning(nullptr, MessageTitle("Start"), text);
        options.Problem = failed.Problem;
    }
    TFirstStartDialog dialog(std::move(options));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The dialog's answer is taken only after it was accepted.
    return dialog.Result();
}

int RunWithInstallation(int argc, char** argv,
                        const std::function<int(int, char**, const std::filesystem::path&)>& run)
{
    // The vector holds the arguments without the program name, and TakeDirOption works on it.
    std::vector<std::string> args(argv + 1, argv + argc);
    const TInstallationLookupInput input = InstallationLookupInputFromProcess(TakeDirOption(args));
    TInstallationLookup lookup = LookupInstallation(input);
    if (!lookup.Found()) {
        // An application of its own for the question; the program's comes
        // up with the installation's log.
        int qtArgc = 1;
        // With argc 1 Qt parses none of the program's options. This application is destroyed at
        // the end of the block, before run starts.
        QApplication app(qtArgc, argv);
        InstallGermanTranslations(app);
        TFirstStartDialog::TOptions options;
        options.UserConfigFile = input.UserConfigFile;
        std::optional<TInstallationLookup> chosen = AskForInstallation(lookup, options);
        // A cancelled question ends the program with 0, and run is never called.
        if (!chosen)
            return 0;
        lookup = *chosen;
    }
    SetDecidedInstallation(lookup);
    // The new argv points into the strings in args, which live until run returns. It ends with
    // nullptr, and the count leaves that out. Example: args ["/S"] give rest {argv[0], "/S",
    // nullptr} and argc 2.
    std::vector<char*> rest{argv[0]};
    for (std::string& a : args)
        rest.push_back(a.data());
    rest.push_back(nullptr);
    return run(static_cast<int>(rest.size()) - 1, rest.data(), lookup.Dir);
}
