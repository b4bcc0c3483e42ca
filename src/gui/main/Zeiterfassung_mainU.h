#pragma once

#include "booking/RunMode.h"
#include "persist/DateTime.h"

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IUserDialogs;
class QAction;
class QCheckBox;
class QMenu;
class QTabWidget;
class QTimer;
class QToolButton;
class TGuiDialogs;
class TRecordView;
class TSplashAwareDialogs;
class TStayingToolTips;
class TTabConfig;
class TTabKernarbeitszeit;
class TTabPausen;
class TzeSession;
class Tsplash;

// The build date as the info window shows it: the short date of the user's
// locale, or the raw text when it cannot be read.
std::string BuildDateText();

// The main window "Quarnel". Its creation brings the application up
// (FormCreate: settings, ERP master data, run mode with the data-file lock,
// the lists, the views, then by run mode the read-only restrictions, a
// terminal or the pick-up); closing it takes it down again (FormClose) and,
// in the normal run mode, releases the lock and saves. An error during the
// creation goes to the application's error report, which ends the process.
//
// The controls carry their names as objectName and are reachable as the
// members of the same name.
class TZeiterfassung_Mainform final : public QMainWindow
{
    Q_OBJECT
public:
    struct TOptions
    {
        // The command-line arguments without the program.
        std::vector<std::string> Args;
        // Who answers messages and choices; none: message boxes.
        IUserDialogs* Dialogs = nullptr;
        // None: the system clock.
        const IClock* Clock = nullptr;
        // None: LayoutFilePath().
        std::filesystem::path LayoutFile;
        bool ShowSplash = true;
        // Runs a terminal run mode's window; none: the terminal windows.
        std::function<bool(TzeSession&, IUserDialogs&)> Terminal;
    };

    explicit TZeiterfassung_Mainform(TOptions options);
    ~TZeiterfassung_Mainform() override;

    TRunMode RunMode() const;
    // True when the process is to end without showing the main window.
    bool EndsAtOnce() const { return FEndsAtOnce; }
    TzeSession& Session() const { return *FSession; }

    // Rebuild a view from its list (after a command changed the list).
    void FillScanView();
    // Fills BuchTree and Archivtree.
    void FillBookingViews();
    void FillPersonalScannerView();

    // Whether the active page may be left: asked before PageControl1
    // changes its page and before the window closes.
    bool PageControl1Changing();

    // One tick of the pick-up timer: takes over the terminals' files unless
    // a booking is being edited or BuchTree paints, then restarts the timer.
    void AutoReadTimerTimer();

    // --- controls ---
    QWidget* Panel1;
    QToolButton* btnExit;
    QToolButton* btnReadScanner;
    QToolButton* btnClearScanner;
    QToolButton* btnExport;
    QToolButton* SpeedButton1;
    QToolButton* btnReorganize;
    QToolButton* btnInfo;

    QTabWidget* PageControl1;
    QWidget* TabSheet1; // "Scans"
    QWidget* TabSheet3; // "Projektbuchungen"
    QWidget* TabSheet4; // "Archiv"
    TTabConfig* TabConfig;
    TTabPausen* TabPausen;
    TTabKernarbeitszeit* TabKernarbeitszeit;

    QCheckBox* cbValidScansOnly;
    TRecordView* ScanTree;
    TRecordView* BuchTree;
    TRecordView* Archivtree;
    TRecordView* PersonalscannerTree;

    QMenu* ScanTreeMenu;
    QAction* markierteScanslschen1;
    QAction* AlteBuchungenlschen3;
    QAction* Scanlistneusortieren1;
    QMenu* BuchtreeMenu;
    QAction* KillBuchTreeItems;
    QAction* AlteBuchungenlschen2;
    QMenu* ArchivTreeMenu;
    QAction* killArchivTreeItems;
    QAction* Exportrckgngig1;
    QAction* AlteBuchungenlschen1;

    QTimer* AutoReadTimer;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildUi();
    void BuildToolbar();
    void BuildPages();
    void BuildMenus();
    void ApplyDefaultGeometry();
    void RestoreLayout();
    void SaveLayout();

    void FormCreate();
    // False when the active page refuses to be left: the window stays open.
    bool FormClose();
    void EnterReadOnlyMode();
    // The two terminal modes: the main window is never shown.
    void RunTerminal();
    void StartPickUp();
    void PageControl1Changed(int index);

    TOptions FOptions;
    std::unique_ptr<TGuiDialogs> FOwnDialogs;
    std::unique_ptr<TSplashAwareDialogs> FDialogs;
    std::unique_ptr<TzeSession> FSession;
    std::unique_ptr<Tsplash> FSplash;
    TStayingToolTips* FToolTips = nullptr;
    QWidget* FActivePage = nullptr;
    bool FPageGuard = false;
    bool FEndsAtOnce = false;
    bool FClosed = false;
};
