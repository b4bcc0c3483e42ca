#include "booking/DataFileLock.h"

#include "booking/DomainData.h"
#include "booking/ExportFile.h"
#include "persist/Errors.h"
#include "persist/FaultInjection.h"
#include "persist/Log.h"
#include "persist/Processes.h"
#include "persist/SharedFiles.h"
#include "persist/Streams.h"
#include "persist/TempFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr fs::perms WriteBits =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

fs::perms NewFileMode(const fs::path& dir)
{
    return static_cast<fs::perms>(SharedFileMode(dir));
}

fs::path NotePath(const fs::path& dir)
{
    return dir / LockNoteFileName;
}

// The notes this process holds, each open with an flock lock on it: the
// kernel drops the lock when the process ends, however it ends, so a dead
// holder is known for sure. Keyed by the note's path.
std::mutex HeldNotesMutex;
std::map<std::string, int>& HeldNotes()
{
    static std::map<std::string, int> notes;
    return notes;
}

void KeepNoteLocked(const fs::path& note, int fd)
{
    std::lock_guard<std::mutex> lock(HeldNotesMutex);
    auto [at, added] = HeldNotes().emplace(note.string(), fd);
    if (!added) {
        ::close(at->second);
        at->second = fd;
    }
}

void DropNoteLock(const fs::path& note)
{
    std::lock_guard<std::mutex> lock(HeldNotesMutex);
    auto at = HeldNotes().find(note.string());
    if (at != HeldNotes().end()) {
        ::close(at->second);
        HeldNotes().erase(at);
    }
}

// The note file open as fd is one this process holds the file lock of.
bool HeldByThisProcess(int fd)
{
    struct stat note;
    if (::fstat(fd, &note) != 0)
        return false;
    std::lock_guard<std::mutex> lock(HeldNotesMutex);
    for (const auto& [path, held] : HeldNotes()) {
        struct stat st;
        if (::fstat(held, &st) == 0 && st.st_dev == note.st_dev && st.st_ino == note.st_ino)
            return true;
    }
    return false;
}

void RefuseLink(const fs::path& path)
{
    if (IsSymbolicLink(path))
        throw EInOutError("\"" + path.string() +
                          "\" ist eine Verknüpfung. Ihr wird nicht gefolgt; bitte löschen Sie "
                          "sie.");
}

bool NoteExists(const fs::path& dir)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(NotePath(dir), ec));
}

void RemoveNote(const fs::path& dir)
{
    std::error_code ec;
    fs::remove(NotePath(dir), ec);
    if (ec)
        throw EInOutError("Datei \"" + NotePath(dir).string() +
                          "\" kann nicht gelöscht werden: " + ec.message());
    DropNoteLock(NotePath(dir));
}

bool WriteAll(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        if (InjectedWriteFault())
            return false;
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return ::fsync(fd) == 0;
}

// Creates the note only if none exists, locked (flock) before it has its
// name, so that nobody sees a note whose holder does not hold its lock. The
// text is written to an exclusively created temporary file first and linked
// to the note's name, so that no reader ever sees a half-written note; file
// systems without hard links get the note created exclusively and written in
// place. The descriptor stays open while the lock is held. False when a note
// exists.
bool ClaimNote(const fs::path& note, const std::string& text)
{
    RefuseLink(note);
    TTemporaryFile temp = CreateTemporaryFileFor(note);
    if (::flock(temp.Fd, LOCK_EX | LOCK_NB) != 0 || !WriteAll(temp.Fd, text)) {
        const int error = errno;
        ::close(temp.Fd);
        ::unlink(temp.Path.c_str());
        throw EWriteError("Fehler beim Schreiben von \"" + temp.Path.string() +
                          "\": " + WriteErrorText(error));
    }
    int linked = ::link(temp.Path.c_str(), note.c_str());
    int error = errno;
    ::unlink(temp.Path.c_str());
    if (linked == 0) {
        KeepNoteLocked(note, temp.Fd);
        return true;
    }
    ::close(temp.Fd);
    if (error == EEXIST)
        return false;
    int fd = CreateFileExclusive(note);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw EInOutError("Datei \"" + note.string() +
                          "\" kann nicht erstellt werden: " + std::strerror(errno));
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (!WriteAll(fd, text)) {
        const int writeError = errno;
        ::close(fd);
        ::unlink(note.c_str());
        throw EWriteError("Fehler beim Schreiben von \"" + note.string() +
                          "\": " + WriteErrorText(writeError));
    }
    KeepNoteLocked(note, fd);
    return true;
}

bool OwnedByThisUser(const fs::path& file)
{
    struct stat st;
    return ::stat(file.c_str(), &st) == 0 && (st.st_uid == ::geteuid() || ::geteuid() == 0);
}

// The read-only attribute is a courtesy to older programs, which know only
// it as the lock: it is set where this user may (the file's owner), and its
// failure is no error.
void SetAttribute(const fs::path& dir)
{
    fs::path file = dir / ScanListFileName;
    std::error_code ec;
    if (IsSymbolicLink(file) || !fs::is_regular_file(file, ec) || !OwnedByThisUser(file))
        return;
    fs::permissions(file, WriteBits, fs::perm_options::remove, ec);
    if (ec)
        Log("Schreibschutz von \"" + file.string() + "\" nicht gesetzt: " + ec.message());
}

bool AttributeSet(const fs::path& dir)
{
    std::error_code ec;
    fs::file_status status = fs::symlink_status(dir / ScanListFileName, ec);
    return !ec && fs::is_regular_file(status) &&
           (status.permissions() & WriteBits) == fs::perms::none;
}

// Clears the attribute. Only the owner may change a file's mode; for
// everybody else who may write the folder the file is replaced by a copy of
// itself with write permission (same bytes, same group), which is what the
// owner's chmod would have given.
void ClearAttribute(const fs::path& dir)
{
    const fs::path file = dir / ScanListFileName;
    if (!AttributeSet(dir))
        return;
    const auto mode = static_cast<mode_t>(ReleasedDataFileMode(dir));
    if (OwnedByThisUser(file)) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        const bool done = fd >= 0 && ::fchmod(fd, mode) == 0;
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (!done)
            throw EInOutError("Der Schreibschutz von \"" + file.string() +
                              "\" kann nicht aufgehoben werden: " + std::strerror(error));
        return;
    }
    const fs::path temp = TemporaryPathFor(file);
    try {
        CopyFileExclusive(file, temp);
        const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat old;
        if (fd >= 0 && ::stat(file.c_str(), &old) == 0) {
            [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
        const bool done = fd >= 0 && ::fchmod(fd, mode) == 0;
        if (fd >= 0)
            ::close(fd);
        std::error_code ec;
        if (done)
            fs::rename(temp, file, ec);
        if (!done || ec)
            throw EInOutError("Der Schreibschutz von \"" + file.string() +
                              "\" kann nicht aufgehoben werden: " +
                              (ec ? ec.message() : std::string(std::strerror(errno))));
    } catch (...) {
        std::error_code ec;
        fs::remove(temp, ec);
        throw;
    }
}

} // namespace

bool TLockNote::ThisComputer() const
{
    return Computer == ComputerName();
}

bool TLockNote::ThisProcess() const
{
    return ThisComputer() && Pid == CurrentProcessId();
}

bool TLockNote::Stale() const
{
    if (!ThisComputer() || ThisProcess())
        return false;
    if (!IsProcessRunning(Pid))
        return true;
    // Its process still holds the note's file lock: it runs, whatever its
    // start time reads.
    if (FileLocked.value_or(false))
        return false;
    if (!IsProcessRunning(Pid))
        return true;
    // The id may belong to another process now: the holder died and the
    // system gave its id away. The start time tells, where the note has it;
    // the boot time it is counted from may read a second off. (The lock's
    // own time cannot tell: it is local time of whatever time zone the
    // holder ran in.)
    if (Started == 0)
        return false;
    std::optional<long long> started = ProcessStartTime(Pid);
    return started && std::llabs(*started - Started) > 2;
}

bool TLockNote::Running() const
{
    return ThisComputer() && !Stale();
}

TLockNote CurrentLockNote(TDateTime now)
{
    TLockNote note;
    note.Computer = ComputerName();
    note.User = UserName();
    note.Pid = CurrentProcessId();
    note.Since = now;
    note.Started = ProcessStartTime(note.Pid).value_or(0);
    return note;
}

std::string FormatLockNote(const TLockNote& note)
{
    return "Computer=" + note.Computer + "\nUser=" + note.User +
           "\nPid=" + std::to_string(note.Pid) +
           "\nSince=" + FormatDateTime("yyyy-mm-dd hh:nn:ss", note.Since) + "\n" +
           (note.Started ? "Started=" + std::to_string(note.Started) + "\n" : std::string());
}

std::optional<TLockNote> ParseLockNote(const std::string& text)
{
    TLockNote note;
    bool computer = false, pid = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "Computer") {
            note.Computer = value;
            computer = true;
        } else if (key == "User") {
            note.User = value;
        } else if (key == "Pid") {
            char* end = nullptr;
            long long n = std::strtoll(value.c_str(), &end, 10);
            if (end && *end == '\0' && !value.empty()) {
                note.Pid = n;
                pid = true;
            }
        } else if (key == "Started") {
            char* end = nullptr;
            long long n = std::strtoll(value.c_str(), &end, 10);
            if (end && *end == '\0' && !value.empty() && n > 0)
                note.Started = n;
        } else if (key == "Since") {
            int y, mo, d, h, mi, s;
            if (std::sscanf(value.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) == 6) {
                TDateTime date, time;
                if (TryEncodeDate(y, mo, d, date) && TryEncodeTime(h, mi, s, 0, time))
                    note.Since = date + time;
            }
        }
    }
    if (!computer || !pid)
        return std::nullopt;
    return note;
}

std::optional<TLockNote> ReadLockNote(const fs::path& dir)
{
    // Never through a link: a planted one is no note.
    const int fd = ::open(NotePath(dir).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0 && text.size() < 65536;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    std::optional<TLockNote> note = ParseLockNote(text);
    if (note) {
        // A shared lock is refused exactly while the holder keeps its own;
        // taken, it goes again with the close below.
        // This process's own file lock under a note naming another process
        // (it was rewritten after this process took it) is not the named
        // holder's.
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            note->FileLocked = false;
        else if (errno == EWOULDBLOCK)
            note->FileLocked = note->ThisProcess() || !HeldByThisProcess(fd);
    }
    ::close(fd);
    return note;
}

TLockState ProbeDataFileLock(const fs::path& dir)
{
    TLockState state;
    state.Attribute = AttributeSet(dir);
    state.NotePresent = NoteExists(dir);
    if (state.NotePresent)
        state.Holder = ReadLockNote(dir);
    return state;
}

bool TakeDataFileLock(const fs::path& dir, TDateTime now, TLockState* held)
{
    RefuseLink(dir / ScanListFileName);
    const std::string text = FormatLockNote(CurrentLockNote(now));
    // A few rounds: a leftover note is removed and the claim tried again.
    for (int round = 0; round < 3; ++round) {
        TLockState state = ProbeDataFileLock(dir);
        if (state.Attribute) {
            if (held)
                *held = state;
            return false;
        }
        if (ClaimNote(NotePath(dir), text)) {
            SetAttribute(dir);
            // A killed export's file waits for its journal to be resolved
            // once the lists are loaded.
            std::vector<fs::path> keep;
            if (std::optional<fs::path> pending = PendingExportFile(dir))
                keep.push_back(*pending);
            if (int removed = RemoveStaleTemporaryFiles(dir, keep))
                Log(std::to_string(removed) + " verwaiste temporäre Dateien gelöscht");
            return true;
        }
        state = ProbeDataFileLock(dir);
        if (state.Holder && state.Holder->ThisProcess() && !state.Attribute) {
            // Another session of this process without a data file yet.
            SetAttribute(dir);
            return true;
        }
        if (!state.Attribute && state.Holder && state.Holder->Stale()) {
            // Its holder died while taking or releasing the lock.
            Log("Verwaiste Sperrnotiz von Prozess " + std::to_string(state.Holder->Pid) +
                " gelöscht");
            RemoveNote(dir);
            continue;
        }
        if (!state.Held())
            continue; // released meanwhile
        if (held)
            *held = state;
        return false;
    }
    if (held)
        *held = ProbeDataFileLock(dir);
    return false;
}

void LiftDataFileLock(const fs::path& dir)
{
    ClearAttribute(dir);
    if (NoteExists(dir))
        RemoveNote(dir);
}

void ReleaseAttribute(const fs::path& dir)
{
    const fs::path file = dir / ScanListFileName;
    std::error_code ec;
    if (IsSymbolicLink(file) || !AttributeSet(dir) || !OwnedByThisUser(file))
        return;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fchmod(fd, static_cast<mode_t>(ReleasedDataFileMode(dir))) != 0)
        Log("Schreibschutz von \"" + file.string() +
            "\" nicht aufgehoben: " + std::strerror(errno));
    ::close(fd);
}

bool LiftStaleDataFileLock(const fs::path& dir, const TLockNote& stale)
{
    // Another process may have lifted it and taken the lock meanwhile.
    TLockState now = ProbeDataFileLock(dir);
    if (!now.Holder || now.Holder->Computer != stale.Computer || now.Holder->Pid != stale.Pid ||
        now.Holder->Since != stale.Since || now.Holder->Started != stale.Started ||
        !now.Holder->Stale())
        return false;
    LiftDataFileLock(dir);
    return true;
}

void RemoveOwnLockNote(const fs::path& dir)
{
    std::optional<TLockNote> note = ReadLockNote(dir);
    if (note && note->ThisProcess())
        RemoveNote(dir);
    else
        DropNoteLock(NotePath(dir));
}

bool LockTakenByOther(const fs::path& dir)
{
    std::optional<TLockNote> note = ReadLockNote(dir);
    return note && !note->ThisProcess();
}

fs::perms LockedDataFileMode(const fs::path& dir)
{
    std::error_code ec;
    fs::file_status status = fs::status(dir / ScanListFileName, ec);
    fs::perms mode = !ec && fs::is_regular_file(status) ? status.permissions() : NewFileMode(dir);
    return mode & ~WriteBits;
}

fs::perms ReleasedDataFileMode(const fs::path& dir)
{
    std::error_code ec;
    fs::file_status status = fs::status(dir / ScanListFileName, ec);
    if (ec || !fs::is_regular_file(status))
        return NewFileMode(dir);
    // Write permission comes back wherever read permission is, as far as a
    // new file in the folder may have it: the permissions the file had
    // before it was locked, for files the program created itself.
    auto bits = static_cast<unsigned>(status.permissions());
    unsigned write = (bits & 0444u) >> 1 & static_cast<unsigned>(NewFileMode(dir));
    if (write == 0)
        write = 0200u;
    return static_cast<fs::perms>(((bits & 07777u) | write) & ~0002u);
}

std::string LockHolderText(const TLockState& state)
{
    if (!state.Holder)
        return "Wer die Sperre hält, ist nicht bekannt.";
    return "Die Sperre hält der " + LockHolderName(*state.Holder) + ".";
}

std::string LockHolderName(const TLockNote& h)
{
    return "Benutzer \"" + h.User + "\" " +
           (h.ThisComputer() ? std::string("auf diesem PC") : "am PC \"" + h.Computer + "\"") +
           " (Prozess " + std::to_string(h.Pid) + ") seit " +
           FormatDateTime("dd.mm.yyyy hh:nn:ss", h.Since);
}
