#pragma once

#include "booking/Export.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The export as one transaction, for the window and the tool alike: either
// the export file is there complete and its bookings are marked on disk, or
// neither. The steps:
//   1. the lines go to a temporary file beside the export file, which is
//      synced to the disk (ExportTo; every booking written gets the same
//      ExportedAt, the time of this export);
//   2. a journal beside the lists (ExportJournalFileName in journalDir)
//      records the temporary file, the export file and that time;
//   3. saveMarks makes the marked lists durable (raises on failure);
//   4. the temporary file takes the export file's name (replacing a file of
//      that name) and the journal is deleted.
// append keeps what a file of that name holds: its bytes come first in the
// temporary file, then the new lines (a line end is added when its last
// line has none).
// A failure in steps 1 to 3 restores the marks and booking texts in memory,
// deletes the temporary file and the journal and raises. A failure of the
// rename restores the marks and saves them again; only when that fails too
// do the temporary file and the journal stay for ResolvePendingExport. A
// process killed midway leaves the journal; the next holder of the lock
// resolves it with the lists it loaded. Answers the number of lines.
inline constexpr const char* ExportJournalFileName = "Scanlist.export";

// The file an export named file writes: file itself, or for a link the
// file it leads to, which is replaced while the link stays. A link inside
// the installation folder is never followed (EFOpenError): anybody of the
// office group may have planted it there.
std::filesystem::path ExportTarget(const std::filesystem::path& file,
                                   const std::filesystem::path& installationDir);

int ExportToFile(const std::filesystem::path& file, TzeProjektBuchungslist& bookings,
                 const std::string& format, const TzeSettings& settings,
                 const TKstList* costCentres, const IClock& clock,
                 const std::filesystem::path& journalDir, const std::function<void()>& saveMarks,
                 const TExportProgress& progress = {}, int* heldBack = nullptr,
                 bool append = false);

// Finishes or undoes an export that a killed process left in journalDir:
// when bookings holds the marks of that export (as many bookings with its
// ExportedAt as it wrote lines), the temporary file takes the export file's
// name; otherwise it is deleted. Then the journal is deleted. Answers what
// was done as a text for the log, empty when there was no journal. Raises
// EInOutError when the rename fails (the journal then stays).
std::string ResolvePendingExport(const std::filesystem::path& journalDir,
                                 const TzeProjektBuchungslist& bookings);

// The temporary file of an export that a killed process left in
// journalDir, which no clean-up of orphaned temporary files may remove
// before ResolvePendingExport has decided; none without a readable journal.
std::optional<std::filesystem::path> PendingExportFile(const std::filesystem::path& journalDir);
