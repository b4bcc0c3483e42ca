/*
 * Exercises loading and saving of the settings INI file through LoadSettings and SaveSettings,
 * comparing results as the Describe text of whole TzeSettings values. A fixture written under a
 * German locale must load the same under several locales. A load followed by a save must keep
 * existing bytes, key order and spelling, line ends and foreign sections. The reading rules cover
 * case-insensitive names, legacy keys, clamped integers and unreadable values. When the main INI
 * file is missing, other INI files are offered through the recording dialog, and the chosen one is
 * renamed.
 */
#include "booking/SettingsFile.h"

#include "TestSupport.h"
#include "booking/Settings.h"
#include "persist/Errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Fixtures: german-locale/ holds a file written under a German locale, and new-file/ holds the
// exact bytes that a save into an empty directory must produce.
const fs::path DataDir = fs::path(QUARNEL_BOOKING_TESTDATA) / "settings";

// German is the default locale of LoadFrom and of most saves. Its date and time forms are the ones
// every other locale must still read.
const QLocale German(QLocale::German, QLocale::Germany);
const QLocale UsEnglish(QLocale::English, QLocale::UnitedStates);

// Every field, one per line, so that a failing comparison shows what differs.
std::string Describe(const TzeSettings& s)
{
    std::ostringstream o;
    // Milliseconds are printed so that a time off by a fraction of a second after parsing or
    // conversion still shows as a difference.
    auto time = [](TDateTime t) { return FormatDateTime("hh:nn:ss.zzz", t); };
    o << "VordaDataPath=" << s.VordaDataPath << "\nProjectNumberFormat=" << s.ProjectNumberFormat
      << "\nLastExportName=" << s.LastExportName << "\nAutoReadManual=" << s.AutoReadManual
      << "\nAutoReadInterval=" << s.AutoReadInterval << "\nLohnartErfassen=" << s.LohnartErfassen
      << "\nKostenstelleErfassen=" << s.KostenstelleErfassen
      << "\nBuchungstextErfassen=" << s.BuchungstextErfassen
      << "\nKostenartErfassen=" << s.KostenartErfassen << "\nTreeDropDown=" << s.TreeDropDown
      << "\nTimeScanStart=" << s.TimeScanStart << "\nDontExportToday=" << s.DontExportToday
      << "\nKommenScan=" << s.KommenScan << "\nOldItems=" << s.OldItems << '\n';
    // Days run 1 to 7 and breaks 1 to 3, the same numbering the INI keys use: Pausen[1][3] is
    // written as P13S_Time, P13E_Time and P13enable. Index 0 is never printed.
    for (int d = 1; d <= 7; ++d)
        for (int n = 1; n <= 3; ++n) {
            const auto& p = s.Pausen[d][n];
            o << 'P' << d << n << ' ' << p.Enable << ' ' << time(p.S_Time) << '-' << time(p.E_Time)
              << '\n';
        }
    const auto& k = s.Kernarbeitszeit;
    o << "Kern " << k.Enabled << " Karenz " << k.Karenz << " Runden " << k.Runden << '\n';
    for (int d = 1; d <= 7; ++d)
        o << "Kern" << d << ' ' << time(k.Beginn[d]) << '-' << time(k.Ende[d]) << '\n';
    const auto& r = s.RoundFirstAndLast;
    o << "Round " << r.Enabled << ' ' << r.RoundToStart << ' ' << r.KarenzzeitStart << ' '
      << r.RoundToStop << ' ' << r.KarenzzeitStop << '\n';
    return o.str();
}

TDateTime At(int h, int m, int s = 0)
{
    return EncodeTime(h, m, s);
}

// The values of the file in german-locale/.
TzeSettings GermanFileSettings()
{
    TzeSettings s;
    s.VordaDataPath = "\\\\server\\vorda\\";
    s.LastExportName = "C:\\Export\\Stunden Oktober.txt";
    s.ProjectNumberFormat = "jj-nnnn";
    s.OldItems = 45;
    s.KommenScan = "KOMMEN";
    s.AutoReadManual = false;
    s.AutoReadInterval = 30;
    s.KostenstelleErfassen = false;
    s.KostenartErfassen = false;
    s.TreeDropDown = false;
    s.TimeScanStart = true;
    s.DontExportToday = true;
    // Days 1 to 5 share breakfast 09:30–09:45, lunch 12:00–12:30 and core time 07:00–16:00. The
    // exceptions below must come after the loop so that they override it.
    for (int d = 1; d <= 5; ++d) {
        s.Pausen[d][1] = {true, At(9, 30), At(9, 45)};
        s.Pausen[d][2] = {true, At(12, 0), At(12, 30)};
        s.Kernarbeitszeit.Beginn[d] = At(7, 0);
        s.Kernarbeitszeit.Ende[d] = At(16, 0);
    }
    s.Pausen[5][2] = {true, At(11, 30), At(12, 0)};
    // A disabled break still keeps its times, and the 30 seconds check that break times keep their
    // seconds.
    s.Pausen[3][3] = {false, At(15, 0), At(15, 10, 30)};
    s.Kernarbeitszeit.Ende[5] = At(13, 0);
    s.Kernarbeitszeit.Enabled = true;
    s.Kernarbeitszeit.Karenz = 10;
    s.Kernarbeitszeit.Runden = true;
    s.RoundFirstAndLast = {true, 1, 7, 3, 4};
    return s;
}

TzeSettings LoadFrom(const fs::path& dir, const QLocale& locale = German)
{
    // Every caller has written the main INI file first, so loading must not offer a choice of
    // files; any recorded choice fails the calling test.
    TRecordingDialogs ui;
    TzeSettings s;
    LoadSettings(s, dir, ui, locale);
    EXPECT_TRUE(ui.Choices.empty());
    return s;
}

std::vector<QLocale> Locales()
{
    // Locales whose date and time formats differ from the German ones, plus the C locale, so that
    // neither saving nor reading can lean on the locale's formats.
    return {German,
            UsEnglish,
            QLocale(QLocale::French, QLocale::France),
            QLocale(QLocale::English, QLocale::UnitedKingdom),
            QLocale(QLocale::Japanese, QLocale::Japan),
            QLocale::c()};
}

TEST(SettingsFile, FileWrittenUnderAGermanLocaleLoadsEverywhere)
{
    for (const QLocale& locale : Locales()) {
        // A fresh directory per locale keeps one load from seeing a file left by another.
        TTempDir dir;
        fs::copy_file(DataDir / "german-locale" / "Quarnel.ini", dir / "Quarnel.ini");
        EXPECT_EQ(Describe(LoadFrom(dir.Path(), locale)), Describe(GermanFileSettings()))
            << locale.name().toStdString();
    }
}

TEST(SettingsFile, NewFileLayout)
{
    TTempDir dir;
    // The defaults under a German locale must match new-file/ byte for byte, which pins key order,
    // line ends and which default values are left out.
    SaveSettings(TzeSettings{}, dir.Path(), German);
    EXPECT_EQ(ReadFileBytes(dir / "Quarnel.ini"),
              ReadFileBytes(DataDir / "new-file" / "Quarnel.ini"));
}

TEST(SettingsFile, SavedFileLoadsBackAndSavesIdentically)
{
    TzeSettings s = GermanFileSettings();
    // The umlaut and the euro sign check that the text encoding survives a save and a load in
    // every locale.
    s.KommenScan = "Kommen Ä€";
    s.LastExportName = "D:\\Lohn\\Übergabe.txt";
    // An end before its start is stored as given, neither swapped nor rejected.
    s.Pausen[7][3] = {false, At(23, 59, 59), At(0, 0, 1)};
    for (const QLocale& locale : Locales()) {
        TTempDir dir;
        SaveSettings(s, dir.Path(), locale);
        const std::string first = ReadFileBytes(dir / "Quarnel.ini");
        TzeSettings loaded = LoadFrom(dir.Path(), locale);
        EXPECT_EQ(Describe(loaded), Describe(s)) << locale.name().toStdString();
        // Saving the loaded values again must give the first bytes, so any reformatting between
        // load and save shows here.
        SaveSettings(loaded, dir.Path(), locale);
        EXPECT_EQ(ReadFileBytes(dir / "Quarnel.ini"), first) << locale.name().toStdString();
    }
}

TEST(SettingsFile, OlderBreakTimesStayUntilChangedThenAreWrittenAsTimesOfDay)
{
    const std::string original = ReadFileBytes(DataDir / "german-locale" / "Quarnel.ini");
    // Core times follow the locale; the break section stays under every one.
    auto breaks = [](const std::string& text) {
        const size_t from = text.find("[Pausen]");
        return text.substr(from, text.find("[Kernarbeitszeit]") - from);
    };
    for (const QLocale& locale : Locales()) {
        TTempDir dir;
        WriteFileBytes(dir / "Quarnel.ini", original);
        TzeSettings s = LoadFrom(dir.Path(), locale);
        SaveSettings(s, dir.Path(), locale);
        const std::string saved = ReadFileBytes(dir / "Quarnel.ini");
        EXPECT_EQ(breaks(saved), breaks(original)) << locale.name().toStdString();
        // Only under German does the whole file come back unchanged. Core times are written in the
        // locale's format, while unchanged break times keep their stored text.
        if (locale == German) {
            EXPECT_EQ(saved, original);
        }
    }
    TTempDir dir;
    WriteFileBytes(dir / "Quarnel.ini", original);
    TzeSettings s = LoadFrom(dir.Path());
    // Changing one value rewrites only that key: P12S_Time becomes a bare time of day, while
    // P12E_Time keeps its dated form.
    s.Pausen[1][2].S_Time = At(12, 15);
    // The disabled break P13 gets a new start and end, so both are written as times of day and its
    // enable flag as 1.
    s.Pausen[1][3] = {true, At(15, 0), At(15, 10)};
    SaveSettings(s, dir.Path(), German);
    const std::string text = ReadFileBytes(dir / "Quarnel.ini");
    EXPECT_NE(text.find("\r\nP11S_Time=30.12.1899 09:30:00\r\nP11E_Time=30.12.1899 09:45:00\r\n"
                        "P11enable=1\r\nP12S_Time=12:15:00\r\nP12E_Time=30.12.1899 12:30:00\r\n"
                        "P12enable=1\r\nP13S_Time=15:00:00\r\nP13E_Time=15:10:00\r\n"
                        "P13enable=1\r\n"),
              std::string::npos)
        << text;
    // Reading under US English accepts the dated and the bare forms alike and gives back the
    // values that were saved.
    EXPECT_EQ(Describe(LoadFrom(dir.Path(), UsEnglish)), Describe(s));
}

// One reading rule: an INI text and the change it makes to default settings.
struct TReadCase
{
    const char* Name;
    const char* Ini;
    std::function<void(TzeSettings&)> Expect; // applied to the defaults
};

TEST(SettingsFile, ReadingRules)
{
    // Each case starts from defaults, so any field an Expect leaves alone must load to its
    // default.
    const TReadCase cases[] = {
        {"empty file", "", [](TzeSettings&) {}},
        {"legacy core begin for Monday to Friday", "[Kernarbeitszeit]\r\nBeginn=07:00:00\r\n",
         [](TzeSettings& s) {
             // A bare Beginn is the legacy key and sets Monday to Friday. Saturday and Sunday keep
             // their defaults.
             for (int d = 1; d <= 5; ++d)
                 s.Kernarbeitszeit.Beginn[d] = At(7, 0);
         }},
        {"legacy core end, one day of its own",
         "[Kernarbeitszeit]\r\nEnde=16:00:00\r\nEnde3=15:00:00\r\nEnde7=12:00:00\r\n",
         [](TzeSettings& s) {
             for (int d = 1; d <= 5; ++d)
                 s.Kernarbeitszeit.Ende[d] = At(16, 0);
             // A day key overrides the legacy value for its own day. Ende7 reaches Sunday, which
             // the legacy key leaves alone.
             s.Kernarbeitszeit.Ende[3] = At(15, 0);
             s.Kernarbeitszeit.Ende[7] = At(12, 0);
         }},
        {"empty or unreadable day value gives the legacy value",
         "[Kernarbeitszeit]\r\nBeginn=07:30:00\r\nBeginn1=\r\nBeginn2=halb acht\r\n",
         [](TzeSettings& s) {
             // Beginn1 is empty and Beginn2 unreadable, and both fall back to the legacy 07:30,
             // not to the default.
             for (int d = 1; d <= 5; ++d)
                 s.Kernarbeitszeit.Beginn[d] = At(7, 30);
         }},
        {"data directory from Personaldatei",
         "[config]\r\nPersonaldatei=C:\\Daten\\ADRESSEN\\PERSONAL.DBF\r\n",
         [](TzeSettings& s) { s.VordaDataPath = "C:\\Daten\\ADRESSEN\\..\\"; }},
        {"Personaldatei without directory", "[config]\r\nPersonaldatei=PERSONAL.DBF\r\n",
         [](TzeSettings& s) { s.VordaDataPath = "..\\"; }},
        {"VordaDataPath wins, also when empty",
         "[config]\r\nPersonaldatei=C:\\Daten\\ADRESSEN\\PERSONAL.DBF\r\nVordaDataPath=\r\n",
         [](TzeSettings& s) { s.VordaDataPath = ""; }},
        {"VordaDataPath as it stands", "[config]\r\nVordaDataPath=D:\\Vorda\r\n",
         [](TzeSettings& s) { s.VordaDataPath = "D:\\Vorda"; }},
        {"RoundToStop missing",
         "[RoundFirstAndLast]\r\nEnabled=1\r\nRoundToStart=4\r\nKarenzzeitStop=3\r\n",
         [](TzeSettings& s) {
             // RoundToStop and KarenzzeitStart are missing and stay at their defaults.
             s.RoundFirstAndLast.Enabled = true;
             s.RoundFirstAndLast.RoundToStart = 4;
             s.RoundFirstAndLast.KarenzzeitStop = 3;
         }},
        {"Enable and enable",
         "[Pausen]\r\nP11Enable=1\r\nP12enable=1\r\nP13ENABLE=1\r\nP21enable=0\r\n",
         [](TzeSettings& s) {
             // Key names ignore case, so all three spellings set the flag. P21enable=0 equals the
             // default and changes nothing.
             s.Pausen[1][1].Enable = s.Pausen[1][2].Enable = s.Pausen[1][3].Enable = true;
         }},
        {"section and key names ignore case",
         "[CONFIG]\r\nprojectnumberformat=nnn/jj\r\n[kernarbeitszeit]\r\nKARENZ=8\r\n",
         [](TzeSettings& s) {
             // Section names and key names both match regardless of case.
             s.ProjectNumberFormat = "nnn/jj";
             s.Kernarbeitszeit.Karenz = 8;
         }},
        {"booleans by their first character",
         "[config]\r\nAutoReadManual=0\r\nTimeScanStart=10\r\nKostenartErfassen=true\r\n"
         "TreeDropDown=\r\nLohnartErfassen=x\r\n",
         [](TzeSettings& s) {
             // Only a leading 1 gives true: 10 reads true, while true and x read false. The empty
             // TreeDropDown keeps its default.
             s.AutoReadManual = false;
             s.TimeScanStart = true;
             s.LohnartErfassen = false;
             s.KostenartErfassen = false;
         }},
        {"integers that cannot be read",
         "[config]\r\nOldItems=viele\r\nAutoReadInterval=\r\n[Kernarbeitszeit]\r\nKarenz=5x\r\n",
         [](TzeSettings&) {}},
        {"integers outside their fields' bounds",
         "[config]\r\nOldItems=0\r\nAutoReadInterval=1000000\r\n",
         [](TzeSettings& s) {
             // Unreadable integers such as viele, an empty value or 5x keep their defaults, as the
             // case before shows. Out-of-range ones are clamped: OldItems 0 becomes 1 and
             // AutoReadInterval 1000000 becomes 999999.
             s.OldItems = 1;
             s.AutoReadInterval = 999999;
         }},
        {"break times, unreadable ones give 0",
         "[Pausen]\r\nP21S_Time=30.12.1899 09:30:00\r\nP21E_Time=30.12.1899\r\n"
         "P22S_Time=12:00:00\r\nP22E_Time=Mittag\r\n",
         [](TzeSettings& s) {
             // A date without a time, or a word, leaves its field at 0. A dated time and a bare
             // time both give their time of day. In the next case a break dated on another day
             // keeps only its time.
             s.Pausen[2][1].S_Time = At(9, 30);
             s.Pausen[2][2].S_Time = At(12, 0);
         }},
        {"break on another date keeps its time of day",
         "[Pausen]\r\nP31S_Time=01.02.2020 09:30:15\r\n",
         [](TzeSettings& s) { s.Pausen[3][1].S_Time = At(9, 30, 15); }},
        {"texts as they are, blanks around '=' ignored",
         "[config]\r\nKommenScan = KOMMEN\r\nLastExportName=\r\nProjectNumberFormat=\r\n",
         [](TzeSettings& s) {
             // Blanks around = are dropped. An empty ProjectNumberFormat loads as empty rather
             // than keeping its default.
             s.KommenScan = "KOMMEN";
             s.ProjectNumberFormat = "";
         }},
        {"LF line ends", "[config]\nOldItems=12\n\n[Kernarbeitszeit]\nEnabled=1\n",
         [](TzeSettings& s) {
             // Bare LF line ends and an empty line between sections read the same as CRLF.
             s.OldItems = 12;
             s.Kernarbeitszeit.Enabled = true;
         }},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        WriteFileBytes(dir / "Quarnel.ini", c.Ini);
        TzeSettings expected;
        c.Expect(expected);
        EXPECT_EQ(Describe(LoadFrom(dir.Path())), Describe(expected)) << c.Name;
    }
}

TEST(SettingsFile, MissingFileGivesDefaultsAndLoadResetsEveryField)
{
    TTempDir dir;
    TRecordingDialogs ui;
    // Starting from non-default values means any field the load failed to reset would differ from
    // TzeSettings{}.
    TzeSettings s = GermanFileSettings();
    LoadSettings(s, dir.Path(), ui, German);
    EXPECT_EQ(Describe(s), Describe(TzeSettings{}));
    // Loading without a file writes none.
    EXPECT_FALSE(fs::exists(dir / "Quarnel.ini"));
}

TEST(SettingsFile, LegacyDataDirectoryIsSavedAsVordaDataPath)
{
    TTempDir dir;
    WriteFileBytes(dir / "Quarnel.ini",
                   "[config]\r\nPersonaldatei=C:\\Daten\\ADRESSEN\\PERSONAL.DBF\r\n"
                   "[Kernarbeitszeit]\r\nBeginn=07:00:00\r\n");
    TzeSettings s = LoadFrom(dir.Path());
    SaveSettings(s, dir.Path(), German);
    const std::string text = ReadFileBytes(dir / "Quarnel.ini");
    EXPECT_NE(
        text.find("[config]\r\nPersonaldatei=\r\nVordaDataPath=C:\\Daten\\ADRESSEN\\..\\\r\n"),
        std::string::npos)
        << text;
    // The legacy core time stays where it was, unchanged.
    EXPECT_NE(
        text.find("[Kernarbeitszeit]\r\nBeginn=07:00:00\r\nEnabled=0\r\nBeginn1=07:00:00\r\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(LoadFrom(dir.Path()).VordaDataPath, "C:\\Daten\\ADRESSEN\\..\\");
}

// Section names in file order, each with its key names in file order.
std::vector<std::pair<std::string, std::vector<std::string>>> Layout(const std::string& text)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> layout;
    std::istringstream in(text);
    std::string line;
    // A line starting with [ opens a section named up to its first ]. Any other line holding =
    // adds the text before it as a key. Keys before the first section are dropped.
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[')
            layout.push_back({line.substr(1, line.find(']') - 1), {}});
        else if (size_t eq = line.find('='); eq != std::string::npos && !layout.empty())
            layout.back().second.push_back(line.substr(0, eq));
    }
    return layout;
}

TEST(SettingsFile, ExistingKeysKeepTheirPlaceAndForeignContentStays)
{
    TTempDir dir;
    // An LF-only file with a comment line, a foreign section and blank lines. The save must keep
    // all of it and must not switch to CRLF.
    WriteFileBytes(dir / "Quarnel.ini", "; Quarnel\n\n[Fenster]\nBreite=800\n\n[config]\n"
                                        "ProjectNumberFormat=nnn/jj\nOldItems=12\n"
                                        "[Pausen]\nP11Enable=1\n");
    SaveSettings(LoadFrom(dir.Path()), dir.Path(), German);
    const std::string text = ReadFileBytes(dir / "Quarnel.ini");

    EXPECT_EQ(text.find('\r'), std::string::npos) << "line ends changed";
    EXPECT_EQ(text.find("\n\n\n"), std::string::npos) << "more than one empty line";
    // rfind at position 0 tests for a prefix: everything up to [config] must stay byte for byte.
    EXPECT_EQ(text.rfind("; Quarnel\n\n[Fenster]\nBreite=800\n\n[config]\n", 0), 0u) << text;
    auto layout = Layout(text);
    // Missing sections are appended after the existing ones: [Pausen] already exists, so
    // [Kernarbeitszeit] and [RoundFirstAndLast] follow it.
    ASSERT_EQ(layout.size(), 5u);
    EXPECT_EQ(layout[0].first, "Fenster");
    EXPECT_EQ(layout[1].first, "config");
    EXPECT_EQ(layout[2].first, "Pausen");
    EXPECT_EQ(layout[3].first, "Kernarbeitszeit");
    EXPECT_EQ(layout[4].first, "RoundFirstAndLast");
    // The two existing keys stay first, in their order. The missing config keys follow in the
    // save's fixed order, including Personaldatei, which the file never had.
    const std::vector<std::string> config = {"ProjectNumberFormat",  "OldItems",
                                             "Personaldatei",        "VordaDataPath",
                                             "LastExportName",       "KommenScan",
                                             "AutoReadManual",       "AutoReadInterval",
                                             "LohnartErfassen",      "KostenstelleErfassen",
                                             "BuchungstextErfassen", "KostenartErfassen",
                                             "TreeDropDown",         "TimeScanStart",
                                             "DontExportToday"};
    EXPECT_EQ(layout[1].second, config);
    // The break key keeps its place and spelling; the missing ones follow.
    ASSERT_EQ(layout[2].second.size(), 63u);
    // The existing P11Enable keeps its capital E and its first place. P11's missing times follow
    // it, and only then does P12 begin.
    EXPECT_EQ(layout[2].second[0], "P11Enable");
    EXPECT_EQ(layout[2].second[1], "P11S_Time");
    EXPECT_EQ(layout[2].second[2], "P11E_Time");
    EXPECT_EQ(layout[2].second[3], "P12S_Time");
    EXPECT_TRUE(LoadFrom(dir.Path()).Pausen[1][1].Enable);
}

TEST(SettingsFile, SaveErrorsAreRaised)
{
    TTempDir dir;
    // A file stands where the target's parent directory would be, so the save cannot create the
    // directory and raises EInOutError.
    WriteFileBytes(dir / "blocker", "a file where a directory should be");
    EXPECT_THROW(SaveSettings(TzeSettings{}, dir / "blocker" / "sub", German), EInOutError);

    // A write-protected file stays as it is.
    WriteFileBytes(dir / "Quarnel.ini", "[config]\r\nOldItems=12\r\n");
    // Without owner write the file cannot be opened for writing: EFOpenError is raised and the old
    // bytes stay.
    fs::permissions(dir / "Quarnel.ini", fs::perms::owner_read | fs::perms::group_read);
    EXPECT_THROW(SaveSettings(TzeSettings{}, dir.Path(), German), EFOpenError);
    EXPECT_EQ(ReadFileBytes(dir / "Quarnel.ini"), "[config]\r\nOldItems=12\r\n");
}

void WriteIni(const fs::path& path, const std::string& kommenScan)
{
    // A minimal INI file whose KommenScan tells which file was loaded.
    WriteFileBytes(path, "[config]\r\nKommenScan=" + kommenScan + "\r\n");
}

TEST(SettingsFileTakeOver, ThreeFilesAndTheSecondChosen)
{
    TTempDir dir;
    WriteIni(dir / "Zeiterfassung.ini", "Z");
    WriteIni(dir / "alt.ini", "A");
    WriteIni(dir / "Quarnel_2019.INI", "Q");
    TRecordingDialogs ui;
    // The answer is an index into the list as shown, so 1 picks the second file.
    ui.ChoiceAnswers = {1};
    TzeSettings s;
    LoadSettings(s, dir.Path(), ui, German);

    ASSERT_EQ(ui.Choices.size(), 1u);
    // Only .ini names are listed, with the extension in any case, ordered without regard to letter
    // case. A plain byte order would put the capitals Q and Z before alt.
    const std::vector<std::string> listed = {"alt.ini", "Quarnel_2019.INI", "Zeiterfassung.ini"};
    EXPECT_EQ(ui.Choices[0], listed);
    EXPECT_EQ(ui.ChoiceCaption, "Bitte Konfigurationsdatei wählen");
    EXPECT_EQ(ui.ChoiceLabel, "vorhandene INI Dateien");
    EXPECT_EQ(
        ui.ChoiceText.rfind("Sehr geehrter Anwender,\r\n\r\nin älteren Quarnel Versionen wurde", 0),
        0u);
    EXPECT_NE(
        ui.ChoiceText.find("zu\r\nQuarnel.ini umbenannt und in Zukunft verwendet werden soll."),
        std::string::npos);

    // The chosen file is loaded and renamed to the main INI file; the files not chosen stay as
    // they were.
    EXPECT_EQ(s.KommenScan, "Q");
    EXPECT_TRUE(fs::exists(dir / "Quarnel.ini"));
    EXPECT_FALSE(fs::exists(dir / "Quarnel_2019.INI"));
    EXPECT_TRUE(fs::exists(dir / "alt.ini"));
    EXPECT_TRUE(fs::exists(dir / "Zeiterfassung.ini"));
}

TEST(SettingsFileTakeOver, Cases)
{
    struct TCase
    {
        const char* Name;
        std::vector<std::string> Files;   // INI files, "name=KommenScan"
        std::vector<std::string> Folders; // directories beside them
        int Answer;                       // answer of the dialog, if asked
        bool Asked;
        std::string Loaded;                 // KommenScan after loading
        std::vector<std::string> Remaining; // files afterwards, Quarnel.ini included
    } cases[] = {
        {"one file is taken without asking",
         {"Zeiterfassung.ini=Z"},
         {},
         0,
         false,
         "Z",
         {"Quarnel.ini"}},
        {"folders and other files do not count",
         {"Zeiterfassung.ini=Z", "notes.txt=N"},
         {"daten.ini"},
         0,
         false,
         "Z",
         {"Quarnel.ini", "notes.txt"}},
        {"no choice leaves every file",
         {"a.ini=A", "b.ini=B"},
         {},
         -1,
         true,
         "",
         {"a.ini", "b.ini"}},
        {"Quarnel.ini present: nothing is asked",
         {"Quarnel.ini=Q", "a.ini=A", "b.ini=B"},
         {},
         0,
         false,
         "Q",
         {"Quarnel.ini", "a.ini", "b.ini"}},
        {"no INI file at all", {}, {}, 0, false, "", {}},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        for (const auto& f : c.Files) {
            size_t eq = f.find('=');
            // The text before = names the file, and the text after it becomes its KommenScan.
            WriteIni(dir / f.substr(0, eq), f.substr(eq + 1));
        }
        for (const auto& folder : c.Folders)
            fs::create_directory(dir / folder);
        TRecordingDialogs ui;
        ui.ChoiceAnswers = {c.Answer};
        TzeSettings s;
        LoadSettings(s, dir.Path(), ui, German);
        EXPECT_EQ(!ui.Choices.empty(), c.Asked) << c.Name;
        EXPECT_EQ(s.KommenScan, c.Loaded) << c.Name;
        std::vector<std::string> remaining;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            if (!entry.is_directory())
                remaining.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted before comparing.
        std::sort(remaining.begin(), remaining.end());
        EXPECT_EQ(remaining, c.Remaining) << c.Name;
    }
}

// For these locales both helpers give hh:mm:ss and drop any date part, as the third case with a
// date added shows.
TEST(SettingsTimes, FormatInTheLocale)
{
    struct TCase
    {
        QLocale Locale;
        TDateTime Time;
        const char* Break;
        const char* Core;
    } cases[] = {
        {German, At(9, 30), "09:30:00", "09:30:00"},
        {German, 0, "00:00:00", "00:00:00"},
        {German, At(7, 0) + EncodeDate(2014, 10, 6), "07:00:00", "07:00:00"},
        {QLocale(QLocale::French, QLocale::France), At(16, 5, 9), "16:05:09", "16:05:09"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatBreakTime(c.Time, c.Locale), c.Break);
        EXPECT_EQ(FormatCoreTime(c.Time, c.Locale), c.Core);
    }
    // Whatever the locale writes, it reads back.
    for (const QLocale& locale : Locales()) {
        // Starting from -1 means a parser that reports success without writing its result fails
        // the comparison.
        TDateTime back = -1;
        EXPECT_TRUE(ParseBreakTime(FormatBreakTime(At(13, 45, 7), locale), locale, back));
        EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", back), "13:45:07.000")
            << locale.name().toStdString();
        back = -1;
        EXPECT_TRUE(ParseCoreTime(FormatCoreTime(At(13, 45, 7), locale), locale, back));
        EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", back), "13:45:07.000")
            << locale.name().toStdString();
    }
}

// Every locale reads the German forms: a dated break time with a four- or two-digit year or an
// unpadded hour, a break time without a date, and a core time with or without seconds and with
// outer blanks. A date alone, 24:00, minute 60, words, empty text and a bad digit are rejected.
TEST(SettingsTimes, ParseAcceptsTheGermanFormsEverywhere)
{
    struct TCase
    {
        const char* Text;
        bool IsBreak;
        const char* Expected; // nullptr: not readable
    } cases[] = {
        {"30.12.1899 09:30:00", true, "09:30:00"},
        {"30.12.1899 9:30:00", true, "09:30:00"},
        {"30.12.99 09:30:00", true, "09:30:00"},
        {"07:00:00", true, "07:00:00"}, // a break time without date
        {"07:00:00", false, "07:00:00"},
        {" 7:00:00 ", false, "07:00:00"},
        {"07:00", false, "07:00:00"},
        {"23:59:59", false, "23:59:59"},
        {"30.12.1899", true, nullptr},
        {"24:00:00", false, nullptr},
        {"07:60:00", false, nullptr},
        {"sieben", false, nullptr},
        {"", false, nullptr},
        {"", true, nullptr},
        {"30.12.1899 09:3x:00", true, nullptr},
    };
    for (const QLocale& locale : Locales())
        for (const auto& c : cases) {
            TDateTime t = -1;
            bool ok =
                c.IsBreak ? ParseBreakTime(c.Text, locale, t) : ParseCoreTime(c.Text, locale, t);
            EXPECT_EQ(ok, c.Expected != nullptr) << c.Text << " " << locale.name().toStdString();
            if (ok && c.Expected) {
                EXPECT_EQ(FormatDateTime("hh:nn:ss", t), c.Expected) << c.Text;
            }
        }
}

} // namespace

namespace {

// "Pausen anteilig abziehen" lives in [Pausen] only while it is on: a file
// that never had it keeps its bytes, switching it off removes the key.
TEST(SettingsFile, PausenAnteiligOnlyWhileOn)
{
    TTempDir dir;
    SaveSettings(TzeSettings{}, dir.Path(), German);
    // A default save writes no PausenAnteilig key. These bytes are the reference for the last
    // comparison.
    const std::string without = ReadFileBytes(dir / "Quarnel.ini");
    EXPECT_FALSE(LoadFrom(dir.Path()).PausenAnteilig);

    TzeSettings on;
    on.PausenAnteilig = true;
    SaveSettings(on, dir.Path(), German);
    const std::string with = ReadFileBytes(dir / "Quarnel.ini");
    // The key must lie after [Pausen] and before [Kernarbeitszeit], that is, inside the break
    // section.
    const size_t section = with.find("[Pausen]");
    const size_t key = with.find("PausenAnteilig=1\r\n");
    ASSERT_NE(key, std::string::npos) << with;
    EXPECT_GT(key, section);
    EXPECT_LT(key, with.find("[Kernarbeitszeit]"));
    EXPECT_TRUE(LoadFrom(dir.Path()).PausenAnteilig);

    // Switching it off removes the key and gives exactly the bytes of a file that never had it.
    SaveSettings(TzeSettings{}, dir.Path(), German);
    EXPECT_EQ(ReadFileBytes(dir / "Quarnel.ini"), without);
}

// Aufbewahrung: at least two years; the default leaves the file as older
// versions wrote it.
TEST(SettingsFile, RetentionYearsOnlyWhenChangedAndNeverBelowTwo)
{
    TTempDir dir;
    SaveSettings(TzeSettings{}, dir.Path(), German);
    const std::string without = ReadFileBytes(dir / "Quarnel.ini");
    // The default of 2 years is not written at all, so a default file keeps the older layout.
    EXPECT_EQ(without.find("Aufbewahrung"), std::string::npos);
    EXPECT_EQ(LoadFrom(dir.Path()).Aufbewahrung, 2);

    TzeSettings five;
    five.Aufbewahrung = 5;
    SaveSettings(five, dir.Path(), German);
    EXPECT_NE(ReadFileBytes(dir / "Quarnel.ini").find("Aufbewahrung=5\r\n"), std::string::npos);
    EXPECT_EQ(LoadFrom(dir.Path()).Aufbewahrung, 5);

    // Going back to the default removes the key again, byte for byte.
    SaveSettings(TzeSettings{}, dir.Path(), German);
    EXPECT_EQ(ReadFileBytes(dir / "Quarnel.ini"), without);

    // Values below 2 and unreadable text load as 2, while 10 is kept as it stands.
    for (const auto& [text, years] : {std::pair("1", 2), std::pair("0", 2), std::pair("-3", 2),
                                      std::pair("10", 10), std::pair("x", 2)}) {
        SCOPED_TRACE(text);
        WriteFileBytes(dir / "Quarnel.ini",
                       "[config]\r\nAufbewahrung=" + std::string(text) + "\r\n");
        EXPECT_EQ(LoadFrom(dir.Path()).Aufbewahrung, years);
    }
}

} // namespace
