#pragma once

#include "persist/UserDialogs.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A temporary directory, removed with the object.
class TTempDir
{
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    std::filesystem::path operator/(const std::filesystem::path& name) const
    {
        return FPath / name;
    }

private:
    std::filesystem::path FPath;
};

// Records every message and answers from a queue of prepared answers (OK,
// Yes, Retry, Cancel for a Cancel-only box, or the first entry when the
// queue is empty).
class TRecordingDialogs : public IUserDialogs
{
public:
    struct TEntry
    {
        TMsgType Type;
        std::string Text;
        TMsgButtons Buttons;
        // The dialogs' command when the message came.
        std::string Command;
        // The answer the box offers as its default, when the caller named one.
        std::optional<TMsgResult> Default = std::nullopt;
    };

    TMsgResult Message(TMsgType type, const std::string& text, TMsgButtons buttons) override;
    TMsgResult Ask(TMsgType type, const std::string& text, TMsgButtons buttons,
                   TMsgResult defaultButton) override;
    int Choose(const std::string& caption, const std::string& text, const std::string& listLabel,
               const std::vector<std::string>& items) override;
    // Recorded as a message (buttons Cancel) with its buttons in Buttons;
    // answered from ButtonAnswers, else with its default.
    int AskButtons(TMsgType type, const std::string& text, const std::vector<std::string>& buttons,
                   int defaultButton) override;

    std::vector<TEntry> Messages;
    std::vector<std::vector<std::string>> Buttons;      // the buttons of each AskButtons
    std::vector<int> ButtonDefaults;                    // and its default
    std::vector<int> ButtonAnswers;                     // consumed from the front
    std::vector<std::vector<std::string>> Choices;      // the entries of each choice offered
    std::string ChoiceCaption, ChoiceText, ChoiceLabel; // of the last choice
    std::vector<TMsgResult> Answers;                    // consumed from the front
    std::vector<int> ChoiceAnswers;                     // consumed from the front

    std::vector<std::string> Texts() const;
};

// Processes Qt events until done() holds; false after timeoutMs.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 20000);

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// "0C 31 29" -> bytes; blanks and line breaks are ignored.
std::string HexBytes(const std::string& hex);
std::string ToHex(const std::string& bytes);

// The pages of a PDF file as pdfinfo (poppler-utils) counts them; -1 when
// pdfinfo is missing or cannot read the file.
int PdfPageCount(const std::filesystem::path& pdf);
// The text of one page (counted from 1) as pdftotext extracts it, with
// every run of blanks and line breaks as one blank (a table cell wraps its
// text); empty when pdftotext is missing or fails.
std::string PdfPageText(const std::filesystem::path& pdf, int page);
// Whether pdfinfo and pdftotext are there to read PDF files.
bool PdfToolsAvailable();

// The id of a process that has ended: a child that exits at once (no other
// process can have taken the id again this soon).
long long EndedProcessId();
