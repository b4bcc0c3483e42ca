#pragma once

#include "booking/RunMode.h"
#include "gui/common/CommandScope.h"
#include "scanner/ScannerReadout.h"

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IFileDialogs;
class IUserDialogs;
class QAction;
class QTabWidget;
class QTimer;
class QToolButton;
class TAbsencePage;
class TBookingPage;
class TMainCommands;
class TMainMenu;
class TReportsForm;
class TScanPage;
class TStatusBar;
class TStayingToolTips;
class TTabConfig;
class TTabKernarbeitszeit;
class TTabPausen;
class TzeSession;

// The main window "Quarnel" over a session that has started in the normal
// or the read-only run mode: the toolbar Panel1 with the commands on all
// lists, the pages in PageControl1 ("Scans", "Projektbuchungen", "Archiv"
// and the settings pages), the window's layout file and, in the normal run
// mode, the pick-up of the terminals' files. Closing it (FormClose) takes
// the session down: in the normal run mode it saves and releases the lock.
//
// The controls carry their names as objectName.
class TZeiterfassung_Mainform final : public QMainWindow, private IBusyGuard
{
    Q_OBJECT
public:
    struct TOptions
    {
        // The command-line arguments without the program.
        std::vector<std::string> Args;
        // The installation's layout, the start of a user who keeps none
        // yet (the window keeps its layout in the user's configuration).
        std::filesystem::path LayoutFile;
        // Where the scanner commands find the library and the scanners
        // (its ConfirmWithCancel comes from Args).
        TScannerWalkOptions ScannerWalk;
        // The file, folder and printer questions of the window and of the
        // windows it opens. None: the toolkit's dialogs.
        IFileDialogs* FileDialogs = nullptr;
        // The export's preview: true goes on. None: the preview window.
        std::function<bool(TzeSession&, QWidget*)> ExportPreview;
        // After every command, also after an error (the progress window
        // goes).
        std::function<void()> CommandEnded;
    };

    // The question before an export to a file the ERP has not fetched; its
    // buttons "Anhängen", "Ersetzen", "Abbrechen" (the default).
    static std::string ExportFileStillThereQuestion(const std::filesystem::path& file);
    static constexpr const char* ClearScannersQuestion =
        "Wirklich die Scandaten aller angeschlossener Barcode Scanner löschen?";
    static constexpr const char* ReorganizeWarning =
        "Achtung!\rDiese Funktion überschreibt manuell korrigierte Zeiten!\rRückgängig machen "
        "ist danach nicht mehr möglich.\rFortsetzen?";

    // In the read-only run mode the window tells so (ui) and disables what
    // would change the lists; in the normal run mode the pick-up starts.
    TZeiterfassung_Mainform(TzeSession& session, IUserDialogs& ui, TOptions options);
    TZeiterfassung_Mainform(TzeSession& session, IUserDialogs& ui);
    ~TZeiterfassung_Mainform() override;

    TRunMode RunMode() const;
    TzeSession& Session() const { return FSession; }

    QWidget* Panel1() const { return FPanel1; }
    QToolButton* btnExit() const { return FBtnExit; }
    QToolButton* btnReadScanner() const { return FBtnReadScanner; }
    QToolButton* btnClearScanner() const { return FBtnClearScanner; }
    QToolButton* btnExport() const { return FBtnExport; }
    QToolButton* btnReports() const { return FBtnReports; }
    QToolButton* SpeedButton1() const { return FSpeedButton1; }
    QToolButton* btnReorganize() const { return FBtnReorganize; }
    QToolButton* btnInfo() const { return FBtnInfo; }
    QTabWidget* PageControl1() const { return FPageControl1; }
    TScanPage* ScanPage() const { return FScanPage; }
    TBookingPage* BookingPage() const { return FBookingPage; }
    TBookingPage* ArchivePage() const { return FArchivePage; }
    TTabConfig* TabConfig() const { return FTabConfig; }
    TTabPausen* TabPausen() const { return FTabPausen; }
    TTabKernarbeitszeit* TabKernarbeitszeit() const { return FTabKernarbeitszeit; }
    TAbsencePage* AbsencePage() const { return FAbsencePage; }
    QTimer* AutoReadTimer() const { return FAutoReadTimer; }
    TMainMenu* MainMenu() const { return FMainMenu; }
    TStatusBar* Status() const { return FStatusBar; }
    // The window "Auswertungen" once opened, else none.
    TReportsForm* ReportsForm() const;
    // Undo and redo of the changes made in the grids (Ctrl+Z, Ctrl+Shift+Z
    // and Ctrl+Y), for a menu to show.
    QAction* UndoAction() const { return FUndoAction; }
    QAction* RedoAction() const { return FRedoAction; }

    // Fills BuchTree and Archivtree again from the list.
    void FillBookingViews();

    // Whether a command is running: closing now would cut it short.
    bool CommandRunning() const { return FCommandsRunning > 0; }
    // Closes as the close button does, but asks nothing (a signal, the end
    // of the desktop session): a page whose fields do not pass its check is
    // left anyway, and the settings are then not saved (the log says so).
    void CloseWithoutQuestions();
    // Whether the active settings page passes its check; its refusal goes
    // to the dialogs (which log it when they may ask nothing).
    bool SettingsAcceptable() { return PageControl1Changing(); }

    // One tick of the pick-up timer: takes over the terminals' files unless
    // a booking is being edited, BuchTree paints or another command runs,
    // then restarts the timer.
    void AutoReadTimerTimer();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Whether the active page may be left: asked before PageControl1
    // changes its page and before the window closes.
    bool PageControl1Changing();

    // --- the toolbar's commands ---
    void btnExitClick();
    // Reads every scanner, takes the terminals' files over and rebuilds
    // the bookings when the scanner walk went through.
    void btnReadScannerClick();
    void btnClearScannerClick();
    void SpeedButton1Click();
    // Lays the toolbar out at once: btnInfo keeps 5 pixels to the right.
    void FormResize();

    void CommandStarted() override;
    void CommandEnded() override;

    void BuildToolbar();
    void BuildPages();

    // False when the active page refuses to be left: the window stays open.
    bool FormClose();
    void EnterReadOnlyMode();
    void StartPickUp();
    void PageControl1Changed(int index);
    // Writes the settings a page accepted (rmNormal); a failure is shown
    // once until a write succeeds again.
    void SaveAcceptedSettings();
    TScannerWalkOptions WalkOptions() const;

    TzeSession& FSession;
    IUserDialogs& FUi;
    TOptions FOptions;
    IFileDialogs& FFiles;
    QWidget* FPanel1 = nullptr;
    QToolButton* FBtnExit = nullptr;
    QToolButton* FBtnReadScanner = nullptr;
    QToolButton* FBtnClearScanner = nullptr;
    QToolButton* FBtnExport = nullptr;
    QToolButton* FBtnReports = nullptr;
    QToolButton* FSpeedButton1 = nullptr;
    QToolButton* FBtnReorganize = nullptr;
    QToolButton* FBtnInfo = nullptr;
    QTabWidget* FPageControl1 = nullptr;
    TScanPage* FScanPage = nullptr;
    TBookingPage* FBookingPage = nullptr;
    TBookingPage* FArchivePage = nullptr;
    TTabConfig* FTabConfig = nullptr;
    TTabPausen* FTabPausen = nullptr;
    TTabKernarbeitszeit* FTabKernarbeitszeit = nullptr;
    TAbsencePage* FAbsencePage = nullptr;
    QTimer* FAutoReadTimer = nullptr;
    QAction* FUndoAction = nullptr;
    QAction* FRedoAction = nullptr;
    TStayingToolTips* FToolTips = nullptr;
    TMainMenu* FMainMenu = nullptr;
    TStatusBar* FStatusBar = nullptr;
    std::unique_ptr<TMainCommands> FCommands;
    QWidget* FActivePage = nullptr;
    bool FPageGuard = false;
    bool FClosed = false;
    bool FCloseWithoutQuestions = false;
    std::string FSettingsError;
    // Commands running (their message boxes let timer ticks through).
    int FCommandsRunning = 0;
};
