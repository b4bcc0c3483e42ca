#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// What core code asks of the user. The core never opens a window: the GUI
// answers with message boxes, the command-line tool on the console, tests
// with a recorder.

enum class TMsgType
{
    Information,
    Warning,
    Error,
    Confirmation,
    Plain
};
enum class TMsgButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    Retry,
    Cancel
};
enum class TMsgResult
{
    Ok,
    Cancel,
    Yes,
    No,
    Retry
};

class IUserDialogs
{
public:
    virtual ~IUserDialogs() = default;

    // A modal message with the given buttons; answers the button chosen.
    // Closing the box without a button answers Cancel (or No for Yes/No).
    virtual TMsgResult Message(TMsgType type, const std::string& text,
                               TMsgButtons buttons = TMsgButtons::Ok) = 0;

    // Message with the button that Enter and a careless click choose:
    // questions that destroy something default to No. Implementations that
    // cannot mark a default answer as Message does.
    virtual TMsgResult Ask(TMsgType type, const std::string& text, TMsgButtons buttons,
                           TMsgResult defaultButton)
    {
        (void)defaultButton;
        return Message(type, text, buttons);
    }

    // A choice of one entry of a list. Answers the index chosen, or -1 when
    // the user made no choice.
    virtual int Choose(const std::string& caption, const std::string& text,
                       const std::string& listLabel, const std::vector<std::string>& items) = 0;

    // A question whose buttons say what they do ("Anhängen", "Ersetzen",
    // "Abbrechen"); answers the index of the button chosen. Enter and
    // closing the box choose defaultButton. Implementations without such
    // buttons offer the words as a choice.
    virtual int AskButtons(TMsgType type, const std::string& text,
                           const std::vector<std::string>& buttons, int defaultButton)
    {
        (void)type;
        const int chosen = Choose("", text, "", buttons);
        return chosen < 0 ? defaultButton : chosen;
    }

    // Progress of long work: done out of total steps (total 0 when unknown).
    // Called often; implementations decide how much of it to show.
    virtual void Progress(const std::string& what, long long done, long long total)
    {
        (void)what;
        (void)done;
        (void)total;
    }

    // Work running on another thread, as the caller waits for it.
    struct TWork
    {
        // True once the work has ended; asked on the waiting thread.
        std::function<bool()> Finished;
        // What it reports now (what, done, total); asked on the waiting thread.
        std::function<void(std::string& what, long long& done, long long& total)> Progress;
        // The user asks the work to end at its next safe point; may be null
        // (no Cancel then). Called on the waiting thread.
        std::function<void()> Cancel;
    };
    // Waits on the calling thread until work.Finished answers true, showing
    // its progress. The windows show a progress window with "Abbrechen" and
    // keep painting meanwhile (the work is elsewhere); this default polls
    // and hands the progress to Progress.
    virtual void WaitForWork(const TWork& work)
    {
        while (!work.Finished()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (work.Progress) {
                std::string what;
                long long done = 0, total = 0;
                work.Progress(what, done, total);
                if (!what.empty())
                    Progress(what, done, total);
            }
        }
    }

    // The command the following messages belong to ("Export"), or empty for
    // the program's own messages: the windows name it in the title of their
    // boxes ("Quarnel – Export"). Implementations that hand the messages on
    // to another pass it on as well.
    virtual void SetCommand(const std::string& command) { FCommand = command; }
    const std::string& Command() const { return FCommand; }

private:
    std::string FCommand;
};

// The messages of one command: its name is the dialogs' command while this
// lives, and the earlier one afterwards (commands may run inside others).
class TDialogCommand
{
public:
    TDialogCommand(IUserDialogs& ui, const std::string& command) : FUi(ui), FOuter(ui.Command())
    {
        FUi.SetCommand(command);
    }
    ~TDialogCommand() { FUi.SetCommand(FOuter); }
    TDialogCommand(const TDialogCommand&) = delete;
    TDialogCommand& operator=(const TDialogCommand&) = delete;

private:
    IUserDialogs& FUi;
    std::string FOuter;
};

inline void ShowError(IUserDialogs& ui, const std::string& text)
{
    ui.Message(TMsgType::Error, text, TMsgButtons::Ok);
}
inline void ShowWarning(IUserDialogs& ui, const std::string& text)
{
    ui.Message(TMsgType::Warning, text, TMsgButtons::Ok);
}
inline void ShowInformation(IUserDialogs& ui, const std::string& text)
{
    ui.Message(TMsgType::Information, text, TMsgButtons::Ok);
}
