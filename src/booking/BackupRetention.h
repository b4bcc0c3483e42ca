#pragma once

#include "persist/DateTime.h"

#include <optional>
#include <string>
#include <vector>

// Which of the backups in Archiv/<time stamp>/ to keep. Every save of the
// lists adds one; without a rule they would grow without end and keep
// personal data longer than the law allows.

// The time a backup folder's name stands for: "yyyy-mm-dd_hh-nn-ss", also
// with milliseconds and a process id after it ("…_hh-nn-ss-zzz-PID" or
// "…_hh-nn-ss.zzz_PID"). None for any other name (such a folder is never
// removed).
std::optional<TDateTime> BackupFolderTime(const std::string& name);

// Of the backup folders' names, those to remove now: the newest
// KeptNewest stay; of the older ones the last of each calendar month stays
// while it is younger than retentionYears years before now; everything
// else goes. Names that are no backup time stay. Answers names in the order
// given.
inline constexpr int KeptNewestBackups = 10;
std::vector<std::string> BackupsToRemove(const std::vector<std::string>& names, TDateTime now,
                                         int retentionYears);
