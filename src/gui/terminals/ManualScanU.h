#pragma once

#include "persist/UserDialogs.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IRandomSource;
class ITerminalTimer;
class ITickClock;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TTerminalComboBox;
class TzeManualScan;
class TzeSession;

// The manual scan terminal (run mode /S): stands in for a portable scanner.
// A keyboard-wedge barcode reader (or a person) types badge, project or end
// code and optional cost centre, cost type and booking text; each entry is
// written at once as a manual scan file into the exchange directory, which
// the main window picks up.
//
// The window sees every key-down before the focused control: the first
// letter of a barcode selects the field the rest goes into, "O" sends, Enter
// moves on like Tab, and with TimeScanStart a pause of 200 ms after the last
// key sends a complete entry. Key codes are Windows virtual-key codes
// (VirtualKeys.h); ticks and timers come from the clock handed in. Message
// boxes go through ui; errors while writing a file pass on to the
// application's error report.
class TManualScanForm final : public QDialog
{
    Q_OBJECT
public:
    TManualScanForm(TzeSession& session, IUserDialogs& ui, ITickClock& ticks,
                    QWidget* parent = nullptr);
    ~TManualScanForm() override;

    // Prepares the window and shows it modally once.
    void Execute();
    // The steps of Execute before the window is shown: the random numbers of
    // the file names seeded from the tick count, the pick lists, the
    // drop-down switch, the key state and the clock.
    void Prepare();

    // The key-down handling, before the focused control sees the key. key
    // is a virtual-key code; set to 0 when the window consumed the key.
    void FormKeyDown(int& key);
    // Sends the entry when employee and project are acceptable.
    void btnOkClick();
    void BitBtn4Click();
    void Timer1Timer();
    void KeytimerTimer();

    int32_t LastKey() const { return FLastKey; }
    int32_t LastPrefixTick() const { return FLastPrefixTick; }
    const std::string& WageType() const { return FWageType; }
    // The entries sent during this run, oldest first.
    const std::vector<std::unique_ptr<TzeManualScan>>& Scans() const { return FScans; }
    const ITerminalTimer& Keytimer() const { return *FKeytimer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void cbPersonalExit();
    void edProjektExit();
    void edKostenstelleExit();
    void edKostenartExit();
    void FocusField(QWidget* field);
    void ArmKeytimer();

    TzeSession& FSession;
    IUserDialogs& FUi;
    // Every message box of the terminal names it in its title.
    TDialogCommand FDialogCommand{FUi, "Scanterminal"};
    ITickClock& FTicks;
    std::unique_ptr<IRandomSource> FRandom;
    std::unique_ptr<ITerminalTimer> FTimer1;
    std::unique_ptr<ITerminalTimer> FKeytimer;
    std::vector<std::unique_ptr<TzeManualScan>> FScans;

    int32_t FLastKey = 13;
    int32_t FLastPrefixTick = 0;
    std::string FWageType;

    QTreeWidget* Tree = nullptr;
    TTerminalComboBox* cbPersonal = nullptr;
    QLineEdit* edProjekt = nullptr;
    TTerminalComboBox* edKostenstelle = nullptr;
    TTerminalComboBox* edKostenart = nullptr;
    QLineEdit* edBuchungstext = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QLabel* lbKostenstelle = nullptr;
    QLabel* lbKostenart = nullptr;
    QLabel* lbBuchungstext = nullptr;
    QLabel* lbDateTime = nullptr;
};
