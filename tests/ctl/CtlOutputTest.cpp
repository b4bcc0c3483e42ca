/*
 * Tests the table writer and the console dialogs by capturing what they write into a memory stream
 * and comparing it with the exact expected bytes. Tables are either built whole in a TTable or
 * pulled row by row from a TTableRows source, then written by WriteTable as CSV, aligned text or
 * JSON. The JSON result is compared with a reference that QJsonDocument builds from the same table
 * (QtJson). The console tests check that each message becomes one line prefixed with its kind, and
 * which answer a confirmation gets.
 */
#include "ctl/ConsoleDialogs.h"
#include "ctl/TableOutput.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Runs write against a POSIX memory stream and returns everything it wrote, embedded NUL bytes
// included, because the string is built from buffer and size rather than read as a C string.
std::string Captured(const std::function<void(FILE*)>& write)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    write(out);
    // The buffer and size are only final once the stream is closed, so the text must be copied
    // after fclose and not before.
    std::fclose(out);
    std::string text(buffer, size);
    // open_memstream allocates the buffer with malloc, so the caller releases it with free.
    std::free(buffer);
    return text;
}

TEST(CtlOutput, CsvQuotesWhatNeedsQuoting)
{
    TTable table;
    table.Headers = {"Projekt", "Buchungstext"};
    // A comma inside a field forces quotes; a field without one, like "P1/15", stays bare.
    table.Rows.push_back({{"P1/15", "Montage, Dach"}, {}});
    // Inner quotes are doubled inside the quoted field, so the field sagt "hallo" becomes "sagt
    // ""hallo""".
    table.Rows.push_back({{"P2/15", "sagt \"hallo\""}, {}});
    // An embedded CR LF is kept inside the quotes, and the record still ends with its own CR LF.
    table.Rows.push_back({{"P3/15", "zwei\r\nZeilen"}, {}});
    std::string csv = Captured([&](FILE* out) { WriteTable(table, TTableFormat::Csv, out); });
    EXPECT_EQ(csv, "Projekt,Buchungstext\r\n"
                   "P1/15,\"Montage, Dach\"\r\n"
                   "P2/15,\"sagt \"\"hallo\"\"\"\r\n"
                   "P3/15,\"zwei\r\nZeilen\"\r\n");
}

// "Björn Weiß" is 10 characters but 12 bytes in UTF-8, so padding by bytes would shift the second
// column. The width is the longest cell in characters (11, from "Mitarbeiter"), plus two spaces:
// every Projekt value starts at column 13. "Ann" gets 10 spaces, and the last column is not
// padded.
TEST(CtlOutput, TextColumnsAlignByCharactersNotBytes)
{
    TTable table;
    table.Headers = {"Mitarbeiter", "Projekt"};
    table.Rows.push_back({{"Björn Weiß", "P1/15"}, {}});
    table.Rows.push_back({{"Ann", "P2/15"}, {}});
    std::string text = Captured([&](FILE* out) { WriteTable(table, TTableFormat::Text, out); });
    EXPECT_EQ(text, "Mitarbeiter  Projekt\n"
                    "Björn Weiß   P1/15\n"
                    "Ann          P2/15\n");
}

// What QJsonDocument makes of the table: the texts under the headers, the
// raw fields after them (times as text, an unset time as null).
std::string QtJson(const TTable& table)
{
    QJsonArray rows;
    for (const auto& row : table.Rows) {
        QJsonObject object;
        // The header texts go in first, so a raw field with the same key replaces the text,
        // because QJsonObject::insert overwrites. QJsonObject also keeps its keys sorted, which
        // fixes the key order of the reference.
        for (size_t i = 0; i < table.Headers.size(); ++i)
            object.insert(QString::fromStdString(table.Headers[i]),
                          QString::fromStdString(row.Texts[i]));
        for (const auto& [key, value] : row.Raw) {
            // Times become local text without a zone; an invalid QDateTime becomes null rather
            // than an empty string.
            if (value.typeId() == QMetaType::QDateTime) {
                QDateTime time = value.toDateTime();
                object.insert(QString::fromUtf8(key),
                              time.isValid()
                                  ? QJsonValue(time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
                                  : QJsonValue(QJsonValue::Null));
            } else {
                // Ints, bools, doubles and strings map to their JSON types. The empty QVariant of
                // "Missing" becomes null.
                object.insert(QString::fromUtf8(key), QJsonValue::fromVariant(value));
            }
        }
        rows.append(object);
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Indented).toStdString();
}

// The json writer gives QJsonDocument's bytes: key order, layout, escapes
// of every control character, texts that QString repairs or shortens
// (invalid UTF-8, a leading byte order mark), a raw field under a header's
// name, and each kind of raw value.
TEST(CtlOutput, JsonIsWhatQJsonDocumentWrites)
{
    // Bytes 1 to 31 cover every control character escape. NUL is tested separately by the text
    // "mit\0Null", built with an explicit length.
    std::string controls;
    for (char c = 1; c < 0x20; ++c)
        controls += c;
    const std::vector<std::string> texts = {
        "",
        controls + "\"/\\\x7f",
        "Björn Weiß € 😀",
        "kaputt \xff\xfe \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82",
        "\xef\xbb\xbf\xef\xbb\xbfzwei Marken",
        std::string("mit\0Null", 8),
        "\xef\xbf\xbe\xf0\x9f\x98\x80\xe2\x80\xa8",
    };
    TTable table;
    // "Employee" is also a raw key, so the raw number must win over the text "verdeckt". The last
    // header checks that quotes, a non-ASCII letter and a newline are escaped in keys.
    table.Headers = {"Zeit", "Betreff", "Mitarbeiter", "Employee", "\"Ä\"\n"};
    const QDateTime time(QDate(2025, 3, 4), QTime(7, 5, 9));
    for (size_t i = 0; i < texts.size(); ++i) {
        TTable::TRow row;
        // The second column takes the next text (wrapping at the end), so each text also appears
        // beside a different neighbour.
        row.Texts = {texts[i], texts[(i + 1) % texts.size()], "x", "verdeckt", texts[i]};
        // Over the seven rows, Employee runs from -3 to 3, Begin alternates between an invalid
        // time (even rows) and a real one (odd rows), and ManuallyValid is true for rows 0, 3 and
        // 6. Weight gives both whole doubles (0, 3) and fractional ones (1.5).
        row.Raw = {{"Employee", static_cast<int>(i) - 3},
                   {"Project", QString::fromStdString(texts[i])},
                   {"Begin", i % 2 ? QVariant(time) : QVariant(QDateTime())},
                   {"ManuallyValid", i % 3 == 0},
                   {"Weight", 1.5 * static_cast<double>(i)},
                   {"Missing", QVariant()}};
        table.Rows.push_back(row);
    }
    std::string json = Captured([&](FILE* out) { WriteTable(table, TTableFormat::Json, out); });
    EXPECT_EQ(json, QtJson(table));

    // The edge cases follow: one row without raw fields, then no rows at all, which is an empty
    // array.
    table.Rows.resize(1);
    table.Rows[0].Raw.clear();
    EXPECT_EQ(Captured([&](FILE* out) { WriteTable(table, TTableFormat::Json, out); }),
              QtJson(table));
    table.Rows.clear();
    EXPECT_EQ(Captured([&](FILE* out) { WriteTable(table, TTableFormat::Json, out); }),
              QtJson(table));
}

// Rows are pulled one by one; text reads them twice for the widths and
// trims a line's trailing blanks whichever cell they belong to.
TEST(CtlOutput, TextAndCsvFromAPulledSource)
{
    // Next pre-increments At, so after the first call At is 1 and Text reads Rows[0]. It answers
    // false once At passes the last row. Rewind resets the position and counts the passes.
    struct TCounted : TTableRows
    {
        std::vector<std::vector<std::string>> Rows;
        size_t At = 0;
        int Passes = 0;
        void Rewind() override
        {
            At = 0;
            ++Passes;
        }
        bool Next() override { return ++At <= Rows.size(); }
        void Text(size_t column, std::string& text) override { text = Rows[At - 1][column]; }
        void Raw(TRawFields&) override {}
    } rows;
    // In text output the tab in "a\tb" becomes a space. The trailing blanks of "lang  " are cut
    // because the empty third cell follows, and "z\r\n" loses its CR LF. Column widths come from
    // the longest cell plus two: "Größer" (6 characters) and "lang  " (6) both give 8.
    rows.Rows = {{"a\tb", "lang  ", ""}, {"Größer", "", " x "}, {"c;d", "\"q\"", "z\r\n"}};
    const std::vector<std::string> headers = {"Eins", "Zwei", "Drei"};
    std::string text =
        Captured([&](FILE* out) { WriteTable(headers, rows, TTableFormat::Text, out); });
    EXPECT_EQ(text, "Eins    Zwei    Drei\n"
                    "a b     lang\n"
                    "Größer           x\n"
                    "c;d     \"q\"     z\n");
    // Exactly two rewinds: one pass to measure the widths and one to write.
    EXPECT_EQ(rows.Passes, 2);
    std::string csv =
        Captured([&](FILE* out) { WriteTable(headers, rows, TTableFormat::Csv, out, ';'); });
    // With ';' as separator, "c;d" needs quotes but "a\tb", "lang  " and " x " do not. Tabs and
    // leading or trailing spaces never force quoting, and a field with a CR LF does.
    EXPECT_EQ(csv, "Eins;Zwei;Drei\r\n"
                   "a\tb;lang  ;\r\n"
                   "Größer;; x \r\n"
                   "\"c;d\";\"\"\"q\"\"\";\"z\r\n\"\r\n");
}

TEST(CtlOutput, ConsoleMessagesAreOneLineWithTheirKind)
{
    std::string out = Captured([](FILE* f) {
        // With false, a question is not answered with yes: the YesNoCancel warning leaves
        // Declined() true. ErrorCount counts only the Error message, not the warning.
        TConsoleDialogs ui(false, f);
        ui.Message(TMsgType::Error, "Kann Datei x nicht finden!", TMsgButtons::Ok);
        // A lone CR and a CR LF each become one space, which keeps the message on one line.
        ui.Message(TMsgType::Warning, "Achtung!\rDiese Funktion\r\nFortsetzen?",
                   TMsgButtons::YesNoCancel);
        EXPECT_TRUE(ui.Declined());
        EXPECT_EQ(ui.ErrorCount(), 1);
        ui.Message(TMsgType::Information, "Es wurden die Daten aus 2 Scannern ausgelesen",
                   TMsgButtons::OkCancel);
    });
    EXPECT_EQ(out, "Fehler: Kann Datei x nicht finden!\n"
                   "Warnung: Achtung! Diese Funktion Fortsetzen?\n"
                   "Info: Es wurden die Daten aus 2 Scannern ausgelesen\n");

    std::string yes = Captured([](FILE* f) {
        // With true, a confirmation is answered Yes and shown under the same "Info: " prefix as an
        // information message.
        TConsoleDialogs ui(true, f);
        EXPECT_EQ(ui.Message(TMsgType::Confirmation, "Wirklich?", TMsgButtons::YesNo),
                  TMsgResult::Yes);
        EXPECT_FALSE(ui.Declined());
    });
    EXPECT_EQ(yes, "Info: Wirklich?\n");
}

} // namespace
