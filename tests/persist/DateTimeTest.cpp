#include "persist/DateTime.h"
#include "persist/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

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

// The inline rounding must give what llround gives, halves and the values a
// hair beside them included, for dates before and after 1899 and for values
// outside the range it handles itself.
TEST(DateTime, TimeOfDayMSecsRoundsAsLlround)
{
    std::vector<TDateTime> values = {0.0,
                                     -0.0,
                                     0.5,
                                     41918.0 + 7.0 / 24.0,
                                     41918.0 + 1.0 - 1e-10,
                                     41918.0 + 0.5 / MSecsPerDay,
                                     -4.25,
                                     -4.0 - 0.5 / MSecsPerDay,
                                     2958465.999999999,
                                     1e9,
                                     -1e9,
                                     1e12 + 0.25};
    // Exact halves of a millisecond and their neighbours on both sides.
    for (double ms : {0.5, 1.5, 43199999.5, 86399999.5}) {
        const double fraction = ms / MSecsPerDay;
        values.push_back(41918.0 + fraction);
        values.push_back(std::nextafter(41918.0 + fraction, 0.0));
        values.push_back(std::nextafter(41918.0 + fraction, 1e9));
        values.push_back(fraction);
        values.push_back(std::nextafter(fraction, 0.0));
    }
    values.push_back(0.49999999999999994 / MSecsPerDay);
    for (TDateTime value : values)
        EXPECT_EQ(TimeOfDayMSecs(value), std::llround(TimeOf(value) * MSecsPerDay))
            << std::hexfloat << value;
}

TEST(DateTime, DecodedDatesAgreeWithTheCalendar)
{
    // From 1 January 0001 to 31 December 9999. Before 1899 the time of day is
    // the absolute fraction: -4.25 is 26 December 1899, 06:00.
    for (int days = -693593; days <= 2958465; days += 97) {
        QDate expected = QDate(1899, 12, 30).addDays(days);
        TDateTimeParts p = DecodeDateTime(days >= 0 ? days + 0.25 : days - 0.25);
        ASSERT_EQ(QDate(p.Year, p.Month, p.Day), expected) << days;
        ASSERT_EQ(p.Hour, 6);
        // The weekday comes from the day count; a hair before midnight
        // belongs to the next day, as for the date.
        ASSERT_EQ(DayOfTheWeek(days >= 0 ? days + 0.25 : days - 0.25), expected.dayOfWeek())
            << days;
        if (days >= 0 && days < 2958465) {
            ASSERT_EQ(DayOfTheWeek(days + 1 - 1e-10), expected.addDays(1).dayOfWeek()) << days;
        }
    }
    for (auto [y, m, d] : {std::tuple{1900, 2, 28},
                           {1900, 3, 1},
                           {2000, 2, 29},
                           {2100, 3, 1},
                           {1899, 12, 30},
                           {1, 1, 1},
                           {9999, 12, 31}}) {
        TDateTimeParts p = DecodeDateTime(EncodeDate(y, m, d));
        EXPECT_EQ(std::tuple(p.Year, p.Month, p.Day), std::tuple(y, m, d));
    }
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
