// What the window keeps for the user: settings written once a page accepts
// them, the layout per user, the warnings about the ERP data, the sizes of
// the windows.

#include "ErpFixture.h"
#include "GuiTestSupport.h"
#include "booking/Settings.h"
#include "booking/SettingsFile.h"
#include "erp/VordaLoader.h"
#include "gui/common/UserConfiguration.h"
#include "gui/dialogs/AboutBox.h"
#include "gui/dialogs/ExportPreviewForm.h"
#include "gui/dialogs/ManualWindow.h"
#include "gui/dialogs/ProgressForm.h"
#include "gui/dialogs/WhichIniToUseForm.h"
#include "gui/main/LayoutFile.h"
#include "gui/main/Splash.h"
#include "gui/main/StatusBar.h"
#include "gui/settings/TabConfig.h"
#include "gui/settings/TabPausen.h"
#include "gui/terminals/InputTerminalU.h"
#include "gui/terminals/ManualScanU.h"
#include "gui/terminals/ProjektwaehlenU.h"
#include "gui/terminals/TickClock.h"
#include "gui/widgets/TimeEdit.h"
#include "persist/Log.h"
#include "session/Session.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Fixture for the settings and layout tests; each test opens the main window through the inherited
// Open and reads the files it leaves in Dir.
class TSettingsSavingTest : public TWindowTest
{
protected:
    // Reads the whole INI as raw bytes, so the checks below also see its CRLF line ends and can
    // compare before and after byte for byte.
    std::string Ini() const { return ReadFileBytes(Dir / "Quarnel.ini"); }

    // Another window of the desktop takes the focus.
    static std::unique_ptr<QWidget> FocusElsewhere()
    {
        // A top-level widget of its own; the caller holds it, and destroying it (as the first test
        // does with reset) lets the main window take the focus back.
        auto other = std::make_unique<QWidget>();
        other->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(other.get()));
        other->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(other.get()));
        return other;
    }

    // d and n index the same two-level arrays as the session's Pausen, so SetBreak(page, 2, 1, …)
    // later shows up as Pausen[2][1] and as the INI keys starting with P21; the break is also
    // switched on so it is written with enable=1.
    static void SetBreak(TTabPausen& page, int d, int n, QTime start, QTime end)
    {
        page.Start[d][n]->setTime(start);
        page.End[d][n]->setTime(end);
        page.Enable[d][n]->setChecked(true);
    }
};

TEST_F(TSettingsSavingTest, SettingsAreWrittenWhenAPageAcceptsThem)
{
    auto form = Open();
    ShowOn(*form, form->TabPausen());
    const std::string before = Ini();
    TTabPausen& breaks = *form->TabPausen();
    // The page is held as a reference because it is switched away from and back to several times
    // below.
    SetBreak(breaks, 2, 1, QTime(9, 0), QTime(9, 15));
    // Editing alone writes nothing.
    EXPECT_EQ(Ini(), before);

    // Leaving the breaks page is what accepts its values and writes them to the INI.
    form->PageControl1()->setCurrentWidget(form->BookingPage());
    ASSERT_EQ(form->PageControl1()->currentWidget(), form->BookingPage());
    std::string text = Ini();
    // Day 2, break 1 becomes the key prefix P21; times are written as hh:mm:ss and each entry sits
    // between CRLF pairs, so the match cannot hit a longer key such as P211.
    EXPECT_TRUE(Has(text, "\r\nP21S_Time=09:00:00\r\nP21E_Time=09:15:00\r\nP21enable=1\r\n"))
        << text;
    EXPECT_TRUE(Ui.Messages.empty());

    // A change the check refuses keeps the page and the file.
    form->PageControl1()->setCurrentWidget(form->TabPausen());
    // End 09:00 before start 10:00, which the check on leaving the page refuses.
    SetBreak(breaks, 3, 1, QTime(10, 0), QTime(9, 0));
    // Asking for another page while the values are refused leaves the breaks page current and
    // shows a single message.
    form->PageControl1()->setCurrentWidget(form->ArchivePage());
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->TabPausen());
    EXPECT_EQ(Ui.Texts(),
              std::vector<std::string>{"Das Ende der Pause muss nach dem Beginn sein!"});
    EXPECT_EQ(Ini(), text);
    // Losing the focus on that page writes nothing either: its values count
    // once the page is left.
    auto other = FocusElsewhere();
    EXPECT_EQ(Ini(), text);

    // The general page's changes count at once; losing the focus writes them.
    breaks.End[3][1]->setTime(QTime(10, 30));
    // Closing the other window first, so the activation below can succeed.
    other.reset();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Now that the end is 10:30 the check passes and leaving the page writes day 3, break 1 as
    // P31.
    form->PageControl1()->setCurrentWidget(form->TabConfig());
    ASSERT_EQ(form->PageControl1()->currentWidget(), form->TabConfig());
    text = Ini();
    EXPECT_TRUE(Has(text, "\r\nP31S_Time=10:00:00\r\nP31E_Time=10:30:00\r\nP31enable=1\r\n"))
        << text;
    // A value on the general page is kept in the session but not yet in the file, as the next
    // check shows.
    form->TabConfig()->OldItems()->setValue(77);
    EXPECT_FALSE(Has(Ini(), "OldItems=77"));
    other = FocusElsewhere();
    // Makes sure the focus really moved before the file is checked, so a failed check cannot come
    // from the form still being active.
    ASSERT_FALSE(form->isActiveWindow());
    EXPECT_TRUE(Has(Ini(), "\r\nOldItems=77\r\n")) << Ini();
    EXPECT_TRUE(form->close());
}

TEST_F(TSettingsSavingTest, AReadOnlyRunNeverWritesTheSettings)
{
    auto first = Open();
    TRecordingDialogs secondUi;
    // A second window opened while the first one is still open gets read-only mode, which is
    // asserted next.
    auto second = Open(secondUi);
    ASSERT_EQ(second->RunMode(), rmReadOnly);
    const std::string before = Ini();
    // A changed value in the session, which a normal run would write.
    second->Session().Settings().OldItems = 5;
    // Saving in this mode is expected to return an empty string and leave the file byte for byte
    // as it was, also after closing.
    EXPECT_EQ(second->Session().SaveChangedSettings(), "");
    EXPECT_EQ(Ini(), before);
    EXPECT_TRUE(second->close());
    EXPECT_EQ(Ini(), before);
    EXPECT_TRUE(first->close());
}

TEST_F(TSettingsSavingTest, AnUnwritableSettingsFileIsToldOnceAndTriedAgainAtClose)
{
    auto form = Open();
    ShowOn(*form, form->TabPausen());
    const fs::path ini = Dir / "Quarnel.ini";
    const std::string before = Ini();
    // Only read bits are left for owner, group and others, so the next write of the INI fails.
    fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    SetBreak(*form->TabPausen(), 2, 1, QTime(9, 0), QTime(9, 15));
    form->PageControl1()->setCurrentWidget(form->BookingPage());
    // The page is left all the same; the message names the file and why.
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->BookingPage());
    // Exactly one message, even though the page change tried to write.
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Type, TMsgType::Error);
    const std::string& message = Ui.Messages[0].Text;
    // rfind with position 0 is a starts-with check: it yields 0 only when the message begins with
    // this text naming the full path.
    EXPECT_EQ(message.rfind("Die Einstellungen können nicht in \"" + ini.string() +
                                "\" gespeichert werden: ",
                            0),
              0u)
        << message;
    EXPECT_TRUE(Has(message, "schreibgeschützt")) << message;
    EXPECT_TRUE(Has(message, "beim Beenden erneut gespeichert")) << message;
    EXPECT_EQ(Ini(), before);
    // The session keeps the accepted value although the file could not take it; the close below
    // writes it.
    EXPECT_EQ(form->Session().Settings().Pausen[2][1].S_Time, EncodeTime(9, 0, 0));

    // The same failure again is not told again.
    form->PageControl1()->setCurrentWidget(form->TabPausen());
    // A second accepted change hits the same write failure, but the message count stays at one.
    form->TabPausen()->End[2][1]->setTime(QTime(9, 20));
    form->PageControl1()->setCurrentWidget(form->ArchivePage());
    EXPECT_EQ(Ui.Messages.size(), 1u);

    // Writable again: the close writes what the window kept.
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
    // With owner write restored the close writes both the start from the first change and the
    // 09:20 end from the second.
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(Has(Ini(), "\r\nP21S_Time=09:00:00\r\nP21E_Time=09:20:00\r\nP21enable=1\r\n"))
        << Ini();
}

TEST_F(TSettingsSavingTest, AMissingDocumentTableIsAnnouncedOncePerStart)
{
    // Removed before Open so the first load of master data finds no document table.
    fs::remove(Dir / "erp" / "DATEN" / "DOKUMENT.DBF");
    auto form = Open();
    TzeSession& session = form->Session();
    // Documents load in the background; events are processed until the loader reports them done
    // before the problem is read.
    ASSERT_TRUE(ProcessEventsUntil([&] { return session.Documents().DocumentsLoaded(); }));
    std::optional<TzeSession::TDocumentsProblem> problem = session.DocumentsProblem();
    ASSERT_TRUE(problem);
    EXPECT_TRUE(Has(problem->File, "DOKUMENT.DBF")) << problem->File;
    EXPECT_EQ(problem->Reason, "Datei nicht gefunden");
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Type, TMsgType::Warning);
    EXPECT_EQ(Ui.Messages[0].Text, TzeSession::DocumentsProblemText(*problem));
    EXPECT_EQ(Ui.Messages[0].Text.rfind(
                  "ERP-Dokumente fehlen: " + problem->File + " (Datei nicht gefunden).", 0),
              0u);

    // Loaded again (the data directory confirmed again): not told twice.
    session.ReloadMasterData();
    // A reload clears the problem while it runs, and the same problem comes back once loading
    // ends, without a second message.
    EXPECT_FALSE(session.DocumentsProblem()) << "none while loading";
    ASSERT_TRUE(ProcessEventsUntil([&] { return session.Documents().DocumentsLoaded(); }));
    EXPECT_TRUE(session.DocumentsProblem());
    EXPECT_EQ(Ui.Messages.size(), 1u);

    // With the table back, no problem is left to show.
    TErpFixture erp;
    // Writing the fixture creates the document table again with one document, so the next reload
    // finds no problem.
    erp.Personal = {{"1", "Anna", false}};
    erp.Documents = {{"PO01234", "", "Dach", "Klein", false}};
    WriteErpFixture(Dir / "erp", erp);
    session.ReloadMasterData();
    ASSERT_TRUE(ProcessEventsUntil([&] { return session.Documents().DocumentsLoaded(); }));
    EXPECT_FALSE(session.DocumentsProblem());
    EXPECT_TRUE(form->close());
}

// A document table cut short shows what it holds and is announced once,
// with the file and what is missing, and in the status bar in red.
TEST_F(TSettingsSavingTest, ADocumentTableCutShortIsAnnouncedOncePerStart)
{
    // Two documents, so the header of the written table counts 2 records.
    TErpFixture erp;
    erp.Personal = {{"1", "Anna", false}};
    erp.Documents = {{"PO01234", "", "Dach", "Klein", false},
                     {"PO01235", "", "Tor", "Groß", false}};
    WriteErpFixture(Dir / "erp", erp);
    const fs::path table = Dir / "erp" / "DATEN" / "DOKUMENT.DBF";
    const std::string whole = ReadFileBytes(table);
    // Bytes 8–9 and 10–11 are read as little-endian 16-bit numbers, low byte first: for example
    // bytes 0x61 and 0x00 give 97.
    const size_t header =
        static_cast<unsigned char>(whole[8]) | (static_cast<unsigned char>(whole[9]) << 8);
    const size_t record =
        static_cast<unsigned char>(whole[10]) | (static_cast<unsigned char>(whole[11]) << 8);
    // Keeps the header and exactly one record, so the table holds one of the two records its
    // header announces.
    WriteFileBytes(table, whole.substr(0, header + record));
    auto form = Open();
    TzeSession& session = form->Session();
    ASSERT_TRUE(ProcessEventsUntil([&] { return session.Documents().DocumentsLoaded(); }));
    ASSERT_NE(session.Docs(), nullptr);
    // The one complete record is still loaded and shown, and the table does not count as a
    // documents problem; the damage is reported apart from it.
    EXPECT_EQ(session.Docs()->Count(), 1);
    EXPECT_FALSE(session.DocumentsProblem());
    const std::string damage = session.Documents().LoadDamage();
    EXPECT_TRUE(Has(damage, "DOKUMENT.DBF ist beschädigt: der Kopf nennt 2 Datensätze")) << damage;
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Type, TMsgType::Warning);
    EXPECT_EQ(Ui.Messages[0].Command, "ERP-Daten");
    EXPECT_EQ(Ui.Messages[0].Text, TzeSession::DocumentsDamageText(damage));
    bool red = false;
    // ErpText returns the status bar text and sets the flag through the pointer when the text is
    // to be shown in red.
    const QString text = TStatusBar::ErpText(session, &red);
    EXPECT_TRUE(red);
    EXPECT_TRUE(Has(text.toStdString(), "1 Auftrag – " + damage)) << text.toStdString();

    // Loaded again: not told twice; the table whole, nothing is left.
    session.ReloadMasterData();
    ASSERT_TRUE(ProcessEventsUntil([&] { return session.Documents().DocumentsLoaded(); }));
    EXPECT_EQ(Ui.Messages.size(), 1u);
    // The full table restored, so the next reload leaves no damage text and the status bar is no
    // longer red.
    WriteFileBytes(table, whole);
    session.ReloadMasterData();
    ASSERT_TRUE(ProcessEventsUntil([&] { return session.Documents().DocumentsLoaded(); }));
    EXPECT_TRUE(session.Documents().LoadDamage().empty());
    TStatusBar::ErpText(session, &red);
    EXPECT_FALSE(red);
    EXPECT_TRUE(form->close());
}

// A document table that is there but no table is announced like a missing
// one: once, with the file and what is wrong, and in the status bar in red.
TEST_F(TSettingsSavingTest, ADamagedDocumentTableIsAnnouncedOncePerStartWithItsReason)
{
    const fs::path table = Dir / "erp" / "DATEN" / "DOKUMENT.DBF";
    const std::string whole = ReadFileBytes(table);
    // "kein dBase" written below is 10 bytes long, fewer than the 32 the reason names for the
    // header, so loading fails before any record is read.
    const std::string reason =
        "keine lesbare dBase-Tabelle: die Datei hat nur 10 Bytes, der Tabellenkopf braucht 32";
    WriteFileBytes(table, "kein dBase");
    auto form = Open();
    TzeSession& session = form->Session();
    ASSERT_TRUE(ProcessEventsUntil([&] { return session.Documents().DocumentsLoaded(); }));
    // Unlike a table cut short, an unreadable one leaves no documents at all.
    EXPECT_EQ(session.Docs(), nullptr);
    std::optional<TzeSession::TDocumentsProblem> problem = session.DocumentsProblem();
    ASSERT_TRUE(problem);
    EXPECT_TRUE(Has(problem->File, "DOKUMENT.DBF")) << problem->File;
    EXPECT_EQ(problem->Reason, reason);
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Type, TMsgType::Warning);
    EXPECT_EQ(Ui.Messages[0].Command, "ERP-Daten");
    EXPECT_EQ(Ui.Messages[0].Text.rfind(
                  "ERP-Dokumente fehlen: " + problem->File + " (" + reason + ").\r\n", 0),
              0u)
        << Ui.Messages[0].Text;
    // Lets pending events run before the status text is read.
    QCoreApplication::processEvents();
    bool red = false;
    const QString erp = TStatusBar::ErpText(session, &red);
    EXPECT_TRUE(red);
    EXPECT_EQ(erp.toStdString(),
              "ERP-Dokumente fehlen: Kann Datei " + problem->File + " nicht lesen: " + reason);

    // Loaded again: not told twice; the table mended, nothing is left.
    session.ReloadMasterData();
    ASSERT_TRUE(ProcessEventsUntil([&] { return session.Documents().DocumentsLoaded(); }));
    EXPECT_EQ(Ui.Messages.size(), 1u);
    // Restoring the table as the setup wrote it; it holds one document, as the count below shows.
    WriteFileBytes(table, whole);
    session.ReloadMasterData();
    ASSERT_TRUE(ProcessEventsUntil([&] { return session.Documents().DocumentsLoaded(); }));
    EXPECT_FALSE(session.DocumentsProblem());
    ASSERT_NE(session.Docs(), nullptr);
    EXPECT_EQ(session.Docs()->Count(), 1);
    EXPECT_TRUE(form->close());
}

TEST_F(TSettingsSavingTest, AReadOnlyRunKeepsItsLayoutForTheUser)
{
    auto first = Open();
    // The first window runs normally and holds the run, so every later Open in this test is
    // read-only.
    ASSERT_EQ(first->RunMode(), rmNormal);
    TRecordingDialogs secondUi;
    QSize size;
    {
        auto second = Open(secondUi);
        ASSERT_EQ(second->RunMode(), rmReadOnly);
        ShowOn(*second, second->ArchivePage());
        // A size just above the smallest the window allows, so it differs from the default and can
        // be recognised when reopened.
        size = second->minimumSizeHint() + QSize(21, 9);
        second->resize(size);
        // Column 2 of the booking view gets a width of its own, which the reopened window must
        // show again.
        second->BookingPage()->View()->horizontalHeader()->resizeSection(2, 123);
        EXPECT_TRUE(second->close());
    }
    // Kept for the user, not in the installation.
    EXPECT_FALSE(fs::exists(LayoutFile));
    // The layout kept for the user; the ArchivePage is stored under the name TabSheet4, as the
    // next test also relies on.
    std::optional<TWindowLayout> kept = ReadUserLayout();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->ActivePage, "TabSheet4");
    {
        auto third = Open(secondUi);
        ASSERT_EQ(third->RunMode(), rmReadOnly);
        EXPECT_EQ(third->size(), size);
        EXPECT_EQ(third->PageControl1()->currentWidget(), third->ArchivePage());
        EXPECT_EQ(third->BookingPage()->View()->horizontalHeader()->sectionSize(2), 123);
        EXPECT_TRUE(third->close());
    }
    EXPECT_TRUE(first->close());
}

TEST_F(TSettingsSavingTest, TheInstallationsLayoutIsOnlyTheStartOfANewUser)
{
    TWindowLayout installation;
    // The installation's layout file, written before any window is opened.
    installation.Geometry = QRect(10, 10, 640, 480);
    installation.ActivePage = QStringLiteral("TabSheet4");
    ASSERT_TRUE(WriteLayoutFile(LayoutFile, installation));
    const std::string file = ReadFileBytes(LayoutFile);
    {
        auto form = Open();
        // A user without a layout of their own starts from the installation's size and page.
        EXPECT_EQ(form->size(), QSize(640, 480));
        EXPECT_EQ(form->PageControl1()->currentWidget(), form->ArchivePage());
        form->PageControl1()->setCurrentWidget(form->BookingPage());
        EXPECT_TRUE(form->close());
    }
    // Closing did not change the installation's file, yet the next window opens on the page this
    // user left: the user's own layout now wins.
    EXPECT_EQ(ReadFileBytes(LayoutFile), file);
    auto form = Open();
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->BookingPage());
    EXPECT_TRUE(form->close());
}

TEST_F(TSettingsSavingTest, ADamagedUserConfigurationGivesTheDefaultsWithOneLogLine)
{
    QSize defaultSize;
    {
        auto form = Open();
        // The first run's size is the default that the damaged configuration must fall back to.
        defaultSize = form->size();
        form->PageControl1()->setCurrentWidget(form->ArchivePage());
        // Changing page and size makes sure the close writes a user configuration file.
        form->resize(defaultSize - QSize(30, 30));
        EXPECT_TRUE(form->close());
    }
    const QString file = UserConfiguration()->fileName();
    ASSERT_TRUE(QFile::exists(file));
    // Cut off in the middle of a section name.
    WriteFileBytes(file.toStdString(), "[TZeiterfassung_Mainf");
    // The log goes to a file of this test and is set back afterwards, so only this test's lines
    // are searched.
    const fs::path previousLog = LogFilePath();
    const fs::path log = Dir / "damaged.log";
    SetLogFilePath(log);
    CreateLogFile();
    {
        auto form = Open();
        EXPECT_EQ(form->size(), defaultSize);
        EXPECT_EQ(form->PageControl1()->currentIndex(), 0);
        EXPECT_TRUE(form->close());
    }
    SetLogFilePath(previousLog);
    const std::string text = ReadFileBytes(log);
    const std::string line = "Benutzerkonfiguration " + file.toStdString() + " nicht lesbar";
    // The line must occur once: searching again from just after the first hit finds nothing, so
    // the damaged file was reported one time only.
    const size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
    // The next close kept the layout again; the damaged file lies beside.
    EXPECT_TRUE(ReadUserLayout());
    // The damaged file is kept beside under the ".beschaedigt" suffix while a new configuration
    // was written at close.
    EXPECT_TRUE(QFile::exists(file + ".beschaedigt"));
}

// The export folder the user keeps lies in the same configuration and is
// read through the same guard: a damaged file is put aside, not read, and
// the folder is kept again afterwards.
TEST_F(TSettingsSavingTest, TheLastExportFolderIsReadThroughTheDamageGuard)
{
    SetLastExportFolder(QStringLiteral("/srv/export"));
    EXPECT_EQ(LastExportFolder(), "/srv/export");
    const QString file = UserConfiguration()->fileName();
    ASSERT_TRUE(QFile::exists(file));
    // The section header cut short makes the file damaged.
    WriteFileBytes(file.toStdString(), "[Export");
    // Removed first, so a file with that name after the read below can only come from this read.
    QFile::remove(file + ".beschaedigt");
    // A damaged file yields an empty folder instead of a value read from it.
    EXPECT_EQ(LastExportFolder(), "");
    EXPECT_TRUE(QFile::exists(file + ".beschaedigt"));
    SetLastExportFolder(QStringLiteral("/srv/neu"));
    EXPECT_EQ(LastExportFolder(), "/srv/neu");
}

TEST_F(TSettingsSavingTest, WindowsFitA1024By768ScreenAndKeepTheirSize)
{
    auto form = Open();
    // The project window below dereferences Docs(), which is only set once the documents are
    // loaded.
    WaitForDocuments(*form);
    TQtTickClock ticks;
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TAboutBox>());
    windows.push_back(std::make_unique<TwhichIniToUseForm>(
        "Bitte Konfigurationsdatei wählen", "Sehr geehrter Anwender,", "vorhandene INI Dateien",
        std::vector<std::string>{"a.ini", "b.ini"}));
    windows.push_back(std::make_unique<TProgressForm>());
    windows.push_back(std::make_unique<Tsplash>());
    windows.push_back(std::make_unique<TProjektwaehlenform>(*form->Session().Docs()));
    windows.push_back(std::make_unique<TInputTerminalForm>(form->Session(), Ui));
    windows.push_back(std::make_unique<TManualScanForm>(form->Session(), Ui, ticks));
    windows.push_back(std::make_unique<TExportPreviewForm>(form->Session(), Files));
    for (const auto& window : windows) {
        window->ensurePolished();
        // The size a window really takes is at least its minimum size hint, so both are taken
        // together before the bounds are checked.
        const QSize size = window->size().expandedTo(window->minimumSizeHint());
        EXPECT_LE(size.width(), 1024) << window->metaObject()->className();
        EXPECT_LE(size.height(), 768) << window->metaObject()->className();
    }
    // The main window's default is bounded by 1024×768 whatever the screen.
    EXPECT_LE(form->width(), 1024);
    EXPECT_LE(form->height(), 768);
    // The size given to the preview, read back from a second preview with the same parent.
    QSize kept;
    {
        TExportPreviewForm preview(form->Session(), Files, form.get());
        EXPECT_LE(preview.width(), 1024);
        EXPECT_LE(preview.height(), 768);
        kept = QSize(600, 400);
        preview.show();
        // Resized after show, so the size it is closed with is the one the next preview must start
        // with.
        preview.resize(kept);
        preview.close();
    }
    TExportPreviewForm again(form->Session(), Files, form.get());
    EXPECT_EQ(again.size(), kept);

    // The other windows and dialogs keep theirs as well, each its own.
    struct
    {
        // Shown in the failure trace of the loop below.
        const char* Name;
        // Builds a fresh window each time it is called, so a window and its reopened one are
        // separate objects.
        std::function<std::unique_ptr<QWidget>()> Make;
    } sized[] = {
        {"info", [] { return std::make_unique<TAboutBox>(); }},
        {"ini choice",
         [] {
             return std::make_unique<TwhichIniToUseForm>(
                 "Bitte Konfigurationsdatei wählen", "Sehr geehrter Anwender,",
                 "vorhandene INI Dateien", std::vector<std::string>{"a.ini", "b.ini"});
         }},
        {"progress", [] { return std::make_unique<TProgressForm>(); }},
        {"manual", [this] { return std::make_unique<TManualWindow>(Dir / "missing-manual.md"); }},
        {"input terminal",
         [&] { return std::make_unique<TInputTerminalForm>(form->Session(), Ui); }},
        {"scan terminal",
         [&] { return std::make_unique<TManualScanForm>(form->Session(), Ui, ticks); }},
    };
    // Grows by 13 per window: the first gets 13 more than its minimum, the second 26, and so on.
    int grow = 0;
    for (const auto& w : sized) {
        SCOPED_TRACE(w.Name);
        QSize wanted;
        {
            std::unique_ptr<QWidget> window = w.Make();
            const QSize first = window->size();
            EXPECT_LE(first.width(), 1024);
            EXPECT_LE(first.height(), 768);
            // A size of its own for each window (none takes another's),
            // other than its first and within the screen, which bounds
            // what is kept.
            grow += 13;
            // At least 200×100 and at least the window's own minimum: a hint of 180×90 with no
            // minimum gives 200×100, plus 13 for the first window, 213×113.
            wanted = window->minimumSizeHint()
                         .expandedTo(window->minimumSize())
                         .expandedTo(QSize(200, 100)) +
                     QSize(grow, grow);
            ASSERT_NE(wanted, first);
            // The wanted size must fit the screen's available area, so it is kept as it was set.
            ASSERT_TRUE(window->screen()->availableGeometry().contains(QRect(QPoint(), wanted)));
            window->show();
            window->resize(wanted);
            // Lets the resize take effect before its size is compared.
            QCoreApplication::processEvents();
            ASSERT_EQ(window->size(), wanted);
            // Hidden as a dialog's end hides it (the manual deletes
            // itself on close).
            window->hide();
        }
        // A new window of the same kind must start with the size the earlier one was left at.
        std::unique_ptr<QWidget> reopened = w.Make();
        EXPECT_EQ(reopened->size(), wanted);
        reopened->hide();
    }
    EXPECT_TRUE(form->close());
}

} // namespace
