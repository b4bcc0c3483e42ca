#include "gui/main/Zeiterfassung_mainU.h"

#include "booking/Settings.h"
#include "erp/ExchangeFiles.h"
#include "erp/VordaLoader.h"
#include "gui/common/Builders.h"
#include "gui/common/FileDialogs.h"
#include "gui/main/CommandResults.h"
#include "gui/main/LayoutFile.h"
#include "gui/main/MainCommands.h"
#include "gui/main/MainMenu.h"
#include "gui/main/Splash.h"
#include "gui/main/StatusBar.h"
#include "gui/main/StayingToolTips.h"
#include "gui/main/WindowShortcuts.h"
#include "gui/pages/AbsencePage.h"
#include "gui/pages/BookingPage.h"
#include "gui/pages/ScanPage.h"
#include "gui/reports/ReportsForm.h"
#include "gui/settings/TabConfig.h"
#include "gui/settings/TabKernarbeitszeit.h"
#include "gui/settings/TabPausen.h"
#include "gui/undo/UndoHistory.h"
#include "gui/views/RecordView.h"
#include "persist/Log.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"
#include "scanner/ScannerReadout.h"
#include "session/Commands.h"
#include "session/ScannerWork.h"
#include "session/Session.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <memory>

TZeiterfassung_Mainform::TZeiterfassung_Mainform(TzeSession& session, IUserDialogs& ui,
                                                 TOptions options)
    : FSession(session), FUi(ui), FOptions(std::move(options)),
      FFiles(FOptions.FileDialogs ? *FOptions.FileDialogs : QtFileDialogs())
{
    setObjectName(QStringLiteral("TZeiterfassung_Mainform"));
    setWindowTitle(QStringLiteral("Quarnel"));
    setWindowIcon(QuarnelIcon());
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);
    FCommands = std::make_unique<TMainCommands>(*this, static_cast<IBusyGuard&>(*this), FUi, FFiles,
                                                FOptions.ExportPreview);
    BuildToolbar();
    layout->addWidget(FPanel1);
    BuildPages();
    layout->addWidget(FPageControl1, 1);
    FAutoReadTimer = new QTimer(this);
    FAutoReadTimer->setObjectName(QStringLiteral("AutoReadTimer"));
    connect(FAutoReadTimer, &QTimer::timeout, this, &TZeiterfassung_Mainform::AutoReadTimerTimer);
    QUndoStack& undo = TUndoHistory::Of(FSession).Stack();
    FUndoAction = undo.createUndoAction(this, QStringLiteral("Rückgängig:"));
    FUndoAction->setObjectName(QStringLiteral("UndoAction"));
    FUndoAction->setShortcuts(QKeySequence::Undo);
    FRedoAction = undo.createRedoAction(this, QStringLiteral("Wiederherstellen:"));
    FRedoAction->setObjectName(QStringLiteral("RedoAction"));
    FRedoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    addActions({FUndoAction, FRedoAction});
    RestoreWindowLayout(FOptions.LayoutFile, *this, *FPageControl1, *FScanPage->View(),
                        *FBookingPage->View());
    FScanPage->Fill();
    FillBookingViews();
    FAbsencePage->Fill();
    Log("Trees initialized", ltInfo);

    FToolTips = new TStayingToolTips(this);
    qApp->installEventFilter(FToolTips);
    FStatusBar = new TStatusBar(FSession, this);
    setStatusBar(FStatusBar);
    // The pages' own commands report there too.
    connect(FScanPage, &TScanPage::CommandDone, FStatusBar, &TStatusBar::ShowResult);
    for (TBookingPage* page : {FBookingPage, FArchivePage})
        connect(page, &TBookingPage::CommandDone, FStatusBar, &TStatusBar::ShowResult);
    if (RunMode() == rmReadOnly)
        EnterReadOnlyMode();
    // After the run mode, whose states the menu takes over; it also puts
    // the keyboard into the shown page.
    FMainMenu = new TMainMenu(*this, FUi);
    // "Auswertungen" only reads the lists: in the read-only run mode too.
    QAction* reports = FBtnReports->defaultAction();
    reports->setText(QStringLiteral("Auswertungen…"));
    const QKeySequence reportsKey(Qt::CTRL | Qt::Key_R);
    reports->setShortcut(reportsKey);
    reports->setToolTip(ToolTipWithKey(FBtnReports->accessibleName(), reportsKey));
    FMainMenu->AddLaterEntries({FUndoAction, FRedoAction, reports});
    // A new installation: first the ERP folder, without a box per table.
    if (FSession.ErpFolderMissing() && RunMode() == rmNormal) {
        FPageControl1->setCurrentWidget(FTabConfig);
        FTabConfig->ShowErpFolderNeeded();
    }
    // Installed by the window on the application and removed with it.
    qApp->installEventFilter(new TWindowShortcuts(*this, {FUndoAction, FRedoAction}));
    if (RunMode() != rmReadOnly)
        StartPickUp();
}

// Not a default argument: TOptions is complete only here.
TZeiterfassung_Mainform::TZeiterfassung_Mainform(TzeSession& session, IUserDialogs& ui)
    : TZeiterfassung_Mainform(session, ui, TOptions())
{}

TZeiterfassung_Mainform::~TZeiterfassung_Mainform()
{
    // A window destroyed without its close still waits for the document
    // loaders, while its views are whole.
    FSession.Documents().Shutdown();
    qApp->removeEventFilter(FToolTips);
}

TReportsForm* TZeiterfassung_Mainform::ReportsForm() const
{
    return FCommands->ReportsForm();
}

TRunMode TZeiterfassung_Mainform::RunMode() const
{
    return FSession.RunMode();
}

void TZeiterfassung_Mainform::CommandStarted()
{
    ++FCommandsRunning;
}

void TZeiterfassung_Mainform::CommandEnded()
{
    --FCommandsRunning;
    if (FOptions.CommandEnded)
        FOptions.CommandEnded();
}

// ---------------------------------------------------------------- controls

void TZeiterfassung_Mainform::BuildToolbar()
{
    FPanel1 = new QWidget(centralWidget());
    FPanel1->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(FPanel1);
    // btnInfo keeps 5 pixels to the right edge whatever the window's width.
    row->setContentsMargins(4, 4, 5, 4);
    row->setSpacing(2);
    // Icons of the desktop's theme where it has them, else the style's own.
    auto button = [&](const char* name, const char* tip, const char* themeIcon,
                      QStyle::StandardPixmap fallback, const std::function<void()>& click) {
        // The button's action is its command, shared with the menu bar.
        auto* action = new QAction(this);
        action->setObjectName(QStringLiteral("act") + Q(name));
        action->setToolTip(Q(tip));
        action->setIcon(QIcon::fromTheme(Q(themeIcon), style()->standardIcon(fallback)));
        connect(action, &QAction::triggered, this, click);
        auto* b = new QToolButton(FPanel1);
        b->setObjectName(Q(name));
        b->setDefaultAction(action);
        b->setAccessibleName(Q(tip));
        b->setIconSize(QSize(32, 32));
        b->setAutoRaise(true);
        // As in a toolbar: every command has its menu entry and key, and a
        // stray Space never ends the program.
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };
    FBtnExit = button("btnExit", "Programm beenden", "application-exit",
                      QStyle::SP_DialogCloseButton, [this] { btnExitClick(); });
    FBtnReadScanner =
        button("btnReadScanner", "Alle angeschlossenen Opticon Scanner auslesen", "document-import",
               QStyle::SP_ArrowDown, [this] { btnReadScannerClick(); });
    FBtnClearScanner =
        button("btnClearScanner", "Alle angeschlossenen Opticon Scanner löschen", "edit-clear",
               QStyle::SP_DialogDiscardButton, [this] { btnClearScannerClick(); });
    FBtnExport = button(
        "btnExport", "fehlerfreie, noch nicht exportierte Projektbuchungen zu Vorda ausgeben...",
        "document-save-as", QStyle::SP_DialogSaveButton, [this] { FCommands->btnExportClick(); });
    FBtnReports = button("btnReports", "Auswertungen: Arbeitszeitnachweis und Stunden je Auftrag",
                         "x-office-spreadsheet", QStyle::SP_FileDialogDetailedView,
                         [this] { FCommands->btnReportsClick(); });
    FSpeedButton1 = button(
        "SpeedButton1", "Aktuelles Datum und Uhrzeit an die angeschlossenen Scanner übertragen",
        "appointment-new", QStyle::SP_BrowserReload, [this] { SpeedButton1Click(); });
    FBtnReorganize =
        button("btnReorganize", "Daten reorganisieren", "view-refresh",
               QStyle::SP_DialogResetButton, [this] { FCommands->btnReorganizeClick(); });
    row->addStretch(1);
    // The info button has no tooltip of its own: the caption of the window
    // it opens names it.
    FBtnInfo = button("btnInfo", "Info", "help-about", QStyle::SP_MessageBoxInformation,
                      [this] { FCommands->btnInfoClick(); });
}

void TZeiterfassung_Mainform::BuildPages()
{
    FPageControl1 = new QTabWidget(centralWidget());
    FPageControl1->setObjectName(QStringLiteral("PageControl1"));
    FPageControl1->setAccessibleName(QStringLiteral("Seiten"));
    FPageControl1->tabBar()->setAccessibleName(QStringLiteral("Seiten"));
    FScanPage = new TScanPage(FSession, FUi, *this);
    FPageControl1->addTab(FScanPage, QStringLiteral("Scans"));
    FBookingPage = new TBookingPage(TBookingPage::TKind::Current, FSession, FUi, *this);
    FPageControl1->addTab(FBookingPage, QStringLiteral("Projektbuchungen"));
    FArchivePage = new TBookingPage(TBookingPage::TKind::Archive, FSession, FUi, *this);
    FPageControl1->addTab(FArchivePage, QStringLiteral("Archiv"));
    connect(FArchivePage, &TBookingPage::BookingsMoved, this,
            &TZeiterfassung_Mainform::FillBookingViews);
    // The settings pages show and edit the session's settings.
    FTabConfig = new TTabConfig(FSession, FUi, FFiles);
    FPageControl1->addTab(FTabConfig, QStringLiteral("Einstellungen"));
    FTabPausen = new TTabPausen;
    FTabPausen->Attach(FSession, FUi);
    FPageControl1->addTab(FTabPausen, QStringLiteral("Pausenzeiten"));
    FTabKernarbeitszeit = new TTabKernarbeitszeit;
    FTabKernarbeitszeit->Attach(FSession, FUi);
    FPageControl1->addTab(FTabKernarbeitszeit, QStringLiteral("Kernarbeitszeit"));
    // Last, so that the other pages keep their keys (Alt+1 ... Alt+6).
    FAbsencePage = new TAbsencePage(FSession);
    FPageControl1->addTab(FAbsencePage, QStringLiteral("Abwesenheiten"));

    FActivePage = FPageControl1->currentWidget();
    connect(FPageControl1, &QTabWidget::currentChanged, this,
            &TZeiterfassung_Mainform::PageControl1Changed);
}

// ------------------------------------------------------------ run modes

void TZeiterfassung_Mainform::EnterReadOnlyMode()
{
    // The fixed two lines, and who holds the lock since when.
    ShowInformation(FUi, FSession.ReadOnlyMessage());
    FBtnReadScanner->defaultAction()->setEnabled(false);
    FBtnExport->defaultAction()->setEnabled(false);
    for (QWidget* page :
         {static_cast<QWidget*>(FScanPage), static_cast<QWidget*>(FTabConfig),
          static_cast<QWidget*>(FTabPausen), static_cast<QWidget*>(FTabKernarbeitszeit)})
        FPageControl1->setTabEnabled(FPageControl1->indexOf(page), false);
    FScanPage->SetReadOnly();
    FBookingPage->SetReadOnly();
    FArchivePage->SetReadOnly();
    FAbsencePage->SetReadOnly();
}

void TZeiterfassung_Mainform::StartPickUp()
{
    const TzeSettings& settings = FSession.Settings();
    if (!settings.AutoReadManual)
        return;
    FAutoReadTimer->setInterval(settings.AutoReadInterval * 1000);
    AutoReadTimerTimer();
}

void TZeiterfassung_Mainform::AutoReadTimerTimer()
{
    FAutoReadTimer->stop();
    // Also after an error: the period starts again from now.
    auto restart = qScopeGuard([this] {
        if (!FClosed)
            FAutoReadTimer->start();
    });
    // A command's message box lets the tick in while that command is
    // changing the lists; the next tick tries again. A tick with nothing to
    // take leaves the views (selection, scrolling) alone.
    if (FCommandsRunning > 0 || FBookingPage->View()->IsEditing() ||
        FBookingPage->View()->IsPainting() || !ManualExchangeFilesWaiting(FSession.Dir()))
        return;
    // Takes the files over (manual scans, else manual bookings), rebuilds
    // when something came, and archives the files once the recovery copy
    // holds their content.
    TCommandScope command(*this);
    TDialogCommand dialogs(FUi, "Dateien der Terminals");
    if (FSession.PickUpExchangeFiles()) {
        FScanPage->Fill();
        FillBookingViews();
    }
}

void TZeiterfassung_Mainform::CloseWithoutQuestions()
{
    FCloseWithoutQuestions = true;
    close();
}

bool TZeiterfassung_Mainform::FormClose()
{
    TzeSession::TShutdownOptions shutdown;
    if (!PageControl1Changing()) {
        if (!FCloseWithoutQuestions)
            return false;
        // Nobody can correct the page now: the settings saved last stay.
        shutdown.SaveSettings = false;
        Log("Einstellungen nicht gespeichert: die Seite \"" +
                FromQ(FPageControl1->tabText(FPageControl1->currentIndex())) +
                "\" enthält Fehler; es gelten die zuletzt gespeicherten Einstellungen",
            ltInfo);
    }
    FAutoReadTimer->stop();
    // An edit still open is confirmed so that it is saved with the rest.
    FBookingPage->View()->EndEdit(false);
    FTabConfig->PersonalscannerTree()->EndEdit(false);
    // Read-only PCs keep their layout too: it is the user's, not the data.
    SaveWindowLayout(*this, *FPageControl1, *FScanPage->View(), *FBookingPage->View());
    // Waits for the document loaders by processing events, then in rmNormal
    // releases the lock and saves the settings and the lists.
    FSession.ShutDown(shutdown);
    if (TReportsForm* reports = ReportsForm())
        reports->close();
    return true;
}

void TZeiterfassung_Mainform::closeEvent(QCloseEvent* event)
{
    if (!FClosed && !FormClose()) {
        event->ignore();
        return;
    }
    FClosed = true;
    event->accept();
}

// ------------------------------------------------------------------- pages

bool TZeiterfassung_Mainform::PageControl1Changing()
{
    auto* page = qobject_cast<TSettingsPage*>(FPageControl1->currentWidget());
    return !page || page->CanLeave();
}

void TZeiterfassung_Mainform::PageControl1Changed(int index)
{
    if (FPageGuard)
        return;
    QWidget* target = FPageControl1->widget(index);
    auto* left = qobject_cast<TSettingsPage*>(FActivePage);
    if (left && left != target && left->LeaveCheck && FPageControl1->indexOf(left) >= 0) {
        // The tab widget has already switched: show the page that is being
        // left again while its check runs, so that it can focus a field.
        FPageGuard = true;
        auto guard = qScopeGuard([this] { FPageGuard = false; });
        FPageControl1->setCurrentWidget(left);
        if (!left->CanLeave())
            return;
        FPageControl1->setCurrentWidget(target);
    }
    FActivePage = target;
    if (left && left != target)
        SaveAcceptedSettings();
}

void TZeiterfassung_Mainform::SaveAcceptedSettings()
{
    const std::string error = FSession.SaveChangedSettings();
    if (error.empty() || error == FSettingsError) {
        FSettingsError = error;
        return;
    }
    FSettingsError = error;
    TDialogCommand command(FUi, "Einstellungen");
    ShowError(FUi, error);
}

void TZeiterfassung_Mainform::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Losing the focus writes what the pages have accepted. Not while a
    // command or a message box runs, and not on a page whose fields count
    // only once it is left (its check may have taken over part of them).
    if (event->type() != QEvent::ActivationChange || isActiveWindow() || FClosed ||
        FCommandsRunning > 0 || QApplication::activeModalWidget() != nullptr)
        return;
    QWidget* page = FPageControl1->currentWidget();
    if (page == FTabPausen || page == FTabKernarbeitszeit)
        return;
    SaveAcceptedSettings();
}

// ---------------------------------------------------------------- commands

void TZeiterfassung_Mainform::FillBookingViews()
{
    FBookingPage->Fill();
    FArchivePage->Fill();
}

TScannerWalkOptions TZeiterfassung_Mainform::WalkOptions() const
{
    TScannerWalkOptions options = FOptions.ScannerWalk;
    std::vector<std::string> commandLine{"quarnel"};
    commandLine.insert(commandLine.end(), FOptions.Args.begin(), FOptions.Args.end());
    options.ConfirmWithCancel = ConfirmWithCancel(commandLine);
    return options;
}

void TZeiterfassung_Mainform::btnExitClick()
{
    close();
}

void TZeiterfassung_Mainform::btnReadScannerClick()
{
    TDialogCommand dialogs(FUi, "Scanner auslesen");
    TCommandScope command(*this);
    // The walk's summary waits until the pages show what it read.
    TScannerWalkOptions walk = WalkOptions();
    walk.SummaryToCaller = true;
    TScannerWalkReport report;
    const int scansBefore = FSession.Scans().Count();
    int walkScans = 0;
    const bool ok = ReadScannersAndPickUp(
        FSession,
        [&](TzeScanList& scans, IUserDialogs& ui, const TStopQuery& stop) {
            walk.Stop = stop;
            return ReadScanners(scans, ui, walk, &report);
        },
        &walkScans);
    FScanPage->Fill();
    if (ok)
        FillBookingViews();
    const QString result = ReadScannersResult(ok, walkScans, report.Scanners,
                                              FSession.Scans().Count() - scansBefore - walkScans,
                                              CountLists(FSession).Current);
    FStatusBar->ShowResult(result);
    if (!report.Summary.empty())
        FUi.Message(report.SummaryType, ReadScannersMessage(report.Summary, result),
                    TMsgButtons::Ok);
}

void TZeiterfassung_Mainform::btnClearScannerClick()
{
    TDialogCommand dialogs(FUi, "Scanner löschen");
    if (!Confirmed(FUi, ClearScannersQuestion)) {
        FStatusBar->ShowResult(QStringLiteral("Scanner löschen abgebrochen"));
        return;
    }
    TCommandScope command(*this);
    // Only what Scanlist.bin holds is cleared: a scanner with a scan the
    // file lacks keeps everything and is named.
    const TSafeClearReport cleared = ClearSavedScanners(FSession, WalkOptions());
    TScannerWalkReport report;
    report.LibraryLoaded = cleared.LibraryLoaded;
    report.Scanners = cleared.Scanners;
    report.Failed = cleared.Kept;
    FStatusBar->ShowResult(ClearScannersResult(report));
}

void TZeiterfassung_Mainform::SpeedButton1Click()
{
    TDialogCommand dialogs(FUi, "Uhrzeit übertragen");
    TCommandScope command(*this);
    TScannerWalkReport report;
    SetScannersTime(FUi, FSession.Clock(), WalkOptions(), &report);
    FStatusBar->ShowResult(SetScannersTimeResult(report));
}

std::string TZeiterfassung_Mainform::ExportFileStillThereQuestion(const std::filesystem::path& file)
{
    return "Die Exportdatei \"" + file.string() +
           "\" gibt es noch: das ERP hat sie noch nicht abgeholt.\r\n"
           "Anhängen: die neuen Buchungen werden an die Datei angehängt.\r\n"
           "Ersetzen: die Datei wird ersetzt, die bisherige bleibt im Archiv.\r\n"
           "Abbrechen: es wird nichts exportiert.";
}

void TZeiterfassung_Mainform::FormResize()
{
    FPanel1->layout()->activate();
}

void TZeiterfassung_Mainform::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}
