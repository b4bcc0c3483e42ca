// The settings pages of the main window: what they show, what they write
// into the settings and when, their checks on leaving, and the commands of
// the general page.

#include "ErpFixture.h"
#include "GuiTestSupport.h"
#include "booking/MasterData.h"
#include "booking/Settings.h"
#include "booking/SettingsFile.h"
#include "booking/ZePersonalScanner.h"
#include "gui/settings/TabConfig.h"
#include "gui/settings/TabKernarbeitszeit.h"
#include "gui/settings/TabPausen.h"
#include "gui/views/RecordView.h"
#include "gui/widgets/TimeEdit.h"
#include "session/Session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The pages' error texts, compared word for word with the recorded messages, so any change to a
// page's wording must be made here too.
const char* const EndBeforeBegin = "Das Ende der Pause muss nach dem Beginn sein!";
const char* const LunchTooEarly =
    "Die Mittagspause kann nicht beginnen, bevor die Frühstückspause endet!";
const char* const CoffeeAfterBreakfast =
    "Die Kaffeepause kann nicht beginnen, bevor die Frühstückspause endet!";
const char* const CoffeeAfterLunch =
    "Die Kaffeepause kann nicht beginnen, bevor die Mittagspause endet!";
const char* const CoreTimeOrder = "Der Beginn der Kernarbeitszeit muss vor dem Ende sein!";
const char* const Karenz = "Bitte geben Sie die Karenzzeit als ganze Zahl von Minuten ein!";

// Builds a time of day with zero seconds. The tests compare settings times with EXPECT_DOUBLE_EQ,
// so a stored time matches only if it has exactly this hour and minute and no seconds.
TDateTime T(int hour, int minute)
{
    return EncodeTime(hour, minute, 0);
}

// Short form for the QTime values in the case tables, which set the page's time fields.
QTime Q(int hour, int minute)
{
    return QTime(hour, minute);
}

// Open, ShowOn, Ui, Dir and Files, used unqualified in the tests below, come from TWindowTest; Ui
// records each message box and hands out queued answers.
class TSettingsPagesTest : public TWindowTest
{
protected:
    // Every break switched off with empty times.
    static void ClearBreaks(TTabPausen& page)
    {
        // Days run from 1 to 7 and breaks from 1 to 3, so both array indexes start at 1. The
        // switch is turned off before the times are cleared, and the next test relies on this
        // leaving every time field disabled.
        for (int d = 1; d <= 7; ++d)
            for (int n = 1; n <= 3; ++n) {
                page.Enable[d][n]->setChecked(false);
                page.Start[d][n]->setTime(QTime(0, 0));
                page.End[d][n]->setTime(QTime(0, 0));
            }
    }
    // The times are set first and the switch last, so the break is switched on only once both
    // times already hold the wanted values.
    static void SetBreak(TTabPausen& page, int d, int n, bool on, QTime start, QTime end)
    {
        page.Start[d][n]->setTime(start);
        page.End[d][n]->setTime(end);
        page.Enable[d][n]->setChecked(on);
    }
    // Types text into a line edit as a user would and ends with Return.
    static void Type(QLineEdit* field, const QString& text)
    {
        // selectAll makes the typed text replace the old content. Return is what commits it: the
        // tests read the settings right after Type and expect the new value there.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

} // namespace

// Each case starts from a cleared page and empty settings, enters its breaks and runs the check
// once. A passing case must write every given break. A refused case must give exactly one error
// and focus the named field. Field names follow "P", day, break, then S for start or E for end.
TEST_F(TSettingsPagesTest, BreakCheckTakesValidBreaksAndRefusesTheFirstFault)
{
    struct TBreak
    {
        int Day, Break;
        bool On;
        QTime Start, End;
    };
    struct TCase
    {
        const char* Name;
        std::vector<TBreak> Breaks;
        const char* Message; // none: passes
        const char* Focus;   // the field focused after a refusal
    };
    // The cases trace the rules. An end equal to the begin is refused (9:00–9:00), while 9:01
    // passes. Lunch may start exactly at breakfast's end but not one minute earlier. Coffee is
    // checked against breakfast even when lunch is off.
    const std::vector<TCase> cases = {
        {"empty break", {{1, 1, true, Q(9, 0), Q(9, 0)}}, EndBeforeBegin, "P11E"},
        {"one minute", {{1, 1, true, Q(9, 0), Q(9, 1)}}, nullptr, nullptr},
        {"end before begin", {{4, 2, true, Q(12, 30), Q(12, 0)}}, EndBeforeBegin, "P42E"},
        {"switched on with empty fields", {{7, 1, true, Q(0, 0), Q(0, 0)}}, EndBeforeBegin, "P71E"},
        {"lunch where breakfast ends",
         {{1, 1, true, Q(9, 0), Q(9, 15)}, {1, 2, true, Q(9, 15), Q(9, 45)}},
         nullptr,
         nullptr},
        {"lunch a minute early",
         {{1, 1, true, Q(9, 0), Q(9, 15)}, {1, 2, true, Q(9, 14), Q(9, 45)}},
         LunchTooEarly,
         "P12S"},
        {"coffee during breakfast, no lunch",
         {{3, 1, true, Q(9, 0), Q(9, 15)},
          {3, 2, false, Q(8, 0), Q(8, 30)},
          {3, 3, true, Q(9, 10), Q(9, 20)}},
         CoffeeAfterBreakfast,
         "P33S"},
        {"coffee during lunch",
         {{5, 2, true, Q(12, 0), Q(12, 30)}, {5, 3, true, Q(12, 15), Q(12, 40)}},
         CoffeeAfterLunch,
         "P53S"},
        // The day's last start field is the one of its highest break.
        {"lunch early with coffee later",
         {{2, 1, true, Q(9, 0), Q(9, 15)},
          {2, 2, true, Q(9, 10), Q(9, 40)},
          {2, 3, true, Q(15, 0), Q(15, 15)}},
         LunchTooEarly,
         "P23S"},
        {"switched-off break is not checked",
         {{6, 1, false, Q(10, 0), Q(9, 0)}, {6, 2, true, Q(8, 0), Q(8, 30)}},
         nullptr,
         nullptr},
        {"fault on a later day",
         {{1, 1, true, Q(9, 0), Q(9, 15)}, {6, 3, true, Q(15, 0), Q(14, 0)}},
         EndBeforeBegin,
         "P63E"},
    };

    auto form = Open();
    ShowOn(*form, form->TabPausen());
    TTabPausen& page = *form->TabPausen();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearBreaks(page);
        // Without this, focus left on a field by an earlier case could make the focus check pass
        // without the check having moved it.
        page.btnMon2Sun()->setFocus(); // away from every field that can be named
        // Clearing the settings makes the check after the loop depend only on the last case, which
        // writes day 1 before it refuses day 6.
        form->Session().Settings().Pausen = {};
        for (const TBreak& b : c.Breaks)
            SetBreak(page, b.Day, b.Break, b.On, b.Start, b.End);
        Ui.Messages.clear();

        // Returns whether every switched-on break passed, and writes the page's breaks into
        // Settings().Pausen as it goes.
        const bool passed = page.CheckAndApplyBreaks();

        const auto& pausen = form->Session().Settings().Pausen;
        if (!c.Message) {
            EXPECT_TRUE(passed);
            EXPECT_TRUE(Ui.Messages.empty());
            // Switched-off breaks are written too. For example, day 6's breakfast in "switched-off
            // break is not checked" must be stored as off, 10:00 to 9:00, even though its end
            // comes before its begin.
            for (const TBreak& b : c.Breaks) {
                const auto& p = pausen[b.Day][b.Break];
                EXPECT_EQ(p.Enable, b.On) << b.Day << b.Break;
                EXPECT_DOUBLE_EQ(p.S_Time, T(b.Start.hour(), b.Start.minute()));
                EXPECT_DOUBLE_EQ(p.E_Time, T(b.End.hour(), b.End.minute()));
            }
            continue;
        }
        EXPECT_FALSE(passed);
        // Exactly one message shows that the check stops at the first fault instead of collecting
        // all of them.
        ASSERT_EQ(Ui.Messages.size(), 1u);
        EXPECT_EQ(Ui.Messages[0].Text, c.Message);
        EXPECT_EQ(Ui.Messages[0].Type, TMsgType::Error);
        EXPECT_EQ(Ui.Messages[0].Buttons, TMsgButtons::Ok);
        // Titled with the page: "Quarnel – Pausenzeiten".
        EXPECT_EQ(Ui.Messages[0].Command, "Pausenzeiten");
        ASSERT_TRUE(form->focusWidget());
        // The refusal must move focus to the faulty field, named by its objectName.
        EXPECT_EQ(form->focusWidget()->objectName().toStdString(), c.Focus);
    }

    // Entries of the days before a fault stay written.
    EXPECT_TRUE(form->Session().Settings().Pausen[1][1].Enable);
    // From the last case: day 1's breakfast, 9:00 to 9:15, was written before day 6's coffee
    // (15:00 to 14:00) was refused.
    EXPECT_DOUBLE_EQ(form->Session().Settings().Pausen[1][1].E_Time, T(9, 15));
}

TEST_F(TSettingsPagesTest, BreakBoxesSwitchTheirFieldsAndMondayIsCopied)
{
    auto form = Open();
    ShowOn(*form, form->TabPausen());
    TTabPausen& page = *form->TabPausen();
    ClearBreaks(page);
    for (int d = 1; d <= 7; ++d)
        for (int n = 1; n <= 3; ++n) {
            EXPECT_FALSE(page.Start[d][n]->isEnabled());
            EXPECT_FALSE(page.End[d][n]->isEnabled());
        }
    // Clicking the switch of Thursday's lunch enables only that break's two fields. Thursday's
    // breakfast, for example, stays disabled.
    QTest::mouseClick(page.Enable[4][2], Qt::LeftButton);
    EXPECT_TRUE(page.Start[4][2]->isEnabled());
    EXPECT_TRUE(page.End[4][2]->isEnabled());
    EXPECT_FALSE(page.Start[4][1]->isEnabled());

    // Monday: breakfast on, lunch off with times, coffee on.
    SetBreak(page, 1, 1, true, Q(9, 0), Q(9, 15));
    SetBreak(page, 1, 2, false, Q(12, 0), Q(12, 30));
    SetBreak(page, 1, 3, true, Q(15, 0), Q(15, 10));
    // Tuesday's lunch is on and must follow Monday's switched-off one.
    SetBreak(page, 2, 2, true, Q(11, 0), Q(11, 45));
    SetBreak(page, 6, 1, true, Q(10, 0), Q(10, 20));
    const auto before = form->Session().Settings().Pausen;

    // Checks that day d equals Monday in times and switches, and that each break's time fields are
    // enabled exactly when its switch is on.
    auto expectMonday = [&](int d) {
        SCOPED_TRACE(d);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(page.Start[d][n]->time(), page.Start[1][n]->time());
            EXPECT_EQ(page.End[d][n]->time(), page.End[1][n]->time());
            EXPECT_EQ(page.Enable[d][n]->isChecked(), page.Enable[1][n]->isChecked());
            EXPECT_EQ(page.Start[d][n]->isEnabled(), page.Enable[1][n]->isChecked());
            EXPECT_EQ(page.End[d][n]->isEnabled(), page.Enable[1][n]->isChecked());
        }
    };

    QTest::mouseClick(page.btnMon2Fri(), Qt::LeftButton);
    for (int d = 2; d <= 5; ++d)
        expectMonday(d);
    // Tuesday's lunch was switched on, but after the copy it is off like Monday's, so its fields
    // are disabled.
    EXPECT_FALSE(page.Start[2][2]->isEnabled());
    // Saturday keeps its own 10:00 breakfast and Sunday stays off, because this button copies only
    // to days 2 to 5.
    EXPECT_TRUE(page.Enable[6][1]->isChecked());
    EXPECT_EQ(page.Start[6][1]->time(), Q(10, 0));
    EXPECT_FALSE(page.Enable[7][1]->isChecked());
    // The copied breaks are valid: the settings follow the page at once.
    EXPECT_EQ(form->Session().Settings().Pausen[2][1].Enable, page.Enable[2][1]->isChecked());
    (void)before;

    QTest::mouseClick(page.btnMon2Sun(), Qt::LeftButton);
    for (int d = 2; d <= 7; ++d)
        expectMonday(d);

    // Leaving the page takes the copies over.
    form->PageControl1()->setCurrentWidget(form->BookingPage());
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->BookingPage());
    const auto& pausen = form->Session().Settings().Pausen;
    for (int d = 1; d <= 7; ++d) {
        EXPECT_TRUE(pausen[d][1].Enable);
        EXPECT_FALSE(pausen[d][2].Enable);
        EXPECT_TRUE(pausen[d][3].Enable);
        EXPECT_DOUBLE_EQ(pausen[d][3].E_Time, T(15, 10));
    }
    // No message appears: breakfast ends at 9:15, lunch is off and so not checked, and coffee
    // starts at 15:00.
    EXPECT_TRUE(Ui.Messages.empty());
}

TEST_F(TSettingsPagesTest, InvalidBreakRefusesThePageChangeAndTheClose)
{
    auto form = Open();
    ShowOn(*form, form->TabPausen());
    TTabPausen& page = *form->TabPausen();
    // A break that ends at its begin, 9:00 to 9:00, is refused with EndBeforeBegin.
    SetBreak(page, 1, 1, true, Q(9, 0), Q(9, 0));

    // Asking for the archive page is refused: the break page stays current, one error is shown and
    // focus goes to the faulty end field.
    form->PageControl1()->setCurrentWidget(form->ArchivePage());
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->TabPausen());
    EXPECT_EQ(Ui.Texts(), std::vector<std::string>{EndBeforeBegin});
    EXPECT_EQ(form->focusWidget(), page.End[1][1]);

    // Moving focus away first proves that the refused close focuses the end field again.
    page.btnMon2Sun()->setFocus();
    // The close is refused too. The window stays visible, the data file stays locked, and the same
    // message is shown a second time.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(IsDataFileLocked(Dir.Path()));
    EXPECT_EQ(Ui.Texts(), (std::vector<std::string>{EndBeforeBegin, EndBeforeBegin}));
    EXPECT_EQ(form->focusWidget(), page.End[1][1]);

    // 9:30 makes the break valid, so the next close goes through and writes the settings file.
    page.End[1][1]->setTime(Q(9, 30));
    EXPECT_TRUE(form->close());
    TzeSettings saved;
    // The saved file, read back, holds the break as it was corrected on the page.
    LoadSettings(saved, Dir.Path(), Ui);
    EXPECT_TRUE(saved.Pausen[1][1].Enable);
    EXPECT_DOUBLE_EQ(saved.Pausen[1][1].S_Time, T(9, 0));
    EXPECT_DOUBLE_EQ(saved.Pausen[1][1].E_Time, T(9, 30));
}

// The box "Pausen anteilig abziehen" shows the setting and is saved with
// the breaks.
TEST_F(TSettingsPagesTest, PausenAnteiligIsSavedWithTheBreaks)
{
    auto form = Open();
    ShowOn(*form, form->TabPausen());
    // The box is looked up by its objectName. Its accessible name and its text are both expected
    // to be the German label, and it starts unchecked.
    auto* box = form->TabPausen()->findChild<QCheckBox*>(QStringLiteral("chkPausenAnteilig"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Pausen anteilig abziehen"));
    EXPECT_EQ(box->text(), QStringLiteral("Pausen anteilig abziehen"));
    EXPECT_FALSE(box->isChecked());
    box->setChecked(true);
    // Closing the window writes the box's state to the settings file along with the breaks.
    EXPECT_TRUE(form->close());
    TzeSettings saved;
    LoadSettings(saved, Dir.Path(), Ui);
    EXPECT_TRUE(saved.PausenAnteilig);
}

// Each case sets the core time on one day plus the tolerance and rounding fields, runs the check
// once, and then checks what was written.
TEST_F(TSettingsPagesTest, CoreTimeCheckTakesSwitchedOnGroupsOnly)
{
    struct TCase
    {
        const char* Name;
        bool CoreOn;
        int Day;
        QTime Begin, End;
        const char* Karenz;
        bool RoundOn;
        const char* KarenzStart;
        const char* KarenzStop;
        const char* Message; // none: passes
        const char* Focus;
    };
    // Worked rules: a core time beginning at 0:00 is not checked, so 0:00–0:00 passes while
    // 7:00–7:00 is refused. A tolerance must be a whole number of minutes once trimmed (" 10 "
    // gives 10), so "5 min", "" and "-5" are refused. A switched-off group is not checked at all.
    const std::vector<TCase> cases = {
        {"from midnight, not checked", true, 1, Q(0, 0), Q(0, 0), "5", false, "", "", nullptr,
         nullptr},
        {"from midnight to morning", true, 1, Q(0, 0), Q(7, 0), "5", false, "", "", nullptr,
         nullptr},
        {"ends before it begins", true, 2, Q(16, 0), Q(7, 0), "5", false, "", "", CoreTimeOrder,
         "dtpKernarbeitszeitStart2"},
        {"ends when it begins", true, 7, Q(7, 0), Q(7, 0), "5", false, "", "", CoreTimeOrder,
         "dtpKernarbeitszeitStart7"},
        {"day shift", true, 3, Q(7, 0), Q(16, 0), " 10 ", false, "", "", nullptr, nullptr},
        {"tolerance with a unit", true, 3, Q(7, 0), Q(16, 0), "5 min", false, "", "", Karenz,
         "edKarenzzeit"},
        {"tolerance empty", true, 3, Q(7, 0), Q(16, 0), "", false, "", "", Karenz, "edKarenzzeit"},
        {"negative tolerance", true, 3, Q(7, 0), Q(16, 0), "-5", false, "", "", Karenz,
         "edKarenzzeit"},
        {"switched off, nothing checked", false, 2, Q(16, 0), Q(7, 0), "x", false, "y", "z",
         nullptr, nullptr},
        {"rounding tolerance at the start", false, 1, Q(0, 0), Q(0, 0), "", true, "2,5", "5",
         Karenz, "edRundenkarenzStart"},
        {"rounding tolerance at the stop", false, 1, Q(0, 0), Q(0, 0), "", true, "3", "", Karenz,
         "edRundenKarenzStop"},
        {"rounding", false, 1, Q(0, 0), Q(0, 0), "", true, "3", "7", nullptr, nullptr},
    };

    auto form = Open();
    ShowOn(*form, form->TabKernarbeitszeit());
    TTabKernarbeitszeit& page = *form->TabKernarbeitszeit();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TzeSettings& settings = form->Session().Settings();
        // The marked values 99, 98 and 97 let the checks below tell values the check left alone
        // from values it wrote.
        settings.Kernarbeitszeit = {};
        settings.Kernarbeitszeit.Karenz = 99;
        settings.RoundFirstAndLast = {};
        settings.RoundFirstAndLast.KarenzzeitStart = 98;
        settings.RoundFirstAndLast.KarenzzeitStop = 97;
        const TzeSettings before = settings;
        // Every other day is reset to 0:00–0:00, which passes because its begin is midnight, so
        // only c.Day decides the result.
        for (int d = 1; d <= 7; ++d) {
            page.dtpKernarbeitszeitStart[d]->setTime(Q(0, 0));
            page.dtpKernarbeitszeitEnde[d]->setTime(Q(0, 0));
        }
        // The switches enable and disable their groups, as the two checks after the fields are
        // filled show.
        page.cbKernarbeitszeit()->setChecked(c.CoreOn);
        page.dtpKernarbeitszeitStart[c.Day]->setTime(c.Begin);
        page.dtpKernarbeitszeitEnde[c.Day]->setTime(c.End);
        page.edKarenzzeit()->setText(QString::fromUtf8(c.Karenz));
        // With the core time on, this box must be written as core.Runden = true. With it off,
        // Runden stays at the false left by the reset.
        page.cbRunde()->setChecked(true);
        page.cbRoundFirstAndLast()->setChecked(c.RoundOn);
        page.cbRundenaufStart()->setCurrentIndex(0);
        // Picking indexes 0 and 4 lets a switched-on rounding group be seen writing them as
        // RoundToStart 0 and RoundToStop 4.
        page.cbRundenAufStop()->setCurrentIndex(4);
        page.edRundenkarenzStart()->setText(QString::fromUtf8(c.KarenzStart));
        page.edRundenKarenzStop()->setText(QString::fromUtf8(c.KarenzStop));
        EXPECT_EQ(page.gbKernarbeitszeit()->isEnabled(), c.CoreOn);
        EXPECT_EQ(page.gbRoundFirstAndLast()->isEnabled(), c.RoundOn);
        // Moves focus onto the switch, so a refusal must be seen moving it to the named field.
        page.cbKernarbeitszeit()->setFocus();
        Ui.Messages.clear();

        const bool passed = page.CheckAndApplyCoreTime();

        const auto& core = settings.Kernarbeitszeit;
        const auto& round = settings.RoundFirstAndLast;
        // The core switch is written in every case, refused ones included.
        EXPECT_EQ(core.Enabled, c.CoreOn);
        if (c.Message) {
            EXPECT_FALSE(passed);
            ASSERT_EQ(Ui.Messages.size(), 1u);
            EXPECT_EQ(Ui.Messages[0].Text, c.Message);
            EXPECT_EQ(Ui.Messages[0].Type, TMsgType::Error);
            // Titled with the page: "Quarnel – Kernarbeitszeit".
            EXPECT_EQ(Ui.Messages[0].Command, "Kernarbeitszeit");
            ASSERT_TRUE(form->focusWidget());
            EXPECT_EQ(form->focusWidget()->objectName().toStdString(), c.Focus);
            continue;
        }
        EXPECT_TRUE(passed);
        EXPECT_TRUE(Ui.Messages.empty());
        if (c.CoreOn) {
            EXPECT_DOUBLE_EQ(core.Beginn[c.Day], T(c.Begin.hour(), c.Begin.minute()));
            EXPECT_DOUBLE_EQ(core.Ende[c.Day], T(c.End.hour(), c.End.minute()));
            // The stored tolerance is the trimmed text read as a number: " 10 " becomes 10.
            EXPECT_EQ(core.Karenz, QString::fromUtf8(c.Karenz).trimmed().toInt());
            EXPECT_TRUE(core.Runden);
        } else {
            // The group's earlier values stay.
            EXPECT_EQ(core.Beginn, before.Kernarbeitszeit.Beginn);
            EXPECT_EQ(core.Ende, before.Kernarbeitszeit.Ende);
            // 99 is the marked value set before the check, so the tolerance of a switched-off
            // group is left untouched.
            EXPECT_EQ(core.Karenz, 99);
            EXPECT_FALSE(core.Runden);
        }
        EXPECT_EQ(round.Enabled, c.RoundOn);
        if (c.RoundOn) {
            EXPECT_EQ(round.RoundToStart, 0);
            EXPECT_EQ(round.RoundToStop, 4);
            EXPECT_EQ(round.KarenzzeitStart, 3);
            EXPECT_EQ(round.KarenzzeitStop, 7);
        } else {
            // A switched-off rounding group keeps the 2 left by the reset, not the page's indexes
            // 0 and 4, and keeps the marked tolerances 98 and 97.
            EXPECT_EQ(round.RoundToStart, 2);
            EXPECT_EQ(round.RoundToStop, 2);
            EXPECT_EQ(round.KarenzzeitStart, 98);
            EXPECT_EQ(round.KarenzzeitStop, 97);
        }
    }
}

TEST_F(TSettingsPagesTest, PagesShowTheLoadedSettingsWithTheirSwitches)
{
    TzeSettings settings;
    // The settings are saved to the file before Open, so the pages must show what was loaded from
    // it.
    LoadSettings(settings, Dir.Path(), Ui);
    settings.ProjectNumberFormat = "nnnnn/jj";
    settings.OldItems = 45;
    settings.AutoReadManual = false;
    settings.AutoReadInterval = 77;
    settings.LohnartErfassen = false;
    settings.TimeScanStart = true;
    settings.KommenScan = "KOMMEN";
    settings.Pausen[3][2] = {true, T(12, 0), T(12, 30)};
    settings.Pausen[4][1] = {false, T(9, 0), T(9, 15)};
    settings.Kernarbeitszeit.Enabled = false;
    settings.Kernarbeitszeit.Beginn[2] = T(7, 0);
    settings.Kernarbeitszeit.Ende[2] = T(16, 30);
    settings.Kernarbeitszeit.Karenz = 12;
    settings.RoundFirstAndLast.Enabled = true;
    settings.RoundFirstAndLast.RoundToStart = 1;
    settings.RoundFirstAndLast.RoundToStop = 3;
    settings.RoundFirstAndLast.KarenzzeitStop = 8;
    SaveSettings(settings, Dir.Path());

    auto form = Open();
    TTabConfig& config = *form->TabConfig();
    EXPECT_EQ(config.edVordaDataPath()->text().toStdString(), settings.VordaDataPath);
    EXPECT_EQ(config.edPnrFormat()->text(), "nnnnn/jj");
    EXPECT_EQ(config.OldItems()->value(), 45);
    EXPECT_FALSE(config.cbAutoReadManual()->isChecked());
    EXPECT_EQ(config.edAutoReadInterval()->value(), 77);
    // The interval field is disabled because AutoReadManual was saved as false.
    EXPECT_FALSE(config.edAutoReadInterval()->isEnabled());
    EXPECT_FALSE(config.cbLohnarterfassen()->isChecked());
    EXPECT_TRUE(config.cbKostenstelleErfassen()->isChecked());
    EXPECT_TRUE(config.cbTimeScanStart()->isChecked());
    EXPECT_FALSE(config.cbDontExportToday()->isChecked());
    EXPECT_EQ(config.edKommenScan()->text(), "KOMMEN");

    TTabPausen& breaks = *form->TabPausen();
    EXPECT_TRUE(breaks.Enable[3][2]->isChecked());
    EXPECT_TRUE(breaks.Start[3][2]->isEnabled());
    EXPECT_EQ(breaks.End[3][2]->time(), Q(12, 30));
    EXPECT_FALSE(breaks.Enable[4][1]->isChecked());
    EXPECT_FALSE(breaks.Start[4][1]->isEnabled());
    EXPECT_EQ(breaks.Start[4][1]->time(), Q(9, 0));

    TTabKernarbeitszeit& core = *form->TabKernarbeitszeit();
    EXPECT_FALSE(core.cbKernarbeitszeit()->isChecked());
    // The core group is disabled because its switch is off, yet its fields still show the stored
    // 7:00 to 16:30.
    EXPECT_FALSE(core.gbKernarbeitszeit()->isEnabled());
    EXPECT_EQ(core.dtpKernarbeitszeitStart[2]->time(), Q(7, 0));
    EXPECT_EQ(core.dtpKernarbeitszeitEnde[2]->time(), Q(16, 30));
    EXPECT_EQ(core.edKarenzzeit()->text(), "12");
    EXPECT_TRUE(core.cbRoundFirstAndLast()->isChecked());
    EXPECT_TRUE(core.gbRoundFirstAndLast()->isEnabled());
    // The stored rounding indexes select list entries: 1 shows "Halbe Stunde" and 3 shows "10
    // Minuten". The list is not editable, so only its entries can be chosen.
    EXPECT_EQ(core.cbRundenaufStart()->currentText(), "Halbe Stunde");
    EXPECT_EQ(core.cbRundenAufStop()->currentText(), "10 Minuten");
    EXPECT_EQ(core.edRundenKarenzStop()->text(), "8");
    EXPECT_FALSE(core.cbRundenaufStart()->isEditable());
}

TEST_F(TSettingsPagesTest, ChangedFieldsReachTheSettingsAndQuarnelIni)
{
    auto form = Open();
    ShowOn(*form, form->TabConfig());
    TTabConfig& config = *form->TabConfig();
    const TzeSettings& settings = form->Session().Settings();
    const bool timerWasActive = form->AutoReadTimer()->isActive();

    // Each committed text lands in the session's settings at once, without leaving the page.
    Type(config.edPnrFormat(), "nnnnn/jj");
    EXPECT_EQ(settings.ProjectNumberFormat, "nnnnn/jj");
    Type(config.edKommenScan(), "K0MMEN");
    EXPECT_EQ(settings.KommenScan, "K0MMEN");
    // A spin box value is taken as soon as it changes.
    config.OldItems()->setValue(60);
    EXPECT_EQ(settings.OldItems, 60);
    config.cbAutoReadManual()->setChecked(true);
    config.edAutoReadInterval()->setValue(25);
    EXPECT_EQ(settings.AutoReadInterval, 25);
    // Each box is clicked once. Afterwards the first five settings read false and the last two
    // read true.
    for (QCheckBox* box :
         {config.cbLohnarterfassen(), config.cbKostenstelleErfassen(),
          config.cbBuchungstexterfassen(), config.cbKostenarterfassen(), config.cbTreeDropdown(),
          config.cbTimeScanStart(), config.cbDontExportToday()})
        box->click();
    EXPECT_FALSE(settings.LohnartErfassen);
    EXPECT_FALSE(settings.KostenstelleErfassen);
    EXPECT_FALSE(settings.BuchungstextErfassen);
    EXPECT_FALSE(settings.KostenartErfassen);
    EXPECT_FALSE(settings.TreeDropDown);
    EXPECT_TRUE(settings.TimeScanStart);
    EXPECT_TRUE(settings.DontExportToday);
    // The pick-up's settings act at the next start only.
    EXPECT_TRUE(settings.AutoReadManual);
    // The running state of the pick-up timer does not follow the switch while the window is open.
    EXPECT_EQ(form->AutoReadTimer()->isActive(), timerWasActive);

    // Core times reach the settings as soon as the page holds valid ones,
    // without leaving it.
    form->PageControl1()->setCurrentWidget(form->TabKernarbeitszeit());
    TTabKernarbeitszeit& core = *form->TabKernarbeitszeit();
    core.cbKernarbeitszeit()->setChecked(true);
    core.dtpKernarbeitszeitStart[1]->setTime(Q(7, 0));
    core.dtpKernarbeitszeitEnde[1]->setTime(Q(16, 0));
    // setText without Return is enough here: the page takes the core time as soon as its fields
    // change.
    core.edKarenzzeit()->setText("15");
    EXPECT_TRUE(settings.Kernarbeitszeit.Enabled);
    EXPECT_DOUBLE_EQ(settings.Kernarbeitszeit.Beginn[1], T(7, 0));
    // An invalid tolerance is not taken; the valid values stay.
    core.edKarenzzeit()->setText("x");
    EXPECT_EQ(settings.Kernarbeitszeit.Karenz, 15);
    core.edKarenzzeit()->setText("15");
    // Leaving the page runs the check again, and it keeps the valid values.
    form->PageControl1()->setCurrentWidget(form->BookingPage());
    EXPECT_TRUE(settings.Kernarbeitszeit.Enabled);
    EXPECT_DOUBLE_EQ(settings.Kernarbeitszeit.Beginn[1], T(7, 0));

    // Switched off again: the group keeps the values it had while on.
    form->PageControl1()->setCurrentWidget(form->TabKernarbeitszeit());
    core.cbKernarbeitszeit()->setChecked(false);
    // A time changed while the group is off is not taken, so 7:00 is saved for Monday, not 8:00.
    core.dtpKernarbeitszeitStart[1]->setTime(Q(8, 0));
    EXPECT_TRUE(form->close());

    TzeSettings saved;
    LoadSettings(saved, Dir.Path(), Ui);
    EXPECT_EQ(saved.ProjectNumberFormat, "nnnnn/jj");
    EXPECT_EQ(saved.KommenScan, "K0MMEN");
    EXPECT_EQ(saved.OldItems, 60);
    EXPECT_TRUE(saved.AutoReadManual);
    EXPECT_EQ(saved.AutoReadInterval, 25);
    EXPECT_FALSE(saved.LohnartErfassen);
    EXPECT_FALSE(saved.TreeDropDown);
    EXPECT_TRUE(saved.TimeScanStart);
    EXPECT_TRUE(saved.DontExportToday);
    EXPECT_FALSE(saved.Kernarbeitszeit.Enabled);
    EXPECT_DOUBLE_EQ(saved.Kernarbeitszeit.Beginn[1], T(7, 0));
    EXPECT_DOUBLE_EQ(saved.Kernarbeitszeit.Ende[1], T(16, 0));
    EXPECT_EQ(saved.Kernarbeitszeit.Karenz, 15);
}

TEST_F(TSettingsPagesTest, NumberFieldsKeepTheirRangesAndTheSwitchEnablesTheInterval)
{
    auto form = Open();
    ShowOn(*form, form->TabConfig());
    TTabConfig& config = *form->TabConfig();
    const TzeSettings& settings = form->Session().Settings();

    struct TCase
    {
        QSpinBox* Field;
        const char* Typed;
        int Shown; // a value out of range leaves the previous one
    };
    // The test relies on the fixture starting with 30 old items and an interval of 10.
    ASSERT_EQ(config.OldItems()->value(), 30);
    ASSERT_EQ(config.edAutoReadInterval()->value(), 10);
    // The spin boxes reject input outside their range. "0" is refused, so the previous value
    // stays. For "123456789" the ninth digit would exceed 99999999, so typing stops at 12345678.
    // For "1000000" the seventh digit would exceed 999999, leaving 100000.
    for (const TCase& c : std::vector<TCase>{{config.OldItems(), "0", 30},
                                             {config.OldItems(), "123456789", 12345678},
                                             {config.OldItems(), "99999999", 99999999},
                                             {config.edAutoReadInterval(), "0", 10},
                                             {config.edAutoReadInterval(), "1000000", 100000},
                                             {config.edAutoReadInterval(), "999999", 999999}}) {
        SCOPED_TRACE(c.Typed);
        // The interval field can be disabled while the pick-up is off, and a disabled field would
        // take no keys.
        c.Field->setEnabled(true);
        c.Field->setFocus();
        c.Field->selectAll();
        QTest::keyClicks(c.Field, c.Typed);
        QTest::keyClick(c.Field, Qt::Key_Return);
        EXPECT_GE(c.Field->value(), c.Field->minimum());
        EXPECT_LE(c.Field->value(), c.Field->maximum());
        EXPECT_EQ(c.Field->value(), c.Shown);
    }
    EXPECT_EQ(config.OldItems()->minimum(), 1);
    EXPECT_EQ(config.OldItems()->maximum(), 99999999);
    EXPECT_EQ(config.edAutoReadInterval()->minimum(), 1);
    EXPECT_EQ(config.edAutoReadInterval()->maximum(), 999999);
    // The settings hold the last value each field accepted.
    EXPECT_EQ(settings.OldItems, 99999999);
    EXPECT_EQ(settings.AutoReadInterval, 999999);

    // The fixture starts with the pick-up off.
    config.cbAutoReadManualClick();
    EXPECT_FALSE(config.edAutoReadInterval()->isEnabled());
    const int interval = form->AutoReadTimer()->interval();
    // Checking the box enables the interval field, but the timer neither starts nor changes its
    // interval.
    config.cbAutoReadManual()->click();
    EXPECT_TRUE(config.edAutoReadInterval()->isEnabled());
    EXPECT_FALSE(form->AutoReadTimer()->isActive());
    EXPECT_EQ(form->AutoReadTimer()->interval(), interval);
    config.cbAutoReadManual()->click();
    EXPECT_FALSE(config.edAutoReadInterval()->isEnabled());
    EXPECT_FALSE(settings.AutoReadManual);
}

TEST_F(TSettingsPagesTest, DataDirectoryChangesOnlyToADirectoryWithTheEmployees)
{
    // A second ERP directory whose employee is Carla, and one without
    // employees.
    TErpFixture other;
    // Employee 3 of the second directory is Carla. The first directory has Anna as employee 1 and
    // no employee 3, so there PersonalName(3) gives "3".
    other.Personal = {{"3", "Carla", false}};
    other.CostCentres = {{"7", "Werkstatt", false}};
    WriteErpFixture(Dir / "erp2", other);
    TErpFixture noEmployees = other;
    // The third directory gets no employee table, which makes it an unusable data directory.
    noEmployees.WritePersonal = false;
    WriteErpFixture(Dir / "erp3", noEmployees);

    auto form = Open();
    WaitForDocuments(*form);
    ShowOn(*form, form->TabConfig());
    TTabConfig& config = *form->TabConfig();
    TzeSession& session = form->Session();
    const std::string first = session.Settings().VordaDataPath;
    ASSERT_EQ(session.MasterData().PersonalName(1), "Anna");

    struct TCase
    {
        const char* Name;
        std::string Typed;
        std::string Shown;     // the field afterwards
        std::string DataPath;  // the setting afterwards
        std::string Employee3; // the name of employee 3 afterwards
        std::string Refusal;   // the message of a refused text, the field marked
    };
    const std::string erp2 = (Dir / "erp2").string();
    const std::string erp3 = (Dir / "erp3").string();
    // A refused text keeps both the setting and the loaded employees. The field keeps the typed
    // text, is marked refused and carries the message as its tooltip. An accepted directory gets a
    // separator appended, and its employees are loaded at once.
    const std::vector<TCase> cases = {
        {"no employees table", erp3, erp3, first, "3",
         "Im Ordner " + erp3 + " gibt es keine ERP-Daten (ADRESSEN/PERSONAL.DBF fehlt)."},
        {"not a directory", erp2 + "x", erp2 + "x", first, "3",
         "Den Ordner " + erp2 + "x gibt es nicht."},
        {"separator added", erp2, erp2 + "/", erp2 + "/", "Carla", ""},
        {"the same text again", erp2 + "/", erp2 + "/", erp2 + "/", "Carla", ""},
        {"relative folder without ERP data", "erp2/ADRESSEN", "erp2/ADRESSEN", erp2 + "/", "Carla",
         "Im Ordner erp2/ADRESSEN gibt es keine ERP-Daten (ADRESSEN/PERSONAL.DBF fehlt)."},
        {"relative to the installation", "erp", "erp/", "erp/", "3", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Ui.Messages.clear();
        Type(config.edVordaDataPath(), QString::fromStdString(c.Typed));
        EXPECT_EQ(config.edVordaDataPath()->text().toStdString(), c.Shown);
        EXPECT_EQ(session.Settings().VordaDataPath, c.DataPath);
        EXPECT_EQ(session.MasterData().PersonalName(3), c.Employee3);
        if (c.Refusal.empty()) {
            EXPECT_TRUE(Ui.Messages.empty());
        } else {
            ASSERT_EQ(Ui.Messages.size(), 1u);
            EXPECT_EQ(Ui.Messages[0].Type, TMsgType::Error);
            EXPECT_EQ(Ui.Messages[0].Text, c.Refusal);
            // Titled with the page: "Quarnel – Einstellungen".
            EXPECT_EQ(Ui.Messages[0].Command, "Einstellungen");
        }
        // The refused mark and the tooltip are cleared again by the next accepted text.
        EXPECT_EQ(config.edVordaDataPath()->property("refused").toBool(), !c.Refusal.empty());
        EXPECT_EQ(config.edVordaDataPath()->toolTip().toStdString(), c.Refusal);
    }
    EXPECT_EQ(session.MasterData().PersonalName(1), "Anna");

    // The browse button's choice is taken as if typed.
    QString offered;
    // Files replaces the folder dialog. This stub checks the caption, records the offered start
    // folder and answers erp2.
    Files.OnChooseFolder = [&](const QString& caption, const QString& start) {
        EXPECT_EQ(caption, "Datenverzeichnis");
        offered = start;
        return QString::fromStdString(erp2);
    };
    QTest::mouseClick(config.btnVordaDataPath(), Qt::LeftButton);
    // The offered start folder is the current setting resolved against the installation directory.
    EXPECT_EQ(offered.toStdString(), (Dir / "erp/").string());
    EXPECT_EQ(config.edVordaDataPath()->text().toStdString(), erp2 + "/");
    EXPECT_EQ(session.MasterData().PersonalName(3), "Carla");
    // An empty answer counts as cancel: the field and the setting stay unchanged.
    Files.OnChooseFolder = [](const QString&, const QString&) { return QString(); };
    QTest::mouseClick(config.btnVordaDataPath(), Qt::LeftButton);
    EXPECT_EQ(config.edVordaDataPath()->text().toStdString(), erp2 + "/");

    WaitForDocuments(*form);
    EXPECT_TRUE(form->close());
    TzeSettings saved;
    LoadSettings(saved, Dir.Path(), Ui);
    // The accepted directory, with its appended separator, is written to the settings file on
    // close.
    EXPECT_EQ(saved.VordaDataPath, erp2 + "/");
}

TEST_F(TSettingsPagesTest, PersonalScannersAreAddedAndDeletedFromThePage)
{
    auto form = Open();
    WaitForDocuments(*form);
    ShowOn(*form, form->TabConfig());
    TTabConfig& config = *form->TabConfig();
    TRecordView& view = *form->TabConfig()->PersonalscannerTree();
    auto& scanners = form->Session().PersonalScanners();

    // Adding creates one empty scanner, with no id and employee 0, and opens the editor on the
    // first column of its new row.
    QTest::mouseClick(config.BitBtn1(), Qt::LeftButton);
    ASSERT_EQ(scanners.Count(), 1);
    EXPECT_EQ(scanners[0]->ScannerId, "");
    EXPECT_EQ(scanners[0]->Employee, 0);
    EXPECT_TRUE(view.IsEditing());
    EXPECT_EQ(view.currentIndex(), view.model()->index(0, 0));
    view.EndEdit();

    QTest::mouseClick(config.BitBtn1(), Qt::LeftButton);
    ASSERT_EQ(scanners.Count(), 2);
    EXPECT_TRUE(view.IsEditing());
    EXPECT_EQ(view.currentIndex(), view.model()->index(1, 0));
    view.EndEdit();
    // The second scanner is kept so the test can later show that deleting the first leaves this
    // same object in place.
    const TzePersonalScanner* second = scanners[1];

    view.clearSelection();
    // Selecting a single cell of row 0 is enough to mark that row for deletion.
    view.selectionModel()->select(view.model()->index(0, 1), QItemSelectionModel::Select);
    // Ui hands out queued answers in order. No leaves both scanners in place.
    Ui.Answers = {TMsgResult::No};
    QTest::mouseClick(config.BitBtn2(), Qt::LeftButton);
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Text,
              "Die markierten personalisierten Scanner aus der Liste löschen?");
    EXPECT_EQ(Ui.Messages[0].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(scanners.Count(), 2);

    Ui.Answers = {TMsgResult::Yes};
    QTest::mouseClick(config.BitBtn2(), Qt::LeftButton);
    ASSERT_EQ(scanners.Count(), 1);
    // After Yes, the first scanner is gone and the remaining one is the same object that was
    // second.
    EXPECT_EQ(scanners[0], second);
    EXPECT_EQ(view.model()->rowCount(), 1);
}

TEST_F(TSettingsPagesTest, ReadOnlyRunClosesOverABreakItCannotChange)
{
    TzeSettings settings;
    LoadSettings(settings, Dir.Path(), Ui);
    // An invalid break, 9:00 to 9:00, is written straight to the file, so the page check never
    // sees it before the window opens.
    settings.Pausen[1][1] = {true, T(9, 0), T(9, 0)};
    SaveSettings(settings, Dir.Path());

    auto first = Open();
    ASSERT_EQ(first->RunMode(), rmNormal);
    // The second window gets its own recorder, so its messages are counted apart from the first
    // window's.
    TRecordingDialogs secondUi;
    // A second window on the same directory while the first is open runs read-only.
    auto second = Open(secondUi);
    ASSERT_EQ(second->RunMode(), rmReadOnly);
    ShowOn(*second, second->TabPausen());
    secondUi.Messages.clear();
    // The read-only run closes without checking its breaks and shows no message.
    EXPECT_TRUE(second->close());
    EXPECT_TRUE(secondUi.Messages.empty());

    // The normal run, whose page can be corrected, checks.
    ShowOn(*first, first->TabPausen());
    Ui.Messages.clear();
    // The normal run refuses to close over the same break until its end is moved to 9:30.
    EXPECT_FALSE(first->close());
    EXPECT_EQ(Ui.Texts(), std::vector<std::string>{EndBeforeBegin});
    first->TabPausen()->End[1][1]->setTime(Q(9, 30));
    EXPECT_TRUE(first->close());
}
