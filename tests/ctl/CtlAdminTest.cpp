// quarnelctl as an administrator meets it: the real executable on real
// installations in temporary folders, with exit codes and exactly what
// goes to standard output and what to standard error.

#include "ProcessRun.h"
#include "TestSupport.h"
#include "booking/DomainData.h"
#include "booking/Export.h"
#include "booking/Settings.h"
#include "booking/SettingsFile.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "models/BookingTableModel.h"
#include "models/PersonalScannerTableModel.h"
#include "models/ScanTableModel.h"
#include "persist/Csv.h"
#include "persist/DateTime.h"
#include "persist/Log.h"
#include "session/Session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

using TRun = TProcessRun;

// Runs quarnelctl with args; dir, when given, goes first as --dir. The
// environment is the test's without the variables that point the tool
// somewhere, plus, for a demo installation, the simulator serving its
// scanners (as quarnel-demo prints them), plus env.
TRun Ctl(const fs::path& dir, QStringList args, const std::map<QString, QString>& env = {},
         const fs::path& workDir = {})
{
    // A folder with scanners/registry.txt is a demo installation: the scanner library, the
    // simulator folder and the registry are all pointed into it.
    std::map<QString, QString> variables;
    if (!dir.empty() && fs::exists(dir / "scanners" / "registry.txt")) {
        variables["QUARNEL_CSP2_LIBRARY"] = QUARNEL_SCANSIM_LIBRARY;
        variables["QUARNEL_SCANNER_SIM"] = QString::fromStdString((dir / "scanners").string());
        variables["QUARNEL_SCANNER_REGISTRY"] =
            QString::fromStdString((dir / "scanners" / "registry.txt").string());
    }
    // The caller's variables are applied last and override those above; this is how the tests swap
    // in a missing library or another registry.
    for (const auto& [name, value] : env)
        variables[name] = value;
    // --dir is prepended only when a folder is given, so tests can also pass it themselves in
    // other spellings or through QUARNEL_DIR.
    if (!dir.empty())
        args = QStringList{"--dir", QString::fromStdString(dir.string())} + args;
    // workDir, when given, becomes the process's working directory, where relative file names such
    // as "-woche.csv" land.
    return RunProcess(QUARNELCTL_EXE, args, variables, {}, workDir);
}

QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// quarnel-demo creating a demo installation in dir.
TRun Demo(const fs::path& dir)
{
    // The demo program takes the target folder as its only argument.
    return RunProcess(QUARNEL_DEMO_EXE, {Q(dir)});
}

std::vector<std::string> Lines(const std::string& text)
{
    // The text is split on '\n' with any CR kept, and a final newline adds no empty element:
    // "a\nb\n" gives {"a", "b"}, and empty text gives no lines.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::set<std::string> Listing(const fs::path& dir)
{
    // Every path below dir, as a full string. Errors are swallowed into ec, so a missing folder
    // gives an empty set. Only names are compared, not contents.
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        names.insert(e.path().string());
    return names;
}

// A demo installation, its scanners read out once.
class CtlAdminTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts from the demo installation with its scanners read once, so
        // Scanlist.bin holds the scans and bookings the counts refer to.
        TRun demo = Demo(Inst());
        ASSERT_EQ(demo.Code, 0) << demo.Err;
        TRun read = Ctl(Inst(), {"read-scanners"});
        ASSERT_EQ(read.Code, 0) << read.Err;
        TDateTime today = DateOf(SystemClock().Now());
        // Monday of the previous week, counting Monday as day 1: on a Thursday (4), today − 3 is
        // this week's Monday and − 7 more gives last week's.
        Monday = today - (DayOfTheWeek(today) - 1) - 7;
    }

    fs::path Inst() const { return Dir / "inst"; }
    // The date n days after that Monday, in dd.mm.yyyy; Day(0) to Day(4) are Monday to Friday.
    std::string Day(int day) const { return FormatDateTime("dd.mm.yyyy", Monday + day); }

    // The settings are changed through the library, not the tool: loaded from the installation,
    // changed, and saved back. The recording dialog object stands in for the user interface during
    // loading.
    void ChangeSettings(const std::function<void(TzeSettings&)>& change)
    {
        TzeSettings settings;
        TRecordingDialogs ui;
        LoadSettings(settings, Inst(), ui);
        change(settings);
        SaveSettings(settings, Inst());
    }

    TTempDir Dir;
    TDateTime Monday = 0;
};

// Every "Fehler:" ends with exit code 1, also where the command went on.
TEST_F(CtlAdminTest, EveryErrorEndsWithExitCodeOne)
{
    // With this registry in place of the demo's, the tool finds no scanner.
    auto registry = Dir / "no-scanner.txt";
    WriteFileBytes(registry, "SIM9\tOpticon USB Code Reader (COM9)\n");
    struct TCase
    {
        // Name only labels a failing case; Env is added to what Ctl sets for the demo.
        const char* Name;
        QStringList Args;
        std::map<QString, QString> Env;
        std::string Err;
    } cases[] = {
        {"scanner library missing",
         {"read-scanners"},
         {{"QUARNEL_CSP2_LIBRARY", Q(Dir / "missing.so")}},
         "Fehler: Die Opticon Scanner Dll csp2.dll kann nicht geladen werden! Gesucht wurde \"" +
             (Dir / "missing.so").string() +
             "\". Installieren Sie die Scannerbibliothek dort, wo der Systemlader sie findet, "
             "oder nennen Sie ihre Datei in der Umgebungsvariablen QUARNEL_CSP2_LIBRARY; siehe "
             "docs/administration.md, Abschnitt \"Real scanners on Linux\".\n"},
        {"no scanner found",
         {"read-scanners"},
         {{"QUARNEL_SCANNER_REGISTRY", Q(registry)}},
         "Fehler: Es wurde kein Opticon Scanner gefunden!\n"},
        {"clock of no scanner",
         {"set-scanner-time"},
         {{"QUARNEL_SCANNER_REGISTRY", Q(registry)}},
         "Fehler: Es wurde kein Opticon Scanner gefunden!\n"},
    };
    // Each case must exit with 1 and print exactly the expected error text on standard error.
    for (const auto& c : cases) {
        TRun r = Ctl(Inst(), c.Args, c.Env);
        EXPECT_EQ(r.Code, 1) << c.Name;
        EXPECT_EQ(r.Err, c.Err) << c.Name;
    }
    // The read-out without a library still picked up and saved; it says so
    // on standard output and fails all the same.
    TRun r = Ctl(Inst(), {"read-scanners"}, {{"QUARNEL_CSP2_LIBRARY", Q(Dir / "missing.so")}});
    EXPECT_EQ(r.Out, "Scans: 117, Projektbuchungen: 40, Archiv: 0\n");

    // ERP tables missing: the list is shown, the failure is reported.
    fs::rename(Inst() / "erp", Dir / "erp-away");
    TRun list = Ctl(Inst(), {"list", "personal-scanners"});
    EXPECT_EQ(list.Code, 1);
    EXPECT_EQ(list.Err, "Fehler: Kann Datei " + std::string("erp/FIBU/KST.DBF") +
                            " nicht finden!\nFehler: Kann Datei " +
                            std::string("erp/ADRESSEN/PERSONAL.DBF") + " nicht finden!\n");
    EXPECT_EQ(Lines(list.Out).size(), 2u);
}

// --quiet prints errors only, so that cron mails only failures.
TEST_F(CtlAdminTest, QuietPrintsErrorsOnly)
{
    // --quiet before the command and -q after it both silence a successful run completely, while
    // the export still writes all 39 lines.
    TRun read = Ctl(Inst(), {"--quiet", "read-scanners"});
    EXPECT_EQ(read.Code, 0);
    EXPECT_EQ(read.Out, "");
    EXPECT_EQ(read.Err, "");
    TRun exported = Ctl(Inst(), {"export", "-q", Q(Dir / "quiet.csv")});
    EXPECT_EQ(exported.Code, 0);
    EXPECT_EQ(exported.Out, "");
    EXPECT_EQ(exported.Err, "");
    EXPECT_EQ(Lines(ReadFileBytes(Dir / "quiet.csv")).size(), 39u);

    // The failure still reaches standard error in full.
    TRun failed =
        Ctl(Inst(), {"read-scanners", "--quiet"}, {{"QUARNEL_CSP2_LIBRARY", Q(Dir / "x.so")}});
    EXPECT_EQ(failed.Code, 1);
    EXPECT_EQ(failed.Out, "");
    EXPECT_EQ(failed.Err, "Fehler: Die Opticon Scanner Dll csp2.dll kann nicht geladen werden! "
                          "Gesucht wurde \"" +
                              (Dir / "x.so").string() +
                              "\". Installieren Sie die Scannerbibliothek dort, wo der "
                              "Systemlader sie findet, oder nennen Sie ihre Datei in der "
                              "Umgebungsvariablen QUARNEL_CSP2_LIBRARY; siehe "
                              "docs/administration.md, Abschnitt \"Real scanners on Linux\".\n");
}

// After an installation was moved its ERP path points nowhere: the export
// must neither write raw cost-centre names nor mark anything.
TEST_F(CtlAdminTest, ExportRefusesWithoutMasterDataOrWithABrokenFormat)
{
    // The bytes and the listing taken now prove afterwards that nothing was marked as exported and
    // no file was added or removed.
    const std::string before = ReadFileBytes(Inst() / "Scanlist.bin");
    const std::set<std::string> files = Listing(Inst());
    fs::rename(Inst() / "erp", Dir / "erp-away");
    auto target = Dir / "export.csv";
    TRun r = Ctl(Inst(), {"export", Q(target)});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "Fehler: Kann Datei " + std::string("erp/FIBU/KST.DBF") +
                         " nicht finden!\nFehler: Kann Datei " +
                         std::string("erp/ADRESSEN/PERSONAL.DBF") +
                         " nicht finden!\nFehler: Export abgebrochen: die ERP-Stammdaten fehlen; "
                         "es wurde nichts exportiert und nichts markiert.\n");
    // The export writes no file at all when the master data is missing.
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(ReadFileBytes(Inst() / "Scanlist.bin"), before);

    // A table that is there but no table refuses the same way.
    fs::rename(Dir / "erp-away", Inst() / "erp");
    // KST.DBF is kept so it can be put back after each round of damage.
    const std::string kst = ReadFileBytes(Inst() / "erp/FIBU/KST.DBF");
    WriteFileBytes(Inst() / "erp/FIBU/KST.DBF", "not a table");
    r = Ctl(Inst(), {"export", Q(target)});
    EXPECT_EQ(r.Code, 1);
    // The demo's ERP path is relative: the message names it as configured
    // and the file it found.
    EXPECT_TRUE(Has(r.Err, "Fehler: erp/FIBU/KST.DBF ist keine lesbare dBase-Tabelle (" +
                               (Inst() / "erp/FIBU/KST.DBF").string() + ")"))
        << r.Err;
    EXPECT_FALSE(fs::exists(target));

    // Tables whose header claims more records than the file holds are
    // damaged: check fails naming the file and the damage, the export
    // refuses, the list reads what is there with a warning.
    const std::string personal = ReadFileBytes(Inst() / "erp/ADRESSEN/PERSONAL.DBF");
    // Each entry names the table to damage, its intact bytes, the record count to write over the
    // header's count field, and the text that reports the damage.
    struct
    {
        const char* table;
        const std::string* bytes;
        const char* count; // little-endian header count
        const char* damage;
    } damaged[] = {
        {"FIBU/KST.DBF", &kst, "\xFF\xFF\xFF\xFF", "der Kopf nennt 4294967295 Datensätze"},
        {"ADRESSEN/PERSONAL.DBF", &personal, "\x64\x00\x00\x00", "der Kopf nennt 100 Datensätze"},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.table);
        // Both tables are restored before each round, so only one of them is damaged at a time.
        WriteFileBytes(Inst() / "erp/FIBU/KST.DBF", kst);
        WriteFileBytes(Inst() / "erp/ADRESSEN/PERSONAL.DBF", personal);
        std::string bytes = *d.bytes;
        // Header bytes 4 to 7 are replaced by the count. std::string(d.count, 4) takes exactly
        // four bytes, so the zero bytes inside the second count are kept.
        bytes.replace(4, 4, std::string(d.count, 4));
        WriteFileBytes(Inst() / "erp" / d.table, bytes);
        // In the messages the damaged file's full path is followed by ")".
        const std::string named = (Inst() / "erp" / d.table).string() + ")";
        TRun check = Ctl(Inst(), {"check"});
        EXPECT_EQ(check.Code, 1);
        EXPECT_TRUE(Has(check.Err, "Fehler: Die ERP-Tabelle ")) << check.Err;
        EXPECT_TRUE(Has(check.Err, d.damage)) << check.Err;
        EXPECT_TRUE(Has(check.Err, named)) << check.Err;
        r = Ctl(Inst(), {"export", Q(target)});
        EXPECT_EQ(r.Code, 1);
        EXPECT_TRUE(Has(r.Err, d.damage)) << r.Err;
        EXPECT_TRUE(Has(r.Err, "Fehler: Export abgebrochen: die ERP-Stammdaten fehlen oder sind "
                               "beschädigt; es wurde nichts exportiert und nichts markiert."))
            << r.Err;
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(ReadFileBytes(Inst() / "Scanlist.bin"), before);
        // Listing is more lenient than exporting: it reads the records that are there, warns
        // naming the table, and exits with 0.
        TRun list = Ctl(Inst(), {"list", "bookings"});
        EXPECT_EQ(list.Code, 0) << list.Err;
        EXPECT_TRUE(Has(list.Err, "Warnung: Die ERP-Tabelle ")) << list.Err;
        EXPECT_TRUE(Has(list.Err, named)) << list.Err;
    }
    WriteFileBytes(Inst() / "erp/FIBU/KST.DBF", kst);
    WriteFileBytes(Inst() / "erp/ADRESSEN/PERSONAL.DBF", personal);

    // A format without "jj" is rejected before anything is read or marked.
    ChangeSettings([](TzeSettings& s) { s.ProjectNumberFormat = "nnnn"; });
    r = Ctl(Inst(), {"export", Q(target)});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, "Fehler: Projektnummernformat \"nnnn\": ungültigs Projektnummernformat (kein "
                     "jj enthalten)\nFehler: Export abgebrochen; es wurde nichts exportiert und "
                     "nichts markiert.\n");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(ReadFileBytes(Inst() / "Scanlist.bin"), before);
    // The log is written by every run, so it is left out of both listings before they are
    // compared.
    std::set<std::string> after = Listing(Inst());
    after.erase((Inst() / "quarnelctl.log").string());
    std::set<std::string> expected = files;
    expected.erase((Inst() / "quarnelctl.log").string());
    EXPECT_EQ(after, expected); // no backup, no lock left behind
}

// Errors go to standard error only and name the damaged file with the way
// to its backups; standard output stays fit for --format json.
TEST_F(CtlAdminTest, DamagedScanListIsNamedWithItsBackups)
{
    // A rebuild that changes nothing leaves no backup; the one a changing
    // save leaves is made here.
    ASSERT_EQ(Ctl(Inst(), {"rebuild"}).Code, 0);
    // The rebuild above changed nothing and left no backup, so the one backup used below is made
    // by hand.
    EXPECT_FALSE(fs::exists(Inst() / "Archiv" / "2026-01-01_00-00-00-000_1"));
    fs::create_directories(Inst() / "Archiv" / "2026-01-01_00-00-00-000_1");
    fs::copy_file(Inst() / "Scanlist.bin",
                  Inst() / "Archiv" / "2026-01-01_00-00-00-000_1" / "Scanlist.bin");
    const fs::path scanList = Inst() / "Scanlist.bin";
    std::string bytes = ReadFileBytes(scanList);
    // Cutting the file in half makes it unreadable.
    WriteFileBytes(scanList, bytes.substr(0, bytes.size() / 2));
    std::vector<fs::path> backups;
    for (const auto& e : fs::directory_iterator(Inst() / "Archiv"))
        backups.push_back(e.path() / "Scanlist.bin");
    ASSERT_EQ(backups.size(), 1u);
    // The reason in parentheses may be any text without a newline; after it come the damaged file,
    // the only backup, and the Archiv folder.
    const std::regex message(
        "Fehler: Scanlist\\.bin ist beschädigt oder nicht lesbar \\([^\n]+\\): " +
        scanList.string() + "\\. Die letzte Sicherung ist " + backups[0].string() +
        "; alle Sicherungen liegen im Ordner " + (Inst() / "Archiv").string() + "\\.\n");
    // Reading, rebuilding and a dry-run export all fail in the same way: exit 1, nothing on
    // standard output, and this message as the whole of standard error.
    for (const QStringList& args : std::vector<QStringList>{
             {"list", "bookings", "--format", "json"}, {"rebuild"}, {"export", "--dry-run"}}) {
        TRun r = Ctl(Inst(), args);
        EXPECT_EQ(r.Code, 1) << args.join(' ').toStdString();
        EXPECT_EQ(r.Out, "") << args.join(' ').toStdString();
        EXPECT_TRUE(std::regex_match(r.Err, message)) << r.Err;
    }
    // check reports the message among its other findings, so it is searched for rather than
    // matched whole.
    TRun check = Ctl(Inst(), {"check"});
    EXPECT_EQ(check.Code, 1);
    EXPECT_TRUE(std::regex_search(check.Err, message)) << check.Err;
    EXPECT_FALSE(Has(check.Out, "Stream")) << check.Out;
}

// Without ERP documents the list shows empty "Betreff"/"Kunde" and warns.
TEST_F(CtlAdminTest, ListWithoutDocumentsShowsNoPlaceholders)
{
    // Without the document table the list still succeeds, and exactly one warning says which
    // columns stay empty.
    fs::remove(Inst() / "erp/DATEN/DOKUMENT.DBF");
    TRun r = Ctl(Inst(), {"list", "bookings", "--format", "json"});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Err, "Warnung: Keine ERP-Dokumente geladen (Kann Datei " +
                         std::string("erp/DATEN/DOKUMENT.DBF") +
                         " nicht finden!): \"Betreff\" und \"Kunde\" bleiben leer.\n");
    QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).array();
    // All 40 bookings are listed, with empty Betreff and Kunde and a resolved employee name
    // instead of a loading placeholder.
    ASSERT_EQ(rows.size(), 40);
    for (const auto& row : rows) {
        EXPECT_EQ(row.toObject()["Betreff"].toString(), "");
        EXPECT_EQ(row.toObject()["Kunde"].toString(), "");
        EXPECT_NE(row.toObject()["Mitarbeiter"].toString(), "wird geladen...");
    }
    EXPECT_FALSE(Has(r.Out, "wird geladen")) << r.Out;
    EXPECT_FALSE(Has(r.Out, "nicht gefunden")) << r.Out;
}

// A document table that is there but no table is named with what is wrong,
// where a missing one is named as missing: by list, report orders and check.
TEST_F(CtlAdminTest, ADamagedDocumentTableIsNamedWithItsReason)
{
    const fs::path table = Inst() / "erp/DATEN/DOKUMENT.DBF";
    // A 10-byte file is too short for a 32-byte table header, which is the reason the messages
    // must name.
    WriteFileBytes(table, "kein dBase");
    const std::string why = std::string("Kann Datei erp/DATEN/DOKUMENT.DBF") +
                            " nicht lesen: keine lesbare dBase-Tabelle: die Datei hat nur 10 "
                            "Bytes, der Tabellenkopf braucht 32";
    const std::string warning = "Warnung: Keine ERP-Dokumente geladen (" + why +
                                "): \"Betreff\" und \"Kunde\" bleiben leer.\n";

    // The booking list and the orders report give the same warning with this reason, and both
    // still exit with 0.
    TRun list = Ctl(Inst(), {"list", "bookings", "--format", "json"});
    EXPECT_EQ(list.Code, 0);
    EXPECT_EQ(list.Err, warning);
    TRun orders = Ctl(Inst(), {"report", "orders", "--from", QString::fromStdString(Day(0)), "--to",
                               QString::fromStdString(Day(6))});
    EXPECT_EQ(orders.Code, 0) << orders.Err;
    EXPECT_EQ(orders.Err, warning);
    // check words its warning differently but carries the same reason, and it reports no document
    // count of 0.
    TRun check = Ctl(Inst(), {"check"});
    EXPECT_TRUE(Has(check.Err, "Warnung: " + why +
                                   " Ohne ERP-Dokumente bleiben \"Betreff\" und \"Kunde\" leer.\n"))
        << check.Err;
    EXPECT_FALSE(Has(check.Out, "ERP-Dokumente: 0")) << check.Out;
}

// A folder that holds no installation is refused, not turned into one.
TEST_F(CtlAdminTest, ChangingCommandsRefuseAFolderWithoutInstallation)
{
    const fs::path empty = Dir / "empty";
    fs::create_directory(empty);
    const std::string err = "Fehler: " + empty.string() +
                            " ist keine Quarnel-Installation (weder Quarnel.ini noch "
                            "Scanlist.bin). Das Installationsverzeichnis mit --dir angeben.\n";
    // Every command here, changing or only listing, is refused with the same message and exit 1,
    // before anything is written.
    for (const QStringList& args : std::vector<QStringList>{{"read-scanners"},
                                                            {"pickup"},
                                                            {"rebuild"},
                                                            {"reorganize", "--yes"},
                                                            {"clear-scanners", "--yes"},
                                                            {"export", Q(Dir / "x.csv")},
                                                            {"list", "bookings"}}) {
        TRun r = Ctl(empty, args);
        EXPECT_EQ(r.Code, 1) << args.join(' ').toStdString();
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, err) << args.join(' ').toStdString();
    }
    TRun check = Ctl(empty, {"check"});
    EXPECT_EQ(check.Code, 1);
    EXPECT_TRUE(Has(check.Err, "Fehler: " + empty.string() + " ist keine Quarnel-Installation"))
        << check.Err;
    // The refused runs create nothing inside the folder, not even the log, and the export target
    // stays unwritten.
    EXPECT_TRUE(fs::is_empty(empty)); // not even a log file
    EXPECT_FALSE(fs::exists(Dir / "x.csv"));
}

// check tells what the export needs, with resolved paths; 1 on a problem,
// 3 while another program holds the lock.
TEST_F(CtlAdminTest, CheckReportsWhatTheExportNeeds)
{
    TRun good = Ctl(Inst(), {"check"});
    EXPECT_EQ(good.Code, 0) << good.Err;
    EXPECT_EQ(good.Err, "");
    const std::string erp = (Inst() / "erp").string();
    // The labels use the configured, backslash-separated table names, while the parentheses show
    // the resolved paths under the installation.
    for (const std::string& line :
         {"Installationsverzeichnis: " + Inst().string(),
          "Quarnel.ini: gelesen (" + (Inst() / "Quarnel.ini").string() + ")",
          "Scanlist.bin: 117 Scans, 40 Buchungen (" + (Inst() / "Scanlist.bin").string() + ")",
          std::string("Sperre: keine"), std::string("Projektnummernformat: \"nnnn/jj\""),
          "FIBU\\KST.DBF: 5 Kostenstellen (" + erp + "/FIBU/KST.DBF)",
          "ADRESSEN\\PERSONAL.DBF: 8 Mitarbeiter (" + erp + "/ADRESSEN/PERSONAL.DBF)"})
        EXPECT_TRUE(Has(good.Out, line + "\n")) << line << "\n" << good.Out;

    // A read-only Scanlist.bin is reported as a lock without a note: check exits with 3 and says
    // the holder is unknown.
    ASSERT_EQ(::chmod((Inst() / "Scanlist.bin").c_str(), 0444), 0);
    TRun locked = Ctl(Inst(), {"check"});
    EXPECT_EQ(locked.Code, 3);
    // A lock without a note: the holder is unknown, and the changing
    // commands end at once rather than wait.
    EXPECT_EQ(locked.Err, "Warnung: Scanlist.bin ist gesperrt. Wer die Sperre hält, ist nicht "
                          "bekannt. Solange sie besteht, enden ändernde Befehle sofort mit "
                          "Rückgabewert 3, ohne etwas zu ändern. Läuft das Programm nicht mehr, "
                          "hebt \"quarnelctl unlock --yes\" die Sperre auf.\n");
    // Write access is restored so the following checks see no lock.
    ASSERT_EQ(::chmod((Inst() / "Scanlist.bin").c_str(), 0644), 0);

    // Two invalid settings and a missing table: check reports all three, one error per line, in
    // this order.
    ChangeSettings([](TzeSettings& s) {
        s.ProjectNumberFormat = "nn/jj";
        s.RoundFirstAndLast.Enabled = true;
        s.RoundFirstAndLast.RoundToStop = 7;
    });
    fs::remove(Inst() / "erp/FIBU/KST.DBF");
    TRun bad = Ctl(Inst(), {"check"});
    EXPECT_EQ(bad.Code, 1);
    EXPECT_EQ(bad.Err,
              "Fehler: Projektnummernformat \"nn/jj\": ungültiges Projektnummernformat (weder "
              "nnn, noch nnnn, noch nnnnn enthalten\n"
              "Fehler: RoundFirstAndLast RoundToStop=7: unbekannter Index für Zeitrundung "
              "erste/letzte Buchung\n"
              "Fehler: Kann Datei erp/FIBU/KST.DBF nicht finden!\n");

    // An INI file that cannot be read is no silent "defaults apply".
    fs::remove(Inst() / "Quarnel.ini");
    // A folder in place of Quarnel.ini exists but cannot be read as a file, and check reports that
    // as an error.
    fs::create_directory(Inst() / "Quarnel.ini");
    TRun ini = Ctl(Inst(), {"check"});
    EXPECT_EQ(ini.Code, 1);
    EXPECT_TRUE(Has(ini.Err, "Fehler: Quarnel.ini kann nicht gelesen werden: " +
                                 (Inst() / "Quarnel.ini").string() + "\n"))
        << ini.Err;
}

// The tool's log: one file per installation, appended to, rotated at 1 MiB
// keeping five, each command with its result.
TEST_F(CtlAdminTest, LogAppendsEachCommandWithItsResultAndRotates)
{
    ASSERT_EQ(Ctl(Inst(), {"export", Q(Dir / "week.csv")}).Code, 0);
    const std::string log = ReadFileBytes(Inst() / "quarnelctl.log");
    // The log holds the demo's own entry, each call with its folder, one line per scanner read,
    // the export's summary, and each command's exit code.
    for (const std::string& entry :
         {"quarnel-demo " + Inst().string(),
          std::string("quarnelctl --dir ") + Inst().string() + " read-scanners (in " +
              Inst().string() + ")",
          std::string("Scanner 12A0B0001 an COM3: 53 neue Scans"),
          std::string("Scanner 12A0B0003 an COM5: 48 neue Scans"),
          std::string("quarnelctl read-scanners beendet, Rückgabewert 0"),
          "Export nach " + (Dir / "week.csv").string() + ": 39 Zeilen, 1 Buchung zurückgehalten",
          std::string("quarnelctl export beendet, Rückgabewert 0")})
        EXPECT_TRUE(Has(log, entry)) << entry << "\n" << log;
    EXPECT_LT(log.find("read-scanners beendet"), log.find("export beendet"));

    // Full: the next run starts a new file; five old ones are kept.
    const fs::path path = Inst() / "quarnelctl.log";
    // Five old rotations are seeded so the test can see every one of them shift along by one.
    for (int n = 1; n <= 5; ++n)
        WriteFileBytes(Inst() / ("quarnelctl.log." + std::to_string(n)),
                       "old " + std::to_string(n));
    WriteFileBytes(path, std::string(1024 * 1024, '.'));
    // A usage error (exit 2) starts no run: it neither writes to the log nor rotates it, so the
    // full log keeps its size.
    TRun failed = Ctl(Inst(), {"rebuild", "--bogus"}); // a usage error starts no run
    EXPECT_EQ(failed.Code, 2);
    EXPECT_EQ(fs::file_size(path), 1024u * 1024u);
    // The next real run rotates: the full file becomes .1, each old .n becomes .(n+1), the old .5
    // is dropped, and a new small log holds the rebuild's result.
    ASSERT_EQ(Ctl(Inst(), {"rebuild"}).Code, 0);
    EXPECT_LT(fs::file_size(path), 4096u);
    EXPECT_TRUE(Has(ReadFileBytes(path), "quarnelctl rebuild beendet, Rückgabewert 0"));
    EXPECT_EQ(fs::file_size(Inst() / "quarnelctl.log.1"), 1024u * 1024u);
    for (int n = 2; n <= 5; ++n)
        EXPECT_EQ(ReadFileBytes(Inst() / ("quarnelctl.log." + std::to_string(n))),
                  "old " + std::to_string(n - 1));
    EXPECT_FALSE(fs::exists(Inst() / "quarnelctl.log.6"));
}

// --dir=DIR, -d DIR, --, help [COMMAND], a suggestion for a misspelt
// command, options checked per command, examples, --version.
TEST_F(CtlAdminTest, CommandLineConventions)
{
    const std::string counts = "Scans: 117, Projektbuchungen: 40, Archiv: 0\n";
    // The same counts whichever way the folder is named: --dir=, -d before or after the command,
    // or QUARNEL_DIR.
    EXPECT_EQ(Ctl({}, {"--dir=" + Q(Inst()), "rebuild"}).Out, counts);
    EXPECT_EQ(Ctl({}, {"-d", Q(Inst()), "rebuild"}).Out, counts);
    EXPECT_EQ(Ctl({}, {"rebuild", "-d", Q(Inst())}).Out, counts);
    EXPECT_EQ(Ctl({}, {"rebuild"}, {{"QUARNEL_DIR", Q(Inst())}}).Out, counts);

    // "--" ends the options: a file name may begin with a dash.
    TRun dash = Ctl(Inst(), {"export", "--", "-woche.csv"}, {}, Dir.Path());
    EXPECT_EQ(dash.Code, 0) << dash.Err;
    EXPECT_EQ(Lines(ReadFileBytes(Dir / "-woche.csv")).size(), 39u);

    TRun help = Ctl({}, {"help"});
    EXPECT_EQ(help.Code, 0);
    EXPECT_EQ(help.Err, "");
    EXPECT_TRUE(Has(help.Out, "  read-scanners      liest alle Scanner aus\n")) << help.Out;
    // The cron example in the help escapes % as \%, as a crontab line needs.
    EXPECT_TRUE(Has(help.Out, "0 22 * * 1-5  quarnelctl --dir /srv/quarnel --quiet "
                              "read-scanners --clear && quarnelctl --dir /srv/quarnel --quiet "
                              "export /srv/vorda/import/zeiten-$(date +\\%Y\\%m\\%d).csv\n"))
        << help.Out;
    EXPECT_EQ(Ctl({}, {"--help"}).Out, help.Out);

    TRun about = Ctl({}, {"help", "export"});
    EXPECT_EQ(about.Code, 0);
    // rfind(…, 0) == 0 checks that the help for export begins with its usage line.
    EXPECT_EQ(about.Out.rfind(
                  "Aufruf: quarnelctl [--dir DIR] [--quiet] export [--append|--replace] FILE", 0),
              0u)
        << about.Out;
    EXPECT_TRUE(Has(about.Out, "\nBeispiele:\n  quarnelctl --dir /srv/quarnel export "))
        << about.Out;
    EXPECT_TRUE(Has(about.Out, "  -n, --dry-run ")) << about.Out;
    EXPECT_EQ(Ctl(Inst(), {"export", "--help"}).Out, about.Out);

    TRun version = Ctl({}, {"--version"});
    EXPECT_EQ(version.Code, 0);
    EXPECT_EQ(version.Out, "quarnelctl 0.1.0.0\nLizenz: Alle Rechte vorbehalten. Es gibt keine "
                           "Gewährleistung, soweit gesetzlich zulässig.\n");

    // Every usage error exits with 2 and prints nothing on standard output. A "Meinten Sie"
    // suggestion appears only for a name close to a real command.
    struct TCase
    {
        QStringList Args;
        std::string Err;
    } usage[] = {
        {{"exprot", "x.csv"},
         "quarnelctl: unbekannter Befehl: exprot\nMeinten Sie \"export\"?\nHilfe: quarnelctl "
         "help\n"},
        {{"lsit", "bookings"},
         "quarnelctl: unbekannter Befehl: lsit\nMeinten Sie \"list\"?\nHilfe: quarnelctl help\n"},
        {{"frobnicate"}, "quarnelctl: unbekannter Befehl: frobnicate\nHilfe: quarnelctl help\n"},
        {{"help", "chek"},
         "quarnelctl: unbekannter Befehl: chek\nMeinten Sie \"check\"?\nHilfe: quarnelctl help\n"},
        {{"rebuild", "--all"},
         "quarnelctl: die Option --all gibt es für \"rebuild\" nicht\nHilfe: quarnelctl help "
         "rebuild\n"},
        {{"export", "--all", "x.csv"},
         "quarnelctl: die Option --all gibt es für \"export\" nicht\nHilfe: quarnelctl help "
         "export\n"},
        {{"list", "bookings", "--delimiter", ";"},
         "quarnelctl: --delimiter gilt nur mit --format csv\nHilfe: quarnelctl help list\n"},
        {{"list", "bookings", "--from", "32.13.2025"},
         "quarnelctl: --from braucht ein Datum wie 06.10.2025 oder 2025-10-06, nicht "
         "\"32.13.2025\"\nHilfe: quarnelctl help list\n"},
        {{"export"},
         "quarnelctl: export braucht die Exportdatei (oder --dry-run)\nHilfe: quarnelctl help "
         "export\n"},
        {{"rebuild", "--bogus"},
         "quarnelctl: unbekannte Option: --bogus\nHilfe: quarnelctl help "
         "rebuild\n"},
    };
    for (const auto& c : usage) {
        TRun r = Ctl(Inst(), c.Args);
        EXPECT_EQ(r.Code, 2) << c.Args.join(' ').toStdString();
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, c.Err);
    }
}

// list filters by date, employee and project; csv takes another delimiter;
// "bookings" says in "Grund" why a booking is held back.
TEST_F(CtlAdminTest, ListFiltersDelimiterAndReasons)
{
    // Filtered to one employee by full name, with ';' as delimiter: a header and five bookings.
    // Lines keeps the CR of the CRLF row ends.
    TRun csv = Ctl(Inst(), {"list", "bookings", "--format", "csv", "--delimiter", ";", "--employee",
                            "Günter Groß"});
    EXPECT_EQ(csv.Code, 0) << csv.Err;
    std::vector<std::string> lines = Lines(csv.Out);
    ASSERT_EQ(lines.size(), 6u) << csv.Out;
    EXPECT_EQ(lines[0], "Mitarbeiter;Projekt;Betreff;Kunde;Datum;Beginn;Ende;Buchungstext;"
                        "Kostenstelle;Kostenart;Lohnart;Grund\r");
    // The booking without an end gives its hold-back reason in "Grund", while the other four end
    // with wage type 001 and an empty "Grund".
    EXPECT_EQ(lines[5], "Günter Groß;P1220/25;Garagentor Schloßallee 20;Fischer;" + Day(4) +
                            ";07:21:00;;;;;001;unvollständig: Ende fehlt\r");
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(lines[i].substr(lines[i].size() - 6), ";001;\r") << lines[i];

    // Each helper call also checks that the run succeeded, then returns the JSON array the tool
    // printed.
    auto rowsOf = [&](QStringList args) {
        args = QStringList{"list"} + args + QStringList{"--format", "json"};
        TRun r = Ctl(Inst(), args);
        EXPECT_EQ(r.Code, 0) << r.Err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).array();
    };
    EXPECT_EQ(rowsOf({"bookings", "--employee", "1005"}).size(), 5);
    EXPECT_EQ(rowsOf({"bookings", "--from", QString::fromStdString(Day(1)), "--to",
                      QString::fromStdString(Day(2))})
                  .size(),
              16);
    // Projects match by prefix regardless of letter case: "a03" finds the ten bookings whose
    // project begins with "A03".
    QJsonArray orders = rowsOf({"bookings", "--project", "a03"});
    EXPECT_EQ(orders.size(), 10);
    for (const auto& row : orders)
        EXPECT_EQ(row.toObject()["Project"].toString().left(3), "A03");
    QJsonArray day = rowsOf({"scans", "--from", QString::fromStdString(Day(4)), "--to",
                             QString::fromStdString(Day(4))});
    EXPECT_GT(day.size(), 0);
    EXPECT_LT(day.size(), 116);
    // Personal scanners filter by employee number: 1003 has one, 1001 none.
    EXPECT_EQ(rowsOf({"personal-scanners", "--employee", "1003"}).size(), 1);
    EXPECT_EQ(rowsOf({"personal-scanners", "--employee", "1001"}).size(), 0);

    TRun unknown = Ctl(Inst(), {"list", "bookings", "--employee", "Niemand"});
    EXPECT_EQ(unknown.Code, 1);
    EXPECT_EQ(unknown.Out, "");
    EXPECT_EQ(unknown.Err,
              "Fehler: Einen Mitarbeiter \"Niemand\" gibt es in den ERP-Stammdaten nicht.\n");
    // --project is no option for scans, so the call is a usage error (exit 2).
    EXPECT_EQ(Ctl(Inst(), {"list", "scans", "--project", "P1"}).Code, 2);
}

// --employee means in "list" what it means in "report": a number, a whole
// name or a unique part of one, letter case and umlauts ignored; a part
// that fits several employees lists them and fails.
TEST_F(CtlAdminTest, ListAndReportNameEmployeesAlike)
{
    auto listed = [&](const QString& employee) {
        return Ctl(Inst(), {"list", "bookings", "--format", "json", "--employee", employee});
    };
    // The list by number is the reference every name below must reproduce byte for byte.
    TRun byNumber = listed("1002");
    ASSERT_EQ(byNumber.Code, 0) << byNumber.Err;
    const QJsonArray anna =
        QJsonDocument::fromJson(QByteArray::fromStdString(byNumber.Out)).array();
    ASSERT_GT(anna.size(), 0);
    for (const auto& row : anna)
        EXPECT_EQ(row.toObject()["Mitarbeiter"].toString(), QString::fromUtf8("Anna Schröder"));

    struct TCase
    {
        QString Employee;
        int Code;
        // Codes 0 and 1 separate a unique match from a refusal. Umlauts match as ö, oe or o, and
        // case does not matter.
        std::string Out; // "1002": Anna Schröder's bookings as listed by number
        std::string Err;
    } cases[] = {
        {"Anna", 0, "1002", ""},
        {"anna schröder", 0, "1002", ""},
        {"SCHROEDER", 0, "1002", ""},
        {"schroder", 0, "1002", ""},
        {"en", 1, "",
         "Fehler: \"en\" passt auf mehrere Mitarbeiter: Jürgen Müller (1001), Lena Fuchs (1007). "
         "Bitte die Personalnummer angeben.\n"},
        {"4711", 1, "", "Fehler: Einen Mitarbeiter mit der Personalnummer 4711 gibt es nicht.\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Employee.toStdString());
        TRun run = listed(c.Employee);
        EXPECT_EQ(run.Code, c.Code);
        EXPECT_EQ(run.Out, c.Out == "1002" ? byNumber.Out : c.Out);
        EXPECT_EQ(run.Err, c.Err);
    }

    // The report finds the same employee by the same text.
    TRun report = Ctl(Inst(), {"report", "times", "--from", QString::fromStdString(Day(0)), "--to",
                               QString::fromStdString(Day(6)), "--employee", "Anna"});
    ASSERT_EQ(report.Code, 0) << report.Err;
    EXPECT_TRUE(Has(report.Out, "Anna Schröder")) << report.Out;
    EXPECT_FALSE(Has(report.Out, "Jürgen Müller")) << report.Out;
    TRun ambiguous = Ctl(Inst(), {"report", "times", "--from", QString::fromStdString(Day(0)),
                                  "--to", QString::fromStdString(Day(6)), "--employee", "en"});
    EXPECT_EQ(ambiguous.Code, 1);
    // The report refuses the ambiguous "en" with exactly the list's message.
    EXPECT_EQ(ambiguous.Err, cases[4].Err);
}

// A list as the models show it, every row held at once: the display texts
// of the visible columns (plus "Grund" for current bookings) and the
// records' fields. The tool's streamed output must give the same bytes.
struct TModelListing
{
    std::vector<std::string> Headers;
    std::vector<std::vector<std::string>> Rows;
    QJsonArray Objects;

    // The texts are built the way the models show them: columns in view order, then "Grund" when a
    // reason function is given, which only the current bookings list has.
    TModelListing(const TRecordTableModel& model,
                  const std::function<std::string(const TNoxPersistent*)>& reason)
    {
        const std::vector<int> columns = model.ViewColumnOrder();
        for (int column : columns)
            Headers.push_back(model.headerData(column, Qt::Horizontal).toString().toStdString());
        if (reason)
            Headers.push_back("Grund");
        for (int row = 0; row < model.rowCount(); ++row) {
            std::vector<std::string> texts;
            for (int column : columns)
                texts.push_back(model.index(row, column).data().toString().toStdString());
            if (reason)
                texts.push_back(reason(model.RecordAt(row)));
            // The JSON object holds the display texts under their headers, then the record's own
            // fields. insert replaces, so a field with a header's name overwrites its text.
            QJsonObject object;
            for (size_t i = 0; i < Headers.size(); ++i)
                object.insert(QString::fromStdString(Headers[i]), QString::fromStdString(texts[i]));
            for (const auto& [name, value] : model.RecordFields(row)) {
                QJsonValue json = QJsonValue::fromVariant(value);
                // Date-time fields become "yyyy-MM-ddTHH:mm:ss" strings, or null when invalid;
                // other values are converted by QJsonValue::fromVariant.
                if (value.typeId() == QMetaType::QDateTime)
                    json = value.toDateTime().isValid()
                               ? QJsonValue(value.toDateTime().toString("yyyy-MM-ddTHH:mm:ss"))
                               : QJsonValue(QJsonValue::Null);
                object.insert(QString::fromUtf8(name), json);
            }
            Objects.append(object);
            Rows.push_back(std::move(texts));
        }
    }

    std::string Csv(char delimiter) const
    {
        // Header and rows are each joined by CsvLine with the given delimiter and ended with CRLF.
        std::string csv = CsvLine(Headers, delimiter) + "\r\n";
        for (const auto& row : Rows)
            csv += CsvLine(row, delimiter) + "\r\n";
        return csv;
    }

    std::string Text() const
    {
        // The width in code points: UTF-8 continuation bytes (10xxxxxx) are not counted, so "ö"
        // counts as one.
        auto width = [](const std::string& s) {
            return static_cast<size_t>(
                std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
        };
        std::vector<size_t> widths;
        for (const auto& h : Headers)
            widths.push_back(width(h));
        for (const auto& row : Rows)
            for (size_t i = 0; i < row.size(); ++i)
                widths[i] = std::max(widths[i], width(row[i]));
        std::string text;
        // Each cell but the last is padded to its column's widest text plus two spaces, and
        // trailing spaces are trimmed. A header "Mitarbeiter" (11) over "Anna" (4) pads "Anna"
        // with 9 spaces.
        auto line = [&](std::vector<std::string> cells) {
            std::string out;
            for (size_t i = 0; i < cells.size(); ++i) {
                // CR, LF and tab become spaces, so every row stays on one line; the width is
                // unchanged because each is replaced by one byte.
                std::replace_if(
                    cells[i].begin(), cells[i].end(),
                    [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
                out += cells[i];
                if (i + 1 < cells.size())
                    out += std::string(widths[i] - width(cells[i]) + 2, ' ');
            }
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
            text += out + "\n";
        };
        line(Headers);
        for (const auto& row : Rows)
            line(row);
        return text;
    }

    std::string Json() const
    {
        // Indented JSON, the same layout the tool must print.
        return QJsonDocument(Objects).toJson(QJsonDocument::Indented).toStdString();
    }
};

// Every list in every format streams what the models show, also for texts
// that need quoting, escaping or repair, and for archived bookings.
TEST_F(CtlAdminTest, ListStreamsWhatTheModelsShow)
{
    // The library is used in this process too, so it needs its classes and a log file of its own,
    // apart from the tool's.
    RegisterDomainClasses();
    SetLogFilePath(Dir / "list-test.log");
    CreateLogFile();
    {
        // The block closes the loaded lists before the session below reads the file again. The
        // texts written here need CSV quoting, JSON escaping, or repair of bytes that are not
        // valid UTF-8.
        TScanListContent lists = LoadScanList(Inst() / "Scanlist.bin");
        ASSERT_GE(lists.Bookings->Count(), 6);
        ASSERT_GE(lists.Scans->Count(), 3);
        TzeProjektBuchungslist& b = *lists.Bookings;
        b[0]->SetBookingText("sagt \"hallo\"; a,b\tTab\r\nZeile");
        b[1]->SetBookingText("kaputt \xff\xfe Ende \xc3");
        b[2]->SetBookingText("\xef\xbb\xbf\xef\xbb\xbf"
                             "doppelte Marke \x01\x1f\x7f\\");
        // Marking two bookings as exported moves them to the archive view, which the check after
        // the cases counts as two rows.
        b[3]->SetExportedAt(Monday + 0.5);
        b[4]->SetExportedAt(Monday + 1.5);
        b[4]->SetBookingText("Schloßallee \"20\"");
        (*lists.Scans)[0]->BookingText = "\xef\xbb\xbfMarke;\n";
        (*lists.Scans)[1]->BookingText = "\xe2\x82";
        // Saved back, so the tool reads exactly what the models below show.
        SaveScanList(Inst() / "Scanlist.bin", *lists.Scans, *lists.Bookings);
    }

    TRecordingDialogs ui;
    TzeSession session(Inst(), ui);
    TzeSession::TStartOptions options;
    // The session takes no lock, keeps no old settings and makes no recovery copies, so the tool
    // can run beside it. Documents load at once, so Betreff and Kunde are filled before the models
    // are built.
    options.TakeOverOldSettings = false;
    options.TakeLock = false;
    options.RecoveryCopies = false;
    options.Documents = TzeSession::TDocumentLoad::Now;
    session.StartUp(options);
    ASSERT_NE(session.Docs(), nullptr);
    const TDateTime today = DateOf(SystemClock().Now());
    // The reason comes from the same export decision, with today's date, that the tool shows in
    // "Grund". The cast relies on the current-bookings model holding project bookings.
    auto reason = [&](const TNoxPersistent* r) {
        const TzeSettings& settings = session.Settings();
        return ExportHoldText(DecideExport(*static_cast<const TzeProjektBuchung*>(r), settings,
                                           settings.ProjectNumberFormat, today));
    };
    // --all lists invalid scans too, so its model is told not to filter them.
    TScanTableModel allScans(session);
    allScans.SetValidScansOnly(false);
    struct TCase
    {
        QStringList Args;
        TModelListing Expected;
    } cases[] = {
        {{"scans"}, TModelListing(TScanTableModel(session), {})},
        {{"scans", "--all"}, TModelListing(allScans, {})},
        {{"bookings"},
         TModelListing(TBookingTableModel(session, TBookingTableModel::TView::Current), reason)},
        {{"archive"},
         TModelListing(TBookingTableModel(session, TBookingTableModel::TView::Archive), {})},
        {{"personal-scanners"}, TModelListing(TPersonalScannerTableModel(session), {})},
    };
    EXPECT_EQ(cases[3].Expected.Rows.size(), 2u);
    for (const auto& c : cases) {
        const std::string name = c.Args.join(' ').toStdString();
        EXPECT_GT(c.Expected.Rows.size(), 0u) << name;
        // For every list, text, CSV and JSON must match the model's bytes exactly; then CSV again
        // with ';'.
        for (const char* format : {"text", "csv", "json"}) {
            QStringList args = QStringList{"list"} + c.Args + QStringList{"--format", format};
            TRun r = Ctl(Inst(), args);
            ASSERT_EQ(r.Code, 0) << name << " " << format << ": " << r.Err;
            const std::string expected = std::string(format) == "text"  ? c.Expected.Text()
                                         : std::string(format) == "csv" ? c.Expected.Csv(',')
                                                                        : c.Expected.Json();
            EXPECT_EQ(r.Out, expected) << name << " " << format;
        }
        TRun semicolon = Ctl(Inst(), QStringList{"list"} + c.Args +
                                         QStringList{"--format", "csv", "--delimiter", ";"});
        EXPECT_EQ(semicolon.Out, c.Expected.Csv(';')) << name;
    }
}

// The safe evening job: read, save, then clear only what is saved.
TEST_F(CtlAdminTest, ReadScannersClearClearsOnlyWhatIsSaved)
{
    const fs::path sims = Inst() / "scanners";
    // Counts the lines that begin with "packet " after a newline, the packets a simulated scanner
    // still holds.
    auto packets = [&](const char* file) {
        std::string text = ReadFileBytes(sims / file);
        size_t n = 0;
        for (size_t at = text.find("\npacket "); at != std::string::npos;
             at = text.find("\npacket ", at + 1))
            ++n;
        return n;
    };
    // COM4 now fails to hand out its packets: it must keep them.
    std::string com4 = ReadFileBytes(sims / "COM4.sim");
    // After the extra directive, COM4 fails to hand out its packets.
    WriteFileBytes(sims / "COM4.sim", com4 + "fail getpacket -1\n");
    const size_t com4Packets = packets("COM4.sim");
    ASSERT_GT(com4Packets, 0u);

    // The run still succeeds: the two complete scanners are cleared, while COM4, which was not
    // read in full, keeps every packet and is named in a warning.
    TRun r = Ctl(Inst(), {"read-scanners", "--clear"});
    EXPECT_EQ(r.Code, 0);
    // A second read of the same scanners adds nothing but a badge scan with a
    // wage type, which the booking engine left shortened in the list.
    EXPECT_TRUE(Has(r.Out, ", Projektbuchungen: 40, Archiv: 0\n")) << r.Out;
    EXPECT_TRUE(Has(r.Err, "Warnung: Scanner 12A0B0002 an COM4 wurde nicht gelöscht: er wurde "
                           "nicht vollständig gelesen.\n"))
        << r.Err;
    EXPECT_TRUE(Has(r.Err, "Info: Es wurden die Daten aus 2 Scannern gelöscht\n")) << r.Err;
    EXPECT_EQ(packets("COM3.sim"), 0u);
    EXPECT_EQ(packets("COM5.sim"), 0u);
    EXPECT_EQ(packets("COM4.sim"), com4Packets);

    // Mended, and with a scan that is not saved anywhere: still kept.
    WriteFileBytes(sims / "COM4.sim", com4);
    TRun locked;
    // A read-only Scanlist.bin counts as locked: the read ends with 3, saves nothing, and so
    // clears nothing.
    ASSERT_EQ(::chmod((Inst() / "Scanlist.bin").c_str(), 0444), 0);
    locked = Ctl(Inst(), {"read-scanners", "--clear"});
    EXPECT_EQ(locked.Code, 3); // nothing saved: nothing cleared
    EXPECT_EQ(packets("COM4.sim"), com4Packets);
    ASSERT_EQ(::chmod((Inst() / "Scanlist.bin").c_str(), 0644), 0);

    // Mended and writable again, COM4 is read, saved and cleared, and the log records how many
    // scans were saved.
    r = Ctl(Inst(), {"read-scanners", "--clear"});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(packets("COM4.sim"), 0u);
    EXPECT_TRUE(Has(ReadFileBytes(Inst() / "quarnelctl.log"),
                    "Scanner 12A0B0002 an COM4 gelöscht (16 Scans gespeichert)"));
}

// export --dry-run shows what the export would do and does nothing; the
// real export then says how many bookings it held back.
TEST_F(CtlAdminTest, DryRunShowsThePreviewAndTouchesNothing)
{
    const std::string before = ReadFileBytes(Inst() / "Scanlist.bin");
    const std::set<std::string> files = Listing(Inst());
    // The dry run must change neither Scanlist.bin nor the set of files; Listing compares names
    // only.
    TRun preview = Ctl(Inst(), {"export", "--dry-run"});
    EXPECT_EQ(preview.Code, 0) << preview.Err;
    EXPECT_EQ(preview.Err, "");
    std::vector<std::string> lines = Lines(preview.Out);
    ASSERT_GT(lines.size(), 45u);
    EXPECT_EQ(lines[0], "Zu exportierende Buchungen: 39");
    EXPECT_EQ(lines[1].substr(0, 30), "Pers.-Nr.  Mitarbeiter    Proj");
    // Five people on five days, but Günter's Friday is held back.
    EXPECT_TRUE(Has(preview.Out, "\nSummen je Mitarbeiter und Tag: 24\n")) << preview.Out;
    EXPECT_TRUE(Has(preview.Out, "\nZurückgehaltene Buchungen: 1\n")) << preview.Out;
    EXPECT_TRUE(Has(preview.Out, "  unvollständig: Ende fehlt\n")) << preview.Out;
    EXPECT_TRUE(Has(preview.Out, "\nHinweise zum Arbeitszeitgesetz: 24\n")) << preview.Out;
    EXPECT_TRUE(Has(preview.Out, "1005       Günter Groß    " + Day(0) +
                                     "  9:09 Std. Arbeit mit 0 Min. Pause: bei mehr als 9 Std. "
                                     "sind mindestens 45 Min. Pause vorgeschrieben (§ 4 ArbZG)\n"))
        << preview.Out;
    EXPECT_EQ(ReadFileBytes(Inst() / "Scanlist.bin"), before);
    std::set<std::string> after = Listing(Inst());
    EXPECT_EQ(after, files);

    // -n is the short form of --dry-run; with --format csv and ';' the preview's sections become
    // CRLF-ended CSV.
    TRun csv = Ctl(Inst(), {"export", "-n", "--format", "csv", "--delimiter", ";"});
    EXPECT_EQ(csv.Code, 0);
    EXPECT_EQ(csv.Out.substr(0, 28), "Zu exportierende Buchungen\r\n");
    EXPECT_TRUE(Has(csv.Out, "\r\n1003;Björn Weiß;P1215/25;" + Day(0) +
                                 ";06:45:00;10:15:00;06:45;10:15;0;3:30;\r\n"))
        << csv.Out;

    // The real export prints only the number of lines; the note about the held-back booking goes
    // to standard error.
    TRun exported = Ctl(Inst(), {"export", Q(Dir / "week.csv")});
    EXPECT_EQ(exported.Code, 0);
    EXPECT_EQ(exported.Out, "39\n");
    EXPECT_EQ(exported.Err, "Info: 1 Buchung zurückgehalten (1 unvollständig); die Gründe zeigt "
                            "\"quarnelctl list bookings\".\n");
    // Everything due was marked by the export, so a second preview finds nothing left.
    TRun nothing = Ctl(Inst(), {"export", "--dry-run"});
    EXPECT_EQ(nothing.Out.substr(0, 30), "Zu exportierende Buchungen: 0\n");
}

// check --arbzg FROM TO: the break-law warnings of those days.
TEST_F(CtlAdminTest, CheckBreakLaw)
{
    // One day checked: the warnings count on standard error and exit 1, the table on standard
    // output, a header plus five hints.
    TRun week = Ctl(Inst(), {"check", "--arbzg", QString::fromStdString(Day(0)),
                             QString::fromStdString(Day(0))});
    EXPECT_EQ(week.Code, 1);
    EXPECT_EQ(week.Err,
              "Warnung: 5 Hinweise zum Arbeitszeitgesetz vom " + Day(0) + " bis " + Day(0) + ".\n");
    std::vector<std::string> lines = Lines(week.Out);
    ASSERT_EQ(lines.size(), 6u) << week.Out;
    EXPECT_EQ(lines[0], "Pers.-Nr.  Mitarbeiter    Datum       Hinweis");
    EXPECT_EQ(lines[1], "1001       Jürgen Müller  " + Day(0) +
                            "  8:58 Std. Arbeit mit 0 Min. Pause: bei mehr als 6 Std. sind "
                            "mindestens 30 Min. Pause vorgeschrieben (§ 4 ArbZG)");

    // Breaks that the rules count make the days lawful.
    ChangeSettings([](TzeSettings& s) {
        // For every day from 1 to 7, break slot 2 becomes an enabled 9:00 to 9:45 break. Its 45
        // minutes meet both the 30- and the 45-minute rule.
        for (int d = 1; d <= 7; ++d)
            s.Pausen[d][2] = {true, EncodeTime(9, 0, 0), EncodeTime(9, 45, 0)};
    });
    TRun lawful = Ctl(Inst(), {"check", "--arbzg", QString::fromStdString(Day(0)),
                               QString::fromStdString(Day(4))});
    EXPECT_EQ(lawful.Code, 0) << lawful.Out;
    EXPECT_EQ(lawful.Out,
              "Keine Hinweise zum Arbeitszeitgesetz vom " + Day(0) + " bis " + Day(4) + ".\n");
    EXPECT_EQ(lawful.Err, "");

    // Dates that cannot be read, or missing dates, are usage errors (exit 2).
    EXPECT_EQ(Ctl(Inst(), {"check", "--arbzg", "morgen", "heute"}).Code, 2);
    EXPECT_EQ(Ctl(Inst(), {"check", "--arbzg"}).Code, 2);
}

} // namespace

namespace {

// The copies of a file name below Archiv.
std::vector<fs::path> ArchivedCopies(const fs::path& inst, const std::string& name)
{
    // Every file of that name anywhere below Archiv. A missing Archiv is swallowed into ec and
    // gives an empty list.
    std::vector<fs::path> copies;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(inst / "Archiv", ec))
        if (e.path().filename() == name)
            copies.push_back(e.path());
    return copies;
}

} // namespace

// An export file still there has not been fetched by the ERP: the export
// refuses it (exit 1, the file named, nothing marked) unless told to append
// to it or to replace it; a replaced file is kept in Archiv and the message
// says where.
TEST_F(CtlAdminTest, ExportNeverReplacesAFileTheErpHasNotFetched)
{
    const fs::path target = Dir / "zeiten.csv";
    // The bytes before any export, used to make the same bookings due again later.
    const std::string unmarked = ReadFileBytes(Inst() / "Scanlist.bin");
    TRun first = Ctl(Inst(), {"export", Q(target)});
    ASSERT_EQ(first.Code, 0) << first.Err;
    EXPECT_EQ(first.Out, "39\n");
    const std::string written = ReadFileBytes(target);

    // Again, with the bookings unmarked as before: refused.
    WriteFileBytes(Inst() / "Scanlist.bin", unmarked);
    TRun again = Ctl(Inst(), {"export", Q(target)});
    EXPECT_EQ(again.Code, 1);
    EXPECT_EQ(again.Out, "");
    EXPECT_EQ(again.Err, "Fehler: Die Exportdatei " + target.string() +
                             " gibt es noch (das ERP hat sie noch nicht abgeholt); es wurde "
                             "nichts exportiert und nichts markiert. Mit --append werden die "
                             "neuen Zeilen angehängt, mit --replace wird sie ersetzt.\n");
    EXPECT_EQ(ReadFileBytes(target), written);
    EXPECT_EQ(ReadFileBytes(Inst() / "Scanlist.bin"), unmarked);
    EXPECT_TRUE(ArchivedCopies(Inst(), "zeiten.csv").empty());

    // --append: the old lines, then the new ones.
    TRun appended = Ctl(Inst(), {"export", "--append", Q(target)});
    ASSERT_EQ(appended.Code, 0) << appended.Err;
    EXPECT_EQ(appended.Out, "39\n");
    EXPECT_EQ(ReadFileBytes(target), written + written);
    EXPECT_TRUE(Has(appended.Err, "Die neuen Zeilen wurden an die Exportdatei " + target.string() +
                                      " angehängt."))
        << appended.Err;
    EXPECT_NE(ReadFileBytes(Inst() / "Scanlist.bin"), unmarked);

    // --replace: the new lines alone; the old file kept in Archiv, where the
    // message says.
    WriteFileBytes(Inst() / "Scanlist.bin", unmarked);
    WriteFileBytes(target, "last week");
    // Archiv is emptied so that exactly one copy, the replaced file, can be found.
    fs::remove_all(Inst() / "Archiv");
    TRun replaced = Ctl(Inst(), {"export", "--replace", Q(target)});
    ASSERT_EQ(replaced.Code, 0) << replaced.Err;
    EXPECT_EQ(ReadFileBytes(target), written);
    std::vector<fs::path> copies = ArchivedCopies(Inst(), "zeiten.csv");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFileBytes(copies[0]), "last week");
    EXPECT_TRUE(Has(replaced.Err, "Die bisherige Exportdatei " + target.string() +
                                      " wurde ersetzt; sie liegt jetzt in " + copies[0].string() +
                                      "."))
        << replaced.Err;

    // An appended file whose last line has no line end gets one first.
    WriteFileBytes(Inst() / "Scanlist.bin", unmarked);
    WriteFileBytes(target, "last week");
    ASSERT_EQ(Ctl(Inst(), {"export", "--append", Q(target)}).Code, 0);
    EXPECT_EQ(ReadFileBytes(target), "last week\r\n" + written);

    // The two options exclude each other, a usage error.
    TRun both = Ctl(Inst(), {"export", "--append", "--replace", Q(target)});
    EXPECT_EQ(both.Code, 2);
    EXPECT_TRUE(Has(both.Err, "--append und --replace schließen sich aus")) << both.Err;
}

// The export replaces its file when told to, keeping the one it replaces in
// Archiv; with nothing to export it touches no file and says so, and the run
// counts as successful (exit code 0).
TEST_F(CtlAdminTest, ExportKeepsTheReplacedFileAndWritesNothingWhenNothingIsDue)
{
    const fs::path target = Dir / "vorda.csv";
    WriteFileBytes(target, "last week\r\n");
    // --replace works on a file that is still there: it writes the 39 lines and keeps the old
    // content as the only copy in Archiv.
    TRun first = Ctl(Inst(), {"export", "--replace", Q(target)});
    ASSERT_EQ(first.Code, 0) << first.Err;
    EXPECT_EQ(first.Out, "39\n");
    const std::string written = ReadFileBytes(target);
    EXPECT_EQ(Lines(written).size(), 39u);
    std::vector<fs::path> copies = ArchivedCopies(Inst(), "vorda.csv");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFileBytes(copies[0]), "last week\r\n");

    const std::string scanList = ReadFileBytes(Inst() / "Scanlist.bin");
    // Both for the existing file and a new one: with nothing due the run exits 0, prints 0, gives
    // the reason first, leaves the existing file as it was, and creates no new file.
    for (const fs::path& file : {target, Dir / "new.csv"}) {
        SCOPED_TRACE(file.string());
        TRun again = Ctl(Inst(), {"export", "--append", Q(file)});
        EXPECT_EQ(again.Code, 0) << again.Err;
        EXPECT_EQ(again.Out, "0\n");
        // The reason first, then what was held back.
        EXPECT_EQ(again.Err.rfind("Info: Es gibt keine fehlerfreien, noch nicht exportierten "
                                  "Projektbuchungen.\nInfo: ",
                                  0),
                  0u)
            << again.Err;
    }
    EXPECT_EQ(ReadFileBytes(target), written);
    EXPECT_FALSE(fs::exists(Dir / "new.csv"));
    // No second archive copy, because nothing was replaced.
    EXPECT_EQ(ArchivedCopies(Inst(), "vorda.csv").size(), 1u);
    // Nothing was marked: the lists are as the first export left them.
    EXPECT_EQ(ReadFileBytes(Inst() / "Scanlist.bin"), scanList);
}

// The tool's changes leave their journal entries; journal lists them and
// --verify (and check) find a changed byte, while the tool goes on writing
// after the damaged line without touching it.
TEST_F(CtlAdminTest, JournalListsTheToolsChangesAndVerifyFindsTampering)
{
    ASSERT_EQ(Ctl(Inst(), {"rebuild"}).Code, 0);
    TRun list = Ctl(Inst(), {"journal", "--format", "json"});
    ASSERT_EQ(list.Code, 0) << list.Err;
    const QJsonArray entries = QJsonDocument::fromJson(QByteArray::fromStdString(list.Out)).array();
    // The setup's read-out and this rebuild each leave entries. Every entry names the tool as its
    // program and carries a 64-character hash.
    ASSERT_GE(entries.size(), 3);
    std::set<std::string> actions;
    for (const QJsonValue& v : entries) {
        const QJsonObject e = v.toObject();
        actions.insert(e.value("aktion").toString().toStdString());
        EXPECT_TRUE(e.value("programm").toString().startsWith("quarnelctl "));
        EXPECT_EQ(e.value("hash").toString().size(), 64);
    }
    EXPECT_TRUE(actions.count("Scanner auslesen")) << list.Out;
    EXPECT_TRUE(actions.count("Buchungen neu aufbauen")) << list.Out;
    // The last entry's seq equals the number of entries.
    EXPECT_EQ(entries.last().toObject().value("seq").toInteger(), entries.size());

    // The journal keeps one file per year, named after it, so the verified range here is this year
    // to this year.
    const std::string year = FormatDateTime("yyyy", SystemClock().Now());
    TRun verify = Ctl(Inst(), {"journal", "--verify"});
    EXPECT_EQ(verify.Code, 0) << verify.Err;
    EXPECT_EQ(verify.Out, "Journal unverändert: " + std::to_string(entries.size()) + " Einträge, " +
                              year + " bis " + year + "\n");
    EXPECT_TRUE(Has(Ctl(Inst(), {"check"}).Out, "Journal unverändert: ")) << verify.Out;

    // One byte of the first entry changed.
    const fs::path file = Inst() / "Journal" / (year + ".jsonl");
    std::string text = ReadFileBytes(file);
    // `"aktion":"` is 10 characters long, so this flips the lowest bit of the first character of
    // the first entry's action.
    text[text.find("\"aktion\":\"") + 10] ^= 0x01;
    WriteFileBytes(file, text);
    TRun bad = Ctl(Inst(), {"journal", "--verify"});
    EXPECT_EQ(bad.Code, 1);
    EXPECT_TRUE(Has(bad.Err, file.string() + "\", Zeile 1")) << bad.Err;
    TRun check = Ctl(Inst(), {"check"});
    EXPECT_EQ(check.Code, 1);
    EXPECT_TRUE(Has(check.Err, file.string())) << check.Err;

    // A later change still writes: the damaged bytes stay as they are, and new entries follow
    // them.
    ASSERT_EQ(Ctl(Inst(), {"rebuild"}).Code, 0);
    const std::string after = ReadFileBytes(file);
    EXPECT_EQ(after.substr(0, text.size()), text);
    EXPECT_GT(after.size(), text.size());
    // --verify takes no --format, a usage error.
    EXPECT_EQ(Ctl(Inst(), {"journal", "--verify", "--format", "csv"}).Code, 2);
}
