/*
 * Tests how the ERP master data is read: cost types from a text file, and cost centres and
 * employees from dBase tables. They go through LoadVordaData into a TzeMasterData, and through the
 * pieces it rests on: ReadLatin1Lines, TDbfTable and LocateErpFile. Most tests build a directory
 * with TErpFixture and TErpDir, may rename or damage files, then load and compare the lists and
 * the messages collected by TRecordingDialogs. The Load helper writes into the shared Data member,
 * so a second load must replace everything the first one left. The last group checks the lookups
 * on the lists directly, without any files.
 */
#include "erp/VordaData.h"
#include "ErpTestSupport.h"
#include "booking/MasterData.h"
#include "erp/Dbf.h"
#include "erp/ErpPaths.h"
#include "persist/Text.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds one fixture employee; deleted marks the dBase record as deleted, and the employee test
// expects such a record to be kept all the same.
TErpFixture::TPerson Person(const std::string& nr, const std::string& name, bool deleted = false)
{
    return {nr, name, deleted};
}

// Flattens a cost list into (Nr, Bez) pairs in list order, so that one EXPECT_EQ compares a whole
// list and prints the difference when it fails.
std::vector<std::pair<std::string, std::string>> KstEntries(const TKstList& list)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < list.Count(); ++i)
        entries.emplace_back(list.Item(i)->Nr, list.Item(i)->Bez);
    return entries;
}

// Flattens the employee list into (Name, Nr) pairs in list order, name first, for whole-list
// comparisons.
std::vector<std::pair<std::string, int32_t>> PersonalEntries(const TzeMasterData& data)
{
    std::vector<std::pair<std::string, int32_t>> entries;
    for (const auto& e : data.PersonalList->Entries)
        entries.emplace_back(e.Name, e.Nr);
    return entries;
}

class VordaDataTest : public ::testing::Test
{
protected:
    // Loads the fixture directory with the "nnnn/jj" format, resolving its directory text against
    // dir.Base(); messages accumulate in ui across every load of one test.
    void Load(const TErpDir& dir)
    {
        Data = LoadVordaData(dir.Text(), "nnnn/jj", nullptr, ui, dir.Base());
    }

    TzeMasterData Data;
    TRecordingDialogs ui;
};

} // namespace

// Each line of the ITM file becomes one cost type, numbered by its position from 0, and blank
// lines count too: "Fahrtkosten" on the third line gets Nr "2", padded to "0002" and "002".
TEST_F(VordaDataTest, CostTypesAreTheLinesOfTheItmFileNumberedFromZero)
{
    TErpFixture fx;
    fx.CostTypes = {"Lohn", "", "Fahrtkosten"};
    TErpDir dir(fx);
    Load(dir);

    ASSERT_TRUE(Data.KostenartenList);
    EXPECT_EQ(KstEntries(*Data.KostenartenList),
              (std::vector<std::pair<std::string, std::string>>{
                  {"0", "Lohn"}, {"1", ""}, {"2", "Fahrtkosten"}}));
    EXPECT_EQ(Data.KostenartenList->Item(2)->Nr4(), "0002");
    EXPECT_EQ(Data.KostenartenList->Item(2)->Nr3(), "002");
    EXPECT_TRUE(ui.Messages.empty());
}

TEST(ReadLatin1Lines, LineEndsAsATextListReadsThem)
{
    struct TCase
    {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Every line end (CRLF, LF or a lone CR) ends a line, and a final line end adds no empty line,
    // so "\r\n" alone gives one empty line; surrounding blanks are kept; each byte above 0x7F is
    // read as Latin-1 and comes out as two UTF-8 bytes.
    const TCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"\r\n", {""}},
        {" Lohn \r\n", {" Lohn "}},
        {"M\xFCller\x80", {"M\xC3\xBCller\xC2\x80"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLatin1Lines(c.bytes), c.lines) << ToHex(c.bytes);
}

// Records keep their table order, and the deleted one and the duplicate number 5 are kept too. A
// blank name becomes "Ohne Name (17)", a negative number is kept, and records numbered "12x" or ""
// are left out. Lookups by number take the first of duplicates.
TEST_F(VordaDataTest, EmployeesInTableOrderWithNamesForBlankOnesAndBadNumbersLeftOut)
{
    TErpFixture fx;
    fx.Personal = {Person("5", "Erster"),     Person("17", ""),
                   Person("12x", "Kaputt"),   Person("5", "Zweiter", true),
                   Person("-3", "M\xFCller"), Person("", "Ohne Nummer")};
    TErpDir dir(fx);
    Load(dir);

    ASSERT_TRUE(Data.PersonalList);
    EXPECT_EQ(PersonalEntries(Data),
              (std::vector<std::pair<std::string, int32_t>>{
                  {"Erster", 5}, {"Ohne Name (17)", 17}, {"Zweiter", 5}, {"M\xC3\xBCller", -3}}));
    EXPECT_EQ(Data.PersonalName(5), "Erster");
    EXPECT_EQ(Data.IndexOfPersonalNr(5), 0);
    EXPECT_TRUE(ui.Messages.empty());
}

// When the number field is a character field, a leading blank and a plus sign are accepted, so "
// 12" gives 12 and "+7" gives 7; "1.5" is not an integer and its record is dropped.
TEST_F(VordaDataTest, EmployeeNumbersReadFromACharacterField)
{
    TErpFixture fx;
    fx.PersonalNrNumeric = false;
    fx.Personal = {Person(" 12", "Anna"), Person("+7", "Bernd"), Person("1.5", "Carla")};
    TErpDir dir(fx);
    Load(dir);

    EXPECT_EQ(PersonalEntries(Data),
              (std::vector<std::pair<std::string, int32_t>>{{"Anna", 12}, {"Bernd", 7}}));
}

// Cost centre numbers stay text, so "012" keeps its leading zero; deleted records are kept; names
// are converted from Latin-1 to UTF-8, as in the expected list.
TEST_F(VordaDataTest, CostCentresKeepDeletedRecordsAndConvertLatin1)
{
    TErpFixture fx;
    fx.CostCentres = {{"100", "Werkstatt", false},
                      {"200", "Montage", true},
                      {"012", "\x4D\xFC\x6C\x6C\x65\x72", false},
                      {"7", "Euro\x80", false}};
    TErpDir dir(fx);
    Load(dir);

    ASSERT_TRUE(Data.KostenstellenList);
    EXPECT_EQ(KstEntries(*Data.KostenstellenList),
              (std::vector<std::pair<std::string, std::string>>{{"100", "Werkstatt"},
                                                                {"200", "Montage"},
                                                                {"012", "M\xC3\xBCller"},
                                                                {"7", "Euro\xC2\x80"}}));
}

TEST_F(VordaDataTest, MissingTablesAreReportedWithTheirFullNameAndLeaveTheirListEmpty)
{
    struct TCase
    {
        bool writeKst, writePersonal, writeItm;
        std::vector<std::string> messages;
    };
    // A missing KST or PERSONAL table is reported as an error that names the path built from the
    // directory text. A missing ITM file is not reported. Each missing source still leaves an
    // existing, empty list, because Count is called on all three.
    const TCase cases[] = {
        {false, true, true, {"Kann Datei ERP/FIBU/KST.DBF nicht finden!"}},
        {true, false, true, {"Kann Datei ERP/ADRESSEN/PERSONAL.DBF nicht finden!"}},
        {false,
         false,
         false,
         {"Kann Datei ERP/FIBU/KST.DBF nicht finden!",
          "Kann Datei ERP/ADRESSEN/PERSONAL.DBF nicht finden!"}},
        {true, true, false, {}},
    };
    for (const auto& c : cases) {
        TErpFixture fx;
        fx.CostCentres = {{"1", "Werkstatt", false}};
        fx.Personal = {Person("1", "Anna")};
        fx.CostTypes = {"Lohn"};
        fx.WriteCostCentres = c.writeKst;
        fx.WritePersonal = c.writePersonal;
        fx.WriteCostTypes = c.writeItm;
        TErpDir dir(fx);
        // A fresh recorder for each case, so that messages from one case cannot leak into the next
        // one's comparison.
        TRecordingDialogs dialogs;
        // A relative directory text.
        Data = LoadVordaData("ERP", "nnnn/jj", nullptr, dialogs, dir.Base());

        EXPECT_EQ(dialogs.Texts(), c.messages);
        for (const auto& m : dialogs.Messages)
            EXPECT_EQ(m.Type, TMsgType::Error);
        EXPECT_EQ(Data.KostenstellenList->Count(), c.writeKst ? 1 : 0);
        EXPECT_EQ(Data.PersonalList->Count(), c.writePersonal ? 1 : 0);
        EXPECT_EQ(Data.KostenartenList->Count(), c.writeItm ? 1 : 0);
    }
}

TEST_F(VordaDataTest, TablesThatDoNotOpenOrEndEarly)
{
    TErpFixture fx;
    fx.CostCentres = {{"1", "Eins", false}, {"2", "Zwei", false}, {"3", "Drei", false}};
    fx.Personal = {Person("1", "Anna")};
    TErpDir dir(fx);
    // A file that is no table, and a table cut off in its second record.
    WriteFileBytes(dir.Path() / "ADRESSEN" / "PERSONAL.DBF", "kein dBase");
    fs::path kst = dir.Path() / "FIBU" / "KST.DBF";
    std::string bytes = ReadFileBytes(kst);
    // The dBase header stores its own length in bytes 8–9 and the record length in bytes 10–11,
    // both little-endian.
    size_t headerLength =
        static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
    size_t recordLength =
        static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8);
    // Keeps the header, one whole record and half of the second. The header still claims 3 records
    // while only 1 is whole, which is exactly what the warning must say.
    WriteFileBytes(kst, bytes.substr(0, headerLength + recordLength + recordLength / 2));
    Load(dir);

    // The cut table is damaged and says so; the one that does not open is
    // the export's and check's to report.
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].Type, TMsgType::Warning);
    EXPECT_EQ(ui.Messages[0].Text,
              "Die ERP-Tabelle " + (dir.Path() / "FIBU" / "KST.DBF").string() +
                  " ist beschädigt: der Kopf nennt 3 Datensätze, die Datei enthält nur 1 (" +
                  kst.string() + ").");
    // The table that did not open gives an empty list and no message from the load.
    EXPECT_EQ(Data.PersonalList->Count(), 0);
    EXPECT_EQ(KstEntries(*Data.KostenstellenList),
              (std::vector<std::pair<std::string, std::string>>{{"1", "Eins"}}));
}

// A header may claim any number of records; reading stops at the records
// the file holds. The kept fixture (a mutated KST.DBF claiming about two
// thousand million records and no fields) kept every reader busy for hours.
TEST_F(VordaDataTest, RecordCountsBeyondTheFileAreNotBelieved)
{
    const fs::path huge = fs::path(QUARNEL_ERP_TESTDATA) / "kst-huge-record-count.dbf";
    {
        // The inner scope closes the table before the same file is copied into the directory.
        TDbfTable table(huge);
        ASSERT_TRUE(table.IsOpen());
        // 343 bytes: a 63-byte header and records of 49 bytes.
        ASSERT_EQ(table.RecordCount(), 5);
        // rfind with position 0 checks that the damage text starts with the given words.
        EXPECT_EQ(table.Damage().rfind("der Kopf nennt ", 0), 0u);
        EXPECT_NE(table.Damage().find(" Datensätze, die Datei enthält nur 5"), std::string::npos);
        std::string value;
        // Record 5 is one past the five records the file holds; both reads must fail instead of
        // reaching beyond the file.
        EXPECT_FALSE(table.Read(5, 0, value));
        EXPECT_FALSE(table.IsDeleted(5));
    }
    TErpFixture fx;
    fx.CostCentres = {{"1", "Eins", false}, {"2", "Zwei", false}};
    fx.Personal = {Person("1", "Anna")};
    TErpDir dir(fx);
    fs::copy_file(huge, dir.Path() / "FIBU" / "KST.DBF", fs::copy_options::overwrite_existing);
    // A valid table whose header claims far more records than it has.
    fs::path personal = dir.Path() / "ADRESSEN" / "PERSONAL.DBF";
    std::string bytes = ReadFileBytes(personal);
    // Bytes 4–7 of the header hold the 32-bit record count; after this overwrite the header claims
    // 2147483392 records, as the expected message states, while the file still holds one.
    bytes.replace(4, 4, HexBytes("00 FF FF 7F"));
    WriteFileBytes(personal, bytes);
    Load(dir);
    // The fields NR and BEZ are not found in the mutated table: five empty
    // entries, as many as its records.
    EXPECT_EQ(Data.KostenstellenList->Count(), 5);
    // The single real employee is still read despite the huge claimed count.
    EXPECT_EQ(PersonalEntries(Data), (std::vector<std::pair<std::string, int32_t>>{{"Anna", 1}}));
    // Both named as damaged, each once.
    ASSERT_EQ(ui.Messages.size(), 2u);
    EXPECT_NE(ui.Messages[0].Text.find("KST.DBF ist beschädigt: der Kopf nennt"),
              std::string::npos);
    EXPECT_NE(ui.Messages[1].Text.find("PERSONAL.DBF ist beschädigt: der Kopf nennt 2147483392 "
                                       "Datensätze, die Datei enthält nur 1"),
              std::string::npos)
        << ui.Messages[1].Text;
}

// The table reads a field's bytes itself from the record the library keeps
// loaded; every value must come out as the library's own string reading
// (blanks trimmed, cut at a NUL byte) trimmed of control characters gives
// it, for fields of every position and type.
TEST(DbfTable, FieldsReadAsTheLibraryReadsThem)
{
    TTempDir temp;
    const fs::path file = temp.Path() / "felder.dbf";
    // The cases are empty, all blanks, padded, a '#' that becomes a NUL below, tabs, Latin-1
    // letters, a text filling all 10 bytes, and one character.
    const std::vector<std::string> texts = {
        "", "   ", "  AB  ", "AB#CD", "\tTab\t", "\xC4rger \xD6l", "0123456789", "x"};
    {
        // Builds the table with shapelib itself: an integer field, a 10-byte string field and a
        // date field added by its native type 'D'.
        DBFHandle h = DBFCreate(file.c_str());
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(DBFAddField(h, "NR", FTInteger, 6, 0), 0);
        ASSERT_EQ(DBFAddField(h, "TEXT", FTString, 10, 0), 1);
        ASSERT_EQ(DBFAddNativeFieldType(h, "DATUM", 'D', 8, 0), 2);
        for (int r = 0; r < static_cast<int>(texts.size()); ++r) {
            std::string text = texts[static_cast<size_t>(r)];
            // Padded to the field's width of 10, so the direct write, which takes raw bytes, has a
            // full field to copy.
            text.resize(10, ' ');
            DBFWriteIntegerAttribute(h, r, 0, r * 7);
            DBFWriteAttributeDirectly(h, r, 1, text.data());
            // Odd records get a date and even ones blanks, so the date field is read both filled
            // and empty.
            std::string date = r % 2 ? "20141006" : "        ";
            DBFWriteAttributeDirectly(h, r, 2, date.data());
        }
        DBFClose(h);
    }
    // A NUL byte inside a field (the library writes up to the first one).
    std::string bytes = ReadFileBytes(file);
    // Turns the '#' in "AB#CD" into a NUL; the expected value further down, "AB" for record 3,
    // shows that reading stops there.
    bytes[bytes.find("AB#CD") + 2] = '\0';
    WriteFileBytes(file, bytes);
    TDbfTable table(file);
    ASSERT_TRUE(table.IsOpen());
    // The same file opened through the library gives the reference value for each field.
    DBFHandle library = DBFOpen(file.c_str(), "rb");
    ASSERT_NE(library, nullptr);
    std::string value;
    for (int r = 0; r < table.RecordCount(); ++r) {
        for (int f = 0; f < 3; ++f) {
            ASSERT_TRUE(table.Read(r, f, value));
            const char* expected = DBFReadStringAttribute(library, r, f);
            ASSERT_NE(expected, nullptr);
            // TrimView removes what the library's own reading leaves, such as the tabs around
            // "Tab".
            EXPECT_EQ(value, std::string(TrimView(expected))) << r << " " << f;
        }
        // Field 3 does not exist and must fail, while field −1 is expected to succeed with an
        // empty value.
        EXPECT_FALSE(table.Read(r, 3, value)) << r;
        EXPECT_TRUE(table.Read(r, -1, value));
        EXPECT_EQ(value, "");
    }
    DBFClose(library);
    EXPECT_TRUE(table.Read(2, 1, value));
    EXPECT_EQ(value, "AB");
    EXPECT_TRUE(table.Read(3, 1, value));
    EXPECT_EQ(value, "AB");
    EXPECT_TRUE(table.Read(5, 1, value));
    EXPECT_EQ(value, "\xC4rger \xD6l");
    // A record index equal to the count is one past the end and must fail.
    EXPECT_FALSE(table.Read(table.RecordCount(), 0, value));
}

TEST_F(VordaDataTest, FoldersAndFilesAreFoundWithoutRegardToLetterCase)
{
    TErpFixture fx;
    fx.CostCentres = {{"1", "Werkstatt", false}};
    fx.Personal = {Person("1", "Anna")};
    fx.CostTypes = {"Lohn"};
    TErpDir dir(fx);
    // Every folder, file and the base directory get a letter case different from what the loader
    // names; all three lists must still load without a message.
    fs::rename(dir.Path() / "FIBU" / "KST.DBF", dir.Path() / "FIBU" / "kst.dbf");
    fs::rename(dir.Path() / "FIBU", dir.Path() / "fibu");
    fs::rename(dir.Path() / "ADRESSEN" / "PERSONAL.DBF", dir.Path() / "ADRESSEN" / "Personal.Dbf");
    fs::rename(dir.Path() / "DATEN" / "KostenArten.Itm", dir.Path() / "DATEN" / "KOSTENARTEN.ITM");
    fs::rename(dir.Path(), dir.Base() / "Erp");
    Load(dir);

    // The streamed text is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(ui.Messages.empty()) << ui.Texts().front();
    EXPECT_EQ(Data.KostenstellenList->Count(), 1);
    EXPECT_EQ(Data.PersonalList->Count(), 1);
    EXPECT_EQ(Data.KostenartenList->Count(), 1);
}

// The display name keeps the directory text as typed, with outer blanks removed and no second
// separator after a trailing one. The cases join with '/' whenever the text has one or no
// separator at all, and with '\' when it has only backslashes. Only texts that resolve to the
// fixture under the base directory find the file.
TEST(LocateErpFile, DirectoryTextsWithEitherSeparator)
{
    TTempDir base;
    TErpFixture fx;
    fx.CostCentres = {{"1", "Werkstatt", false}};
    WriteErpFixture(base / "daten" / "Vorda", fx);
    fs::path expected = base / "daten" / "Vorda" / "FIBU" / "KST.DBF";

    struct TCase
    {
        std::string dirText;
        std::string displayName;
        bool found;
    };
    const TCase cases[] = {
        {"daten\\Vorda", "daten\\Vorda\\FIBU\\KST.DBF", true},
        {"daten\\Vorda\\", "daten\\Vorda\\FIBU\\KST.DBF", true},
        {"  DATEN/vorda  ", "DATEN/vorda/FIBU/KST.DBF", true},
        {"daten/Vorda\\", "daten/Vorda\\FIBU/KST.DBF", true},
        {"./daten/../daten/Vorda/", "./daten/../daten/Vorda/FIBU/KST.DBF", true},
        {base.Path().string() + "/daten/Vorda", base.Path().string() + "/daten/Vorda/FIBU/KST.DBF",
         true},
        {"C:\\ERP", "C:\\ERP\\FIBU\\KST.DBF", false},
        {"daten", "daten/FIBU/KST.DBF", false},
        {"", "FIBU/KST.DBF", false},
        {"   ", "FIBU/KST.DBF", false},
    };
    for (const auto& c : cases) {
        // The relative name is given with a backslash; the expected display names show it joined
        // with the separator chosen from the directory text.
        TErpFile file = LocateErpFile(c.dirText, "FIBU\\KST.DBF", base.Path());
        EXPECT_EQ(file.DisplayName, c.displayName) << c.dirText;
        EXPECT_EQ(file.Exists(), c.found) << c.dirText;
        if (c.found) {
            EXPECT_TRUE(fs::equivalent(file.Path, expected)) << c.dirText;
        }
    }
}

TEST_F(VordaDataTest, AnEmptyDirectoryTextFindsNoFilesEvenBesideTheProgram)
{
    TErpFixture fx;
    fx.CostCentres = {{"1", "Werkstatt", false}};
    fx.Personal = {Person("1", "Anna")};
    fx.CostTypes = {"Lohn"};
    TTempDir base;
    // The fixture sits directly in the base directory, yet an empty directory text is expected to
    // find neither table and to report both, while the ITM file is again silent.
    WriteErpFixture(base.Path(), fx);
    Data = LoadVordaData("", "nnnn/jj", nullptr, ui, base.Path());

    EXPECT_EQ(ui.Texts(),
              (std::vector<std::string>{"Kann Datei FIBU/KST.DBF nicht finden!",
                                        "Kann Datei ADRESSEN/PERSONAL.DBF nicht finden!"}));
    EXPECT_EQ(Data.KostenstellenList->Count(), 0);
    EXPECT_EQ(Data.PersonalList->Count(), 0);
    EXPECT_EQ(Data.KostenartenList->Count(), 0);
}

TEST_F(VordaDataTest, AReloadReplacesEveryList)
{
    TErpFixture first;
    first.CostCentres = {{"1", "Alt", false}};
    first.Personal = {Person("1", "Alt")};
    first.CostTypes = {"Alt", "Alt"};
    TErpDir a(first);
    TErpFixture second;
    second.CostCentres = {{"2", "Neu", false}};
    second.Personal = {Person("2", "Neu")};
    second.CostTypes = {"Neu"};
    TErpDir b(second);

    // The second load must replace all three lists: the two old cost types disappear and "Neu" is
    // numbered from 0 again.
    Load(a);
    Load(b);
    EXPECT_EQ(KstEntries(*Data.KostenstellenList),
              (std::vector<std::pair<std::string, std::string>>{{"2", "Neu"}}));
    EXPECT_EQ(PersonalEntries(Data), (std::vector<std::pair<std::string, int32_t>>{{"Neu", 2}}));
    EXPECT_EQ(KstEntries(*Data.KostenartenList),
              (std::vector<std::pair<std::string, std::string>>{{"0", "Neu"}}));
}

// --- the lookups on the master data ---

TEST(MasterDataLookups, NumbersPaddedToFourAndThreeDigits)
{
    struct TCase
    {
        std::string nr, nr4, nr3;
    };
    // Nr4 left-pads with '0' to four characters and never cuts; Nr3 is Nr4 without its first
    // character, so "1234" gives "234" and "12345" gives "2345"; letters are padded like digits.
    const TCase cases[] = {
        {"7", "0007", "007"},       {"12", "0012", "012"}, {"1234", "1234", "234"},
        {"12345", "12345", "2345"}, {"", "0000", "000"},   {"A1", "00A1", "0A1"},
    };
    for (const auto& c : cases) {
        TKst kst(c.nr, "x");
        EXPECT_EQ(kst.Nr4(), c.nr4) << c.nr;
        EXPECT_EQ(kst.Nr3(), c.nr3) << c.nr;
    }
}

TEST(MasterDataLookups, FindByNrTrimsTheTextAndComparesExactly)
{
    TKstList list;
    list.Append("012", "Null-Zwölf");
    list.Append("12", "Zwölf");
    list.Append("12", "Zwölf zweite");
    list.Append("A7", "Anbau");
    struct TCase
    {
        std::string text;
        const char* bez; // none when nothing is found
    };
    // FindByNr trims outer blanks and then compares exactly. "012" and "12" are different numbers,
    // case matters, an inner blank stays, and of the two "12" entries the first is found.
    const TCase cases[] = {
        {" 12 ", "Zwölf"}, {"12", "Zwölf"}, {"012", "Null-Zwölf"}, {"0012", nullptr},
        {"A7", "Anbau"},   {"a7", nullptr}, {"", nullptr},         {"1 2", nullptr},
    };
    for (const auto& c : cases) {
        TKst* found = list.FindByNr(c.text);
        if (c.bez) {
            ASSERT_NE(found, nullptr) << c.text;
            EXPECT_EQ(found->Bez, c.bez) << c.text;
        } else {
            EXPECT_EQ(found, nullptr) << c.text;
        }
    }
}

TEST(MasterDataLookups, FindByBezIgnoresLetterCaseAndTakesTheFirst)
{
    TKstList list;
    list.Append("1", "Werkstatt");
    list.Append("2", "Müller");
    list.Append("3", "WERKSTATT");
    // FindByBez ignores letter case, including umlauts, and needs the whole name. It returns the
    // first of equal names, and "Muller" does not match "Müller".
    EXPECT_EQ(list.FindByBez("werkstatt"), list.Item(0));
    EXPECT_EQ(list.FindByBez("MÜLLER"), list.Item(1));
    EXPECT_EQ(list.FindByBez("Muller"), nullptr);
    EXPECT_EQ(list.FindByBez("Werk"), nullptr);
}

TEST(MasterDataLookups, AllBezJoinsWithCrLf)
{
    TKstList list;
    EXPECT_EQ(list.AllBez(), "");
    list.Append("1", "Werkstatt");
    EXPECT_EQ(list.AllBez(), "Werkstatt");
    list.Append("2", "");
    list.Append("3", "Büro");
    // AllBez joins with CRLF and adds nothing after the last entry; an empty description is kept
    // as an empty line, and an empty list gives "".
    EXPECT_EQ(list.AllBez(), "Werkstatt\r\n\r\nBüro");
}

TEST(MasterDataLookups, EmployeesByNameAndNumber)
{
    TzeMasterData data;
    // A default TzeMasterData has an empty, non-null employee list, because its Entries are
    // assigned below without creating one.
    EXPECT_EQ(data.PersonalName(99), "99");
    EXPECT_EQ(data.PersonalName(-1), "undefiniert");
    EXPECT_EQ(data.IndexOfPersonalName("Anna"), -1);
    EXPECT_EQ(data.IndexOfPersonalNr(1), -1);

    data.PersonalList->Entries = {
        {"Anna Müller", 1}, {"Bernd", 2}, {"ANNA MÜLLER", 3}, {"Zweite", 2}, {"Minus", -1}};
    // Name lookup ignores case, including umlauts, and returns the first match; it does not treat
    // "ue" as "ü".
    EXPECT_EQ(data.IndexOfPersonalName("anna müller"), 0);
    EXPECT_EQ(data.IndexOfPersonalName("Anna Mueller"), -1);
    // With two employees numbered 2, the first one's index and name are returned.
    EXPECT_EQ(data.IndexOfPersonalNr(2), 1);
    EXPECT_EQ(data.IndexOfPersonalNr(4), -1);
    EXPECT_EQ(data.PersonalName(2), "Bernd");
    EXPECT_EQ(data.PersonalName(99), "99");
    // −1 still gives "undefiniert", even though "Minus" has that number.
    EXPECT_EQ(data.PersonalName(-1), "undefiniert");
    EXPECT_EQ(data.PersonalNrOfName("BERND", 0), 2);
    // An unknown name returns the default passed in, here 42.
    EXPECT_EQ(data.PersonalNrOfName("Niemand", 42), 42);
}
