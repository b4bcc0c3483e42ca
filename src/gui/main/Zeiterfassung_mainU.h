#pragma once

#include "booking/RunMode.h"
#include "persist/DateTime.h"
#include "scanner/ScannerReadout.h"

#include <QMainWindow>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IUserDialogs;
class QAction;
class QCheckBox;
class QKeyEvent;
class QMenu;
class QTabWidget;
class QTimer;
class QToolButton;
class TGuiDialogs;
class TNoxPersistent;
class TRecordView;
class TSplashAwareDialogs;
class TStayingToolTips;
class TTabConfig;
class TTabKernarbeitszeit;
class TTabPausen;
class TzeSession;
class Tsplash;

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
        // The installation directory the session works on.
        std::filesystem::path Dir;
        // The command-line arguments without the program.
        std::vector<std::string> Args;
        // Who answers messages and choices; none: message boxes.
        IUserDialogs* Dialogs = nullptr;
        // None: the system clock.
        const IClock* Clock = nullptr;
        // None: LayoutFilePath(Dir).
        std::filesystem::path LayoutFile;
        bool ShowSplash = true;
        // Runs a terminal run mode's window; none: the terminal windows.
        std::function<bool(TzeSession&, IUserDialogs&)> Terminal;
        // Where the scanner commands find the library and the scanners
        // (its ConfirmWithCancel comes from Args).
        TScannerWalkOptions ScannerWalk;
        // The export's preview: true goes on. None: the preview window.
        std::function<bool(TzeSession&, QWidget*)> ExportPreview;
        // The export's file dialog sd, given the last file name: the chosen
        // file, or an empty path when cancelled. None: the save dialog.
        std::function<std::filesystem::path(const std::filesystem::path& last)> ChooseExportFile;
    };

    static constexpr const char* ClearScannersQuestion =
        "Wirklich die Scandaten aller angeschlossener Barcode Scanner löschen?";
    static constexpr const char* ReorganizeWarning =
        "Achtung!\rDiese Funktion überschreibt manuell korrigierte Zeiten!\rFortsetzen?";
    static constexpr const char* DeleteScansQuestion =
        "Möchten Sie wirklich alle markierten Scans löschen?\rHinweis: Diese Funktion löscht "
        "die Scans nur aus der Liste und\rnicht aus den angeschlossenen Scannern.";
    static constexpr const char* DeleteBookingsQuestion =
        "Sollen die markierten Buchungen wirklich gelöscht werden?";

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
    // a booking is being edited, BuchTree paints or another command runs,
    // then restarts the timer.
    void AutoReadTimerTimer();

    // --- commands (toolbar, context menus, keys) ---
    void btnExitClick();
    // Reads every scanner, takes the terminals' files over and rebuilds
    // the bookings when the scanner walk went through.
    void btnReadScannerClick();
    void btnClearScannerClick();
    // Preview, file dialog, export; the views are refilled in every case.
    void btnExportClick();
    void SpeedButton1Click();
    // Rebuilds every current booking from the scans, after a warning.
    void btnReorganizeClick();
    void btnInfoClick();
    // Lays the toolbar out at once: btnInfo keeps 5 pixels to the right.
    void FormResize();
    void markierteScanslschen1Click();
    void KillOldScans();
    void Scanlistneusortieren1Click();
    // The view is BuchTree for KillBuchTreeItems, else Archivtree.
    void KillBuchTreeItemsClick(QObject* sender);
    void KillOldBuchItems();
    void KillOldArchivItems();
    void Exportrckgngig1Click();
    // Ctrl with a plus key on "Projektbuchungen": a new manual booking with
    // its editor open. The key goes on to its control.
    void FormKeyDown(QKeyEvent* event);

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
    void resizeEvent(QResizeEvent* event) override;
    // Sees every key of the window before its controls (FormKeyDown).
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    class TCommandScope;
    TScannerWalkOptions WalkOptions() const;
    std::filesystem::path ChooseExportFile();
    // The records of a view's rows, in view order.
    static std::vector<const TNoxPersistent*> RowRecords(const TRecordView& view);
    void KillOldBookings(TRecordView* view);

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
    // A command runs (its message boxes let timer ticks through).
    bool FCommandRunning = false;
    // The key press FormKeyDown saw last and where it is being delivered.
    const QEvent* FLastKey = nullptr;
    QPointer<QWidget> FLastKeyReceiver;
};
