/*
 * Checks the column texts and column editors that scans, personal scanners, manual scans and
 * project bookings produce from the master data, and the booking-view texts that also look up ERP
 * documents. The fixture fills a fresh TzeMasterData before each test with employees, cost centres
 * and cost types. Each test builds one object and walks a table of column numbers and expected
 * texts or editor kinds. The last test also passes a document list, a number format, a loading
 * flag and a lookup cache through BuchTreeGetText.
 */
#include "ErpTestSupport.h"
#include "booking/DomainData.h"
#include "booking/MasterData.h"
#include "erp/BookingTexts.h"
#include "erp/VordaDocs.h"

#include <gtest/gtest.h>

namespace {

// Scans show this time as "05.03.15 09:07:02", bookings as "05.03.2015". Thursday is day 4 in the
// locale's short day names.
const TDateTime Thursday = EncodeDateTime(2015, 3, 5, 9, 7, 2);

class ColumnTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Data.PersonalList = std::make_unique<TPersonalList>();
        // Anna Müller and Zweite Eins share number 1. Employee 1 shows "Anna Müller", so the first
        // entry with a matching number wins, while both names remain choices in the editors.
        Data.PersonalList->Entries = {{"Anna Müller", 1}, {"Bernd", 2}, {"Zweite Eins", 1}};
        Data.KostenstellenList = std::make_unique<TKstList>();
        Data.KostenstellenList->Append("100", "Werkstatt");
        // A cost centre with an empty name still appears in the editor choices as an empty string.
        Data.KostenstellenList->Append("200", "");
        Data.KostenstellenList->Append("300", "Büro");
        // Cost types 0 to 12; the terminal writes the 12th as "012".
        Data.KostenartenList = std::make_unique<TKstList>();
        for (int i = 0; i <= 12; ++i)
            Data.KostenartenList->Append(std::to_string(i), "Kostenart " + std::to_string(i));
        // A non-numeric number, found only by an exact match of the cost-type field.
        Data.KostenartenList->Append("X9", "Sonder");
    }

    // What BuchTreeGetText answers with these master data.
    std::string Text(const TzeProjektBuchung* b, int column, const TVordaDocList* docs,
                     const std::string& format, bool loading = false)
    {
        // The context carries master data, format, document list and loading flag, with no lookup
        // cache.
        return BuchTreeGetText(b, column, {Data, format, docs, loading});
    }

    TzeMasterData Data;
};

struct TColumnCase
{
    int column;
    std::string text;
};

} // namespace

// Column -1 answers like column 0. A column past the last, here 5, gives an empty text.
TEST_F(ColumnTextsTest, Scan)
{
    TzeScan scan("S-0815", "P1234/15", "Code 128", Thursday, "Dach");
    const TColumnCase cases[] = {
        {-1, "S-0815"},  {0, "S-0815"}, {1, "Code 128"}, {2, "05.03.15 09:07:02"},
        {3, "P1234/15"}, {4, "Dach"},   {5, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(scan.GetColumnText(c.column, Data), c.text) << c.column;
    // A scan offers no editor for any column.
    EXPECT_FALSE(scan.CreateColumnEditor(0, Data));
}

TEST_F(ColumnTextsTest, PersonalScannerShowsTheNumberWhenNoNameIsFound)
{
    struct TCase
    {
        int32_t employee;
        std::string name;
    };
    // Numbers missing from the list, including negative ones, show the number itself.
    const TCase cases[] = {{1, "Anna Müller"}, {2, "Bernd"}, {7, "7"}, {-1, "-1"}};
    for (const auto& c : cases) {
        TzePersonalScanner scanner("S-1", c.employee);
        EXPECT_EQ(scanner.GetColumnText(0, Data), "S-1");
        EXPECT_EQ(scanner.GetColumnText(1, Data), c.name) << c.employee;
        EXPECT_EQ(scanner.GetColumnText(2, Data), "");
    }
    // With an empty employee list, even a known number falls back to its digits.
    Data.PersonalList = std::make_unique<TPersonalList>();
    EXPECT_EQ(TzePersonalScanner("S-1", 1).GetColumnText(1, Data), "1");
}

TEST_F(ColumnTextsTest, PersonalScannerEditors)
{
    TzePersonalScanner scanner("S-1", 2);
    auto id = scanner.CreateColumnEditor(0, Data);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->Kind, TColumnEditor::TKind::Text);
    EXPECT_EQ(id->Text, "S-1");
    auto employee = scanner.CreateColumnEditor(1, Data);
    ASSERT_TRUE(employee);
    EXPECT_EQ(employee->Kind, TColumnEditor::TKind::DropDownList);
    EXPECT_EQ(employee->Text, "Bernd");
    EXPECT_EQ(employee->Choices, (std::vector<std::string>{"Anna Müller", "Bernd", "Zweite Eins"}));
    // Column 0 edits the id as text, column 1 picks an employee by name from all entries in list
    // order, and column 2 has no editor.
    EXPECT_FALSE(scanner.CreateColumnEditor(2, Data));
}

TEST_F(ColumnTextsTest, ManualScan)
{
    TzeManualScan scan(-1, "P1234/15", "Werkstatt", Thursday, "Dach");
    // The date column shows the locale's short day name, then the date with a four-digit year, and
    // hours and minutes without seconds.
    const std::string thursday =
        UserLocale().dayName(4, QLocale::ShortFormat).toStdString() + ", 05.03.2015 09:07";
    const TColumnCase cases[] = {{0, "undefiniert"}, {1, "P1234/15"}, {2, "Werkstatt"},
                                 {3, thursday},      {4, "Dach"},     {5, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(scan.GetColumnText(c.column, Data), c.text) << c.column;
    // Employee -1 shows "undefiniert", a known number shows its name, and an unknown number shows
    // its digits; column -1 behaves like column 0.
    scan.Employee = 2;
    EXPECT_EQ(scan.GetColumnText(0, Data), "Bernd");
    scan.Employee = 99;
    EXPECT_EQ(scan.GetColumnText(-1, Data), "99");
}

TEST_F(ColumnTextsTest, Booking)
{
    // The arguments are employee, scanner, project, date, begin, end, text and cost centre. From
    // this project, column 10 reads cost type 12 out of "012", and column 11 pads the wage type
    // after '$' to "005".
    TzeProjektBuchung b(1, "S-1", "P1234/15###012$5", Thursday, Thursday, Thursday + 2 * OneMinute,
                        "Dach", "Werkstatt");
    b.ExportedAt = EncodeDateTime(2015, 3, 6, 18, 0, 1);
    const TColumnCase cases[] = {
        {-1, "Anna Müller"},
        {0, "Anna Müller"},
        {1, "P1234/15###012$5"},
        {2, "05.03.2015"},
        {3, "09:07:02"},
        {4, "09:09:02"},
        {5, "06.03.2015 18:00:01"},
        {6, "Dach"},
        {7, "Werkstatt"},
        {8, ""},
        {9, ""},
        {10, "Kostenart 12"},
        {11, "005"},
        {12, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(b.GetColumnText(c.column, Data), c.text) << c.column;
}

TEST_F(ColumnTextsTest, BookingWithoutTimesOrProject)
{
    // Zero times give empty date and end columns, begin "00:00:00", and export "noch nie".
    TzeProjektBuchung b(-1, "S-1", "", 0, 0, 0, "", "");
    const TColumnCase cases[] = {{0, "undefiniert"}, {1, ""},  {2, ""}, {3, "00:00:00"}, {4, ""},
                                 {5, "noch nie"},    {10, ""}, {11, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(b.GetColumnText(c.column, Data), c.text) << c.column;
    // A project of blanks gives empty cost and wage types, whereas "P1234/15" alone gives wage
    // type "001".
    b.Project = "   ";
    EXPECT_EQ(b.GetColumnText(10, Data), "");
    EXPECT_EQ(b.GetColumnText(11, Data), "");
}

TEST_F(ColumnTextsTest, CostTypeAndWageTypeColumns)
{
    struct TCase
    {
        std::string project;
        std::string costType, wageType;
    };
    // The cost type is the fourth '#'-separated field. For example, "P1234/15###007$12" reads
    // "007" as three digits, which is 7, giving "Kostenart 7". The wage type "12" is padded to
    // "012". An empty field after '$' gives "000".
    const TCase cases[] = {
        {"P1234/15", "", "001"},                     // no cost type given
        {"P1234/15###012", "Kostenart 12", "001"},   // three digits: Nr3
        {"P1234/15###007$12", "Kostenart 7", "012"}, // Nr3 of "7"
        {"P1234/15###5", "Kostenart 5", "001"},      // exact number: FindByNr
        {"P1234/15### 5 ", "Kostenart 5", "001"},    // FindByNr trims
        {"P1234/15###X9", "Sonder", "001"},
        {"P1234/15###0012", "0012", "001"}, // neither: the field itself
        {"A0815/14#a#b#zz$123", "zz", "123"},
        {"P1234/15$", "", "000"},
    };
    for (const auto& c : cases) {
        TzeProjektBuchung b(1, "S-1", c.project, Thursday, Thursday, 0, "", "");
        EXPECT_EQ(b.GetColumnText(10, Data), c.costType) << c.project;
        EXPECT_EQ(b.GetColumnText(11, Data), c.wageType) << c.project;
    }
    // Without the cost types the field stands for itself.
    Data.KostenartenList = std::make_unique<TKstList>();
    TzeProjektBuchung b(1, "S-1", "P1234/15###012", Thursday, Thursday, 0, "", "");
    EXPECT_EQ(b.GetColumnText(10, Data), "012");
}

TEST_F(ColumnTextsTest, BookingEditors)
{
    TzeProjektBuchung b(2, "S-1", "P1234/15", Thursday, Thursday, Thursday + OneMinute, "Dach",
                        "Büro");
    auto employee = b.CreateColumnEditor(0, Data);
    ASSERT_TRUE(employee);
    EXPECT_EQ(employee->Kind, TColumnEditor::TKind::DropDownList);
    EXPECT_EQ(employee->Text, "Bernd");
    EXPECT_EQ(employee->Choices, (std::vector<std::string>{"Anna Müller", "Bernd", "Zweite Eins"}));
    auto costCentre = b.CreateColumnEditor(7, Data);
    ASSERT_TRUE(costCentre);
    EXPECT_EQ(costCentre->Kind, TColumnEditor::TKind::DropDownList);
    EXPECT_EQ(costCentre->Text, "Büro");
    // The cost-centre editor lists all names in list order, including the empty name of centre
    // 200.
    EXPECT_EQ(costCentre->Choices, (std::vector<std::string>{"Werkstatt", "", "Büro"}));

    struct TCase
    {
        int column;
        TColumnEditor::TKind kind;
        std::string text;
        TDateTime value;
    };
    // Text editors carry the current text; date and time editors carry the booking's value
    // instead, with empty text.
    const TCase cases[] = {
        {1, TColumnEditor::TKind::Text, "P1234/15", 0},
        {2, TColumnEditor::TKind::Date, "", Thursday},
        {3, TColumnEditor::TKind::Time, "", Thursday},
        {4, TColumnEditor::TKind::Time, "", Thursday + OneMinute},
        {6, TColumnEditor::TKind::Text, "Dach", 0},
    };
    for (const auto& c : cases) {
        auto editor = b.CreateColumnEditor(c.column, Data);
        ASSERT_TRUE(editor) << c.column;
        EXPECT_EQ(editor->Kind, c.kind) << c.column;
        EXPECT_EQ(editor->Text, c.text) << c.column;
        EXPECT_DOUBLE_EQ(editor->Value, c.value) << c.column;
    }
    // Export time, document columns, cost and wage types, and out-of-range columns cannot be
    // edited.
    for (int column : {-1, 5, 8, 9, 10, 11, 12})
        EXPECT_FALSE(b.CreateColumnEditor(column, Data)) << column;

    Data.KostenstellenList = std::make_unique<TKstList>();
    Data.KostenstellenList->Append("1", "");
    // A single unnamed cost centre yields one empty choice; an empty list still yields an editor,
    // but with no choices.
    EXPECT_EQ(b.CreateColumnEditor(7, Data)->Choices, std::vector<std::string>{""});
    Data.KostenstellenList = std::make_unique<TKstList>();
    EXPECT_TRUE(b.CreateColumnEditor(7, Data)->Choices.empty());
}

TEST_F(ColumnTextsTest, BookingsViewTextsWithTheErpDocuments)
{
    TVordaDocList docs;
    docs.AddSorted(std::make_unique<TVordaDoc>("PO01234", "P1234/14", "Dachsanierung", "Müller"));
    docs.AddSorted(std::make_unique<TVordaDoc>("UO00815", "A0815/14", "Wartung", "Klein"));
    TzeProjektBuchung b(1, "S-1", "P1234/14", Thursday, Thursday, 0, "Dach", "Werkstatt");

    // A null booking gives an empty text in any column.
    EXPECT_EQ(Text(nullptr, 0, &docs, "nnnn/jj"), "");
    // While loading, columns 0, 1, 8, 9 and 11 all show the loading text.
    for (int column : {0, 1, 8, 9, 11})
        EXPECT_EQ(Text(&b, column, nullptr, "nnnn/jj", true), "wird geladen...") << column;
    // A load that ended without a list: the texts, no document found.
    const TColumnCase noDocuments[] = {
        {0, "Anna Müller"}, {8, "nicht gefunden"}, {9, "nicht gefunden"}};
    for (const auto& c : noDocuments)
        EXPECT_EQ(Text(&b, c.column, nullptr, "nnnn/jj"), c.text) << c.column;

    struct TCase
    {
        std::string project;
        std::string format;
        std::string betreff, kunde;
    };
    // Lower case and the '#'/'$' suffix still find the document. With format "nnn/jj", "a815/14"
    // finds the document of A0815/14. Projects not found give "nicht gefunden", while "E",
    // "X1234/14" and the empty project give empty texts.
    const TCase cases[] = {
        {"P1234/14", "nnnn/jj", "Dachsanierung", "Müller"},
        {"p1234/14#1#2#3$4", "nnnn/jj", "Dachsanierung", "Müller"},
        {"A0815/14", "nnnn/jj", "Wartung", "Klein"},
        {"a815/14", "nnn/jj", "Wartung", "Klein"},
        {"P9999/14", "nnnn/jj", "nicht gefunden", "nicht gefunden"},
        {"P1234/15", "nnnn/jj", "nicht gefunden", "nicht gefunden"},
        {"E", "nnnn/jj", "", ""},
        {"X1234/14", "nnnn/jj", "", ""},
        {"", "nnnn/jj", "", ""},
        // Formats that cannot name a document: no error while painting.
        {"P1234/14", "nn/jj", "nicht gefunden", "nicht gefunden"},
        {"P1234/14", "nnnn", "nicht gefunden", "nicht gefunden"},
    };
    for (const auto& c : cases) {
        b.Project = c.project;
        EXPECT_EQ(Text(&b, 8, &docs, c.format), c.betreff) << c.project << c.format;
        EXPECT_EQ(Text(&b, 9, &docs, c.format), c.kunde) << c.project << c.format;
    }

    // Under a format that names no document, the other columns are unaffected.
    b.Project = "P1234/14###012";
    const TColumnCase others[] = {{0, "Anna Müller"}, {1, "P1234/14###012"}, {2, "05.03.2015"},
                                  {7, "Werkstatt"},   {10, "Kostenart 12"},  {11, "001"}};
    for (const auto& c : others)
        EXPECT_EQ(Text(&b, c.column, &docs, "nn/jj"), c.text) << c.column;

    // The cache remembers each project's document for one list and format.
    TDocumentLookupCache cache;
    b.Project = "A815/14";
    // The context fields are master data, format, document list, loading flag and cache; the same
    // cache serves every call below.
    TBookingTextContext context{Data, "nnn/jj", &docs, false, &cache};
    EXPECT_EQ(BuchTreeGetText(&b, 8, context), "Wartung");
    EXPECT_EQ(BuchTreeGetText(&b, 9, context), "Klein");
    // A project absent from the list still reads "nicht gefunden" through the cache.
    b.Project = "P9999/14";
    EXPECT_EQ(BuchTreeGetText(&b, 8, context), "nicht gefunden");
}
