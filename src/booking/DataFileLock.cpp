#include "booking/DataFileLock.h"

#include "booking/DomainData.h"
#include "booking/ExportFile.h"
#include "persist/Errors.h"
#include "persist/Log.h"
#include "persist/Processes.h"
#include "persist/Streams.h"
#include "persist/TempFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr fs::perms WriteBits =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

// Read without changing it: umask() alone can only be read by setting it,
// which would race with threads creating files.
unsigned ProcessUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

fs::perms NewFileMode()
{
    return static_cast<fs::perms>(0666u & ~ProcessUmask());
}

fs::path NotePath(const fs::path& dir)
{
    return dir / LockNoteFileName;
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
}

// Creates the note only if none exists. The text is written to a temporary
// file first and linked to the note's name, so that no reader ever sees a
// half-written note; file systems without hard links get the note created
// exclusively and written in place. False when a note exists.
bool ClaimNote(const fs::path& note, const std::string& text)
{
    fs::path temp = TemporaryPathFor(note);
    try {
        TFileStream file(temp, TFileStream::TMode::Create);
        if (file.Write(text.data(), text.size()) != text.size())
            throw EWriteError("Fehler beim Schreiben von \"" + temp.string() +
                              "\": " + std::strerror(errno));
        file.Flush(true);
        file.Close();
    } catch (...) {
        std::error_code ec;
        fs::remove(temp, ec);
        throw;
    }
    int linked = ::link(temp.c_str(), note.c_str());
    int error = errno;
    std::error_code ec;
    fs::remove(temp, ec);
    if (linked == 0)
        return true;
    if (error == EEXIST)
        return false;
    int fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw EInOutError("Datei \"" + note.string() +
                          "\" kann nicht erstellt werden: " + std::strerror(errno));
    }
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                   ::fsync(fd) == 0;
    int writeError = errno;
    ::close(fd);
    if (!written) {
        fs::remove(note, ec);
        throw EWriteError("Fehler beim Schreiben von \"" + note.string() +
                          "\": " + std::strerror(writeError));
    }
    return true;
}

void SetAttribute(const fs::path& dir)
{
    fs::path file = dir / ScanListFileName;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return;
    fs::permissions(file, WriteBits, fs::perm_options::remove, ec);
    if (ec)
        throw EInOutError("Der Schreibschutz von \"" + file.string() +
                          "\" kann nicht gesetzt werden: " + ec.message());
}

bool AttributeSet(const fs::path& dir)
{
    std::error_code ec;
    fs::file_status status = fs::status(dir / ScanListFileName, ec);
    return !ec && fs::is_regular_file(status) &&
           (status.permissions() & WriteBits) == fs::perms::none;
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
    std::ifstream in(NotePath(dir), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return ParseLockNote(text.str());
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
            try {
                SetAttribute(dir);
            } catch (...) {
                std::error_code ec;
                fs::remove(NotePath(dir), ec);
                throw;
            }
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
    fs::path file = dir / ScanListFileName;
    std::error_code ec;
    if (fs::is_regular_file(file, ec) && AttributeSet(dir)) {
        fs::permissions(file, ReleasedDataFileMode(dir), ec);
        if (ec)
            throw EInOutError("Der Schreibschutz von \"" + file.string() +
                              "\" kann nicht aufgehoben werden: " + ec.message());
    }
    if (NoteExists(dir))
        RemoveNote(dir);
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
    fs::perms mode = !ec && fs::is_regular_file(status) ? status.permissions() : NewFileMode();
    return mode & ~WriteBits;
}

fs::perms ReleasedDataFileMode(const fs::path& dir)
{
    std::error_code ec;
    fs::file_status status = fs::status(dir / ScanListFileName, ec);
    if (ec || !fs::is_regular_file(status))
        return NewFileMode();
    // Write permission comes back wherever read permission is, as far as the
    // umask lets a new file have it: the permissions the file had before it
    // was locked, for files the program created itself.
    auto bits = static_cast<unsigned>(status.permissions());
    unsigned write = (bits & 0444u) >> 1 & ~ProcessUmask();
    if (write == 0)
        write = 0200u;
    return static_cast<fs::perms>((bits & 07777u) | write);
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
