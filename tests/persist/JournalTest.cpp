// The journal's files: the chain of hashes, the canonical line, appending
// after damage, and the verification that finds every kind of tampering.

#include "persist/Journal.h"
#include "TestSupport.h"
#include "persist/Errors.h"
#include "persist/FaultInjection.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Splits text at line feeds and drops them. A last line without a line feed is still returned, and
// an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Adds a line feed after every line, so Join(Lines(text)) gives text back when it ends in a line
// feed. This lets the cases edit one line and write the rest byte for byte.
std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class JournalTest : public ::testing::Test
{
protected:
    // Five entries in 2025 and three in 2026, one with every character
    // that needs escaping.
    void WriteTwoYears()
    {
        // Each Append writes one entry per change. The first five fall on the fixture clock's day
        // in 2025 and so go to 2025.jsonl.
        TzeJournal journal(Dir.Path(), "quarnelctl 1.0", Clock);
        for (int i = 1; i <= 5; ++i)
            journal.Append(
                {"Bearbeiten", "Pers.-Nr. " + std::to_string(i), "Beginn", "07:30", "07:00", ""});
        // Moving the clock into 2026 sends the next entries to a new file. The three changes are
        // appended in one call and get sequence numbers 6 to 8.
        Clock.Set(EncodeDateTime(2026, 1, 2, 8, 0, 0));
        journal.Append({{"Neue Buchung", "Pers.-Nr. 7", "", "", "Text \"mit\" \\ und\n\tÄ\x01", ""},
                        {"Buchung gelöscht", "Pers.-Nr. 8", "", "ganz", "", "Grund"},
                        {"Export", "/tmp/x.txt", "", "", "Zeilen 3, markiert 3", ""}});
    }
    // Path of one year's journal file inside the Journal folder of the data folder.
    fs::path File(int year) const { return Dir / "Journal" / (std::to_string(year) + ".jsonl"); }

    TTempDir Dir;
    // A fixed clock keeps entry times and the year file known; tests move it with Set.
    TFixedClock Clock{EncodeDateTime(2025, 6, 30, 12, 0, 0)};
};

} // namespace

TEST_F(JournalTest, EntriesChainFromZerosAcrossYearsAndHashTheCanonicalText)
{
    WriteTwoYears();
    ASSERT_EQ(JournalYears(Dir.Path()), (std::vector<int>{2025, 2026}));
    const std::vector<TJournalEntry> entries = ReadJournal(Dir.Path());
    ASSERT_EQ(entries.size(), 8u);
    // The first entry's predecessor hash is 64 zero characters, the length of a SHA-256 hash in
    // hex.
    std::string previous(64, '0');
    for (size_t i = 0; i < entries.size(); ++i) {
        const TJournalEntry& e = entries[i];
        // Sequence numbers run 1 to 8 without restarting at the year boundary. Each entry's Vorher
        // is the previous entry's hash, also across files.
        EXPECT_EQ(e.Seq, static_cast<int64_t>(i) + 1);
        EXPECT_EQ(e.Vorher, previous);
        // The hash covers exactly the canonical text, which Qt's reader
        // must take as a JSON object of the twelve fields.
        const std::string canonical = JournalCanonicalText(e);
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(canonical));
        ASSERT_TRUE(doc.isObject()) << canonical;
        EXPECT_EQ(doc.object().size(), 12);
        EXPECT_EQ(doc.object().value("neu").toString().toStdString(), e.Neu);
        EXPECT_EQ(QCryptographicHash::hash(QByteArray::fromStdString(canonical),
                                           QCryptographicHash::Sha256)
                      .toHex()
                      .toStdString(),
                  e.Hash);
        EXPECT_EQ(e.Programm, "quarnelctl 1.0");
        previous = e.Hash;
    }
    EXPECT_EQ(entries[0].Zeit.substr(0, 19), "2025-06-30T12:00:00");
    // Entry 6 is the first 2026 entry, the one with characters that need escaping, and it reads
    // back unchanged.
    EXPECT_EQ(entries[5].Neu, "Text \"mit\" \\ und\n\tÄ\x01");
    // The escapes are the ones Python's json.dumps(ensure_ascii=False) writes.
    EXPECT_NE(ReadFileBytes(File(2026)).find(R"("neu":"Text \"mit\" \\ und\n\tÄ\u0001")"),
              std::string::npos);
    const TJournalVerifyResult result = VerifyJournal(Dir.Path());
    EXPECT_TRUE(result.Ok) << result.Text();
    EXPECT_EQ(result.Text(), "Journal unverändert: 8 Einträge, 2025 bis 2026");
}

TEST_F(JournalTest, VerifyNamesFileAndLineOfEveryKindOfTampering)
{
    WriteTwoYears();
    // The untampered files are kept so each case can restore them before the next.
    const std::string original2025 = ReadFileBytes(File(2025));
    const std::string original2026 = ReadFileBytes(File(2026));
    struct TCase
    {
        const char* Name;
        std::function<void()> Tamper;
        int Year;
        int64_t Line;
        const char* Reason; // part of the message
    };
    // Each case damages one file and gives the file, the line and a part of the reason that
    // verification must report.
    const std::vector<TCase> cases = {
        {"changed byte",
         [&] {
             std::string text = original2025;
             text[text.find("07:00")] = '0' + 8; // "87:00" in line 1
             WriteFileBytes(File(2025), text);
         },
         2025, 1, "Prüfsumme"},
        {"removed line",
         [&] {
             auto lines = Lines(original2025);
             lines.erase(lines.begin() + 2);
             WriteFileBytes(File(2025), Join(lines));
         },
         2025, 3, "Eintrag 3 erwartet, 4 gefunden"},
        {"inserted line",
         [&] {
             auto lines = Lines(original2025);
             lines.insert(lines.begin() + 1, lines[1]);
             WriteFileBytes(File(2025), Join(lines));
         },
         2025, 3, "Eintrag 3 erwartet, 2 gefunden"},
        {"swapped pair",
         [&] {
             auto lines = Lines(original2026);
             std::swap(lines[0], lines[1]);
             WriteFileBytes(File(2026), Join(lines));
         },
         2026, 1, "Eintrag 6 erwartet, 7 gefunden"},
        {"no JSON",
         [&] {
             auto lines = Lines(original2026);
             lines[1] = lines[1].substr(0, 40);
             WriteFileBytes(File(2026), Join(lines));
         },
         2026, 2, "kein JSON"},
        {"last line removed",
         [&] {
             auto lines = Lines(original2025);
             // With entry 5 gone, 2025 is consistent on its own. The break shows only in 2026's
             // first line, which holds entry 6 where 5 is expected.
             lines.pop_back();
             WriteFileBytes(File(2025), Join(lines));
         },
         2026, 1, "Eintrag 5 erwartet, 6 gefunden"},
        {"whole first year removed", [&] { fs::remove(File(2025)); }, 2026, 1,
         "Eintrag 1 erwartet, 6 gefunden"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Tamper();
        const TJournalVerifyResult result = VerifyJournal(Dir.Path());
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.File, File(c.Year));
        EXPECT_EQ(result.Line, c.Line);
        EXPECT_NE(result.Reason.find(c.Reason), std::string::npos) << result.Reason;
        EXPECT_NE(result.Text().find(File(c.Year).string()), std::string::npos);
        // Restoring both files and asserting a clean verification keeps one case's damage out of
        // the next.
        WriteFileBytes(File(2025), original2025);
        WriteFileBytes(File(2026), original2026);
        ASSERT_TRUE(VerifyJournal(Dir.Path()).Ok);
    }
}

TEST_F(JournalTest, AMissingYearBetweenTwoIsNamedButAYearWithoutChangesIsNot)
{
    // One entry in 2025 and one in 2027: a year without entries has no file, and verification
    // still passes.
    TzeJournal journal(Dir.Path(), "quarnel 1.0", Clock);
    journal.Append({"Export", "a", "", "", "", ""});
    Clock.Set(EncodeDateTime(2027, 3, 1, 8, 0, 0)); // nothing in 2026
    journal.Append({"Export", "b", "", "", "", ""});
    EXPECT_TRUE(VerifyJournal(Dir.Path()).Ok) << VerifyJournal(Dir.Path()).Text();

    Clock.Set(EncodeDateTime(2028, 3, 1, 8, 0, 0));
    journal.Append({"Export", "c", "", "", "", ""});
    Clock.Set(EncodeDateTime(2029, 3, 1, 8, 0, 0));
    journal.Append({"Export", "d", "", "", "", ""});
    // Removing 2028 takes out the entries between those of 2027 and 2029. Verification names the
    // absent file itself rather than a line of 2029.
    fs::remove(File(2028));
    const TJournalVerifyResult result = VerifyJournal(Dir.Path());
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.File, File(2028));
    EXPECT_NE(result.Reason.find("Jahres 2028 fehlt"), std::string::npos) << result.Reason;
}

TEST_F(JournalTest, ADamagedLastLineStaysAndNewEntriesChainToTheLastReadableOne)
{
    WriteTwoYears();
    const std::string before = ReadFileBytes(File(2026));
    // A partial entry without a line feed stands for an interrupted write at the end of 2026.
    const std::string torn = before + "{\"seq\":9,\"zeit\":\"20"; // a torn write, no line feed
    WriteFileBytes(File(2026), torn);
    TzeJournal journal(Dir.Path(), "quarnel 1.0", Clock);
    // Appending must not rewrite or cut the torn bytes; the new entry goes after them.
    journal.Append({"Export", "neu", "", "", "", ""});
    const std::string after = ReadFileBytes(File(2026));
    ASSERT_EQ(after.substr(0, torn.size()), torn) << "old bytes were changed";
    // ReadJournal yields the eight earlier entries plus the new one and skips the torn fragment.
    // The new entry takes sequence 9 and chains to entry 8, the last readable one.
    const std::vector<TJournalEntry> entries = ReadJournal(Dir.Path());
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries.back().Seq, 9);
    EXPECT_EQ(entries.back().Vorher, entries[7].Hash);
    EXPECT_EQ(entries.back().Datensatz, "neu");
    const TJournalVerifyResult result = VerifyJournal(Dir.Path());
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Line, 4);
}

TEST_F(JournalTest, AFailedWriteLeavesTheFileAsItWasAndNamesIt)
{
    WriteTwoYears();
    const std::string before = ReadFileBytes(File(2026));
    TzeJournal journal(Dir.Path(), "quarnel 1.0", Clock);
#if QUARNEL_TEST_HOOKS
    // The fault makes the first write fail, so neither of this call's two entries may reach the
    // file.
    SetWriteFaultAt(1);
    try {
        journal.Append({{"Export", "x", "", "", "", ""}, {"Export", "y", "", "", "", ""}});
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        // The error text names the journal file that could not be written.
        EXPECT_NE(std::string(e.what()).find(File(2026).string()), std::string::npos) << e.what();
    }
    SetWriteFaultAt(0);
    EXPECT_EQ(ReadFileBytes(File(2026)), before);
#endif
    // A journal file that cannot be opened for writing (here a folder in
    // its place, which stops root too).
    Clock.Set(EncodeDateTime(2027, 1, 5, 8, 0, 0));
    // A folder where 2027.jsonl would be makes that file impossible to open for writing.
    fs::create_directories(File(2027));
    // Both CheckWritable and Append raise EInOutError, and the 2026 file keeps its bytes.
    EXPECT_THROW(journal.CheckWritable(), EInOutError);
    EXPECT_THROW(journal.Append({"Export", "z", "", "", "", ""}), EInOutError);
    EXPECT_EQ(ReadFileBytes(File(2026)), before);
}

// The journal of an office folder shared by a group (setgid, group may
// write) stays writable for the group whatever the umask of its creator.
TEST_F(JournalTest, FolderAndNewFilesAreSharedAsTheInstallationFolderIs)
{
    // Each case gives the installation folder's mode, the umask in force while the journal is
    // created, and the modes expected for the Journal folder and its first file.
    struct TCase
    {
        fs::perms Installation;
        mode_t Umask;
        unsigned Folder, File;
    } cases[] = {
        {fs::perms(02775), 022, 02775, 0664},
        {fs::perms(0755), 002, 0755, 0644},
        {fs::perms(0700), 0, 0700, 0600},
    };
    // In the first case the setgid, group-writable folder gives 02775 and 0664 despite umask 022.
    // In the second, umask 002 would leave group write on, yet the result is 0755 and 0644. In the
    // third, umask 0 still yields 0700 and 0600.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Umask);
        // Each case uses its own folder, named after the expected folder mode, so the journal is
        // created fresh.
        const fs::path dir = Dir / ("inst" + std::to_string(c.Folder));
        fs::create_directories(dir);
        ::chmod(dir.c_str(), static_cast<mode_t>(c.Installation));
        // umask is process-wide, so it is restored right after the journal is created.
        const mode_t old = ::umask(c.Umask);
        TzeJournal(dir, "quarnel 1.0", Clock).Append({"Export", "a", "", "", "", ""});
        ::umask(old);
        struct stat folder
        {
        }, file{};
        ASSERT_EQ(::stat((dir / "Journal").c_str(), &folder), 0);
        ASSERT_EQ(::stat((dir / "Journal" / "2025.jsonl").c_str(), &file), 0);
        // Masking with 07777 keeps the permission bits plus setuid, setgid and sticky, and drops
        // the file-type bits.
        EXPECT_EQ(folder.st_mode & 07777, c.Folder);
        EXPECT_EQ(file.st_mode & 07777, c.File);
    }
}

// A long year's journal: the chain goes on from its end, also when the
// whole end the writer looks at is damaged.
TEST_F(JournalTest, ALongJournalChainsOnFromItsEnd)
{
    TzeJournal journal(Dir.Path(), "quarnel 1.0", Clock);
    // 400 changes with two 200-byte values each make one year's file larger than 64 KiB, as the
    // assertion checks.
    std::vector<TJournalChange> many(400, {"Bearbeiten", "Pers.-Nr. 1", "Buchungstext",
                                           std::string(200, 'a'), std::string(200, 'b'), ""});
    journal.Append(many);
    ASSERT_GT(fs::file_size(File(2025)), 64u * 1024);
    // Appending to a file this large still continues the sequence, as the 401st entry.
    journal.Append({"Export", "x", "", "", "", ""});
    EXPECT_TRUE(VerifyJournal(Dir.Path()).Ok) << VerifyJournal(Dir.Path()).Text();
    EXPECT_EQ(ReadJournal(Dir.Path()).back().Seq, 401);

    // 70 KiB of damage at the end: the last readable entry lies before it.
    const std::string before = ReadFileBytes(File(2025));
    // Adds 70 KiB of unparseable bytes and a line feed. The damage alone is larger than the 64 KiB
    // the file was asserted to exceed.
    WriteFileBytes(File(2025), before + std::string(70 * 1024, 'x') + "\n");
    journal.Append({"Export", "y", "", "", "", ""});
    const std::vector<TJournalEntry> entries = ReadJournal(Dir.Path());
    ASSERT_EQ(entries.size(), 402u);
    EXPECT_EQ(entries.back().Seq, 402);
    // The new entry is number 402 and chains to entry 401, which lies before the damaged stretch.
    EXPECT_EQ(entries.back().Vorher, entries[400].Hash);
}
