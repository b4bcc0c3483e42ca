/*
 * Writes and picks up the exchange files that the terminals and the main window pass through one
 * directory. Writers claim a free name by creating its busy marker exclusively, write the data
 * through a replacing stream, and then delete the marker. Readers list files by name pattern, skip
 * any file whose marker exists, and read the rest through the object stream. They then archive
 * each file at once or hand it to the caller to archive later. TReportedFiles remembers the size
 * and modification time of each damaged file or misnamed folder already reported, so it is
 * reported again only after it changes, and a file is forgotten once it reads cleanly.
 */
#include "erp/ExchangeFiles.h"

#include "booking/DomainData.h"
#include "persist/Errors.h"
#include "persist/Log.h"
#include "persist/NoxStreams.h"
#include "persist/Streams.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace fs = std::filesystem;

namespace {

// Appended to the full data file name, so "MS5.scn" gets the marker "MS5.scn.bsy"; a marker thus
// never ends in a reader suffix and is never taken for data.
const char* const BusySuffix = ".bsy";

fs::path MarkerOf(const fs::path& data)
{
    fs::path marker = data;
    marker += BusySuffix;
    return marker;
}

bool Exists(const fs::path& path)
{
    // Any error, such as a denied look-up, counts as absent.
    std::error_code ec;
    return fs::exists(path, ec);
}

// Claims a data file name for writing by creating its busy marker
// exclusively. False when the name is taken: its marker or the data file
// exists, or another writer created the marker first.
bool ClaimName(const fs::path& data)
{
    fs::path marker = MarkerOf(data);
    if (Exists(data) || Exists(marker))
        return false;
    // Mode "x" makes fopen fail with EEXIST when the marker already exists, so of two writers
    // racing for one name only one gets it.
    FILE* f = std::fopen(marker.c_str(), "wbx");
    if (!f) {
        if (errno == EEXIST)
            return false;
        throw EFOpenError("Datei \"" + marker.string() + "\" kann nicht erstellt werden. " +
                          std::strerror(errno));
    }
    std::fclose(f);
    // The data file may have appeared between the first test and the claim
    // (written under a marker that is gone now): the name is taken after all.
    if (Exists(data)) {
        std::error_code ec;
        fs::remove(marker, ec);
        return false;
    }
    return true;
}

void RemoveMarker(const fs::path& data)
{
    std::error_code ec;
    fs::path marker = MarkerOf(data);
    // fs::remove answers false without an error when the marker is already gone; only a real
    // failure raises.
    if (!fs::remove(marker, ec) && ec)
        throw EInOutError("Datei \"" + marker.string() +
                          "\" kann nicht gelöscht werden: " + ec.message());
}

// Writes the content of a claimed name and releases the marker. On failure
// neither the data file nor the marker stays.
template <class TWriteContent> void WriteClaimed(const fs::path& data, TWriteContent&& content)
{
    try {
        TReplacingFileStream stream(data);
        {
            // The writer lives only in this scope, so it is destroyed before Commit puts the data
            // in place.
            TNoxWriteReader writer(stream);
            content(writer);
        }
        stream.Commit();
    } catch (...) {
        // Whatever failed, the marker is removed quietly so that none stays behind; the exception
        // then goes on to the caller.
        std::error_code ec;
        fs::remove(MarkerOf(data), ec);
        throw;
    }
    // The marker goes only after the commit, so a reader honouring it sees the data only when
    // complete.
    RemoveMarker(data);
}

// name is prefix*suffix, letter case ignored as the file system of the
// offices' PCs does.
bool MatchesPattern(const std::string& name, std::string_view prefix, std::string_view suffix)
{
    // Keeps both substrings valid: "MS.scn" (6 characters) still matches prefix "MS" and suffix
    // ".scn", while "MS" alone is too short and fails here.
    if (name.size() < prefix.size() + suffix.size())
        return false;
    return SameTextNoCase(std::string_view(name).substr(0, prefix.size()), prefix) &&
           SameTextNoCase(std::string_view(name).substr(name.size() - suffix.size()), suffix);
}

std::vector<fs::path> FilesMatching(const fs::path& dir, std::string_view prefix,
                                    std::string_view suffix)
{
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error-code overload, a missing or unopenable directory gives an empty list instead
    // of raising.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::error_code typeError;
        // An entry whose type cannot be told is not taken for a directory and so stays a
        // candidate.
        if (entry.is_directory(typeError))
            continue;
        if (MatchesPattern(entry.path().filename().string(), prefix, suffix))
            files.push_back(entry.path());
    }
    // Path order, so the files are handled in name order.
    std::sort(files.begin(), files.end());
    return files;
}

fs::path ArchiveDir(const fs::path& dir)
{
    fs::path archive = dir / ExchangeArchiveFolder;
    ForceDirectories(archive);
    return archive;
}

// Copies the file into Archiv (replacing a copy of the same name) and
// deletes it; raises EInOutError when either fails.
void ArchiveFile(const fs::path& file, const fs::path& archive)
{
    // The copy comes first and the original is removed only after it, so a failed copy leaves the
    // file in the exchange directory.
    CopyFileReplacing(file, archive / file.filename());
    std::error_code ec;
    // A file already gone (false without an error) is not treated as a failure.
    if (!fs::remove(file, ec) && ec)
        throw EInOutError("Datei \"" + file.string() +
                          "\" kann nicht gelöscht werden: " + ec.message());
}

void ReportDamaged(const fs::path& file, const std::exception& error, IUserDialogs& ui,
                   TReportedFiles& reported)
{
    // A file that vanished meanwhile was not damaged, just taken elsewhere.
    if (!Exists(file) || !reported.ShouldReport(file))
        return;
    std::string text =
        "Die Datei \"" + file.string() + "\" kann nicht übernommen werden: " + error.what();
    Log(text);
    ShowError(ui, text);
}

std::vector<std::unique_ptr<TzeProjektBuchung>> ReadBookingsFile(const fs::path& file)
{
    TNoxWriteReader reader(std::make_unique<TFileStream>(file, TFileStream::TMode::Read));
    // The layout WriteManualBookings writes: an integer count, then that many objects.
    int32_t count = reader.ReadInteger();
    // A negative count means a damaged stream; zero gives an empty list.
    if (count < 0)
        throw EReadError("Ungültige Anzahl im Stream: " + std::to_string(count));
    std::vector<std::unique_ptr<TzeProjektBuchung>> bookings;
    for (int32_t i = 0; i < count; ++i) {
        auto booking = reader.ReadObjectAs<TzeProjektBuchung>();
        // One missing object rejects the whole file, so nothing of a partly readable file is
        // taken.
        if (!booking)
            throw EReadError("Buchung fehlt im Stream");
        bookings.push_back(std::move(booking));
    }
    return bookings;
}

template <class T> std::unique_ptr<T> ReadSingleObject(const fs::path& file, const char* what)
{
    TNoxWriteReader reader(std::make_unique<TFileStream>(file, TFileStream::TMode::Read));
    auto object = reader.ReadObjectAs<T>();
    if (!object)
        throw EReadError(std::string(what) + " fehlt im Stream");
    return object;
}

std::string Pad2(int value)
{
    char buffer[16];
    // At least two characters, padded with a space: 3 gives " 3", 45 gives "45", and wider values
    // are not cut, so 450 gives "450".
    std::snprintf(buffer, sizeof buffer, "%2d", value);
    return buffer;
}

} // namespace

std::string ManualBookingsFileName(TDateTime now, int k)
{
    TDateTimeParts p = DecodeDateTime(now);
    // k keeps names of one clock reading apart: the first try ends in "_0.mbn", the next in
    // "_1.mbn".
    return "manual__" + Pad2(p.Year) + "_" + Pad2(p.Month) + "_" + Pad2(p.Day) + "-" +
           Pad2(p.Hour) + "_" + Pad2(p.Minute) + "_" + Pad2(p.Second) + "_" + Pad2(p.Millisecond) +
           "_" + std::to_string(k) + ".mbn";
}

std::string ManualScanFileName(int32_t r)
{
    return "MS" + std::to_string(r) + ".scn";
}

TTickSeededRandom::TTickSeededRandom()
    : FEngine(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count()))
{}

int32_t TTickSeededRandom::Next()
{
    // Both bounds are inclusive, so every result r satisfies 0 <= r < 2147483647, the range
    // IRandomSource promises.
    return std::uniform_int_distribution<int32_t>(0, 2147483646)(FEngine);
}

fs::path WriteManualBookings(const fs::path& dir, const std::vector<TzeProjektBuchung*>& bookings,
                             const IClock& clock)
{
    // Read once, so every attempt of this call shares one time and only k changes.
    TDateTime now = clock.Now();
    fs::path data;
    // k has no upper bound; a taken name just moves on to the next counter, and errors other than
    // a taken name raise from ClaimName.
    for (int k = 0;; ++k) {
        data = dir / ManualBookingsFileName(now, k);
        if (ClaimName(data))
            break;
    }
    WriteClaimed(data, [&](TNoxWriteReader& writer) {
        // The count goes first so that ReadBookingsFile knows how many objects follow.
        writer.WriteInteger(static_cast<int32_t>(bookings.size()));
        for (TzeProjektBuchung* booking : bookings)
            writer.WriteObject(booking);
    });
    return data;
}

fs::path WriteManualBookings(const fs::path& dir, TNoxPersistent& bookings, const IClock& clock)
{
    std::vector<TzeProjektBuchung*> entries;
    for (int i = 0; i < bookings.Count(); ++i) {
        // Every entry is checked before any name is claimed, so a foreign entry aborts with EAbort
        // and leaves neither a data file nor a marker.
        auto* booking = dynamic_cast<TzeProjektBuchung*>(bookings.At(i));
        if (!booking)
            throw EAbort("Operation abgebrochen");
        entries.push_back(booking);
    }
    return WriteManualBookings(dir, entries, clock);
}

fs::path WriteManualScan(const fs::path& dir, TzeManualScan& scan, IRandomSource& random)
{
    fs::path data;
    // A number already used by a data file or a marker is replaced by a new draw.
    do
        data = dir / ManualScanFileName(random.Next());
    while (!ClaimName(data));
    WriteClaimed(data, [&](TNoxWriteReader& writer) { writer.WriteObject(&scan); });
    return data;
}

namespace {

std::pair<uintmax_t, fs::file_time_type> FileState(const fs::path& file)
{
    std::error_code ec;
    // A file that cannot be queried gets size 0 and the default time instead of an error, so even
    // a missing file has a comparable state.
    uintmax_t size = fs::file_size(file, ec);
    if (ec)
        size = 0;
    fs::file_time_type time = fs::last_write_time(file, ec);
    if (ec)
        time = {};
    return {size, time};
}

} // namespace

bool TReportedFiles::IsReported(const fs::path& file) const
{
    // The file is examined before the lock is taken, so no file system call runs under the mutex.
    auto state = FileState(file);
    std::lock_guard<std::mutex> lock(FMutex);
    auto it = FFiles.find(file.string());
    return it != FFiles.end() && it->second == state;
}

bool TReportedFiles::ShouldReport(const fs::path& file)
{
    auto [size, time] = FileState(file);
    std::lock_guard<std::mutex> lock(FMutex);
    // Stores the state only for a new path; otherwise it points at the stored one.
    auto [it, inserted] = FFiles.try_emplace(file.string(), size, time);
    if (inserted)
        return true;
    // The size and time are the same as when reported, so the file has already been reported.
    if (it->second == std::make_pair(size, time))
        return false;
    // The file has changed since: the new state is stored and the file is reported again.
    it->second = {size, time};
    return true;
}

void TReportedFiles::Forget(const fs::path& file)
{
    std::lock_guard<std::mutex> lock(FMutex);
    // Called after a clean read, so a file that later turns damaged is reported again on its first
    // failure.
    FFiles.erase(file.string());
}

TReportedFiles& ReportedExchangeFiles()
{
    // A function-local static, built on first use and shared by every caller that takes the
    // default.
    static TReportedFiles files;
    return files;
}

bool ManualExchangeFilesWaiting(const fs::path& dir, const TReportedFiles& reported)
{
    // Autoscan lists are left out; they stay in place and are read at every call, so they never
    // count as waiting.
    std::vector<fs::path> files = FilesMatching(dir, "", ".mbn");
    std::vector<fs::path> scans = FilesMatching(dir, "MS", ".scn");
    files.insert(files.end(), scans.begin(), scans.end());
    return std::any_of(files.begin(), files.end(), [&](const fs::path& file) {
        // A file with a marker is still being written, and a file reported in its present state
        // would only fail again.
        return !Exists(MarkerOf(file)) && !reported.IsReported(file);
    });
}

std::vector<fs::path> ExchangeFolders(const fs::path& dir)
{
    std::vector<fs::path> folders;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::error_code typeError;
        const std::string name = entry.path().filename().string();
        // Only directories count here; an entry whose type cannot be told is left out.
        if (entry.is_directory(typeError) &&
            (MatchesPattern(name, "", ".mbn") || MatchesPattern(name, "MS", ".scn") ||
             MatchesPattern(name, "autoscan", ".bin")))
            folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::string ExchangeFolderText(const fs::path& folder)
{
    return "\"" + folder.string() +
           "\" ist ein Ordner, keine Austauschdatei: er wird nicht übernommen. Bitte umbenennen "
           "oder entfernen.";
}

std::vector<fs::path> WaitingExchangeFiles(const fs::path& dir)
{
    std::vector<fs::path> files = FilesMatching(dir, "", ".mbn");
    for (auto [prefix, suffix] : {std::pair{"MS", ".scn"}, {"autoscan", ".bin"}}) {
        std::vector<fs::path> more = FilesMatching(dir, prefix, suffix);
        files.insert(files.end(), more.begin(), more.end());
    }
    // Sorted again so the three groups interleave by name instead of following one another.
    std::sort(files.begin(), files.end());
    return files;
}

void VerifyExchangeFile(const fs::path& file)
{
    std::string name = file.filename().string();
    // Anything that is not .mbn or MS*.scn, autoscan*.bin included, is read as a scan list; the
    // objects are dropped, and only a raised error matters.
    if (MatchesPattern(name, "", ".mbn"))
        ReadBookingsFile(file);
    else if (MatchesPattern(name, "MS", ".scn"))
        ReadSingleObject<TzeManualScan>(file, "Manueller Scan");
    else
        ReadSingleObject<TzeScanList>(file, "Scanliste");
}

bool ReadManualBookings(const fs::path& dir, TzeProjektBuchungslist& bookings, IUserDialogs& ui,
                        TReportedFiles& reported, std::vector<fs::path>* taken)
{
    // Created before the first file, even when taken is given, so a failure here raises before
    // anything is read.
    fs::path archive = ArchiveDir(dir);
    bool result = false;
    for (const fs::path& file : FilesMatching(dir, "", ".mbn")) {
        // A writer is still at this file; a later call picks it up.
        if (Exists(MarkerOf(file)))
            continue;
        std::vector<std::unique_ptr<TzeProjektBuchung>> read;
        try {
            read = ReadBookingsFile(file);
        } catch (const std::exception& e) {
            ReportDamaged(file, e, ui, reported);
            continue;
        }
        // A clean read clears any earlier report of this file.
        reported.Forget(file);
        // Taken over before the file goes, so that nothing read is lost when
        // a later file of the pass fails.
        for (const auto& b : read)
            bookings.AddBooking(b->Employee, b->ScannerId, b->Project, b->ScanBegin, b->Begin,
                                b->End, b->BookingText, b->CostCentre);
        // A file holding zero bookings is still archived but does not count as a result.
        if (!read.empty())
            result = true;
        if (taken)
            taken->push_back(file);
        else
            ArchiveFile(file, archive);
    }
    return result;
}

bool ReadManualScans(const fs::path& dir, TzeScanList& scans, IUserDialogs& ui,
                     TReportedFiles& reported, std::vector<fs::path>* taken)
{
    fs::path archive = ArchiveDir(dir);
    bool result = false;
    for (const fs::path& file : FilesMatching(dir, "MS", ".scn")) {
        if (Exists(MarkerOf(file)))
            continue;
        std::unique_ptr<TzeManualScan> scan;
        try {
            scan = ReadSingleObject<TzeManualScan>(file, "Manueller Scan");
        } catch (const std::exception& e) {
            ReportDamaged(file, e, ui, reported);
            continue;
        }
        reported.Forget(file);
        const TDateTime t = scan->ScanTime;
        std::string badge = "M";
        // The badge is "M" followed by the employee number: employee 17 gives "M17".
        badge += std::to_string(scan->Employee);
        // Badge, project and cost centre take the scan time plus 0, 1 and 2 seconds, so they keep
        // this order.
        scans.AddScan(ManualScannerId, badge, scan->CodeType, t, "");
        scans.AddScan(ManualScannerId, scan->Project, scan->CodeType, t + OneSecond,
                      scan->BookingText);
        // Without a cost centre the file yields two scans; with one it yields three, the last
        // being "K" followed by the cost centre.
        if (!scan->CostCentre.empty())
            scans.AddScan(ManualScannerId, "K" + scan->CostCentre, scan->CodeType,
                          t + 2 * OneSecond, "");
        result = true;
        if (taken)
            taken->push_back(file);
        else
            ArchiveFile(file, archive);
    }
    return result;
}

void ArchiveExchangeFiles(const fs::path& dir, const std::vector<fs::path>& files)
{
    // With nothing to move, Archiv is not created.
    if (files.empty())
        return;
    fs::path archive = ArchiveDir(dir);
    for (const fs::path& file : files)
        if (Exists(file))
            ArchiveFile(file, archive);
}

bool ReadAutoScanFiles(const fs::path& dir, TzeScanList& scans, IUserDialogs& ui,
                       TReportedFiles& reported)
{
    bool result = false;
    for (const fs::path& file : FilesMatching(dir, "autoscan", ".bin")) {
        // Set before reading, so a damaged autoscan file also makes the answer true.
        result = true;
        std::unique_ptr<TzeScanList> list;
        try {
            list = ReadSingleObject<TzeScanList>(file, "Scanliste");
        } catch (const std::exception& e) {
            ReportDamaged(file, e, ui, reported);
            continue;
        }
        reported.Forget(file);
        // Scans are added one by one; the file is neither archived nor deleted.
        for (int i = 0; i < list->Count(); ++i) {
            const TzeScan* s = list->Item(i);
            scans.AddScan(s->ScannerId, s->Barcode, s->CodeType, s->ScanTime, s->BookingText);
        }
    }
    return result;
}

bool PickUpExchangeFiles(const fs::path& dir, TzeScanList& scans, TzeProjektBuchungslist& bookings,
                         IUserDialogs& ui, TReportedFiles& reported, std::vector<fs::path>* taken)
{
    // Named like an exchange file but no file: said once, as for a file
    // that cannot be read, and passed over.
    for (const fs::path& folder : ExchangeFolders(dir))
        if (reported.ShouldReport(folder)) {
            Log(ExchangeFolderText(folder));
            ShowError(ui, ExchangeFolderText(folder));
        }
    // When a scan file was taken, the bookings wait for a later tick; otherwise the answer is
    // whether any bookings were read.
    if (ReadManualScans(dir, scans, ui, reported, taken))
        return true;
    return ReadManualBookings(dir, bookings, ui, reported, taken);
}
