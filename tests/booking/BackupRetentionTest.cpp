// Which backups in Archiv stay: the newest ten, then the last of each month
// within the retention period; both forms of the folder names.

#include "booking/BackupRetention.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(BackupRetention, FolderNamesOfBothFormsAreRead)
{
    struct TCase
    {
        const char* Name;
        bool Valid;
        TDateTime Expected;
    } cases[] = {
        {"2026-12-14_23-44-13", true, EncodeDateTime(2026, 12, 14, 23, 44, 13)},
        {"2026-12-14_23-44-13-123-4567", true,
         EncodeDateTime(2026, 12, 14, 23, 44, 13) + EncodeTime(0, 0, 0, 123)},
        {"2026-12-14_23-44-13.123_4567", true,
         EncodeDateTime(2026, 12, 14, 23, 44, 13) + EncodeTime(0, 0, 0, 123)},
        {"2026-12-14_23-44-13-123", true,
         EncodeDateTime(2026, 12, 14, 23, 44, 13) + EncodeTime(0, 0, 0, 123)},
        {"2026-02-30_10-00-00", false, 0},
        {"2026-12-14_23-44", false, 0},
        {"2026-12-14_23-44-13-abc", false, 0},
        {"Vorda-Export", false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TDateTime> time = BackupFolderTime(c.Name);
        ASSERT_EQ(time.has_value(), c.Valid);
        if (c.Valid) {
            EXPECT_NEAR(*time, c.Expected, 1e-9);
        }
    }
}

TEST(BackupRetention, NewestTenThenTheLastOfEachMonthWithinTheRetentionYears)
{
    const TDateTime now = EncodeDateTime(2026, 12, 15, 12, 0, 0);
    std::vector<std::string> names;
    // Twelve backups today (two of them beyond the newest ten), then two a
    // month back to January 2024, and a foreign folder.
    for (int i = 0; i < 12; ++i)
        names.push_back(FormatDateTime("yyyy-mm-dd_hh-nn-ss", now - (i + 1) / 1440.0) + "-00" +
                        std::to_string(i % 10) + "-4711");
    for (int year = 2024; year <= 2026; ++year)
        for (int month = 1; month <= 12; ++month) {
            if (year == 2026 && month == 12)
                continue;
            names.push_back(
                FormatDateTime("yyyy-mm-dd_hh-nn-ss", EncodeDateTime(year, month, 3, 8, 0, 0)));
            names.push_back(
                FormatDateTime("yyyy-mm-dd_hh-nn-ss", EncodeDateTime(year, month, 20, 17, 0, 0)));
        }
    names.push_back("eigene Kopie");
    std::reverse(names.begin(), names.end()); // the listing's order does not matter

    struct TCase
    {
        int Years;
        // The backups older than the newest ten that stay.
        std::vector<std::string> Kept;
    };
    auto lastOfMonths = [](int fromYear, int fromMonth) {
        std::vector<std::string> kept;
        for (int year = fromYear; year <= 2026; ++year)
            for (int month = year == fromYear ? fromMonth : 1; month <= 12; ++month)
                if (!(year == 2026 && month == 12))
                    kept.push_back(FormatDateTime("yyyy-mm-dd_hh-nn-ss",
                                                  EncodeDateTime(year, month, 20, 17, 0, 0)));
        return kept;
    };
    // December 2026: its two oldest backups of today, the last of them kept.
    const std::string decemberKept = names[names.size() - 1 - 10];
    const TCase cases[] = {
        // 15.12.2024 12:00 is the limit: the 20th of December 2024 is younger.
        {2, lastOfMonths(2024, 12)},
        {3, lastOfMonths(2024, 1)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Years);
        const std::vector<std::string> removed = BackupsToRemove(names, now, c.Years);
        std::vector<std::string> kept;
        for (const std::string& name : names)
            if (std::find(removed.begin(), removed.end(), name) == removed.end())
                kept.push_back(name);
        // The foreign folder, the newest ten, December's last older one and
        // the months.
        std::vector<std::string> expected = c.Kept;
        expected.push_back("eigene Kopie");
        for (int i = 0; i < 10; ++i)
            expected.push_back(names[names.size() - 1 - i]);
        expected.push_back(decemberKept);
        std::sort(kept.begin(), kept.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(kept, expected);
        EXPECT_EQ(kept.size() + removed.size(), names.size());
    }
    // Ten or fewer: nothing goes, however old.
    EXPECT_TRUE(BackupsToRemove({"2001-01-01_00-00-00", "2001-01-02_00-00-00"}, now, 2).empty());
}
