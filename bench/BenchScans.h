#pragma once

// The benchmarks' installation: a year of scans of 50 employees as the
// scanners deliver them, shared by bench_rebuild and bench_list.

#include "booking/ZePersonalScanner.h"
#include "booking/ZeScan.h"
#include "persist/DateTime.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace BenchScans {

struct TBenchScan
{
    std::string Scanner;
    std::string Barcode;
    TDateTime Time;
};

constexpr int EmployeeCount = 50;
constexpr int PersonalCount = 10; // employees 1001..1010 own a scanner
constexpr int SharedScannerCount = 40;

inline std::string Numbered(const char* prefix, int number, int width)
{
    std::string digits = std::to_string(number);
    std::string text = prefix;
    if (static_cast<int>(digits.size()) < width)
        text.append(static_cast<size_t>(width) - digits.size(), '0');
    return text.append(digits);
}

// Every working day of 2014: each employee works in six sessions of badge,
// ten to twelve project or order scans a few minutes apart, sometimes a cost
// centre, and an end scan. Employees with a personal scanner do not badge;
// the others get one of the shared scanners for the day. Sometimes a badge
// carries a wage type.
inline std::vector<TBenchScan> GenerateYear(int missingEndPercent)
{
    std::mt19937 rng(20141006);
    auto chance = [&](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
    };
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    std::vector<std::string> shared;
    for (int i = 1; i <= SharedScannerCount; ++i)
        shared.push_back(Numbered("SC", i, 2));

    std::vector<TBenchScan> scans;
    scans.reserve(1'100'000);
    for (TDateTime day = EncodeDate(2014, 1, 1); day < EncodeDate(2015, 1, 1); day += 1) {
        if (DayOfTheWeek(day) > 5)
            continue;
        std::shuffle(shared.begin(), shared.end(), rng);
        for (int e = 0; e < EmployeeCount; ++e) {
            int employee = 1001 + e;
            bool personal = e < PersonalCount;
            std::string scanner = personal ? Numbered("PS", e + 1, 2)
                                           : shared[static_cast<size_t>(e - PersonalCount)];
            int minute = 6 * 60 + between(0, 60);
            auto at = [&](int m, int s) { return day + EncodeTime(m / 60, m % 60, s); };
            for (int session = 0; session < 6; ++session) {
                if (!personal) {
                    std::string badge = Numbered("M", employee, 0);
                    if (chance(5))
                        badge += "$05";
                    scans.push_back({scanner, badge, at(minute, between(0, 59))});
                    minute += between(1, 3);
                }
                int projects = between(10, 12);
                for (int p = 0; p < projects; ++p) {
                    std::string code = Numbered(chance(20) ? "A" : "P", between(1, 300), 4) + "/14";
                    scans.push_back({scanner, code, at(minute, between(0, 59))});
                    if (chance(3)) {
                        scans.push_back({scanner, Numbered("K", between(100, 119), 0),
                                         at(minute + 1, between(0, 59))});
                    }
                    minute += between(2, 6);
                }
                if (!chance(missingEndPercent))
                    scans.push_back({scanner, "E", at(minute, between(0, 59))});
                minute += between(5, 20);
            }
        }
    }
    std::stable_sort(scans.begin(), scans.end(),
                     [](const TBenchScan& a, const TBenchScan& b) { return a.Time < b.Time; });
    return scans;
}

// Adds the first count scans the way the read-out does: day by day, one
// scanner after the other, each scanner's scans in time order.
inline void AddScans(TzeScanList& list, std::vector<TBenchScan> scans, size_t count)
{
    scans.resize(std::min(count, scans.size()));
    std::stable_sort(scans.begin(), scans.end(), [](const TBenchScan& a, const TBenchScan& b) {
        TDateTime da = DateOf(a.Time), db = DateOf(b.Time);
        if (da != db)
            return da < db;
        return a.Scanner < b.Scanner;
    });
    for (const TBenchScan& s : scans)
        list.AddScan(s.Scanner, s.Barcode, "Code 128", s.Time, "");
}

inline std::unique_ptr<TzePersonalScannerList> MakePersonalScanners()
{
    auto list = std::make_unique<TzePersonalScannerList>();
    for (int e = 0; e < PersonalCount; ++e)
        list->Add(std::make_unique<TzePersonalScanner>(Numbered("PS", e + 1, 2), 1001 + e));
    return list;
}

} // namespace BenchScans
