// Runs the whole program on the offscreen platform in a temporary
// installation directory: quarnel-screenshots (the program with the hooks
// that close it unattended, raise a fault or take pictures), and the real
// quarnel where no hook is needed.

#include "ErpInstallation.h"
#include "TestSupport.h"
#include "booking/DomainData.h"
#include "booking/Settings.h"
#include "booking/SettingsFile.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

namespace {

struct TRun
{
    int ExitCode = -1;
    std::string Log;
};

TRun RunQuarnel(const TTempDir& dir, const QStringList& args, const char* fault = nullptr,
                const QString& screenshot = {},
                const std::vector<std::pair<QString, QString>>& hooks = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUARNEL_DIR", QString::fromStdString(dir.Path().string()));
    // The window keeps its layout in the user's configuration: a folder of
    // the test's, never the real user's.
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "user-config").string()));
    if (screenshot.isEmpty() && hooks.empty())
        env.insert("QUARNEL_AUTOCLOSE_MS", "200");
    else if (!screenshot.isEmpty())
        env.insert("QUARNEL_SCREENSHOT", screenshot);
    for (const auto& [name, value] : hooks)
        env.insert(name, value);
    if (fault)
        env.insert("QUARNEL_TEST_FAULT", fault);
    process.setProcessEnvironment(env);
    process.start(QUARNEL_SCREENSHOTS_EXE, args);
    EXPECT_TRUE(process.waitForFinished(30000));
    TRun run;
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The log file is named after the program file.
    run.Log = ReadFileBytes(dir / "quarnel-screenshots.log");
    return run;
}

// ERP data and a settings file pointing at them: no message box about
// missing ERP files waits for an answer.
void WriteErpData(const TTempDir& dir)
{
    WriteSmallErpInstallation(dir.Path());
}

std::vector<std::string> LogTexts(const std::string& log)
{
    std::vector<std::string> texts;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find("\r\n", start);
        std::string line = log.substr(start, end - start);
        size_t sep = line.find(" - INFO - ");
        if (sep != std::string::npos)
            texts.push_back(line.substr(sep + 10));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return texts;
}

TEST(Program, NormalRunLogsStartAndStopAndSavesUnlocked)
{
    TTempDir dir;
    WriteErpData(dir);
    TRun run = RunQuarnel(dir, {});
    EXPECT_EQ(run.ExitCode, 0);
    std::vector<std::string> texts = LogTexts(run.Log);
    std::vector<std::string> expected = {"Logfile angelegt",
                                         "noxstreams initialization",
                                         "initializing Zeiterfassung_mainU",
                                         "Application initialization",
                                         "creating TZeiterfassung_Mainform",
                                         "TZeiterfassung_Mainform.FormCreate",
                                         "config loaded",
                                         "Vordadata loaded",
                                         "determined RunMode",
                                         "Scanlist loaded",
                                         "Personalscannerlist loaded",
                                         "Trees initialized",
                                         "TZeiterfassung_Mainform.Formcreate done",
                                         "finalizing Zeiterfassung_mainU",
                                         "noxstreams finalization",
                                         "noxstreams finalization done"};
    EXPECT_EQ(texts, expected);

    // No data file at start: no lock was taken, and the close wrote one that
    // is writable.
    struct stat st;
    ASSERT_EQ(::stat((dir / "Scanlist.bin").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0200, 0u);

    // The second run takes the lock and gives it back at its close.
    run = RunQuarnel(dir, {});
    EXPECT_EQ(run.ExitCode, 0);
    ASSERT_EQ(::stat((dir / "Scanlist.bin").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0200, 0u);
}

TEST(Program, LockedDataFileRunsReadOnlyAndSavesNothing)
{
    TTempDir dir;
    RunQuarnel(dir, {});
    std::string before = ReadFileBytes(dir / "Scanlist.bin");
    ASSERT_EQ(::chmod((dir / "Scanlist.bin").c_str(), 0444), 0);
    TRun run = RunQuarnel(dir, {});
    EXPECT_EQ(run.ExitCode, 0);
    struct stat st;
    ASSERT_EQ(::stat((dir / "Scanlist.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u); // the other PC's lock stays
    EXPECT_EQ(ReadFileBytes(dir / "Scanlist.bin"), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "Archiv"));
}

TEST(Program, ErrorInAnEventHandlerIsReportedAndEndsTheProcess)
{
    TTempDir dir;
    TRun run = RunQuarnel(dir, {}, "event-throw");
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_NE(run.ExitCode, -1) << "the process crashed instead of ending";
    size_t at =
        run.Log.find(" - INFO - Program exception! \r\nStacktrace:\r\n\r\nException class: ");
    ASSERT_NE(at, std::string::npos) << run.Log;
    EXPECT_NE(run.Log.find("Message: Fehler in einem Ereignis"), std::string::npos);
    EXPECT_EQ(run.Log.find("noxstreams finalization"), std::string::npos);
}

TEST(Program, DamagedScanListIsReportedAndLeavesTheDataFileUnlocked)
{
    TTempDir dir;
    RunQuarnel(dir, {});
    std::string whole = ReadFileBytes(dir / "Scanlist.bin");
    ASSERT_GT(whole.size(), 4u);
    WriteFileBytes(dir / "Scanlist.bin", whole.substr(0, whole.size() / 2) + "\x07");
    // The log is appended to: only what the second start wrote counts.
    std::filesystem::remove(dir / "quarnel-screenshots.log");
    TRun run = RunQuarnel(dir, {});
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_NE(run.ExitCode, -1) << "the process crashed instead of ending";
    EXPECT_NE(run.Log.find("Program exception! \r\nStacktrace:"), std::string::npos) << run.Log;
    EXPECT_NE(run.Log.find("determined RunMode"), std::string::npos);
    EXPECT_EQ(run.Log.find("Scanlist loaded"), std::string::npos);
    struct stat st;
    ASSERT_EQ(::stat((dir / "Scanlist.bin").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0200, 0u) << "the failed start kept the lock";
}

TEST(Program, ScreenshotHookSavesTheWindowAndEnds)
{
    TTempDir dir;
    WriteErpData(dir);
    QString file = QString::fromStdString((dir / "shot.png").string());
    TRun run = RunQuarnel(dir, {}, nullptr, file);
    EXPECT_EQ(run.ExitCode, 0);
    QImage shot(file);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 600);
    EXPECT_GT(shot.height(), 400);
}

// The hooks of the README's pictures: a page, a booking given its end as
// the user would type it (and saved on closing), the export preview; a
// malformed edit or an unknown page is logged and changes nothing.
TEST(Program, ScreenshotHooksEditABookingAndShowTheExportPreview)
{
    const TDateTime monday = EncodeDate(2015, 3, 2);
    struct TCase
    {
        const char* Page;
        const char* Edit;
        TDateTime End;       // of the booking after the run
        const char* LogLine; // expected in the log, or empty
    } cases[] = {
        {"Pausenzeiten", "0:4=16:30:00", monday + EncodeTime(16, 30, 0), ""},
        {"Projektbuchungen", "0:4=16:30:00", monday + EncodeTime(16, 30, 0), ""},
        {"Projektbuchungen", "0-4=16:30", 0, "QUARNEL_SCREENSHOT_EDIT ungültig: 0-4=16:30"},
        {"Projektbuchungen", "7:4=16:30:00", 0, "QUARNEL_SCREENSHOT_EDIT ungültig: 7:4=16:30:00"},
        {"Gibt es nicht", "", 0, "QUARNEL_SCREENSHOT_PAGE: keine Seite Gibt es nicht"},
    };
    RegisterDomainClasses(); // this program's main() knows no records
    for (const TCase& c : cases) {
        TTempDir dir;
        WriteErpData(dir);
        TzeScanList scans;
        TzeProjektBuchungslist bookings;
        bookings.AddBooking(1, "S1", "P1234/14", monday + EncodeTime(7, 0, 0),
                            monday + EncodeTime(7, 0, 0), 0, "", "");
        SaveScanList(dir / "Scanlist.bin", scans, bookings);
        const QString main = QString::fromStdString((dir / "main.png").string());
        const QString preview = QString::fromStdString((dir / "preview.png").string());
        TRun run = RunQuarnel(dir, {}, nullptr, main,
                              {{"QUARNEL_SCREENSHOT_PAGE", c.Page},
                               {"QUARNEL_SCREENSHOT_EDIT", c.Edit},
                               {"QUARNEL_SCREENSHOT_PREVIEW", preview}});
        EXPECT_EQ(run.ExitCode, 0) << c.Edit;
        EXPECT_FALSE(QImage(main).isNull()) << c.Edit;
        QImage previewShot(preview);
        EXPECT_FALSE(previewShot.isNull()) << c.Edit;
        EXPECT_GT(previewShot.width(), 600) << c.Edit;
        if (*c.LogLine) {
            EXPECT_NE(run.Log.find(c.LogLine), std::string::npos) << run.Log;
        }
        EXPECT_EQ(run.Log.find("QUARNEL_SCREENSHOT_"),
                  *c.LogLine ? run.Log.find(c.LogLine) : std::string::npos)
            << run.Log;
        TScanListContent saved = LoadScanList(dir / "Scanlist.bin");
        ASSERT_EQ(saved.Bookings->Count(), 1) << c.Edit;
        EXPECT_EQ((*saved.Bookings)[0]->End, c.End) << c.Edit;
    }
}

TEST(Program, TerminalModesEndWithoutTouchingTheLock)
{
    TTempDir dir;
    RunQuarnel(dir, {});
    for (const char* arg : {"/i", "-S"}) {
        TRun run = RunQuarnel(dir, {arg});
        EXPECT_EQ(run.ExitCode, 0) << arg;
        struct stat st;
        ASSERT_EQ(::stat((dir / "Scanlist.bin").c_str(), &st), 0);
        EXPECT_NE(st.st_mode & 0200, 0u) << arg;
    }
}

// A read-only installation (a share mounted read-only): no log file can be
// created there. The program says so and ends with an error instead of an
// uncaught abort.
TEST(Program, ReadOnlyInstallationEndsWithAnErrorNotAnAbort)
{
    TTempDir dir;
    const std::filesystem::path mounted = dir / "ro";
    std::filesystem::create_directory(mounted);
    if (::mount(mounted.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a bind mount is not possible here (needs root)";
    if (::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
        0) {
        ::umount(mounted.c_str());
        GTEST_SKIP() << "a read-only remount is not possible here";
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUARNEL_DIR", QString::fromStdString(mounted.string()));
    env.insert("XDG_CONFIG_HOME",
               QString::fromStdString((mounted.parent_path() / "user-config").string()));
    process.setProcessEnvironment(env);
    // The product itself: it ends before any window.
    process.start(QUARNEL_EXE, QStringList{});
    EXPECT_TRUE(process.waitForFinished(30000));
    ::umount(mounted.c_str());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "aborted";
    EXPECT_EQ(process.exitCode(), 1);
    std::string err = process.readAllStandardError().toStdString();
    EXPECT_NE(err.find("Fehler: "), std::string::npos) << err;
    EXPECT_NE(err.find("Read-only file system"), std::string::npos) << err;
}

} // namespace
