#include "ctl/ConsoleDialogs.h"
#include "ctl/TableOutput.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string Captured(const std::function<void(FILE*)>& write)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    write(out);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

TEST(CtlOutput, CsvQuotesWhatNeedsQuoting)
{
    TTable table;
    table.Headers = {"Projekt", "Buchungstext"};
    table.Rows.push_back({{"P1/15", "Montage, Dach"}, {}});
    table.Rows.push_back({{"P2/15", "sagt \"hallo\""}, {}});
    table.Rows.push_back({{"P3/15", "zwei\r\nZeilen"}, {}});
    std::string csv = Captured([&](FILE* out) { WriteTable(table, TTableFormat::Csv, out); });
    EXPECT_EQ(csv, "Projekt,Buchungstext\r\n"
                   "P1/15,\"Montage, Dach\"\r\n"
                   "P2/15,\"sagt \"\"hallo\"\"\"\r\n"
                   "P3/15,\"zwei\r\nZeilen\"\r\n");
}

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

TEST(CtlOutput, ConsoleMessagesAreOneLineWithTheirKind)
{
    std::string out = Captured([](FILE* f) {
        TConsoleDialogs ui(false, f);
        ui.Message(TMsgType::Error, "Kann Datei x nicht finden!", TMsgButtons::Ok);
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
        TConsoleDialogs ui(true, f);
        EXPECT_EQ(ui.Message(TMsgType::Confirmation, "Wirklich?", TMsgButtons::YesNo),
                  TMsgResult::Yes);
        EXPECT_FALSE(ui.Declined());
    });
    EXPECT_EQ(yes, "Info: Wirklich?\n");
}

} // namespace
