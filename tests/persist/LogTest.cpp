#include "persist/Log.h"
#include "TestSupport.h"
#include "persist/DateTime.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(Log, LineFormAndLevelNames)
{
    TDateTime t = EncodeDateTime(2014, 9, 5, 14, 3, 7);
    EXPECT_EQ(FormatLogLine(t, "abc", ltWarning), "05.09.2014 14:03:07 - WARNUNG - abc");
    EXPECT_EQ(FormatLogLine(EncodeDate(2014, 9, 5), "x", ltError), "05.09.2014 - FEHLER - x");
    EXPECT_EQ(FormatLogLine(t, "a\r\nb", ltDebug), "05.09.2014 14:03:07 - DEBUG - a\r\nb");
    EXPECT_STREQ(LevelNames[ltInfo], "INFO");
}

TEST(Log, CreateTruncatesAndEntriesEndWithCrLf)
{
    TTempDir dir;
    SetLogFilePath(dir / "quarnel.log");
    WriteFileBytes(dir / "quarnel.log", "old run\r\n");
    CreateLogFile();
    Log("second", ltInfo);
    std::string content = ReadFileBytes(dir / "quarnel.log");
    std::regex form(R"(^[^\r\n]+ - INFO - Logfile angelegt\r\n[^\r\n]+ - INFO - second\r\n$)");
    EXPECT_TRUE(std::regex_match(content, form)) << content;
    SetLogFilePath({});
}

TEST(Log, FailureIsReportedOnStandardOutputAndNotRaised)
{
    TTempDir dir;
    SetLogFilePath(dir / "missing" / "quarnel.log");
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(Log("lost entry", ltInfo));
    std::string out = testing::internal::GetCapturedStdout();
    SetLogFilePath({});
    EXPECT_EQ(out.rfind("Fehler beim speichern des Startlogs EFOpenError, Message ", 0), 0u) << out;
    EXPECT_NE(out.find(", wanna write "), std::string::npos);
    EXPECT_NE(out.find(" - INFO - lost entry\n"), std::string::npos);
}

} // namespace
