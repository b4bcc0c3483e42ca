/*
 * Provides the console form of the user dialogs for the control tool: every message becomes one
 * prefixed line, errors and warnings are counted, questions are answered from the assume-yes flag,
 * and progress is redrawn in place on a terminal. Progress and messages share the current line, so
 * each message first erases a shown progress line through EndProgressLine.
 */
#include "ctl/ConsoleDialogs.h"

#include <unistd.h>

// CR, LF and CRLF each become one space, without doubling a space just added, e.g. "a\r\nb\n"
// gives "a b"; trailing spaces are cut.
std::string OneLine(const std::string& text)
{
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

// Whether out is a terminal decides once whether progress is drawn at all.
TConsoleDialogs::TConsoleDialogs(bool assumeYes, FILE* out, bool quiet)
    : FAssumeYes(assumeYes), FOut(out), FQuiet(quiet), FIsTerminal(::isatty(fileno(out)) != 0)
{}

void TConsoleDialogs::EndProgressLine()
{
    if (FProgressShown) {
        // Carriage return plus the ANSI erase-to-end-of-line sequence clears the progress text.
        std::fputs("\r\033[K", FOut);
        FProgressShown = false;
    }
}

TMsgResult TConsoleDialogs::Message(TMsgType type, const std::string& text, TMsgButtons buttons)
{
    EndProgressLine();
    const char* prefix = "Info:";
    switch (type) {
    case TMsgType::Error:
        prefix = "Fehler:";
        ++FErrors;
        break;
    case TMsgType::Warning:
        prefix = "Warnung:";
        ++FWarnings;
        break;
    default:
        break;
    }
    // Text that is empty after flattening prints nothing, yet it is still counted and answered.
    const std::string line = OneLine(text);
    if (!line.empty()) {
        const std::string shown = std::string(prefix) + " " + line;
        if (OnMessage)
            OnMessage(shown);
        // Quiet suppresses every message except errors; OnMessage receives them all.
        if (!FQuiet || type == TMsgType::Error) {
            std::fprintf(FOut, "%s\n", shown.c_str());
            std::fflush(FOut);
        }
    }
    switch (buttons) {
    case TMsgButtons::Ok:
        return TMsgResult::Ok;
    case TMsgButtons::OkCancel:
        // A summary with a Cancel button: OK is the answer of an unattended run.
        return TMsgResult::Ok;
    case TMsgButtons::Retry:
        return TMsgResult::Retry;
    case TMsgButtons::Cancel:
        return TMsgResult::Cancel;
    case TMsgButtons::YesNo:
    case TMsgButtons::YesNoCancel:
        if (FAssumeYes)
            return TMsgResult::Yes;
        // FDeclined records that a question was answered No because --yes was not given.
        FDeclined = true;
        return TMsgResult::No;
    }
    return TMsgResult::Ok;
}

int TConsoleDialogs::Choose(const std::string& caption, const std::string&, const std::string&,
                            const std::vector<std::string>& items)
{
    // The refusal goes through Message as information, so quiet mode hides it.
    Message(TMsgType::Information,
            OneLine(caption) + ": keine Auswahl ohne Dialog (" + std::to_string(items.size()) +
                " Einträge)",
            TMsgButtons::Ok);
    return -1;
}

void TConsoleDialogs::Progress(const std::string& what, long long done, long long total)
{
    if (!FIsTerminal || FQuiet)
        return;
    if (total > 0)
        std::fprintf(FOut, "\r\033[K%s: %lld/%lld", what.c_str(), done, total);
    else
        std::fprintf(FOut, "\r\033[K%s: %lld", what.c_str(), done);
    std::fflush(FOut);
    FProgressShown = true;
    // Reaching the total clears the line, so the next output starts on a clean line.
    if (total > 0 && done >= total)
        EndProgressLine();
}
