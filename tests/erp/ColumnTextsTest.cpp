#include "ErpTestSupport.h"
#include "booking/DomainData.h"
#include "booking/MasterData.h"
#include "booking/Settings.h"
#include "erp/BookingTexts.h"
#include "erp/VordaDocs.h"

#include <gtest/gtest.h>

namespace {

const TDateTime Thursday = EncodeDateTime(2015, 3, 5, 9, 7, 2);

class ColumnTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PersonalList = std::make_unique<TPersonalList>();
        PersonalList->Entries = {{"Anna Müller", 1}, {"Bernd", 2}, {"Zweite Eins", 1}};
        KostenstellenList = std::make_unique<TKstList>();
        KostenstellenList->Append("100", "Werkstatt");
        KostenstellenList->Append("200", "");
        KostenstellenList->Append("300", "Büro");
        // Cost types 0 to 12; the terminal writes the 12th as "012".
        KostenartenList = std::make_unique<TKstList>();
        for (int i = 0; i <= 12; ++i)
            KostenartenList->Append(std::to_string(i), "Kostenart " + std::to_string(i));
        KostenartenList->Append("X9", "Sonder");
    }

    TMasterDataGuard guard;
};

struct TColumnCase
{
    int column;
    std::string text;
};

} // namespace

TEST_F(ColumnTextsTest, Scan)
{
    TzeScan scan("S-0815", "P1234/15", "Code 128", Thursday, "Dach");
    const TColumnCase cases[] = {
        {-1, "S-0815"},  {0, "S-0815"}, {1, "Code 128"}, {2, "05.03.15 09:07:02"},
        {3, "P1234/15"}, {4, "Dach"},   {5, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(scan.GetColumnText(c.column), c.text) << c.column;
    EXPECT_FALSE(scan.CreateColumnEditor(0));
}

TEST_F(ColumnTextsTest, PersonalScannerShowsTheNumberWhenNoNameIsFound)
{
    struct TCase
    {
        int32_t employee;
        std::string name;
    };
    const TCase cases[] = {{1, "Anna Müller"}, {2, "Bernd"}, {7, "7"}, {-1, "-1"}};
    for (const auto& c : cases) {
        TzePersonalScanner scanner("S-1", c.employee);
        EXPECT_EQ(scanner.GetColumnText(0), "S-1");
        EXPECT_EQ(scanner.GetColumnText(1), c.name) << c.employee;
        EXPECT_EQ(scanner.GetColumnText(2), "");
    }
    PersonalList.reset();
    EXPECT_EQ(TzePersonalScanner("S-1", 1).GetColumnText(1), "1");
}

TEST_F(ColumnTextsTest, PersonalScannerEditors)
{
    TzePersonalScanner scanner("S-1", 2);
    auto id = scanner.CreateColumnEditor(0);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->Kind, TColumnEditor::TKind::Text);
    EXPECT_EQ(id->Text, "S-1");
    auto employee = scanner.CreateColumnEditor(1);
    ASSERT_TRUE(employee);
    EXPECT_EQ(employee->Kind, TColumnEditor::TKind::DropDownList);
    EXPECT_EQ(employee->Text, "Bernd");
    EXPECT_EQ(employee->Choices, (std::vector<std::string>{"Anna Müller", "Bernd", "Zweite Eins"}));
    EXPECT_FALSE(scanner.CreateColumnEditor(2));
}

TEST_F(ColumnTextsTest, ManualScan)
{
    TzeManualScan scan(-1, "P1234/15", "Werkstatt", Thursday, "Dach");
    const std::string thursday =
        UserLocale().dayName(4, QLocale::ShortFormat).toStdString() + ", 05.03.2015 09:07";
    const TColumnCase cases[] = {{0, "undefiniert"}, {1, "P1234/15"}, {2, "Werkstatt"},
                                 {3, thursday},      {4, "Dach"},     {5, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(scan.GetColumnText(c.column), c.text) << c.column;
    scan.Employee = 2;
    EXPECT_EQ(scan.GetColumnText(0), "Bernd");
    scan.Employee = 99;
    EXPECT_EQ(scan.GetColumnText(-1), "99");
}

TEST_F(ColumnTextsTest, Booking)
{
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
        EXPECT_EQ(b.GetColumnText(c.column), c.text) << c.column;
}

TEST_F(ColumnTextsTest, BookingWithoutTimesOrProject)
{
    TzeProjektBuchung b(-1, "S-1", "", 0, 0, 0, "", "");
    const TColumnCase cases[] = {{0, "undefiniert"}, {1, ""},  {2, ""}, {3, "00:00:00"}, {4, ""},
                                 {5, "noch nie"},    {10, ""}, {11, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(b.GetColumnText(c.column), c.text) << c.column;
    b.Project = "   ";
    EXPECT_EQ(b.GetColumnText(10), "");
    EXPECT_EQ(b.GetColumnText(11), "");
}

TEST_F(ColumnTextsTest, CostTypeAndWageTypeColumns)
{
    struct TCase
    {
        std::string project;
        std::string costType, wageType;
    };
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
        EXPECT_EQ(b.GetColumnText(10), c.costType) << c.project;
        EXPECT_EQ(b.GetColumnText(11), c.wageType) << c.project;
    }
    // Without the cost types the field stands for itself.
    KostenartenList.reset();
    TzeProjektBuchung b(1, "S-1", "P1234/15###012", Thursday, Thursday, 0, "", "");
    EXPECT_EQ(b.GetColumnText(10), "012");
}

TEST_F(ColumnTextsTest, BookingEditors)
{
    TzeProjektBuchung b(2, "S-1", "P1234/15", Thursday, Thursday, Thursday + OneMinute, "Dach",
                        "Büro");
    auto employee = b.CreateColumnEditor(0);
    ASSERT_TRUE(employee);
    EXPECT_EQ(employee->Kind, TColumnEditor::TKind::DropDownList);
    EXPECT_EQ(employee->Text, "Bernd");
    EXPECT_EQ(employee->Choices, (std::vector<std::string>{"Anna Müller", "Bernd", "Zweite Eins"}));
    auto costCentre = b.CreateColumnEditor(7);
    ASSERT_TRUE(costCentre);
    EXPECT_EQ(costCentre->Kind, TColumnEditor::TKind::DropDownList);
    EXPECT_EQ(costCentre->Text, "Büro");
    EXPECT_EQ(costCentre->Choices, (std::vector<std::string>{"Werkstatt", "", "Büro"}));

    struct TCase
    {
        int column;
        TColumnEditor::TKind kind;
        std::string text;
        TDateTime value;
    };
    const TCase cases[] = {
        {1, TColumnEditor::TKind::Text, "P1234/15", 0},
        {2, TColumnEditor::TKind::Date, "", Thursday},
        {3, TColumnEditor::TKind::Time, "", Thursday},
        {4, TColumnEditor::TKind::Time, "", Thursday + OneMinute},
        {6, TColumnEditor::TKind::Text, "Dach", 0},
    };
    for (const auto& c : cases) {
        auto editor = b.CreateColumnEditor(c.column);
        ASSERT_TRUE(editor) << c.column;
        EXPECT_EQ(editor->Kind, c.kind) << c.column;
        EXPECT_EQ(editor->Text, c.text) << c.column;
        EXPECT_DOUBLE_EQ(editor->Value, c.value) << c.column;
    }
    for (int column : {-1, 5, 8, 9, 10, 11, 12})
        EXPECT_FALSE(b.CreateColumnEditor(column)) << column;

    KostenstellenList = std::make_unique<TKstList>();
    KostenstellenList->Append("1", "");
    EXPECT_EQ(b.CreateColumnEditor(7)->Choices, std::vector<std::string>{""});
    KostenstellenList.reset();
    EXPECT_TRUE(b.CreateColumnEditor(7)->Choices.empty());
}

TEST_F(ColumnTextsTest, BookingsViewTextsWithTheErpDocuments)
{
    TVordaDocList docs;
    docs.AddSorted(std::make_unique<TVordaDoc>("PO01234", "P1234/14", "Dachsanierung", "Müller"));
    docs.AddSorted(std::make_unique<TVordaDoc>("UO00815", "A0815/14", "Wartung", "Klein"));
    TzeProjektBuchung b(1, "S-1", "P1234/14", Thursday, Thursday, 0, "Dach", "Werkstatt");

    EXPECT_EQ(BuchTreeGetText(nullptr, 0, &docs, "nnnn/jj"), "");
    for (int column : {0, 1, 8, 9, 11})
        EXPECT_EQ(BuchTreeGetText(&b, column, nullptr, "nnnn/jj"), "wird geladen...") << column;

    struct TCase
    {
        std::string project;
        std::string format;
        std::string betreff, kunde;
    };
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
        EXPECT_EQ(BuchTreeGetText(&b, 8, &docs, c.format), c.betreff) << c.project << c.format;
        EXPECT_EQ(BuchTreeGetText(&b, 9, &docs, c.format), c.kunde) << c.project << c.format;
    }

    b.Project = "P1234/14###012";
    const TColumnCase others[] = {{0, "Anna Müller"}, {1, "P1234/14###012"}, {2, "05.03.2015"},
                                  {7, "Werkstatt"},   {10, "Kostenart 12"},  {11, "001"}};
    for (const auto& c : others)
        EXPECT_EQ(BuchTreeGetText(&b, c.column, &docs, "nn/jj"), c.text) << c.column;

    // The overload without a format reads the settings.
    GlobalSettings().ProjectNumberFormat = "nnn/jj";
    b.Project = "A815/14";
    EXPECT_EQ(BuchTreeGetText(&b, 8, &docs), "Wartung");
}
