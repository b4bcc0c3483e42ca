/*
 * Tests reading project documents with ReadVordaDocuments and the sorted TVordaDocList it fills.
 * Each test writes DOKUMENT.DBF through TErpFixture, may cut or replace its bytes, and checks the
 * result's Docs, Error, Reason, Damage and Stopped fields. A missing or unreadable table gives no
 * list but an error, while a table cut short gives the records it holds plus a damage text. The
 * list tests compare the single and the batch insertion, in descending collated order without
 * duplicates, against a plain walk from the front.
 */
#include "erp/VordaDocs.h"
#include "ErpTestSupport.h"
#include "persist/Text.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TErpFixture::TDocument Doc(const std::string& name, const std::string& date = "",
                           const std::string& betreff = "", const std::string& kunde = "")
{
    // Documents are written undeleted; a test that needs a deleted record sets the flag
    // afterwards.
    return {name, date, betreff, kunde, false};
}

std::vector<std::string> Names(const TVordaDocList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Item(i)->Name);
    return names;
}

// Reads the fixture's documents with its directory text and base, by default in the "nnnn/jj"
// format.
TVordaDocumentsResult Read(const TErpDir& dir, const std::string& format = "nnnn/jj")
{
    return ReadVordaDocuments(dir.Text(), format, dir.Base());
}

// AddSorted as a walk from the front, the way the order is defined: the
// reference the fast insertions must agree with.
void AddSortedByWalking(std::vector<std::string>& names, const std::string& name)
{
    for (size_t i = 0; i < names.size(); ++i) {
        int c = CompareTextLocale(names[i], name);
        // An equal name is not inserted, so the first one read stays.
        if (c == 0)
            return;
        // A negative result means the existing name sorts before the new one; inserting in front
        // of it gives a descending order.
        if (c < 0) {
            names.insert(names.begin() + static_cast<std::ptrdiff_t>(i), name);
            return;
        }
    }
    // A name smaller than all others goes to the end.
    names.push_back(name);
}

} // namespace

TEST(VordaDocuments, OnlyOpenProjectsAndOrdersWithCapitalLettersAreKept)
{
    TErpFixture fx;
    // Only names starting with capital "PO" or "UO" and having no date (empty or blanks) are kept.
    // Deleted records are kept, as the deleted UO00815 shows. Lower-case, mixed-case, empty, too
    // short and "AO" names are dropped.
    fx.Documents = {Doc("PO01234", "", "Dach", "M\xFCller"),
                    Doc("UO00815", "        ", "Wartung", "Klein"),
                    Doc("AO04711"),
                    Doc("pO00099"),
                    Doc("PO00001", "20140630"),
                    Doc("Po00002"),
                    Doc(""),
                    Doc("P")};
    fx.Documents[1].Deleted = true;
    TErpDir dir(fx);
    TVordaDocumentsResult result = Read(dir);

    ASSERT_TRUE(result.Docs);
    EXPECT_TRUE(result.Error.empty());
    const TVordaDocList& docs = *result.Docs;
    // Descending order puts UO00815 before PO01234; the project codes take "A" for U and "P" for
    // P, plus the last four digits of the name.
    ASSERT_EQ(Names(docs), (std::vector<std::string>{"UO00815", "PO01234"}));
    EXPECT_EQ(docs.Item(0)->Projektnummer, "A0815/14");
    EXPECT_EQ(docs.Item(1)->Projektnummer, "P1234/14");
    EXPECT_EQ(docs.Item(1)->Betreff, "Dach");
    EXPECT_EQ(docs.Item(1)->Kunde, "M\xC3\xBCller");
    EXPECT_EQ(docs.Item(0)->Kunde, "Klein");
}

TEST(VordaDocuments, ProjectCodesFollowTheFormatGiven)
{
    TErpFixture fx;
    fx.Documents = {Doc("PO01234"), Doc("UP00815")};
    TErpDir dir(fx);
    struct TCase
    {
        std::string format;
        std::vector<std::string> codes; // in list order: UP00815, PO01234
    };
    // The count of n's sets how many of the name's digits appear, padded with zeros: 815 becomes
    // "00815" under "nnnnn". A format without "jj", or with only two n's, gives an empty list that
    // still exists.
    const TCase cases[] = {
        {"nnnn/jj", {"A0815/15", "P1234/14"}},
        {"nnn/jj", {"A815/15", "P234/14"}},
        {"jj-nnnn", {"A15-0815", "P14-1234"}},
        {"nnnnn/jj", {"A00815/15", "P01234/14"}},
        {"nnnn", {}},
        {"nn/jj", {}},
    };
    for (const auto& c : cases) {
        TVordaDocumentsResult result = Read(dir, c.format);
        ASSERT_TRUE(result.Docs) << c.format;
        std::vector<std::string> codes;
        for (int i = 0; i < result.Docs->Count(); ++i)
            codes.push_back(result.Docs->Item(i)->Projektnummer);
        EXPECT_EQ(codes, c.codes) << c.format;
    }
}

TEST(VordaDocuments, DescendingOrderKeepsTheFirstOfEqualNames)
{
    TErpFixture fx;
    // Of the two "PO00012" entries the first read ("erstes") is kept, and "pO00012" is dropped for
    // its lower-case letter.
    fx.Documents = {Doc("PO00010"), Doc("PO00012", "", "erstes"), Doc("pO00012"), Doc("PO00011"),
                    Doc("PO00012", "", "zweites")};
    TErpDir dir(fx);
    TVordaDocumentsResult result = Read(dir);

    ASSERT_TRUE(result.Docs);
    EXPECT_EQ(Names(*result.Docs), (std::vector<std::string>{"PO00012", "PO00011", "PO00010"}));
    EXPECT_EQ(result.Docs->Item(0)->Betreff, "erstes");
}

TEST(VordaDocuments, AMissingTableGivesNoListButItsError)
{
    TErpFixture fx;
    fx.WriteDocuments = false;
    TErpDir dir(fx);
    TVordaDocumentsResult result = Read(dir);
    EXPECT_FALSE(result.Docs);
    // No table means no list and an error built from the directory text; a backslash text gives a
    // backslash path, and Reason gives the short cause.
    EXPECT_EQ(result.Error, "Kann Datei " + dir.Text() + "/DATEN/DOKUMENT.DBF nicht finden!");

    result = ReadVordaDocuments("C:\\ERP", "nnnn/jj", dir.Base());
    EXPECT_EQ(result.Error, "Kann Datei C:\\ERP\\DATEN\\DOKUMENT.DBF nicht finden!");

    EXPECT_EQ(result.Reason, "Datei nicht gefunden");
}

// A document table that exists but is no readable table is as absent as a
// missing one: no list (an empty one would make every project unknown) and
// an error naming the file and what is wrong with it.
TEST(VordaDocuments, ADamagedTableGivesNoListButItsReason)
{
    TErpFixture fx;
    fx.Documents = {Doc("PO00001"), Doc("PO00002")};
    TErpDir dir(fx);
    const std::filesystem::path file = dir.Path() / "DATEN" / "DOKUMENT.DBF";
    const std::string table = ReadFileBytes(file);
    const size_t headerLength =
        static_cast<unsigned char>(table[8]) | (static_cast<unsigned char>(table[9]) << 8);
    // Ensures that the cut at 48 bytes falls inside the header rather than after it.
    ASSERT_GT(headerLength, 64u);
    const std::string prefix = "keine lesbare dBase-Tabelle: ";
    // The short reads cover less than the 32 bytes of the fixed header, a header that claims more
    // bytes than the file holds, and an all-zero header.
    struct
    {
        const char* Name;
        std::string Bytes;
        std::string Reason;
    } cases[] = {
        {"empty", "", prefix + "die Datei hat nur 0 Bytes, der Tabellenkopf braucht 32"},
        {"ten bytes of text", "kein dBase",
         prefix + "die Datei hat nur 10 Bytes, der Tabellenkopf braucht 32"},
        {"header cut off", table.substr(0, 48),
         prefix + "der Tabellenkopf nennt " + std::to_string(headerLength) +
             " Bytes, die Datei hat nur 48"},
        {"header of zeros", std::string(64, '\0'), prefix + "der Tabellenkopf ist ungültig"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFileBytes(file, c.Bytes);
        TVordaDocumentsResult result = Read(dir);
        EXPECT_FALSE(result.Docs);
        // A damaged table is not a stop request.
        EXPECT_FALSE(result.Stopped);
        EXPECT_EQ(result.Reason, c.Reason);
        EXPECT_EQ(result.Error,
                  "Kann Datei " + dir.Text() + "/DATEN/DOKUMENT.DBF nicht lesen: " + c.Reason);
    }

    // The table whole again reads as before.
    WriteFileBytes(file, table);
    TVordaDocumentsResult result = Read(dir);
    ASSERT_TRUE(result.Docs);
    EXPECT_EQ(result.Docs->Count(), 2);
    EXPECT_TRUE(result.Error.empty());
    EXPECT_TRUE(result.Reason.empty());
}

// A table cut short (the header names more records than the file holds)
// gives the documents it holds and says what is missing, so that the
// projects of the lost records are not taken for unknown without a word.
TEST(VordaDocuments, ATableCutShortGivesWhatItHoldsAndSaysSo)
{
    TErpFixture fx;
    fx.Documents = {Doc("PO00001"), Doc("PO00002"), Doc("PO00003")};
    TErpDir dir(fx);
    const std::filesystem::path file = dir.Path() / "DATEN" / "DOKUMENT.DBF";
    const std::string table = ReadFileBytes(file);
    // Reads a little-endian 16-bit word from the header: 8 gives the header length and 10 the
    // record length.
    auto word = [&](size_t at) {
        return static_cast<size_t>(static_cast<unsigned char>(table[at]) |
                                   (static_cast<unsigned char>(table[at + 1]) << 8));
    };
    const size_t header = word(8), record = word(10);
    struct
    {
        size_t Records; // whole records left in the file
        int Read;
    } cases[] = {{1, 1}, {2, 2}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Records);
        WriteFileBytes(file, table.substr(0, header + c.Records * record));
        TVordaDocumentsResult result = Read(dir);
        ASSERT_TRUE(result.Docs);
        EXPECT_EQ(result.Docs->Count(), c.Read);
        EXPECT_TRUE(result.Error.empty()) << result.Error;
        // Damage must start with the table's name and the claimed count; rfind with position 0 is
        // a starts-with check.
        EXPECT_EQ(result.Damage.rfind("Die ERP-Tabelle " + dir.Text() +
                                          "/DATEN/DOKUMENT.DBF ist beschädigt: der Kopf nennt 3 "
                                          "Datensätze, die Datei enthält ",
                                      0),
                  0u)
            << result.Damage;
    }
    WriteFileBytes(file, table);
    // The restored table reads with no damage text.
    EXPECT_TRUE(Read(dir).Damage.empty());
}

TEST(VordaDocuments, AStopRequestEndsTheReadWithoutAList)
{
    TErpFixture fx;
    fx.Documents = {Doc("PO00001"), Doc("PO00002"), Doc("PO00003")};
    TErpDir dir(fx);
    int asked = 0;
    TVordaDocumentsResult result =
        ReadVordaDocuments(dir.Text(), "nnnn/jj", dir.Base(), [&] { return ++asked == 2; });
    EXPECT_TRUE(result.Stopped);
    EXPECT_FALSE(result.Docs);
    EXPECT_EQ(asked, 2);
}

TEST(VordaDocList, FindByNameIgnoresLetterCase)
{
    TVordaDocList list;
    EXPECT_EQ(list.FindByName("PO00011"), nullptr);
    // Inserted in mixed order; the expected names show the descending order: UO before PZ before
    // PO.
    for (const char* name : {"PO00010", "PO00011", "PO00012", "UO00815", "PZ99999"})
        list.AddSorted(std::make_unique<TVordaDoc>(name, "", "", ""));
    EXPECT_EQ(Names(list),
              (std::vector<std::string>{"UO00815", "PZ99999", "PO00012", "PO00011", "PO00010"}));

    struct TCase
    {
        const char* key;
        const char* found;
    };
    // Lookup ignores case and needs the whole name; a prefix like "ZZ" or an empty key finds
    // nothing.
    const TCase cases[] = {{"po00011", "PO00011"}, {"PO00011", "PO00011"}, {"uo00815", "UO00815"},
                           {"PO00010", "PO00010"}, {"PZ99999", "PZ99999"}, {"PO00013", nullptr},
                           {"", nullptr},          {"ZZ", nullptr}};
    for (const auto& c : cases) {
        const TVordaDoc* doc = list.FindByName(c.key);
        if (c.found) {
            ASSERT_NE(doc, nullptr) << c.key;
            EXPECT_EQ(doc->Name, c.found) << c.key;
        } else {
            EXPECT_EQ(doc, nullptr) << c.key;
        }
    }
}

TEST(VordaDocList, BothInsertionsAgreeWithTheWalkFromTheFront)
{
    // Names that collide in every way the collation knows: case, umlauts,
    // prefixes, blanks.
    const std::vector<std::string> mixed = {
        "PO00010", "po00010", "PO00011", "PO0001", "PO000100", "Pö00010", "PÖ00010", "UO00815",
        "uo00815", "AO04711", "PO 0010", "pz",     "PZ",       "Ä",       "a",       "B"};
    // Plain ASCII letters and digits, where the batch insertion sorts by
    // bytes and lets the collation check the result; the last three share
    // their first eight bytes, which the sort packs into one number.
    const std::vector<std::string> ascii = {
        "PO00010", "po00010", "PO00011",    "PO0001",     "PO000100", "UO00815", "uO00815",
        "AO04711", "pz",      "PZ",         "A",          "a",        "B",       "PO1",
        "Po1",     "9",       "PO00010001", "po00010002", "PO0001000"};
    // A fixed seed, so every run draws the same names; the first 20 rounds use the mixed pool, the
    // last 20 the ASCII one.
    std::mt19937 random(4711);
    for (int round = 0; round < 40; ++round) {
        const std::vector<std::string>& pool = round < 20 ? mixed : ascii;
        std::vector<std::string> read;
        for (int i = 0; i < 40; ++i)
            read.push_back(pool[random() % pool.size()]);

        std::vector<std::string> walked;
        TVordaDocList single, all, merged;
        std::vector<std::unique_ptr<TVordaDoc>> batch, firstHalf, secondHalf;
        for (size_t i = 0; i < read.size(); ++i) {
            // The tag stored as Projektnummer shows which of several equal-named documents was
            // kept.
            const std::string tag = std::to_string(i);
            AddSortedByWalking(walked, read[i]);
            bool inserted = single.AddSorted(std::make_unique<TVordaDoc>(read[i], tag, "", ""));
            // AddSorted returns true exactly when the new document is the one now in the list,
            // meaning no earlier equal name was there.
            EXPECT_EQ(inserted, single.FindByName(read[i])->Projektnummer == tag);
            batch.push_back(std::make_unique<TVordaDoc>(read[i], tag, "", ""));
            (i < read.size() / 2 ? firstHalf : secondHalf)
                .push_back(std::make_unique<TVordaDoc>(read[i], tag, "", ""));
        }
        // The whole batch in one call, then the same documents in two calls, so the second batch
        // is merged into a list that is already filled.
        all.AddSortedAll(std::move(batch));
        merged.AddSortedAll(std::move(firstHalf));
        merged.AddSortedAll(std::move(secondHalf));

        // The single insertion must match the reference walk name for name.
        ASSERT_EQ(Names(single), walked) << "round " << round;
        // The same documents, i.e. the same first-read one of equal names.
        for (const TVordaDocList* list : {&all, &merged}) {
            ASSERT_EQ(list->Count(), single.Count());
            for (int i = 0; i < single.Count(); ++i) {
                EXPECT_EQ(list->Item(i)->Name, single.Item(i)->Name);
                EXPECT_EQ(list->Item(i)->Projektnummer, single.Item(i)->Projektnummer);
            }
        }
    }
}

TEST(VordaDocList, ColumnTextsOfTheProjectChooser)
{
    TVordaDoc doc("PO01234", "P1234/14", "Dachsanierung", "Müller");
    // Column −1 and column 0 both give the project code, 1 the subject and 2 the customer; any
    // other column gives an empty text.
    const std::pair<int, std::string> cases[] = {
        {-1, "P1234/14"}, {0, "P1234/14"}, {1, "Dachsanierung"}, {2, "Müller"}, {3, ""}, {-2, ""}};
    for (const auto& [column, text] : cases)
        EXPECT_EQ(doc.GetColumnText(column), text) << column;
}
