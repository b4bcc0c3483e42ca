/*
 * Tests the parser for the line-based ERP fixture description, and the generator of synthetic
 * documents. The first test parses one text and checks the fields it fills: statements split at
 * '|', Latin-1 text, escapes, a trailing 'deleted' flag, and the omit and generate statements. The
 * second test checks that each malformed input throws a runtime_error whose message starts with
 * its line number. The third test draws 1000 documents from GeneratedDocument and counts distinct
 * names, project prefixes and posting dates.
 */
#include "ErpFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

TEST(ErpFixtureDescription, StatementsAndTextInLatin1)
{
    // The input mixes CRLF and LF endings and has a leading comment, an indented line and trailing
    // blanks. The letters with umlauts written in this source come out as single Latin-1 bytes in
    // the checks below.
    TErpFixture fx = ParseErpFixture("# Kommentar\r\n"
                                     "personal-nr character\n"
                                     "personal 17 |\n"
                                     "  personal 1x | Müller | deleted\n"
                                     "kst 012 | Euro\\x80 \\\\ Büro\n"
                                     "kostenart Lohn \n"
                                     "kostenart\n"
                                     "document PO01234 | | Dach | Weiß\n"
                                     "document PO01235 | 20140630 | a | b | deleted\n"
                                     "generate-documents 3\n"
                                     "omit kostenarten\n");
    // The 'personal-nr character' statement clears the numeric flag, and with it cleared the nr
    // '1x' below parses.
    EXPECT_FALSE(fx.PersonalNrNumeric);
    ASSERT_EQ(fx.Personal.size(), 2u);
    EXPECT_EQ(fx.Personal[0].Nr, "17");
    EXPECT_EQ(fx.Personal[0].Name, "");
    EXPECT_EQ(fx.Personal[1].Name, "M\xFCller");
    EXPECT_TRUE(fx.Personal[1].Deleted);
    ASSERT_EQ(fx.CostCentres.size(), 1u);
    // The \x80 escape becomes the single byte 0x80, and a doubled backslash becomes one backslash.
    EXPECT_EQ(fx.CostCentres[0].Bez, "Euro\x80 \\ B\xFCro");
    // A bare 'kostenart' gives an empty name, and the trailing blank of 'Lohn ' is kept.
    EXPECT_EQ(fx.CostTypes, (std::vector<std::string>{"Lohn ", ""}));
    ASSERT_EQ(fx.Documents.size(), 2u);
    // An empty field between two bars leaves the posting date as an empty string.
    EXPECT_EQ(fx.Documents[0].PostAusDat, "");
    EXPECT_EQ(fx.Documents[0].Kunde, "Wei\xDF");
    EXPECT_EQ(fx.Documents[1].PostAusDat, "20140630");
    EXPECT_TRUE(fx.Documents[1].Deleted);
    EXPECT_EQ(fx.GeneratedDocuments, 3);
    // 'omit kostenarten' clears only that file's write flag, so documents are still written.
    EXPECT_FALSE(fx.WriteCostTypes);
    EXPECT_TRUE(fx.WriteDocuments);
}

TEST(ErpFixtureDescription, ErrorsNameTheLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"personal 1\n", "line 1: "},
        {"\nkst 1 | a | gone\n", "line 2: "},
        {"kst 1 | \xE2\x82\xAC\n", "line 1: "},
        {"frobnicate\n", "line 1: unknown statement"},
        {"generate-documents many\n", "line 1: "},
        {"omit all\n", "line 1: unknown file"},
        {"kst 1 | \\q\n", "line 1: bad escape"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ParseErpFixture(text);
            // Reaching this line means the parser accepted the input without throwing.
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            // rfind with position 0 only looks for a match at the very start, so this is a
            // starts-with test.
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
}

TEST(ErpFixture, GeneratedDocumentsAreDistinctAndMostlyOpenProjects)
{
    int projects = 0, posted = 0;
    std::set<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        TErpFixture::TDocument doc = GeneratedDocument(i);
        names.insert(doc.Name);
        projects += doc.Name[0] == 'P' || doc.Name[0] == 'U';
        posted += !doc.PostAusDat.empty();
    }
    EXPECT_EQ(names.size(), 1000u);
    // The counts are exact, so GeneratedDocument over 0 to 999 must give this split on every run:
    // 900 names starting with P or U, and 200 with a posting date.
    EXPECT_EQ(projects, 900);
    EXPECT_EQ(posted, 200);
}
