/*
 * Runs an export as one transaction and repairs one that a killed process left behind.
 * ExportToFile writes ExportTo's lines into a temporary file beside the target and records that
 * file, the target, the run's single ExportedAt stamp and the line count in a journal. It then
 * lets the caller save the marks, renames the temporary file over the target and deletes the
 * journal; a failure before the rename restores the marks through TMarkSnapshot.
 * ResolvePendingExport later decides from the journal by counting the bookings that carry its
 * stamp, and until then PendingExportFile keeps the temporary file from clean-up.
 */
#include "booking/ExportFile.h"

#include "booking/ZeProjektBuchung.h"
#include "persist/Errors.h"
#include "persist/SharedFiles.h"
#include "persist/Streams.h"
#include "persist/TempFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// One journal entry: Temp becomes File by rename, Stamp is the ExportedAt given to every booking
// marked in that run, and Lines is how many bookings with that stamp ResolvePendingExport must
// find.
struct TJournal
{
    fs::path Temp;
    fs::path File;
    TDateTime Stamp = 0;
    long long Lines = 0;
};

fs::path JournalPath(const fs::path& dir)
{
    return dir / ExportJournalFileName;
}

// Seventeen significant digits let strtod in ReadJournal read back exactly the double that was
// written, which the exact comparison with ExportedAt in ResolvePendingExport depends on.
std::string StampText(TDateTime stamp)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", stamp);
    return text;
}

void WriteJournal(const fs::path& dir, const TJournal& journal)
{
    std::string text = "Temp=" + journal.Temp.string() + "\nFile=" + journal.File.string() +
                       "\nStamp=" + StampText(journal.Stamp) +
                       "\nLines=" + std::to_string(journal.Lines) + "\n";
    TReplacingFileStream stream(JournalPath(dir));
    if (stream.Write(text.data(), text.size()) != text.size())
        throw EWriteError("Fehler beim Schreiben von \"" + JournalPath(dir).string() +
                          "\": " + std::strerror(errno));
    stream.Commit();
}

// Answers false for a missing file, or when any of the four keys is absent or malformed; e.g.
// "Lines=12x" stops strtoll at the x and fails the check. Lines without '=' and unknown keys are
// skipped, and a repeated key keeps its last value.
bool ReadJournal(const fs::path& dir, TJournal& journal)
{
    std::ifstream in(JournalPath(dir), std::ios::binary);
    if (!in)
        return false;
    bool temp = false, file = false, stamp = false, lines = false;
    for (std::string line; std::getline(in, line);) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "Temp") {
            journal.Temp = value;
            temp = !value.empty();
        } else if (key == "File") {
            journal.File = value;
            file = !value.empty();
        } else if (key == "Stamp") {
            char* end = nullptr;
            journal.Stamp = std::strtod(value.c_str(), &end);
            stamp = end && *end == '\0';
        } else if (key == "Lines") {
            char* end = nullptr;
            journal.Lines = std::strtoll(value.c_str(), &end, 10);
            lines = end && *end == '\0';
        }
    }
    return temp && file && stamp && lines;
}

void RemoveQuietly(const fs::path& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}

// The rename changes only a directory entry, so the directory itself is fsynced to make it
// durable. A path without a parent means the current directory, and a directory that cannot be
// opened is skipped without error.
void SyncDirectory(const fs::path& file)
{
    fs::path dir = file.parent_path();
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// What the export changes in bookings that were not exported: the mark and
// the default text.
class TMarkSnapshot
{
public:
    // Records only bookings not yet exported, because only those can receive this run's mark; the
    // pointers must stay valid until Restore.
    explicit TMarkSnapshot(TzeProjektBuchungslist& bookings)
    {
        for (int i = 0; i < bookings.Count(); ++i)
            if (TzeProjektBuchung* b = bookings[i]; b->ExportedAt == 0)
                FEntries.push_back({b, b->BookingText});
    }
    void Restore() const
    {
        for (const auto& e : FEntries) {
            e.Booking->SetExportedAt(0);
            e.Booking->SetBookingText(e.Text);
        }
    }

private:
    struct TEntry
    {
        TzeProjektBuchung* Booking;
        std::string Text;
    };
    std::vector<TEntry> FEntries;
};

// The bytes of an export file still there, for an export that appends;
// nothing when there is none.
void CopyExistingExport(const fs::path& file, TStream& out)
{
    // A path that cannot be checked counts as absent. last starts as a line end, so an empty file
    // gets nothing added. A file whose final byte is not '\n' gets CR LF, so the new lines start
    // on a fresh line.
    std::error_code ec;
    if (!fs::exists(file, ec))
        return;
    TFileStream in(file, TFileStream::TMode::Read);
    char buffer[65536];
    char last = '\n';
    for (size_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) {
        out.Write(buffer, n);
        last = buffer[n - 1];
    }
    if (last != '\n')
        out.Write("\r\n", 2);
}

// Compares component by component after making both paths absolute and lexically normal, without
// resolving links. Answers true when dir is a prefix of path, or when only dir's trailing empty
// component (left by a final separator, as in /opt/q/) is unmatched.
bool Inside(const fs::path& path, const fs::path& dir)
{
    const fs::path p = fs::absolute(path).lexically_normal();
    const fs::path d = fs::absolute(dir).lexically_normal();
    auto [end, at] = std::mismatch(d.begin(), d.end(), p.begin(), p.end());
    return end == d.end() || (std::next(end) == d.end() && end->empty());
}

} // namespace

fs::path ExportTarget(const fs::path& file, const fs::path& installationDir)
{
    if (!IsSymbolicLink(file))
        return file;
    if (!installationDir.empty() && Inside(file.parent_path(), installationDir))
        throw EFOpenError("Die Exportdatei \"" + file.string() +
                          "\" ist eine Verknüpfung im Installationsordner; ihr wird nicht "
                          "gefolgt.");
    return FinalLinkTarget(file);
}

int ExportToFile(const fs::path& file, TzeProjektBuchungslist& bookings, const std::string& format,
                 const TzeSettings& settings, const TKstList* costCentres, const IClock& clock,
                 const fs::path& journalDir, const std::function<void()>& saveMarks,
                 const TExportProgress& progress, int* heldBack, bool append)
{
    const fs::path target = ExportTarget(fs::absolute(file), journalDir);
    // Leftovers of exports killed on this computer, but never the file of an
    // export whose journal still waits.
    std::vector<fs::path> keep;
    if (std::optional<fs::path> pending = PendingExportFile(journalDir))
        keep.push_back(*pending);
    RemoveStaleTemporaryFiles(target.parent_path(), keep);

    // One time for the whole export: it marks every booking written, and the
    // journal finds the marks by it.
    const TFixedClock stamp(clock.Now());
    // Created beside the target, so the final rename stays within one directory and therefore one
    // file system.
    TTemporaryFile temp = CreateTemporaryFileFor(target);
    TJournal journal{temp.Path, target, stamp.Now(), 0};
    TMarkSnapshot snapshot(bookings);
    try {
        TFileStream out(temp.Fd, temp.Path);
        if (append)
            CopyExistingExport(target, out);
        journal.Lines =
            ExportTo(bookings, out, format, settings, costCentres, stamp, progress, heldBack);
        // The order matters: the temporary file is complete and closed before the journal names
        // it, and the journal exists before saveMarks runs. So once marks are on disk, a journal
        // always exists to say how to finish.
        out.Flush(true);
        out.Close();
        WriteJournal(journalDir, journal);
        if (journal.Lines > 0)
            saveMarks();
    } catch (...) {
        snapshot.Restore();
        RemoveQuietly(journal.Temp);
        RemoveQuietly(JournalPath(journalDir));
        throw;
    }

    std::error_code ec;
    fs::rename(journal.Temp, target, ec);
    if (ec) {
        const std::string text = "Die Exportdatei \"" + target.string() +
                                 "\" kann nicht angelegt werden: " + ec.message();
        // The marks are saved again without this run's stamp, so the disk no longer claims lines
        // that the file lacks. If that save fails, the journal and temporary file stay, and the
        // marks on disk decide at the next start.
        snapshot.Restore();
        try {
            if (journal.Lines > 0)
                saveMarks();
        } catch (...) {
            // The marks stay on disk: the journal decides at the next start.
            throw EInOutError(text);
        }
        RemoveQuietly(journal.Temp);
        RemoveQuietly(JournalPath(journalDir));
        throw EInOutError(text);
    }
    // The rename is made durable before the journal is deleted. A crash in between then finds a
    // journal whose temporary file is gone, and ResolvePendingExport reports that export as
    // finished.
    SyncDirectory(target);
    RemoveQuietly(JournalPath(journalDir));
    return static_cast<int>(journal.Lines);
}

std::string ResolvePendingExport(const fs::path& journalDir, const TzeProjektBuchungslist& bookings)
{
    std::error_code ec;
    if (!fs::exists(JournalPath(journalDir), ec))
        return {};
    TJournal journal;
    if (!ReadJournal(journalDir, journal)) {
        RemoveQuietly(JournalPath(journalDir));
        return "Unlesbares Exportjournal gelöscht";
    }
    // Example: a journal with Lines=3 and exactly three bookings holding its Stamp means saveMarks
    // succeeded, so the file is finished. Two or four such bookings mean the saved lists are not
    // those of that export, so it is discarded. A run with Lines=0 finds zero marks and is
    // completed.
    long long marked = 0;
    for (int i = 0; i < bookings.Count(); ++i)
        if (bookings[i]->ExportedAt == journal.Stamp)
            ++marked;
    std::string done;
    if (!fs::exists(journal.Temp, ec)) {
        done = "Export nach \"" + journal.File.string() + "\" war bereits " +
               (marked == journal.Lines ? "abgeschlossen" : "verworfen");
    } else if (marked == journal.Lines) {
        // A failed rename raises before the journal is deleted, so the next start tries again.
        fs::rename(journal.Temp, journal.File, ec);
        if (ec)
            throw EInOutError("Die Exportdatei \"" + journal.File.string() +
                              "\" kann nicht angelegt werden: " + ec.message());
        SyncDirectory(journal.File);
        done = "Unterbrochenen Export nach \"" + journal.File.string() + "\" abgeschlossen (" +
               std::to_string(journal.Lines) + " Zeilen)";
    } else {
        RemoveQuietly(journal.Temp);
        done = "Unterbrochenen Export nach \"" + journal.File.string() +
               "\" verworfen: die Buchungen waren nicht als exportiert gespeichert";
    }
    RemoveQuietly(JournalPath(journalDir));
    return done;
}

std::optional<fs::path> PendingExportFile(const fs::path& journalDir)
{
    TJournal journal;
    if (!ReadJournal(journalDir, journal))
        return std::nullopt;
    return journal.Temp;
}
