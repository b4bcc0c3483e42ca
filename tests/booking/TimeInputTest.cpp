/*
 * Pins down ParseTypedTime, which turns typed text into hour, minute, second and a HasSeconds
 * flag. It accepts parts of one or two digits separated by : or by a dot, or a bare run of one to
 * six digits. One or two digits give the hour, three or four add minutes and five or six add
 * seconds, so 93015 gives 09:30:15. Outer blanks and tabs are ignored; other text, a value past
 * 23:59:59 and mixed separators give none.
 */
#include "booking/TimeInput.h"

#include <gtest/gtest.h>

#include <string>

TEST(ParseTypedTime, AcceptedFormsGiveTheirTimeOfDay)
{
    struct
    {
        const char* Typed;
        int Hour, Minute, Second;
        bool HasSeconds;
    } cases[] = {
        {"16:30", 16, 30, 0, false},    {"16:30:00", 16, 30, 0, true},
        {"16:30:45", 16, 30, 45, true}, {"1630", 16, 30, 0, false},
        {"163000", 16, 30, 0, true},    {"163045", 16, 30, 45, true},
        {"7:5", 7, 5, 0, false},        {"7:5:9", 7, 5, 9, true},
        {"16.30", 16, 30, 0, false},    {"16.30.15", 16, 30, 15, true},
        {"930", 9, 30, 0, false},       {"93015", 9, 30, 15, true},
        {"7", 7, 0, 0, false},          {"16", 16, 0, 0, false},
        {"0:00", 0, 0, 0, false},       {"0000", 0, 0, 0, false},
        {"23:59:59", 23, 59, 59, true}, {"235959", 23, 59, 59, true},
        {"  08:15 ", 8, 15, 0, false},  {"\t0815\t", 8, 15, 0, false},
    };
    for (const auto& c : cases) {
        const std::optional<TTypedTime> time = ParseTypedTime(c.Typed);
        ASSERT_TRUE(time.has_value()) << '"' << c.Typed << '"';
        EXPECT_EQ(time->Hour, c.Hour) << c.Typed;
        EXPECT_EQ(time->Minute, c.Minute) << c.Typed;
        EXPECT_EQ(time->Second, c.Second) << c.Typed;
        EXPECT_EQ(time->HasSeconds, c.HasSeconds) << c.Typed;
        // Value() must equal EncodeTime of the parts, a time of day with no date part.
        EXPECT_EQ(time->Value(), EncodeTime(c.Hour, c.Minute, c.Second)) << c.Typed;
    }
}

TEST(ParseTypedTime, TextsThatAreNoTimeGiveNone)
{
    const char* const cases[] = {
        "",
        "   ", // empty
        "24:00",
        "2400",
        "24:00:00", // the day ends before 24:00
        "25:00",
        "2500",
        "99", // hours
        "16:60",
        "1660",
        "16:5x", // minutes
        "16:30:60",
        "163060", // seconds
        "abc",
        "16h30",
        "16:30 Uhr",
        "1 630", // letters, inner blanks
        "-1:00",
        "+16:30",
        "16,30", // signs, other separators
        "16:",
        ":30",
        "16::30",
        "16:30:", // parts missing
        "16:30:00:00",
        "1:2:3:4",
        "1630000",
        "16300000", // too many parts or digits
        "16:300",
        "160:30",
        "16.30:00", // parts too wide, mixed separators
        "١٦:٣٠",
        "１６:３０", // digits other than 0-9
    };
    // Every entry must give nullopt rather than a partial time, including digits outside ASCII
    // 0–9.
    for (const char* typed : cases)
        EXPECT_FALSE(ParseTypedTime(typed).has_value()) << '"' << typed << '"';
}
