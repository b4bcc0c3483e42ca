/*
 * Keeps an append-only, hash-chained change journal as one JSON-lines file per year in a folder
 * below the given directory. Append reads the end of the newest file for the last sequence number
 * and hash, builds each new entry's canonical text, hashes it with SHA-256 and links the next
 * entry to that hash through "vorher", then writes all new lines in one append that is synced and
 * cut back on failure. ParseJournalLine accepts only the exact byte form JournalLine writes, so
 * VerifyJournal can rebuild each line's canonical text and check sequence, chain and hash across
 * all years. ReadJournal and CountJournalEntries read the files without these checks.
 */
#include "persist/Journal.h"

#include "persist/Errors.h"
#include "persist/FaultInjection.h"
#include "persist/Log.h"
#include "persist/Processes.h"
#include "persist/Utf8.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void AppendJsonString(std::string& out, const std::string& raw)
{
    // Text that Utf8KeptByQString rejects is passed through AsByQString first, so what is stored
    // and hashed is that form and not the raw bytes.
    const std::string text = Utf8KeptByQString(raw) ? raw : AsByQString(raw);
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Every field is written with a leading comma, so the opening brace and the seq field must already
// be in out.
void AppendField(std::string& out, const char* key, const std::string& value)
{
    out += ",\"";
    out += key;
    out += "\":";
    AppendJsonString(out, value);
}

// A strict reader of exactly the form JournalLine writes; anything else
// fails and is then told apart by Qt's JSON reader.
class TLineReader
{
public:
    // FText is a reference: the line must outlive the reader.
    explicit TLineReader(const std::string& line) : FText(line) {}

    // Compares at most n characters from the current position; a line that ends early fails, and
    // the position moves only on a match.
    bool Literal(const char* text)
    {
        const size_t n = std::strlen(text);
        if (FText.compare(FAt, n, text) != 0)
            return false;
        FAt += n;
        return true;
    }
    // Reads at most 18 digits, so the value stays within int64_t; a 19th digit is left in place
    // and makes the following Literal fail. No sign is read, and leading zeros pass here but fail
    // VerifyJournal's comparison with the canonical text.
    bool Integer(int64_t& value)
    {
        const size_t start = FAt;
        value = 0;
        while (FAt < FText.size() && FText[FAt] >= '0' && FText[FAt] <= '9' && FAt - start < 18)
            value = value * 10 + (FText[FAt++] - '0');
        return FAt > start;
    }
    // Unescapes in place; a raw control character, an unknown escape or a line ending before the
    // closing quote returns false with value partly filled.
    bool String(std::string& value)
    {
        value.clear();
        if (FAt >= FText.size() || FText[FAt] != '"')
            return false;
        ++FAt;
        while (FAt < FText.size()) {
            const char c = FText[FAt++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                value += c;
                continue;
            }
            if (FAt >= FText.size())
                return false;
            switch (FText[FAt++]) {
            case '"':
                value += '"';
                break;
            case '\\':
                value += '\\';
                break;
            case '/':
                value += '/';
                break;
            case 'b':
                value += '\b';
                break;
            case 'f':
                value += '\f';
                break;
            case 'n':
                value += '\n';
                break;
            case 'r':
                value += '\r';
                break;
            case 't':
                value += '\t';
                break;
            case 'u': {
                // Only the control characters the writer escapes this way;
                // any other \u form is not canonical anyway.
                if (FAt + 4 > FText.size() || FText.compare(FAt, 2, "00") != 0)
                    return false;
                const int high = HexDigit(FText[FAt + 2]);
                const int low = HexDigit(FText[FAt + 3]);
                if (high < 0 || low < 0 || high > 1)
                    return false;
                value += static_cast<char>(high * 16 + low);
                FAt += 4;
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }
    // Anything after the closing brace, including a carriage return, fails the parse.
    bool AtEnd() const { return FAt == FText.size(); }

private:
    static int HexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }

    const std::string& FText;
    size_t FAt = 0;
};

// A SHA-256 digest as toHex writes it: 64 digits, lowercase only.
bool IsHexHash(const std::string& text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Only a four-digit stem with the .jsonl extension counts: "2024.jsonl" gives 2024,
// "journal.jsonl" gives 0, and so does "0000.jsonl", which callers skip because they require a
// year above 0.
int YearOfFile(const fs::path& file)
{
    const std::string stem = file.stem().string();
    if (file.extension() != ".jsonl" || stem.size() != 4 ||
        !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoi(stem);
}

// ok reports only whether the file opened.
std::string ReadWholeFile(const fs::path& file, bool& ok)
{
    std::ifstream in(file, std::ios::binary);
    ok = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits into lines at line feeds; a last line without one counts too.
std::vector<std::string_view> SplitLines(const std::string& text)
{
    // The views point into text, which must outlive them. "a\nb\n" gives two lines, "a\n\nb" three
    // with an empty middle one, and empty text none.
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.emplace_back(text.data() + start, end - start);
        start = end + 1;
    }
    return lines;
}

constexpr size_t TailBytes = 64 * 1024;

// At most the last count bytes of a file; all of a shorter one.
std::string ReadFileEnd(const fs::path& file, size_t count, bool& ok)
{
    // Opening at the end makes tellg give the file size.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    ok = static_cast<bool>(in);
    if (!ok)
        return {};
    const auto size = static_cast<size_t>(in.tellg());
    // For a 100,000-byte file and count 65,536, start is 34,464 and 65,536 bytes are read.
    const size_t start = size > count ? size - count : 0;
    in.seekg(static_cast<std::streamoff>(start));
    std::string text(size - start, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    ok = static_cast<bool>(in);
    return text;
}

// The last line of text that reads as an entry; cut: the first line may
// be the end of one cut off, and is not looked at.
bool LastReadable(const std::string& text, bool cut, TJournalEntry& entry)
{
    const std::vector<std::string_view> lines = SplitLines(text);
    // Walks from the last line backwards; with cut the loop stops before index 0.
    for (size_t i = lines.size(); i-- > (cut ? 1 : 0);)
        if (ParseJournalLine(std::string(lines[i]), entry))
            return true;
    return false;
}

// The defaults are the chain's start: with no readable entry the first new one gets Seq 1 and
// JournalZeroHash as "vorher", the same start VerifyJournal expects; an empty file counts as
// ending with a line feed.
struct TTail
{
    int64_t Seq = 0;
    std::string Hash = JournalZeroHash;
    bool EndsWithLineFeed = true;
};

// The last readable entry of the newest journal file.
TTail ReadTail(const fs::path& folder, const std::vector<int>& years, bool& damaged)
{
    TTail tail;
    damaged = false;
    // Newest year first; an older file is read only when no line of a newer one is readable.
    for (auto year = years.rbegin(); year != years.rend(); ++year) {
        const fs::path file = folder / (std::to_string(*year) + ".jsonl");
        bool ok = false;
        // The end of the file is enough unless its lines there are all
        // damaged: a year's journal is not read whole for every change.
        std::string text = ReadFileEnd(file, TailBytes, ok);
        if (!ok)
            throw EInOutError("Das Journal \"" + file.string() + "\" kann nicht gelesen werden.");
        if (year == years.rbegin())
            tail.EndsWithLineFeed = text.empty() || text.back() == '\n';
        TJournalEntry last;
        // A tail of exactly TailBytes means the file may be longer; if none of its lines after the
        // first is readable, the whole file is read so an older readable entry can still be found.
        if (text.size() == TailBytes && !LastReadable(text, true, last))
            text = ReadWholeFile(file, ok);
        const std::vector<std::string_view> lines = SplitLines(text);
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            TJournalEntry entry;
            if (ParseJournalLine(std::string(*line), entry)) {
                tail.Seq = entry.Seq;
                tail.Hash = entry.Hash;
                return tail;
            }
            // Set for each unreadable line passed over before a readable one, in any year's file.
            damaged = true;
        }
    }
    return tail;
}

std::string NowText(const IClock& clock)
{
    const QDateTime local = ToQDateTime(clock.Now());
    // toOffsetFromUtc fixes the current offset so the ISO text ends with it, such as +01:00.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

// Several users of an office append to one journal: the folder and a new
// file may be written by whom the installation folder lets write (its group
// and others bits, setgid included), whatever the umask of the user who
// created them.
void CreateFolderLikeInstallation(const fs::path& dir, const fs::path& folder, std::error_code& ec)
{
    // An existing folder is kept with the mode it has.
    if (fs::exists(folder, ec))
        return;
    // If the folder appeared in the meantime create_directory returns false and its mode is left
    // as it is.
    if (!fs::create_directory(folder, ec) || ec)
        return;
    struct stat install
    {};
    // st_mode & 07777 copies the permission bits together with setuid, setgid and sticky; if stat
    // fails the folder keeps the mode the umask gave it.
    if (::stat(dir.c_str(), &install) == 0)
        ::chmod(folder.c_str(), install.st_mode & 07777);
}

// The owner always reads and writes; group and others get read and write only where the folder
// grants them, and no one gets execute. A folder of mode 2775 gives a file of 0664.
void ShareLikeFolder(int fd, const fs::path& folder)
{
    struct stat dir
    {};
    if (::stat(folder.c_str(), &dir) != 0)
        return;
    mode_t mode = S_IRUSR | S_IWUSR;
    if (dir.st_mode & S_IRGRP)
        mode |= S_IRGRP;
    if (dir.st_mode & S_IWGRP)
        mode |= S_IWGRP;
    if (dir.st_mode & S_IROTH)
        mode |= S_IROTH;
    if (dir.st_mode & S_IWOTH)
        mode |= S_IWOTH;
    ::fchmod(fd, mode);
}

std::string WriteErrorText(const fs::path& file, const std::string& reason)
{
    return "Das Journal \"" + file.string() + "\" kann nicht geschrieben werden: " + reason +
           "\r\nDie Änderung wurde nicht ausgeführt.";
}

} // namespace

// The hashed text: every field but hash, in this fixed key order, without spaces. Changing a key,
// the order or the escaping changes every hash, and existing journals would fail VerifyJournal.
std::string JournalCanonicalText(const TJournalEntry& e)
{
    std::string out;
    out.reserve(256 + e.Datensatz.size() + e.Alt.size() + e.Neu.size());
    out += "{\"seq\":";
    out += std::to_string(e.Seq);
    AppendField(out, "zeit", e.Zeit);
    AppendField(out, "benutzer", e.Benutzer);
    AppendField(out, "rechner", e.Rechner);
    AppendField(out, "programm", e.Programm);
    AppendField(out, "aktion", e.Aktion);
    AppendField(out, "datensatz", e.Datensatz);
    AppendField(out, "feld", e.Feld);
    AppendField(out, "alt", e.Alt);
    AppendField(out, "neu", e.Neu);
    AppendField(out, "grund", e.Grund);
    AppendField(out, "vorher", e.Vorher);
    out += '}';
    return out;
}

// 64 lowercase hex digits, the form IsHexHash checks.
std::string JournalHashOf(const std::string& canonicalText)
{
    return QCryptographicHash::hash(
               QByteArrayView(canonicalText.data(), static_cast<qsizetype>(canonicalText.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Drops the closing brace and adds the hash field, 75 characters more than the canonical text
// without its brace: 9 for ,"hash":" plus 64 digits plus "}.
std::string JournalLine(const TJournalEntry& entry)
{
    std::string line = JournalCanonicalText(entry);
    line.pop_back();
    AppendField(line, "hash", entry.Hash);
    line += '}';
    return line;
}

// Keys must appear in exactly this order with no spaces; on failure e may hold some fields already
// read.
bool ParseJournalLine(const std::string& line, TJournalEntry& e)
{
    TLineReader r(line);
    return r.Literal("{\"seq\":") && r.Integer(e.Seq) && r.Literal(",\"zeit\":") &&
           r.String(e.Zeit) && r.Literal(",\"benutzer\":") && r.String(e.Benutzer) &&
           r.Literal(",\"rechner\":") && r.String(e.Rechner) && r.Literal(",\"programm\":") &&
           r.String(e.Programm) && r.Literal(",\"aktion\":") && r.String(e.Aktion) &&
           r.Literal(",\"datensatz\":") && r.String(e.Datensatz) && r.Literal(",\"feld\":") &&
           r.String(e.Feld) && r.Literal(",\"alt\":") && r.String(e.Alt) &&
           r.Literal(",\"neu\":") && r.String(e.Neu) && r.Literal(",\"grund\":") &&
           r.String(e.Grund) && r.Literal(",\"vorher\":") && r.String(e.Vorher) &&
           r.Literal(",\"hash\":") && r.String(e.Hash) && r.Literal("}") && r.AtEnd();
}

// FClock is held by reference and must outlive the journal.
TzeJournal::TzeJournal(fs::path dir, std::string program, const IClock& clock)
    : FDir(std::move(dir)), FProgram(std::move(program)), FClock(clock)
{}

fs::path TzeJournal::FileOf(int year) const
{
    return Folder() / (std::to_string(year) + ".jsonl");
}

fs::path TzeJournal::CurrentFile() const
{
    int year = DecodeDateTime(FClock.Now()).Year;
    // A clock set back never puts entries before the newest ones.
    const std::vector<int> years = JournalYears(FDir);
    if (!years.empty())
        year = std::max(year, years.back());
    return FileOf(year);
}

// Lets a caller learn before a change whether Append could open or create the current file;
// nothing is written, though the folder may be created.
void TzeJournal::CheckWritable() const
{
    const fs::path file = CurrentFile();
    std::error_code ec;
    CreateFolderLikeInstallation(FDir, Folder(), ec);
    if (ec)
        throw EInOutError(WriteErrorText(file, ec.message()));
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    // Any failure other than a missing file, such as no permission, ends the check.
    if (errno != ENOENT)
        throw EInOutError(WriteErrorText(file, std::strerror(errno)));
    // Not there yet: the folder must take a new file.
    if (::access(Folder().c_str(), W_OK | X_OK) != 0)
        throw EInOutError(WriteErrorText(file, std::strerror(errno)));
}

void TzeJournal::Append(const std::vector<TJournalChange>& changes)
{
    // With no changes nothing is touched, not even the folder.
    if (changes.empty())
        return;
    const fs::path file = CurrentFile();
    std::error_code ec;
    CreateFolderLikeInstallation(FDir, Folder(), ec);
    if (ec)
        throw EInOutError(WriteErrorText(file, ec.message()));

    bool damaged = false;
    TTail tail = ReadTail(Folder(), JournalYears(FDir), damaged);
    // Damaged lines stay as they are; the new entries chain to the last readable one.
    if (damaged)
        Log("Das Journal \"" + file.string() +
                "\" endet mit einer beschädigten Zeile; neue Einträge schließen an den letzten "
                "lesbaren an, alte Zeilen bleiben unverändert.",
            ltInfo);

    std::string text;
    // The file to append to can exist only when it is the newest file, whose end ReadTail looked
    // at.
    if (!tail.EndsWithLineFeed && fs::exists(file, ec))
        text += '\n'; // a torn last line stays, but alone on its line
    TJournalEntry entry;
    // Time, user, computer and program are taken once, so all entries of one call share them.
    entry.Zeit = NowText(FClock);
    entry.Benutzer = UserName();
    entry.Rechner = ComputerName();
    entry.Programm = FProgram;
    for (const TJournalChange& change : changes) {
        // From a tail Seq of 41, three changes get 42, 43 and 44.
        entry.Seq = ++tail.Seq;
        entry.Aktion = change.Aktion;
        entry.Datensatz = change.Datensatz;
        entry.Feld = change.Feld;
        entry.Alt = change.Alt;
        entry.Neu = change.Neu;
        entry.Grund = change.Grund;
        // The first entry links to the tail's hash, each later one to the entry before it in this
        // call.
        entry.Vorher = tail.Hash;
        const std::string canonical = JournalCanonicalText(entry);
        // The hash covers Seq and Vorher, so no entry can be moved or relinked without changing
        // it.
        entry.Hash = JournalHashOf(canonical);
        tail.Hash = entry.Hash;
        text += JournalLine(entry);
        text += '\n';
    }

    // O_EXCL tells whether this call created the file; only then does ShareLikeFolder widen its
    // mode from the 0600 it is created with.
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ShareLikeFolder(fd, Folder());
    else if (errno == EEXIST)
        fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        throw EInOutError(WriteErrorText(file, std::strerror(errno)));
    // The size before writing is the point to cut back to on failure.
    struct stat before
    {};
    ::fstat(fd, &before);
    size_t written = 0;
    int error = 0;
    while (written < text.size()) {
        // The test hook can fail a write here as a full disk would.
        if (InjectedWriteFault()) {
            error = ENOSPC;
            break;
        }
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            // An interrupted write is retried; a short write continues from the next unwritten
            // byte.
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        written += static_cast<size_t>(n);
    }
    // fdatasync makes the lines durable before success is reported; a failing sync is handled like
    // a failing write.
    if (error == 0 && ::fdatasync(fd) != 0)
        error = errno;
    if (error != 0) {
        // No half entry may stay behind to break the chain.
        if (::ftruncate(fd, before.st_size) != 0)
            Log("Journal \"" + file.string() + "\" konnte nicht gekürzt werden", ltInfo);
        ::close(fd);
        throw EInOutError(WriteErrorText(file, std::strerror(error)));
    }
    // A failing close is reported too, as the data may not have been taken.
    if (::close(fd) != 0)
        throw EInOutError(WriteErrorText(file, std::strerror(errno)));
}

// A missing folder gives an empty list, and a read error ends the listing with the years found so
// far; directories and other non-regular entries are skipped, and years come back ascending.
std::vector<int> JournalYears(const fs::path& dir)
{
    std::vector<int> years;
    std::error_code ec;
    for (fs::directory_iterator it(dir / TzeJournal::FolderName, ec), end; !ec && it != end;
         it.increment(ec))
        if (const int year = YearOfFile(it->path()); year > 0 && it->is_regular_file(ec))
            years.push_back(year);
    std::sort(years.begin(), years.end());
    return years;
}

// Unreadable lines are skipped without notice, a file that cannot be opened gives none, and
// neither chain nor hashes are checked.
std::vector<TJournalEntry> ReadJournal(const fs::path& dir)
{
    std::vector<TJournalEntry> entries;
    for (const int year : JournalYears(dir)) {
        bool ok = false;
        const std::string text =
            ReadWholeFile(dir / TzeJournal::FolderName / (std::to_string(year) + ".jsonl"), ok);
        for (const std::string_view line : SplitLines(text)) {
            TJournalEntry entry;
            if (ParseJournalLine(std::string(line), entry))
                entries.push_back(std::move(entry));
        }
    }
    return entries;
}

// Counts every line, unreadable ones and a last line without line feed included.
int64_t CountJournalEntries(const fs::path& dir)
{
    int64_t count = 0;
    for (const int year : JournalYears(dir)) {
        bool ok = false;
        const std::string text =
            ReadWholeFile(dir / TzeJournal::FolderName / (std::to_string(year) + ".jsonl"), ok);
        count += static_cast<int64_t>(SplitLines(text).size());
    }
    return count;
}

// A failure names the file and, when Line is above 0, the line; success gives the count and, when
// FirstYear is not 0, the range of years.
std::string TJournalVerifyResult::Text() const
{
    if (!Ok) {
        std::string where = "\"" + File.string() + "\"";
        if (Line > 0)
            where += ", Zeile " + std::to_string(Line);
        return "Journal verändert: " + where + ": " + Reason;
    }
    std::string text = "Journal unverändert: " + std::to_string(Count) + " Einträge";
    if (FirstYear != 0)
        text += ", " + std::to_string(FirstYear) + " bis " + std::to_string(LastYear);
    return text;
}

// Stops at the first fault; Count then holds the entries that passed before it.
TJournalVerifyResult VerifyJournal(const fs::path& dir)
{
    TJournalVerifyResult result;
    const fs::path folder = dir / TzeJournal::FolderName;
    const std::vector<int> years = JournalYears(dir);
    // Returns a copy of result, so each failure path can return it directly.
    auto fail = [&](const fs::path& file, int64_t line, std::string reason) {
        result.Ok = false;
        result.File = file;
        result.Line = line;
        result.Reason = std::move(reason);
        return result;
    };
    int64_t seq = 0;
    std::string previous = JournalZeroHash;
    int previousYear = 0;
    for (const int year : years) {
        const fs::path file = folder / (std::to_string(year) + ".jsonl");
        bool ok = false;
        const std::string text = ReadWholeFile(file, ok);
        if (!ok)
            return fail(file, 0, "die Datei kann nicht gelesen werden");
        const std::vector<std::string_view> lines = SplitLines(text);
        // A year file without any line fails.
        if (lines.empty())
            return fail(file, 0, "die Datei ist leer");
        for (size_t i = 0; i < lines.size(); ++i) {
            const int64_t lineNo = static_cast<int64_t>(i) + 1;
            const std::string line(lines[i]);
            TJournalEntry entry;
            if (!ParseJournalLine(line, entry)) {
                // Qt's JSON reader only chooses the message: an object in another form versus text
                // that is not JSON at all.
                const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(line));
                return fail(file, lineNo,
                            json.isObject() ? "die Felder des Eintrags sind nicht vollständig "
                                              "oder nicht in ihrer Reihenfolge"
                                            : "die Zeile ist kein JSON");
            }
            const std::string canonical = JournalCanonicalText(entry);
            const size_t body = canonical.size() - 1; // without the closing brace
            // Parsing and rewriting must give the same bytes: "seq":007 parses to 7 but is written
            // as 7, and \/ is written as /, so such lines fail here although ParseJournalLine
            // accepted them.
            if (!IsHexHash(entry.Hash) || line.size() != body + 75 ||
                line.compare(0, body, canonical, 0, body) != 0)
                return fail(file, lineNo, "die Zeile ist nicht in der festgelegten Schreibweise");
            const bool firstOfFile = i == 0;
            const bool yearsMissing = firstOfFile && previousYear != 0 && year > previousYear + 1;
            // Seq must be exactly one more than the last entry's, and "vorher" must be the last
            // entry's hash.
            if (entry.Seq != seq + 1 || entry.Vorher != previous) {
                if (yearsMissing)
                    return fail(folder / (std::to_string(previousYear + 1) + ".jsonl"), 0,
                                "das Journal des Jahres " + std::to_string(previousYear + 1) +
                                    " fehlt");
                if (entry.Seq != seq + 1)
                    return fail(file, lineNo,
                                "Eintrag " + std::to_string(seq + 1) + " erwartet, " +
                                    std::to_string(entry.Seq) +
                                    " gefunden (entfernt, eingefügt "
                                    "oder vertauscht)");
                return fail(file, lineNo,
                            "der Eintrag schließt nicht an den vorigen an (\"vorher\" stimmt "
                            "nicht)");
            }
            // Checked after the chain, so a field changed within a line shows up as a wrong hash.
            if (JournalHashOf(canonical) != entry.Hash)
                return fail(file, lineNo, "die Prüfsumme (\"hash\") stimmt nicht");
            seq = entry.Seq;
            previous = entry.Hash;
            ++result.Count;
        }
        // text holds at least one line here; a last line without its line feed fails even when it
        // parsed.
        if (text.back() != '\n')
            return fail(file, static_cast<int64_t>(lines.size()),
                        "die letzte Zeile ist unvollständig");
        // Years are recorded only for files that passed completely.
        if (result.FirstYear == 0)
            result.FirstYear = year;
        result.LastYear = year;
        previousYear = year;
    }
    return result;
}
