#include "gui/main/Program.h"

#include "gui/dialogs/GuiDialogs.h"
#include "gui/main/LayoutFile.h"
#include "gui/main/ProgramEntry.h"
#include "gui/main/Splash.h"
#include "gui/terminals/Terminals.h"
#include "persist/Log.h"
#include "persist/UserDialogs.h"
#include "session/Session.h"

#include "gui/terminals/InputTerminalU.h"
#include "session/SignalWatcher.h"

#include <QApplication>
#include <QDialog>
#include <QSessionManager>
#include <QTimer>

// Hides the splash window while a message or a choice is up during the
// start-up: the splash stays on top of every window and would cover it.
class TSplashAwareDialogs final : public IUserDialogs
{
public:
    explicit TSplashAwareDialogs(IUserDialogs& inner) : FInner(inner) {}

    void SetSplash(QWidget* splash) { FSplash = splash; }
    // Nobody is there to answer (a signal, the end of the desktop session):
    // messages go to the log, questions get the answer that changes
    // nothing, as closing the box would.
    void SetQuiet(bool quiet) { FQuiet = quiet; }
    bool Quiet() const { return FQuiet; }

    TMsgResult Message(TMsgType type, const std::string& text, TMsgButtons buttons) override
    {
        if (FQuiet) {
            Log("Meldung beim Beenden ohne Anzeige: " + text, ltInfo);
            switch (buttons) {
            case TMsgButtons::Ok:
                return TMsgResult::Ok;
            case TMsgButtons::YesNo:
                return TMsgResult::No;
            case TMsgButtons::OkCancel:
            case TMsgButtons::YesNoCancel:
            case TMsgButtons::Retry:
            case TMsgButtons::Cancel:
                break;
            }
            return TMsgResult::Cancel;
        }
        THidden hidden(FSplash);
        return FInner.Message(type, text, buttons);
    }
    TMsgResult Ask(TMsgType type, const std::string& text, TMsgButtons buttons,
                   TMsgResult defaultButton) override
    {
        THidden hidden(FSplash);
        return FInner.Ask(type, text, buttons, defaultButton);
    }
    int AskButtons(TMsgType type, const std::string& text, const std::vector<std::string>& buttons,
                   int defaultButton) override
    {
        if (FQuiet)
            return defaultButton;
        THidden hidden(FSplash);
        return FInner.AskButtons(type, text, buttons, defaultButton);
    }
    int Choose(const std::string& caption, const std::string& text, const std::string& listLabel,
               const std::vector<std::string>& items) override
    {
        if (FQuiet) {
            Log("Auswahl beim Beenden ohne Anzeige: " + caption, ltInfo);
            return -1;
        }
        THidden hidden(FSplash);
        return FInner.Choose(caption, text, listLabel, items);
    }
    void Progress(const std::string& what, long long done, long long total) override
    {
        FInner.Progress(what, done, total);
    }
    void WaitForWork(const TWork& work) override { FInner.WaitForWork(work); }
    void SetCommand(const std::string& command) override
    {
        IUserDialogs::SetCommand(command);
        FInner.SetCommand(command);
    }

private:
    // The splash is hidden while this lives, when it was shown.
    class THidden
    {
    public:
        explicit THidden(QWidget* splash)
            : FHidden(splash && splash->isVisible() ? splash : nullptr)
        {
            if (FHidden)
                FHidden->hide();
        }
        ~THidden()
        {
            if (FHidden)
                FHidden->show();
        }
        THidden(const THidden&) = delete;
        THidden& operator=(const THidden&) = delete;

    private:
        QWidget* FHidden;
    };

    IUserDialogs& FInner;
    QWidget* FSplash = nullptr;
    bool FQuiet = false;
};

TProgram::TProgram(TProgramOptions options)
{
    if (!options.Dialogs)
        FOwnDialogs = std::make_unique<TGuiDialogs>();
    FDialogs =
        std::make_unique<TSplashAwareDialogs>(options.Dialogs ? *options.Dialogs : *FOwnDialogs);
    FSession = std::make_unique<TzeSession>(options.Dir, *FDialogs,
                                            options.Clock ? *options.Clock : SystemClock());
    FContext = std::make_unique<QObject>();
    if (options.Signals)
        QObject::connect(options.Signals, &TSignalWatcher::SignalCaught, FContext.get(),
                         [this](int signal) {
                             Log("Signal " + TSignalWatcher::SignalName(signal) +
                                     " empfangen: Quarnel wird beendet",
                                 ltInfo);
                             CloseWithoutQuestions();
                         });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, FContext.get(),
                         [this](QSessionManager& manager) { CommitData(manager); });
    std::unique_ptr<Tsplash> splash;
    try {
        // DocumentsLoaded starts false with the session's document holder;
        // the application reports every error that escapes an event handler.
        if (options.ShowSplash) {
            splash = std::make_unique<Tsplash>();
            FDialogs->SetSplash(splash.get());
            splash->ShowNow();
        }
        Log("TZeiterfassung_Mainform.FormCreate", ltInfo);
        // The messages of the start-up and of opening the window; the
        // terminals name themselves.
        TDialogCommand startUp(*FDialogs, "Start");
        TzeSession::TStartOptions start;
        start.Args = options.Args;
        start.ProcessEvents = [] { QCoreApplication::processEvents(); };
        FSession->StartUp(start);
        FDialogs->SetSplash(nullptr);
        splash.reset();
        Start(options);
        Log("TZeiterfassung_Mainform.Formcreate done", ltInfo);
    } catch (const std::exception& e) {
        splash.reset();
        ReportProgramException(&e);
    } catch (...) {
        splash.reset();
        ReportProgramException(nullptr);
    }
}

void TProgram::CloseWithoutQuestions()
{
    FDialogs->SetQuiet(true);
    if (!FCloseTimer) {
        // Polled: a command or a modal box may be in the way for a while.
        FCloseTimer = new QTimer(FContext.get());
        FCloseTimer->setInterval(50);
        QObject::connect(FCloseTimer, &QTimer::timeout, FContext.get(), [this] { TryClose(); });
        FCloseTimer->start();
    }
    TryClose();
}

void TProgram::TryClose()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* input = qobject_cast<TInputTerminalForm*>(modal))
            input->CloseForSignal();
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        // The next modal one, or the window, on the next tick.
        return;
    }
    if (!FWindow || FWindow->CommandRunning())
        return;
    FCloseTimer->stop();
    FWindow->CloseWithoutQuestions();
}

void TProgram::CommitData(QSessionManager& manager)
{
    (void)manager;
    if (!FWindow)
        return;
    const bool quiet = FDialogs->Quiet();
    FDialogs->SetQuiet(true);
    try {
        const bool settings = FWindow->SettingsAcceptable();
        if (FSession->SaveKeepingLock(settings))
            Log(settings ? "Abmeldung: Listen und Einstellungen gespeichert"
                         : "Abmeldung: Listen gespeichert, Einstellungen fehlerhaft und nicht "
                           "gespeichert",
                ltInfo);
    } catch (const std::exception& e) {
        Log(std::string("Abmeldung: Speichern fehlgeschlagen: ") + e.what(), ltInfo);
    }
    FDialogs->SetQuiet(quiet);
}

TProgram::~TProgram()
{
    // The progress window is the main window's child: it goes first.
    if (FOwnDialogs)
        FOwnDialogs->SetParent(nullptr);
    FWindow.reset();
}

void TProgram::Start(TProgramOptions& options)
{
    switch (FSession->RunMode()) {
    case rmInputTerminal:
    case rmManualScan:
        // The terminal window takes over: the input terminal shown again
        // and again until it is cancelled, or the manual scan terminal's
        // Execute; then the application ends, leaving the lock alone.
        if (options.Terminal)
            options.Terminal(*FSession, *FDialogs);
        else
            RunTerminal(*FSession, *FDialogs);
        return;
    case rmNormal:
    case rmReadOnly:
        break;
    }
    TZeiterfassung_Mainform::TOptions window = std::move(options.Window);
    window.Args = options.Args;
    if (window.LayoutFile.empty())
        window.LayoutFile = LayoutFilePath(options.Dir);
    if (FOwnDialogs && !window.CommandEnded)
        window.CommandEnded = [dialogs = FOwnDialogs.get()] { dialogs->FinishProgress(); };
    FWindow = std::make_unique<TZeiterfassung_Mainform>(*FSession, *FDialogs, std::move(window));
    // Messages from now on are modal to the main window.
    if (FOwnDialogs)
        FOwnDialogs->SetParent(FWindow.get());
}
