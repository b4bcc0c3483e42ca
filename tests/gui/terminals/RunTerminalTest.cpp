/*
 * Tests RunTerminal, which opens the terminal matching the session's run mode: the input terminal
 * (from "/I") reappears after each write until its close button, the manual scan terminal (from
 * "-s") runs once, and normal mode shows nothing and returns false. TModalScript polls every 5 ms
 * and runs queued steps in order, each only when a visible active modal window with the expected
 * object name is up, so steps line up with the windows RunTerminal opens in turn. Outcomes are
 * checked in the files written to the installation directory and in the texts recorded by the
 * installation's dialogs.
 */
#include "gui/terminals/Terminals.h"

#include "TerminalTestSupport.h"
#include "booking/DomainData.h"
#include "booking/RunMode.h"
#include "booking/ZeProjektBuchung.h"
#include "erp/ExchangeFiles.h"
#include "gui/terminals/InputTerminalU.h"
#include "gui/terminals/ManualScanU.h"
#include "gui/terminals/TerminalFields.h"
#include "gui/widgets/TimeEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Drives whatever modal window is shown: each step runs once when its
// window class is the active modal widget, then the next step waits.
class TModalScript
{
public:
    using TStep = std::function<void(QWidget&)>;

    // The class name is kept as a raw pointer and compared with objectName, so it must outlive the
    // script; string literals do.
    void Add(const char* windowClass, TStep step)
    {
        FSteps.push_back({windowClass, std::move(step)});
    }

    void Start()
    {
        // The slot captures this, so the script must live until RunTerminal returns.
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // The timer does nothing until the expected window is the visible active modal widget;
            // the same step is tried again on the next tick.
            if (!modal || FNext >= FSteps.size() || !modal->isVisible() ||
                modal->objectName() != QLatin1String(FSteps[FNext].first))
                return;
            // The index moves on before the step runs, because a step that spins the event loop
            // lets the timer fire again, and the same step must not start twice.
            auto step = FSteps[FNext++].second;
            step(*modal);
        });
        FTimer.start(5);
    }
    // How many steps have started, so a test can check that every window it expected did appear.
    size_t Done() const { return FNext; }

private:
    QTimer FTimer;
    std::vector<std::pair<const char*, TStep>> FSteps;
    size_t FNext = 0;
};

template <class T> T* Child(QWidget& window, const char* name)
{
    // The expectation only records a failure; the null pointer is still returned to the caller.
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

} // namespace

TEST(RunTerminal, InputTerminalComesBackAfterEachFinishAndEndsWithItsCloseButton)
{
    TTerminalInstallation inst({}, {"/I"});
    ASSERT_EQ(inst.Session->RunMode(), rmInputTerminal);
    // A snapshot of the main window's scan list, to prove at the end that the terminal run left it
    // untouched.
    const std::string before = ReadFileBytes(inst.Dir / "Scanlist.bin");
    TModalScript script;
    int shown = 0;
    script.Add("TInputTerminalForm", [&](QWidget& form) {
        ++shown;
        Child<TTerminalComboBox>(form, "ComboBox1")->SetText("Maier");
        Child<QLineEdit>(form, "edProjektName")->setText("P1234/15");
        Child<TTimeEdit>(form, "edStart")->setText("07:00:00");
        Child<TTimeEdit>(form, "edStop")->setText("09:00:00");
        // BitBtn1 adds the booking entered in the fields to the form's list; BitBtn2 then writes
        // it.
        Child<QPushButton>(form, "BitBtn1")->click();
        inst.Clock.Set(TTerminalInstallation::StartTime() + OneMinute);
        Child<QPushButton>(form, "BitBtn2")->click(); // writes and closes with OK
    });
    // This step can only run if the form is shown again after the first one closed with OK.
    script.Add("TInputTerminalForm", [&](QWidget& form) {
        ++shown;
        // Escape is no way out; a booking still listed is discarded by Close.
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible());
        Child<TTerminalComboBox>(form, "ComboBox1")->SetText("Huber");
        Child<QLineEdit>(form, "edProjektName")->setText("P1234/15");
        Child<TTimeEdit>(form, "edStop")->setText("17:00:00");
        Child<QPushButton>(form, "BitBtn1")->click();
        EXPECT_EQ(static_cast<TInputTerminalForm&>(form).Bookings().size(), 1u);
        Child<QPushButton>(form, "BitBtn3")->click();
    });
    script.Start();
    // True because a terminal ran; it returns only after the close button of the second window.
    EXPECT_TRUE(RunTerminal(*inst.Session, inst.Ui));
    EXPECT_EQ(shown, 2);
    // Only the question before writing and the count written.
    EXPECT_EQ(inst.Ui.Texts(),
              (std::vector<std::string>{"Soll die erfasste Buchung jetzt geschrieben werden?",
                                        "1 Buchung wurde geschrieben."}));

    const auto files = FilesLike(inst.Dir.Path(), "manual__", ".mbn");
    // One manual file: the Huber booking still listed at Close was never written.
    ASSERT_EQ(files.size(), 1u);
    TzeProjektBuchungslist bookings;
    EXPECT_TRUE(ReadManualBookings(inst.Dir.Path(), bookings, inst.Ui));
    ASSERT_EQ(bookings.Count(), 1);
    // Employee 17 is Maier in the installation's ERP data.
    EXPECT_EQ(bookings.Item(0)->Employee, 17);
    // Nothing of the main window's files was touched, nor the lock.
    EXPECT_EQ(ReadFileBytes(inst.Dir / "Scanlist.bin"), before);
    EXPECT_FALSE(IsDataFileLocked(inst.Dir.Path()));
}

TEST(RunTerminal, ManualScanTerminalRunsOnceWithTheRealClock)
{
    TTerminalInstallation inst({}, {"-s"});
    ASSERT_EQ(inst.Session->RunMode(), rmManualScan);
    TModalScript script;
    script.Add("TManualScanForm", [&](QWidget& form) {
        // Key events go to the focused widget, so the form has to be the active window before
        // typing.
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        TypeBarcode("M20");
        TypeBarcode("A0815/14");
        // "O" without Enter: the form lists one entry here, while the file read back below holds
        // both barcodes.
        TypeBarcode("O", false);
        EXPECT_EQ(static_cast<TManualScanForm&>(form).Scans().size(), 1u);
        Child<QPushButton>(form, "BitBtn1")->click();
    });
    script.Start();
    EXPECT_TRUE(RunTerminal(*inst.Session, inst.Ui));
    EXPECT_EQ(script.Done(), 1u);
    EXPECT_EQ(FilesLike(inst.Dir.Path(), "MS", ".scn").size(), 1u);

    TzeScanList scans;
    EXPECT_TRUE(ReadManualScans(inst.Dir.Path(), scans, inst.Ui));
    ASSERT_EQ(scans.Count(), 2);
    std::vector<std::string> barcodes = {scans.Item(0)->Barcode, scans.Item(1)->Barcode};
    // Sorted first, so the check does not depend on the order scans are stored in.
    std::sort(barcodes.begin(), barcodes.end());
    EXPECT_EQ(barcodes, (std::vector<std::string>{"A0815/14", "M20"}));
}

TEST(RunTerminal, OtherRunModesShowNothing)
{
    // No arguments: the session starts in normal mode.
    TTerminalInstallation inst({}, {});
    ASSERT_EQ(inst.Session->RunMode(), rmNormal);
    EXPECT_FALSE(RunTerminal(*inst.Session, inst.Ui));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
