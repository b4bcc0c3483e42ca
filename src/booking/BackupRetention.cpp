/*
 * Decides which timestamped backup folders to delete. BackupFolderTime turns a folder name into a
 * time. BackupsToRemove parses every name, sorts the backups newest first, keeps the ten newest
 * and the latest of each month inside the retention window, and marks the rest for removal.
 */
#include "booking/BackupRetention.h"

#include <algorithm>
#include <map>
#include <regex>

std::optional<TDateTime> BackupFolderTime(const std::string& name)
{
    // The date and time to the second, then optionally milliseconds and a
    // process id, each after one separator.
    static const std::regex pattern(
        R"(^(\d{4})-(\d{2})-(\d{2})_(\d{2})-(\d{2})-(\d{2})(?:[-_.](\d{3}))?(?:[-_](\d+))?$)");
    std::smatch m;
    if (!std::regex_match(name, m, pattern))
        return std::nullopt;
    TDateTime date = 0, time = 0;
    const int ms = m[7].matched ? std::stoi(m[7].str()) : 0;
    // A name whose fields form no valid date or time counts as no backup time; the process id only
    // has to match and adds nothing to the time.
    if (!TryEncodeDate(std::stoi(m[1].str()), std::stoi(m[2].str()), std::stoi(m[3].str()), date) ||
        !TryEncodeTime(std::stoi(m[4].str()), std::stoi(m[5].str()), std::stoi(m[6].str()), ms,
                       time))
        return std::nullopt;
    return date + time;
}

std::vector<std::string> BackupsToRemove(const std::vector<std::string>& names, TDateTime now,
                                         int retentionYears)
{
    struct TBackup
    {
        TDateTime Time;
        size_t Index;
    };
    std::vector<TBackup> backups;
    for (size_t i = 0; i < names.size(); ++i)
        if (const std::optional<TDateTime> time = BackupFolderTime(names[i]))
            backups.push_back({*time, i});
    // Newest first; equal times by name, so the choice never depends on the
    // order the folder listing gave.
    std::sort(backups.begin(), backups.end(), [&](const TBackup& a, const TBackup& b) {
        return a.Time != b.Time ? a.Time > b.Time : names[a.Index] > names[b.Index];
    });
    const TDateTimeParts today = DecodeDateTime(now);
    TDateTime limit = 0;
    // The same calendar day retentionYears back, with February days capped at 28, so 29.02.2028
    // minus one year gives 28.02.2027; if encoding fails the limit stays 0 and no backup counts as
    // too old.
    if (!TryEncodeDate(today.Year - retentionYears, today.Month,
                       std::min(today.Day, today.Month == 2 ? 28 : today.Day), limit))
        limit = 0;
    // Adding the time of day puts the limit at the same moment of the day as now.
    limit += TimeOf(now);

    std::vector<bool> remove(names.size(), false);
    std::map<int, bool> monthKept; // year * 100 + month
    for (size_t n = 0; n < backups.size(); ++n) {
        const TBackup& b = backups[n];
        if (n < static_cast<size_t>(KeptNewestBackups))
            continue;
        const TDateTimeParts parts = DecodeDateTime(b.Time);
        const int month = parts.Year * 100 + parts.Month;
        // Backups arrive newest first, so the first one met in a month is its latest; the ten
        // newest skip this check, so their month still keeps its latest older backup.
        if (b.Time >= limit && !monthKept[month]) {
            monthKept[month] = true; // the newest of its month: the last one
            continue;
        }
        remove[b.Index] = true;
    }
    // Collected by index, so the answer keeps the order of names.
    std::vector<std::string> removed;
    for (size_t i = 0; i < names.size(); ++i)
        if (remove[i])
            removed.push_back(names[i]);
    return removed;
}
