#pragma once

#include "persist/DateTime.h"

#include <filesystem>
#include <optional>
#include <string>

// The data-file lock is the note Scanlist.lock beside Scanlist.bin that
// names the holder. Every user who may write the folder can take it: it is
// created exclusively under its final name only if no note exists, so two
// processes can never both take the lock, and its holder keeps an flock lock
// on it while the program runs, so that the end of the holder on this
// computer is known for sure. Releasing the lock deletes the note. The
// read-only attribute of Scanlist.bin (on Linux: no write permission bit) is
// set besides, where this user may (as the file's owner), as a courtesy to
// older versions that know only it; its failure is no error. An attribute
// without a note (set by an older version or by hand) is a lock with an
// unknown holder.
//
// Asking who holds the lock: ProbeDataFileLock(dir).Holder (none when the
// holder is unknown), LockHolderName for the text; Running/Stale tell
// whether the holder still runs.

inline constexpr const char* LockNoteFileName = "Scanlist.lock";

// The note: text lines "Computer=", "User=", "Pid=", "Since=" (local time,
// yyyy-mm-dd hh:nn:ss) and "Started=" (when the holder's process started,
// seconds since the Unix epoch; notes of older versions have none), UTF-8.
struct TLockNote
{
    std::string Computer;
    std::string User;
    long long Pid = 0;
    TDateTime Since = 0;
    long long Started = 0; // unknown: 0
    // Whether the holder keeps the note's file lock, as ReadLockNote found
    // it; none when it could not tell. Not part of the text.
    std::optional<bool> FileLocked = std::nullopt;

    // The holder ran on this computer.
    bool ThisComputer() const;
    // The holder is this very process.
    bool ThisProcess() const;
    // On this computer and its process no longer runs: its id is gone, or
    // used by a process that started at another time than the holder (the
    // holder died and the system gave its id away). Never this process.
    bool Stale() const;
    // On this computer and its process still runs.
    bool Running() const;
};

TLockNote CurrentLockNote(TDateTime now);
std::string FormatLockNote(const TLockNote& note);
// None when the text is no note.
std::optional<TLockNote> ParseLockNote(const std::string& text);
// None when there is no note or it cannot be read.
std::optional<TLockNote> ReadLockNote(const std::filesystem::path& dir);

// Who holds the lock as far as the files tell.
struct TLockState
{
    bool Attribute = false;          // Scanlist.bin is write-protected
    bool NotePresent = false;        // a note file exists
    std::optional<TLockNote> Holder; // what the note says, when readable

    bool Held() const { return Attribute || NotePresent; }
    // Held by a process of this computer that no longer runs.
    bool Stale() const { return Held() && Holder && Holder->Stale(); }
};
TLockState ProbeDataFileLock(const std::filesystem::path& dir);

// Takes the lock for this process: the note, then the attribute when
// Scanlist.bin exists and this user may set it. A link where Scanlist.bin or
// the note should be is refused (EInOutError), never followed. A note that a process of this
// computer left behind without the attribute (it died while taking or releasing the lock) is
// removed and the lock taken. When the lock is taken, temporary files of
// processes of this computer that no longer run are removed. False when
// another holds the lock; held then tells who. Raises EInOutError when the
// note or the attribute cannot be written (a read-only installation).
bool TakeDataFileLock(const std::filesystem::path& dir, TDateTime now, TLockState* held = nullptr);

// Lifts a lock whoever holds it: clears the attribute and deletes the note.
// A user who does not own Scanlist.bin clears the attribute by replacing the
// file with a writable copy of itself. Raises EInOutError.
void LiftDataFileLock(const std::filesystem::path& dir);
// Clears the attribute of Scanlist.bin at release where this user may (its
// owner); otherwise, or when it fails, it stays: no error.
void ReleaseAttribute(const std::filesystem::path& dir);

// Lifts a stale lock (TLockState::Stale) when the note still names that
// holder; false when the lock changed hands meanwhile.
bool LiftStaleDataFileLock(const std::filesystem::path& dir, const TLockNote& stale);

// Deletes the note when it is this process's and lets go of its file lock.
void RemoveOwnLockNote(const std::filesystem::path& dir);
// The note names another process: this one's lock was lifted and taken by
// another, so this one must not write the lists.
bool LockTakenByOther(const std::filesystem::path& dir);

// The modes Scanlist.bin gets from its holder: while the lock is held (no
// write bit) and at release (write permission wherever there is read
// permission, as far as a new file in the folder gets it: the umask, group
// write in a group-writable folder, never for others). For a file that does not exist
// yet, those of a new file.
std::filesystem::perms LockedDataFileMode(const std::filesystem::path& dir);
std::filesystem::perms ReleasedDataFileMode(const std::filesystem::path& dir);

// The sentence of the read-only message that names the holder: who, on
// this computer or which one, and since when; or that the holder is
// unknown.
std::string LockHolderText(const TLockState& state);
// The holder alone: 'Benutzer "anna" auf diesem PC (Prozess 4711) seit
// 02.03.2015 07:00:00', or 'am PC "buero-2"' for another computer.
std::string LockHolderName(const TLockNote& holder);
