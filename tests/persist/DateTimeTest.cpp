#include "DateTime.h"
#include "Errors.h"

#include <gtest/gtest.h>

namespace {

TEST(DateTime, EncodingMatchesTheDayCount)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(2014, 10, 6), 41918.0);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0), 0.5);
    EXPECT_THROW(EncodeDate(2014, 2, 30), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
}

TEST(DateTime, DecodingRoundsToTheMillisecond)
{
    TDateTime seven = 7.0 / 24.0; // not exactly representable
    TDateTimeParts p = DecodeDateTime(EncodeDate(2014, 10, 6) + seven);
    EXPECT_EQ(p.Hour, 7);
    EXPECT_EQ(p.Minute, 0);
    EXPECT_EQ(p.Second, 0);
    // Just below midnight rounds into the next day.
    p = DecodeDateTime(EncodeDate(2014, 10, 6) + 1.0 - 1e-10);
    EXPECT_EQ(p.Day, 7);
    EXPECT_EQ(p.Hour, 0);
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2014, 10, 6)), 1);
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2014, 10, 12)), 7);
}

TEST(DateTime, FormatPatterns)
{
    TDateTime t = EncodeDateTime(2014, 10, 6, 7, 3, 9);
    EXPECT_EQ(FormatDateTime("dd.mm.yy hh:nn:ss", t), "06.10.14 07:03:09");
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy", t), "06.10.2014");
    EXPECT_EQ(FormatDateTime("ddmmyyyy", t), "06102014");
    EXPECT_EQ(FormatDateTime("hh:nn", t), "07:03");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd_hh-nn-ss", t), "2014-10-06_07-03-09");
    EXPECT_EQ(FormatDateTime("\"am\" d.m.", t), "am 6.10.");
    EXPECT_FALSE(FormatDateTime("ddd", t).empty());
}

} // namespace
