/*
 * Checks how project codes are read against a format string such as "nnnn/jj". The code's first
 * character gives its kind, the run of 'n' gives the positions of the number, and "jj" gives the
 * year; positions count characters, not bytes. CheckProject returns an empty string or a German
 * message. SplitProjectCode and SplitProjectCodeFields cut a code into its parts. DocumentKeyOf,
 * DocumentNumberOf and YearLetterOf build a document name from a code, and
 * ProjectFromDocumentNumber turns such a name back into a code, so several tests chain them to
 * prove the round trip.
 */
#include "booking/ProjectCode.h"

#include "persist/Errors.h"

#include <gtest/gtest.h>

namespace {

// The texts for a format without a run of three to five 'n' differ between CheckProject and
// SplitProjectCode. Each test compares with its own text exactly.
const std::string NoNumberRunCheck =
    "ungültiges Projektnummernformat (weder nnn noch nnnn oder nnnnn enthalten)";
const std::string NoNumberRunSplit =
    "ungültiges Projektnummernformat (weder nnn, noch nnnn, noch nnnnn enthalten";
// Compared verbatim with the message for a format without "jj", so the spelling must stay as it
// is.
const std::string NoYear = "ungültigs Projektnummernformat (kein jj enthalten)";
const std::string BadYear = "ungültige Jahresangabe in der Projektnummer";
const std::string BadKind = "Das Projekt muss mit \"A\" oder \"P\" beginnen";
const std::string Digits4 = "Projektnummer darf nur aus 4 Ziffern bestehen!";

// Cases in which several rules fail show which check runs first: the number's digits before the
// year, and the kind letter before either.
TEST(CheckProject, MessagesByFormat)
{
    struct TCase
    {
        const char* Format;
        const char* Code;
        std::string Expected; // empty: acceptable
    } cases[] = {
        {"nnnn/jj", "P1234/15", ""},
        {"nnnn/jj", "A0815/14", ""},
        {"nnnn/jj", "a0815/14", ""},
        {"nnnn/jj", "p1234/15$005", ""},
        {"nnnn/jj", "P1234/15###012$005", ""},
        {"nnnn/jj", "P12a4/15", Digits4},
        {"nnnn/jj", "P1234/1x", BadYear},
        {"nnnn/jj", "P12a4/1x", Digits4}, // the number is checked first
        {"nnnn/jj", "X1234/15", BadKind},
        {"nnnn/jj", "", "Das Projekt darf nicht leer sein"},
        {"nnnn/jj", "E", ""},
        {"nnnn/jj", "eirgendwas", ""},
        {"nnnn/jj", "P12", ""},      // characters beyond the end are not checked
        {"nnnn/jj", "P1234", ""},    // no year there to check
        {"nnnn/jj", "P1234-15", ""}, // separators are not tested
        {"nnnn/jj", "P 1234/15", Digits4},
        {"nnnn", "P1234", NoYear},
        {"nnnn", "A0815/14", NoYear},
        {"nnnn", "P12x4", Digits4}, // digits are checked before the year
        {"nnnn", "E1", ""},
        {"nn/jj", "P12/15", NoNumberRunCheck},
        {"nn/jj", "A1", NoNumberRunCheck},
        {"nn/jj", "X12/15", BadKind},
        {"jj-nnnn", "P14-1234", ""},
        {"jj-nnnn", "P1x-1234", BadYear},
        {"jj-nnnn", "P14-12x4", Digits4},
        {"nnn/jj", "P123/15", ""},
        {"nnn/jj", "P1234/15", BadYear}, // the year position holds "/1"
        {"nnn/jj", "P12a/15", "Projektnummer darf nur aus 3 Ziffern bestehen!"},
        {"nnnnn/jj", "P1234a/15", "Projektnummer darf nur aus 5 Ziffern bestehen!"},
        // positions count characters, also after a separator of several bytes
        {"nnnn–jj", "P1234/1x", BadYear},
        {"nnnn–jj", "P1234–15", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckProject(c.Code, c.Format), c.Expected) << c.Code << " with " << c.Format;
}

// The expected parts show the rules. After the kind letter, '#' splits off Field1, Field2 and then
// everything else as CostType. '$' starts WageType, which is left-padded with '0' to three
// characters (so "5" becomes "005"), or is "001" without '$'. An 'A' code puts the main part into
// OrderNumber and leaves Number empty. Number is cut from the main part at the format's 'n'
// positions.
TEST(SplitProjectCode, Parts)
{
    struct TCase
    {
        const char* Code;
        const char* Format;
        TProjectCodeParts
            Expected; // MainPart, OrderNumber, Number, Field1, Field2, CostType, WageType
    } cases[] = {
        {"P1234/15$5", "nnnn/jj", {"1234/15", "", "1234", "", "", "", "005"}},
        {"A0815/14#x#y#z", "nnnn/jj", {"", "0815/14", "", "x", "y", "z", "001"}},
        {"P1234/15###012$1", "nnnn/jj", {"1234/15", "", "1234", "", "", "012", "001"}},
        {"P1234/15###012$005", "nnnn/jj", {"1234/15", "", "1234", "", "", "012", "005"}},
        {"P1234/15#a#b#c#d", "nnnn/jj", {"1234/15", "", "1234", "a", "b", "c#d", "001"}},
        {"P1234/15#a", "nnnn/jj", {"1234/15", "", "1234", "a", "", "", "001"}},
        {"P1234/15$", "nnnn/jj", {"1234/15", "", "1234", "", "", "", "000"}},
        {"P1234/15$1234", "nnnn/jj", {"1234/15", "", "1234", "", "", "", "1234"}},
        {"P1234/15#x$5#y", "nnnn/jj", {"1234/15", "", "1234", "x", "", "", "5#y"}},
        // a lower-case 'a' is a project
        {"a0815/14", "nnnn/jj", {"0815/14", "", "0815", "", "", "", "001"}},
        {"P12", "nnnn/jj", {"12", "", "12", "", "", "", "001"}},
        {"P14-1234", "jj-nnnn", {"14-1234", "", "1234", "", "", "", "001"}},
        {"P 1234/15", "nnnn/jj", {" 1234/15", "", " 123", "", "", "", "001"}},
        {"", "nnnn/jj", {}},
        {"   ", "nn/jj", {}}, // blank: nothing else happens, not even the format check
        {"PÄ1234/15", "nnnn/jj", {"Ä1234/15", "", "Ä123", "", "", "", "001"}},
        {"P1234/15$é", "nnnn/jj", {"1234/15", "", "1234", "", "", "", "00é"}},
    };
    for (const auto& c : cases) {
        TProjectCodeParts p = SplitProjectCode(c.Code, c.Format);
        const TProjectCodeParts& e = c.Expected;
        EXPECT_EQ(p.MainPart, e.MainPart) << c.Code;
        EXPECT_EQ(p.OrderNumber, e.OrderNumber) << c.Code;
        EXPECT_EQ(p.Number, e.Number) << c.Code;
        EXPECT_EQ(p.Field1, e.Field1) << c.Code;
        EXPECT_EQ(p.Field2, e.Field2) << c.Code;
        EXPECT_EQ(p.CostType, e.CostType) << c.Code;
        EXPECT_EQ(p.WageType, e.WageType) << c.Code;
        // The format-free split agrees on everything but the number.
        TProjectCodeParts fields = SplitProjectCodeFields(c.Code);
        EXPECT_EQ(fields.CostType, e.CostType) << c.Code;
        EXPECT_EQ(fields.WageType, e.WageType) << c.Code;
        EXPECT_EQ(fields.Number, "") << c.Code;
    }
}

// A format without a number run makes the split throw EConvertError rather than return parts.
TEST(SplitProjectCode, FormatWithoutNumberRunRaises)
{
    try {
        SplitProjectCode("P12/15", "nn/jj");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), NoNumberRunSplit);
    }
}

// The key is a kind letter ('P', kept in the code's case, or 'U' for 'A' and 'a'), then a year
// letter 'A' + yy, then the number zero-padded to five. For example, yy 14 gives 'A' + 14 = 'O',
// and "1234" gives "01234". Other kinds give their own letter and a blank, with an empty number.
TEST(DocumentNames, DocumentKeyOfAProjectCode)
{
    struct TCase
    {
        const char* Code;
        const char* Format;
        const char* Key;
        const char* Number;
        const char* YearLetter;
    } cases[] = {
        {"P1234/14", "nnnn/jj", "PO01234", "01234", "O"},
        {"P1234/15", "nnnn/jj", "PP01234", "01234", "P"},
        {"A815/14", "nnn/jj", "UO00815", "00815", "O"},
        {"A0815/14", "nnnn/jj", "UO00815", "00815", "O"},
        {"a0815/14", "nnnn/jj", "UO00815", "00815", "O"},
        {"p1234/14", "nnnn/jj", "pO01234", "01234", "O"},
        {"P1234/00", "nnnn/jj", "PA01234", "01234", "A"},
        {"P1234/25", "nnnn/jj", "PZ01234", "01234", "Z"},
        {"P1234/26", "nnnn/jj", "P[01234", "01234", "["},
        {"A0815/31", "nnnn/jj", "U`00815", "00815", "`"},
        // Later years have no letter: 'a' for 2032 would find 2000's documents.
        {"P1234/32", "nnnn/jj", "P 01234", "01234", " "},
        {"P1234/99", "nnnn/jj", "P 01234", "01234", " "},
        {"P1234/14#12", "nnnn/jj", "PO01234", "01234", "O"},
        {"P1234#14", "nnnn/jj", "P 01234", "01234", " "}, // the year lies behind the '#'
        {"P1234/1x", "nnnn/jj", "P 01234", "01234", " "},
        {"P1234/  ", "nnnn/jj", "P 01234", "01234", " "},
        {"P12", "nnnn/jj", "P 00012", "00012", " "},
        {"P", "nnnn/jj", "P ", "", " "},
        {"P12345/14", "nnnnn/jj", "PO12345", "12345", "O"},
        {"P14-1234", "jj-nnnn", "PO01234", "01234", "O"},
        {"E", "nnnn/jj", "E ", "", " "},
        {"X1234/14", "nnnn/jj", "X ", "", " "},
        {"Ü1234/14", "nnnn/jj", "Ü ", "", " "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DocumentKeyOf(c.Code, c.Format), c.Key) << c.Code;
        EXPECT_EQ(DocumentNumberOf(c.Code, c.Format), c.Number) << c.Code;
        EXPECT_EQ(YearLetterOf(c.Code, c.Format), c.YearLetter) << c.Code;
    }
}

// Only P and A codes need the number run or "jj" in the format. Without them, these functions
// throw EConvertError.
TEST(DocumentNames, MissingFormatPartsRaise)
{
    EXPECT_THROW(DocumentNumberOf("P12/14", "nn/jj"), EConvertError);
    EXPECT_THROW(YearLetterOf("P1234", "nnnn"), EConvertError);
    EXPECT_THROW(DocumentKeyOf("P1234", "nnnn"), EConvertError);
    // Codes of other kinds never need the format.
    EXPECT_EQ(DocumentNumberOf("E", "nn/jj"), "");
    EXPECT_EQ(YearLetterOf("E", "nnnn"), " ");
    try {
        YearLetterOf("P1234", "nnnn");
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), NoYear);
    }
}

// The inverse reading: surrounding blanks are trimmed, 'P' maps to 'P' and 'U' to 'A', the year
// letter gives yy, and the last characters of the remainder, as many as the format's 'n' run, form
// the number. Separators from the format are placed between the parts. A false result leaves the
// code unusable, so the name is then not compared.
TEST(DocumentNames, ProjectFromDocumentNumber)
{
    struct TCase
    {
        const char* Name;
        const char* Format;
        const char* Expected; // nullptr: not converted
    } cases[] = {
        {"PO01234", "nnnn/jj", "P1234/14"},
        {"UO00815", "nnnn/jj", "A0815/14"},
        {"  PO01234  ", "nnnn/jj", "P1234/14"},
        {"PA01234", "nnnn/jj", "P1234/00"},
        {"PZ01234", "nnnn/jj", "P1234/25"},
        {"PO01234", "jj-nnnn", "P14-1234"},
        {"PO01234", "nnn/jj", "P234/14"},
        {"PO01234", "nnnnn/jj", "P01234/14"},
        {"PO01234", "nnnnjj", "P123414"}, // no separator: joined directly
        {"PO01234", "nnnn–jj", "P1234–14"},
        {"PO0x234", "nnnn/jj", "Px234/14"}, // the number is not tested
        {"PO", "nnnn/jj", "P/14"},
        {"POé1234", "nnnn/jj", "P1234/14"}, // never splits a character
        {"XO01234", "nnnn/jj", nullptr},
        {"AO01234", "nnnn/jj", nullptr},
        {"pO01234", "nnnn/jj", nullptr},
        {"Po01234", "nnnn/jj", nullptr},
        {"P101234", "nnnn/jj", nullptr},
        {"PO01234", "nn/jj", nullptr},
        {"PO01234", "nnnn", nullptr},
        {"", "nnnn/jj", nullptr},
        {"   ", "nnnn/jj", nullptr},
        {"P", "nnnn/jj", nullptr},
    };
    for (const auto& c : cases) {
        std::string name = c.Name;
        bool ok = ProjectFromDocumentNumber(name, c.Format);
        EXPECT_EQ(ok, c.Expected != nullptr) << c.Name << " with " << c.Format;
        // The converted name is checked only when the call succeeded.
        if (ok && c.Expected) {
            EXPECT_EQ(name, c.Expected) << c.Name << " with " << c.Format;
        }
    }
}

// The year letters go on past 'Z' through the characters that follow it,
// and a document name of each year turns into the code that names it again.
TEST(DocumentNames, YearLettersFrom2025To2031GoBothWays)
{
    // Letters continue in ASCII order after 'Z', up to '`' for 31, matching DocumentKeyOf's
    // cut-off at 32.
    const struct
    {
        int Year;
        char Letter;
    } years[] = {{25, 'Z'}, {26, '['}, {27, '\\'}, {28, ']'}, {29, '^'}, {30, '_'}, {31, '`'}};
    for (const auto& y : years) {
        const std::string yy = std::to_string(y.Year);
        const std::string letter(1, y.Letter);
        SCOPED_TRACE("20" + yy);
        EXPECT_EQ(YearLetterOf("P1234/" + yy, "nnnn/jj"), letter);
        EXPECT_EQ(DocumentKeyOf("P1234/" + yy, "nnnn/jj"), "P" + letter + "01234");
        EXPECT_EQ(DocumentKeyOf("A0815/" + yy, "nnnn/jj"), "U" + letter + "00815");

        std::string project = "P" + letter + "01234";
        ASSERT_TRUE(ProjectFromDocumentNumber(project, "nnnn/jj"));
        EXPECT_EQ(project, "P1234/" + yy);
        std::string order = "U" + letter + "00815";
        // The same document name converted with "jj-nnnn" gives the year first, and DocumentKeyOf
        // with that format must rebuild the same name.
        ASSERT_TRUE(ProjectFromDocumentNumber(order, "jj-nnnn"));
        EXPECT_EQ(order, "A" + yy + "-0815");
        EXPECT_EQ(DocumentKeyOf(order, "jj-nnnn"), "U" + letter + "00815");
    }
    // Neither the characters around the run nor lower-case letters name a year.
    for (const char* name : {"P@01234", "Pa01234", "Pb01234", "P{01234",
                             "P\x7F"
                             "01234"}) {
        std::string code = name;
        EXPECT_FALSE(ProjectFromDocumentNumber(code, "nnnn/jj")) << name;
    }
}

// For every format, a document name turned into a code and back is unchanged, and the code it
// yields passes CheckProject.
TEST(DocumentNames, ConversionsGoBothWays)
{
    for (const char* format : {"nnnn/jj", "jj-nnnn", "nnnnn/jj"}) {
        for (const char* doc : {"PO01234", "UP00815", "PA00007"}) {
            std::string code = doc;
            ASSERT_TRUE(ProjectFromDocumentNumber(code, format)) << doc;
            EXPECT_EQ(DocumentKeyOf(code, format), doc) << code << " with " << format;
            EXPECT_EQ(CheckProject(code, format), "") << code << " with " << format;
        }
    }
}

// Start and count are in UTF-8 characters and start is zero-based. Leaving out the count runs to
// the end; a start at the end gives an empty string, and a count past the end is clipped.
TEST(CopyChars, CountsCharacters)
{
    EXPECT_EQ(CopyChars("Ä1–2ü", 1, 3), "1–2");
    EXPECT_EQ(CopyChars("Ä1–2ü", 4), "ü");
    EXPECT_EQ(CopyChars("Ä1–2ü", 5), "");
    EXPECT_EQ(CopyChars("abc", 1, 10), "bc");
    EXPECT_EQ(CopyChars("", 0, 1), "");
}

} // namespace
