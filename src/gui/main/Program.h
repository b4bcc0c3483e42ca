#pragma once

#include "gui/main/Zeiterfassung_mainU.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IClock;
class QObject;
class QSessionManager;
class QTimer;
class TSignalWatcher;
class IUserDialogs;
class TGuiDialogs;
class TSplashAwareDialogs;
class TzeSession;

struct TProgramOptions
{
    // The installation directory the session works in.
    std::filesystem::path Dir;
    // The command-line arguments without the program.
    std::vector<std::string> Args;
    // Who answers messages and choices; none: message boxes.
    IUserDialogs* Dialogs = nullptr;
    // None: the system clock.
    const IClock* Clock = nullptr;
    bool ShowSplash = true;
    // SIGTERM, SIGINT and SIGHUP (logout, shutdown, Ctrl+C) close the
    // window of the run mode as its close button does, without a question.
    // None: the signals keep their default action.
    TSignalWatcher* Signals = nullptr;
    // Runs a terminal run mode's window; none: the terminal windows.
    std::function<bool(TzeSession&, IUserDialogs&)> Terminal;
    // The main window's options (its Args are set from Args).
    TZeiterfassung_Mainform::TOptions Window;
};

// One run of the program up to its event loop: the dialogs, the session for
// the installation directory, its start-up (settings, ERP master data, run
// mode with the data-file lock, the lists) behind the splash window, then by
// run mode the terminal window, which runs to its end here, or the main
// window (not shown yet). An error during all this goes to the
// application's error report, which ends the process.
class TProgram
{
public:
    explicit TProgram(TProgramOptions options);
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    TzeSession& Session() const { return *FSession; }
    // None after a terminal run mode: the process is to end at once.
    TZeiterfassung_Mainform* Window() const { return FWindow.get(); }

    // Asks nothing from now on and closes the window of the run mode as
    // its close button does, once no command runs: what a caught signal
    // does.
    void CloseWithoutQuestions();
    // The desktop's question before a logout: the lists and the settings
    // (when the active page passes its check) saved without a question.
    void CommitData(QSessionManager& manager);

private:
    void Start(TProgramOptions& options);
    void TryClose();

    std::unique_ptr<TGuiDialogs> FOwnDialogs;
    std::unique_ptr<TSplashAwareDialogs> FDialogs;
    std::unique_ptr<TzeSession> FSession;
    std::unique_ptr<TZeiterfassung_Mainform> FWindow;
    // Receiver of the signal and session-manager connections, and the
    // timer that closes once no command or modal box is in the way.
    std::unique_ptr<QObject> FContext;
    QTimer* FCloseTimer = nullptr;
};
