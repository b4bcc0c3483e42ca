/*
 * Helpers shared by the tests: a temporary directory removed with its object, a dialog double that
 * records every message and answers from prepared queues, byte-level file reading and writing, hex
 * conversion, a loop that processes Qt events until a condition holds, page counts and page texts
 * of PDF files read through the poppler tools, and the id of a process that has already ended. The
 * PDF helpers run external programs and return -1 or an empty string when a program is missing or
 * fails.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

TTempDir::TTempDir()
{
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    // create_directory returns false when the name already exists, so a collision simply tries
    // another random name, up to 100 times.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("quarnel-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            FPath = candidate;
            break;
        }
    }
    if (FPath.empty())
        throw std::runtime_error("cannot create a temporary directory");
}

TTempDir::~TTempDir()
{
    // Every error is only stored in ec, so the destructor never throws, even when the directory is
    // already gone.
    std::error_code ec;
    // Read-only files (the data-file lock) must not stop the clean-up.
    for (auto& entry : std::filesystem::recursive_directory_iterator(FPath, ec))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(FPath, ec);
}

TMsgResult TRecordingDialogs::Ask(TMsgType type, const std::string& text, TMsgButtons buttons,
                                  TMsgResult defaultButton)
{
    // Message records the entry first, so back() is this call's entry and gets the default.
    const TMsgResult answer = Message(type, text, buttons);
    Messages.back().Default = defaultButton;
    return answer;
}

TMsgResult TRecordingDialogs::Message(TMsgType type, const std::string& text, TMsgButtons buttons)
{
    // Each message is recorded before it is answered, including the dialogs' command at that
    // moment.
    Messages.push_back({type, text, buttons, Command()});
    if (!Answers.empty()) {
        TMsgResult answer = Answers.front();
        Answers.erase(Answers.begin());
        return answer;
    }
    // Without a prepared answer the accepting button is chosen: Yes for YesNo and YesNoCancel,
    // Retry, Cancel for a Cancel-only box, otherwise Ok.
    switch (buttons) {
    case TMsgButtons::YesNo:
    case TMsgButtons::YesNoCancel:
        return TMsgResult::Yes;
    case TMsgButtons::Retry:
        return TMsgResult::Retry;
    case TMsgButtons::Cancel:
        return TMsgResult::Cancel;
    default:
        return TMsgResult::Ok;
    }
}

int TRecordingDialogs::Choose(const std::string& caption, const std::string& text,
                              const std::string& listLabel, const std::vector<std::string>& items)
{
    Choices.push_back(items);
    ChoiceCaption = caption;
    ChoiceText = text;
    ChoiceLabel = listLabel;
    if (!ChoiceAnswers.empty()) {
        int answer = ChoiceAnswers.front();
        ChoiceAnswers.erase(ChoiceAnswers.begin());
        return answer;
    }
    // An empty list yields -1, as if nothing had been chosen.
    return items.empty() ? -1 : 0;
}

int TRecordingDialogs::AskButtons(TMsgType type, const std::string& text,
                                  const std::vector<std::string>& buttons, int defaultButton)
{
    // Recorded in Messages as well, so Texts lists it in order with the other messages; Buttons
    // and ButtonDefaults grow in step with each call.
    Messages.push_back({type, text, TMsgButtons::Cancel, Command()});
    Buttons.push_back(buttons);
    ButtonDefaults.push_back(defaultButton);
    if (!ButtonAnswers.empty()) {
        const int answer = ButtonAnswers.front();
        ButtonAnswers.erase(ButtonAnswers.begin());
        return answer;
    }
    return defaultButton;
}

std::vector<std::string> TRecordingDialogs::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& m : Messages)
        texts.push_back(m.Text);
    return texts;
}

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A missing or unreadable file yields an empty string.
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string HexBytes(const std::string& hex)
{
    std::string bytes;
    std::string digits;
    // Only hex digits are kept, so blanks, line breaks and other characters are skipped.
    for (char c : hex)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    // Digits are converted in pairs; an odd last digit is left out.
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string ToHex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        // High nibble first: byte 0x3A gives "3A", and bytes are separated by one blank.
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the timeout, so a condition met at the last moment still
    // counts as true.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // At most 10 ms of events per round, then 1 ms of sleep so the loop does not spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

namespace {

// A program of the system run to its end: its standard output, or none
// when it cannot run or ends with an error.
std::optional<std::string> ToolOutput(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    // A minute's limit; a crash or a non-zero exit code counts as failure like a program that
    // never starts.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().toStdString();
}

} // namespace

bool PdfToolsAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

int PdfPageCount(const std::filesystem::path& pdf)
{
    const std::optional<std::string> info =
        ToolOutput(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf.string())});
    std::smatch pages;
    // The number is read from the "Pages:" line of pdfinfo's output.
    if (!info || !std::regex_search(*info, pages, std::regex("Pages:\\s+(\\d+)")))
        return -1;
    return std::stoi(pages[1].str());
}

std::string PdfPageText(const std::filesystem::path& pdf, int page)
{
    const QString n = QString::number(page);
    // Page n as both first and last page, written to standard output ("-").
    const std::optional<std::string> text = ToolOutput(
        QStringLiteral("pdftotext"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                                      QString::fromStdString(pdf.string()), QStringLiteral("-")});
    return text ? std::regex_replace(*text, std::regex("\\s+"), " ") : std::string();
}

long long EndedProcessId()
{
    pid_t child = ::fork();
    // _exit leaves the forked copy without running the parent's exit handlers or destructors.
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The child has been reaped by waitpid, so no process, not even a zombie, holds the id.
    return child;
}
