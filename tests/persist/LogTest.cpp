/*
 * Tests the log module: the text of one line, a start that appends to an existing file, failures
 * reported on a diagnostic stream instead of raised, size-based rotation, and the message shown
 * for an error that ends a command. The log path is global state set with SetLogFilePath. Each
 * test that sets it resets it to an empty path, and the failure tests do so before their checks,
 * so a failing expectation leaves no path behind.
 */
#include "persist/Log.h"
#include "TestSupport.h"
#include "persist/DateTime.h"
#include "persist/Errors.h"
#include "persist/Processes.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <unordered_map>

namespace {

TEST(Log, LineFormAndLevelNames)
{
    TDateTime t = EncodeDateTime(2014, 9, 5, 14, 3, 7);
    // Day, month and year with dots, a time with seconds, then the German level name.
    EXPECT_EQ(FormatLogLine(t, "abc", ltWarning), "05.09.2014 14:03:07 - WARNUNG - abc");
    // A value with no time of day prints the date alone.
    EXPECT_EQ(FormatLogLine(EncodeDate(2014, 9, 5), "x", ltError), "05.09.2014 - FEHLER - x");
    // Line breaks inside the text are written as they are.
    EXPECT_EQ(FormatLogLine(t, "a\r\nb", ltDebug), "05.09.2014 14:03:07 - DEBUG - a\r\nb");
    EXPECT_STREQ(LevelNames[ltInfo], "INFO");
}

// Another user's program may still write the log: a start appends to it.
TEST(Log, CreateAppendsAndEntriesNameUserAndProcess)
{
    TTempDir dir;
    SetLogFilePath(dir / "quarnel.log");
    WriteFileBytes(dir / "quarnel.log", "old run\r\n");
    CreateLogFile();
    Log("second", ltInfo);
    std::string content = ReadFileBytes(dir / "quarnel.log");
    // The part after date and time: the user name, the process id in parentheses (escaped for the
    // regex) and the level.
    const std::string source =
        " - " + UserName() + " \\(Prozess " + std::to_string(CurrentProcessId()) + "\\) - INFO - ";
    // Each line starts with two tokens without spaces, the date and the time, and ends in CR LF.
    // The old line stays first, then the line CreateLogFile writes, then the entry.
    std::regex form("^old run\r\n[^\r\n ]+ [^\r\n ]+" + source +
                    "Logfile angelegt\r\n[^\r\n ]+ [^\r\n ]+" + source + "second\r\n$");
    EXPECT_TRUE(std::regex_match(content, form)) << content;
    SetLogFilePath({});
}

TEST(Log, FailureIsReportedOnStandardOutputAndNotRaised)
{
    TTempDir dir;
    // A folder that does not exist makes opening the log fail.
    SetLogFilePath(dir / "missing" / "quarnel.log");
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(Log("lost entry", ltInfo));
    std::string out = testing::internal::GetCapturedStdout();
    SetLogFilePath({});
    // The report begins with the exception class and goes on with the line that could not be
    // written.
    EXPECT_EQ(out.rfind("Fehler beim speichern des Startlogs EFOpenError, Message ", 0), 0u) << out;
    EXPECT_NE(out.find(", wanna write "), std::string::npos);
    EXPECT_NE(out.find(" - INFO - lost entry\n"), std::string::npos);
}

// A failure line goes where the diagnostic output points, or nowhere.
TEST(Log, DiagnosticOutputCanBeRedirectedOrDropped)
{
    TTempDir dir;
    SetLogFilePath(dir / "missing" / "quarnel.log");
    // A temporary file stands in for the diagnostic stream so its text can be read back.
    FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    SetDiagnosticOutput(capture);
    testing::internal::CaptureStdout();
    Log("to the file", ltInfo);
    // With a null stream, the failure line of the next entry is dropped.
    SetDiagnosticOutput(nullptr);
    Log("dropped", ltInfo);
    // Restored to stdout so later tests report as before; the captured stdout stayed empty
    // throughout.
    SetDiagnosticOutput(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    SetLogFilePath({});
    std::rewind(capture);
    char buffer[512] = {};
    // Reads at most 511 bytes, leaving the buffer's last byte zero.
    std::string text(buffer, std::fread(buffer, 1, sizeof buffer - 1, capture));
    std::fclose(capture);
    EXPECT_EQ(text.rfind("Fehler beim speichern des Startlogs EFOpenError", 0), 0u) << text;
    EXPECT_NE(text.find("to the file\n"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
}

TEST(Log, AppendingLogRotatesAtItsLimitKeepingFive)
{
    TTempDir dir;
    const auto log = dir / "quarnelctl.log";
    auto numbered = [&](int n) { return dir / ("quarnelctl.log." + std::to_string(n)); };

    // A missing log is created empty.
    PrepareAppendingLogFile(log, 100, 5);
    EXPECT_EQ(ReadFileBytes(log), "");
    SetLogFilePath(log);
    Log("first run", ltInfo);
    PrepareAppendingLogFile(log, 100, 5); // below the limit: appended to
    Log("second run", ltInfo);
    SetLogFilePath({});
    std::string twoRuns = ReadFileBytes(log);
    EXPECT_NE(twoRuns.find("first run\r\n"), std::string::npos);
    EXPECT_NE(twoRuns.find("second run\r\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(numbered(1)));

    // Seven runs that each fill the file: the newest five old files stay.
    for (int run = 1; run <= 7; ++run) {
        // Each run first prepares the log. Once the log has passed 100 bytes, this moves it to .1
        // and shifts the older numbers up; then the run fills the log past the limit again.
        PrepareAppendingLogFile(log, 100, 5);
        WriteFileBytes(log, "run " + std::to_string(run) + std::string(100, '.'));
    }
    PrepareAppendingLogFile(log, 100, 5);
    EXPECT_EQ(ReadFileBytes(log), "");
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(ReadFileBytes(numbered(n)).substr(0, 5), "run " + std::to_string(8 - n)) << n;
    EXPECT_FALSE(std::filesystem::exists(numbered(6)));

    // A log in a folder that does not exist is an error here, unlike for Log itself.
    EXPECT_THROW(PrepareAppendingLogFile(dir / "missing" / "x.log", 100, 5), std::exception);
}

// An error that ends a command: the system's own messages reach the user as
// they are; a library's text never does, it goes to the log with its class
// and the command, and the user reads a German sentence naming the command.
TEST(Log, CommandErrorMessageHidesInternalTexts)
{
    TTempDir dir;
    const std::filesystem::path log = dir / "quarnelctl.log";
    // The log starts empty so the first case can check that nothing was written.
    SetLogFilePath(log);
    WriteFileBytes(log, "");
    struct TCase
    {
        std::function<void()> Raise;
        std::string Shown;  // exactly, or
        std::string Logged; // for the internal ones: in the log
    } cases[] = {
        {[] { throw EInOutError("Die Datei x.csv kann nicht angelegt werden."); },
         "Die Datei x.csv kann nicht angelegt werden.", ""},
        {[] { std::unordered_map<int, int>().at(1); },
         "Der Befehl \"report\" wurde wegen eines internen Fehlers abgebrochen. Die "
         "Einzelheiten stehen im Protokoll " +
             log.string() + ".",
         "Interner Fehler im Befehl \"report\": std::out_of_range: unordered_map::at"},
        {[] { throw std::logic_error("a reference list takes no owned entries"); },
         "Der Befehl \"report\" wurde wegen eines internen Fehlers abgebrochen. Die "
         "Einzelheiten stehen im Protokoll " +
             log.string() + ".",
         "std::logic_error: a reference list takes no owned entries"},
    };
    // Cases run in order and the log is never emptied between them. Each later case looks for its
    // own text among all logged lines, so the case that expects an empty log must stay first.
    for (const TCase& c : cases) {
        try {
            c.Raise();
            ADD_FAILURE() << "nothing raised";
        } catch (const std::exception& e) {
            // An EInOutError message is shown as it stands. Any other exception is replaced by a
            // sentence naming the command and the log path, and its class and text go to the log.
            EXPECT_EQ(CommandErrorMessage("report", e), c.Shown);
        }
        const std::string logged = ReadFileBytes(log);
        if (c.Logged.empty())
            EXPECT_EQ(logged, "");
        else
            EXPECT_NE(logged.find(c.Logged), std::string::npos) << logged;
    }
    SetLogFilePath({});
}

} // namespace
