#pragma once

#include "persist/DateTime.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// One change as the code that makes it describes it; the journal adds the
// sequence number, the time, who and where, and the chain.
struct TJournalChange
{
    std::string Aktion;
    std::string Datensatz;
    std::string Feld;
    std::string Alt;
    std::string Neu;
    std::string Grund;
    bool operator==(const TJournalChange&) const = default;
};

// One line of a journal file, every field as it is stored.
struct TJournalEntry
{
    int64_t Seq = 0;
    std::string Zeit;
    std::string Benutzer;
    std::string Rechner;
    std::string Programm;
    std::string Aktion;
    std::string Datensatz;
    std::string Feld;
    std::string Alt;
    std::string Neu;
    std::string Grund;
    std::string Vorher;
    std::string Hash;
};

// The chain's start: the "previous hash" of the very first entry.
inline const std::string JournalZeroHash(64, '0');

// The line of an entry without its hash: a JSON object with the keys seq,
// zeit, benutzer, rechner, programm, aktion, datensatz, feld, alt, neu,
// grund, vorher in this order, no blanks, strings escaped only where JSON
// must (", \, control characters; \b \f \n \r \t, the others as \u00xx),
// everything else as UTF-8. This is what Python's json.dumps(entry,
// ensure_ascii=False, separators=(",", ":")) writes, so that an auditor can
// recompute the hash with a few lines of their own.
std::string JournalCanonicalText(const TJournalEntry& entry);
// SHA-256 in lower-case hex of the canonical text's bytes.
std::string JournalHashOf(const std::string& canonicalText);
// The stored line (without the line feed): the canonical text with
// ,"hash":"..." before its closing brace.
std::string JournalLine(const TJournalEntry& entry);
// Reads a stored line. False when it is no JSON object with exactly these
// fields of these types in this order; the hash is not checked.
bool ParseJournalLine(const std::string& line, TJournalEntry& entry);

// The change log of one installation: Journal/JJJJ.jsonl beside
// Scanlist.bin, one file per calendar year, one entry per line. Every entry
// holds the hash of the entry before it, so that a changed, removed,
// inserted or reordered line breaks the chain (VerifyJournal). Lines are
// only ever appended; a damaged line is never rewritten. The writer must
// hold the data-file lock, which keeps two processes from appending at
// once.
class TzeJournal
{
public:
    static constexpr const char* FolderName = "Journal";

    // program: "quarnel 1.0" or "quarnelctl 1.0", as the entries name it.
    TzeJournal(std::filesystem::path dir, std::string program, const IClock& clock);

    std::filesystem::path Folder() const { return FDir / FolderName; }
    std::filesystem::path FileOf(int year) const;
    // The file the next entry goes into.
    std::filesystem::path CurrentFile() const;

    // Raises EInOutError naming the journal file when it cannot be
    // written; creates nothing but the folder.
    void CheckWritable() const;
    // Appends the entries in one write and makes them durable before it
    // returns. Raises EInOutError naming the file when that fails; the file
    // is then cut back to what it held, so no half entry stays. A damaged
    // last line is left as it is (and logged): the chain goes on from the
    // last readable entry.
    void Append(const std::vector<TJournalChange>& changes);
    void Append(const TJournalChange& change) { Append(std::vector<TJournalChange>{change}); }

private:
    std::filesystem::path FDir;
    std::string FProgram;
    const IClock& FClock;
};

// The years that have a journal file, ascending.
std::vector<int> JournalYears(const std::filesystem::path& dir);

// Every readable entry of the installation's journal in file and line
// order; damaged lines are skipped (VerifyJournal names them).
std::vector<TJournalEntry> ReadJournal(const std::filesystem::path& dir);
// The number of lines of all journal files, without reading them as JSON.
int64_t CountJournalEntries(const std::filesystem::path& dir);

struct TJournalVerifyResult
{
    bool Ok = true;
    int64_t Count = 0;
    int FirstYear = 0;
    int LastYear = 0;
    // The first fault: the file and its line (1-based; 0 for a missing
    // file) and what is wrong.
    std::filesystem::path File;
    int64_t Line = 0;
    std::string Reason;
    // "Journal unverändert: N Einträge, JJJJ bis JJJJ" or the fault.
    std::string Text() const;
};

// Checks every file and line: JSON in the canonical form, each hash, the
// chain of previous hashes, seq counting up by one from 1 without a gap,
// and no year missing between two present ones (a year without a file
// whose next file does not continue the chain).
TJournalVerifyResult VerifyJournal(const std::filesystem::path& dir);
