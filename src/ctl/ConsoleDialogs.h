#pragma once

#include "persist/UserDialogs.h"

#include <cstdio>
#include <functional>

// The core's dialogs on the console: every message is one line on standard
// error, prefixed by its kind ("Fehler:", "Warnung:", "Info:"). A question
// counts as Yes (or OK) only when the user gave --yes; otherwise the answer
// is No and Declined() tells the command to stop and say so. Progress is
// shown on standard error only when that is a terminal. Quiet leaves out
// everything but errors (for cron, which mails whatever is printed). An
// empty message is not shown.
class TConsoleDialogs final : public IUserDialogs
{
public:
    explicit TConsoleDialogs(bool assumeYes, FILE* out = stderr, bool quiet = false);

    // Called with every message line as it is (or would be, when quiet)
    // printed: the tool logs them.
    std::function<void(const std::string& line)> OnMessage;

    TMsgResult Message(TMsgType type, const std::string& text, TMsgButtons buttons) override;
    int Choose(const std::string& caption, const std::string& text, const std::string& listLabel,
               const std::vector<std::string>& items) override;
    void Progress(const std::string& what, long long done, long long total) override;

    // A confirmation was answered No because --yes was missing.
    bool Declined() const { return FDeclined; }
    int ErrorCount() const { return FErrors; }
    int WarningCount() const { return FWarnings; }

private:
    void EndProgressLine();

    bool FAssumeYes;
    FILE* FOut;
    bool FQuiet;
    bool FIsTerminal;
    bool FDeclined = false;
    bool FProgressShown = false;
    int FErrors = 0;
    int FWarnings = 0;
};

// A message text as one line: line breaks become blanks.
std::string OneLine(const std::string& text);
