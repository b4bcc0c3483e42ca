#include "gui/main/Zeiterfassung_mainU.h"

#include "booking/Settings.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "erp/ExchangeFiles.h"
#include "erp/VordaLoader.h"
#include "gui/dialogs/AboutBox.h"
#include "gui/dialogs/ExportPreviewForm.h"
#include "gui/dialogs/GuiDialogs.h"
#include "gui/main/LayoutFile.h"
#include "gui/main/ProgramEntry.h"
#include "gui/main/Splash.h"
#include "gui/main/StayingToolTips.h"
#include "gui/settings/TabConfig.h"
#include "gui/settings/TabKernarbeitszeit.h"
#include "gui/settings/TabPausen.h"
#include "gui/terminals/Terminals.h"
#include "gui/views/RecordView.h"
#include "models/BookingTableModel.h"
#include "models/PersonalScannerTableModel.h"
#include "models/ScanTableModel.h"
#include "persist/InstallDir.h"
#include "persist/Log.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"
#include "session/Commands.h"
#include "session/Session.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

TViewLayout ScanTreeLayout()
{
    TViewLayout layout;
    layout.Columns = {{0, 50}, {1, 50}, {2, 50}, {3, 50}, {4, 150}};
    layout.ClearSortColumnOnFill = true;
    layout.Colours = TRowColours::Alternating;
    return layout;
}

TViewLayout BuchTreeLayout()
{
    using B = TBookingTableModel;
    TViewLayout layout;
    // Screen order: Mitarbeiter, Projekt, Betreff, Kunde, Datum, Beginn,
    // Ende, (hidden 5), Buchungstext, Kostenstelle, Kostenart, Lohnart.
    layout.Columns = {{B::colMitarbeiter, 120}, {B::colProjekt, 250},
                      {B::colBetreff, 50},      {B::colKunde, 100},
                      {B::colDatum, 60},        {B::colBeginn, 100},
                      {B::colEnde, 100},        {B::colExportiertAm, 50, true},
                      {B::colBuchungstext, 50}, {B::colKostenstelle, 70},
                      {B::colKostenart, 50},    {B::colLohnart, 50}};
    layout.Colours = TRowColours::Bookings;
    return layout;
}

TViewLayout ArchivtreeLayout()
{
    TViewLayout layout;
    layout.Columns = {{0, 120}, {1, 250}, {2, 60}, {3, 100}, {4, 100}, {5, 50}};
    layout.Colours = TRowColours::Bookings;
    return layout;
}

TViewLayout PersonalscannerTreeLayout()
{
    TViewLayout layout;
    layout.Columns = {{0, 100}, {1, 180}};
    layout.SelectRows = false;
    layout.GridLines = false;
    layout.Sortable = false;
    layout.Colours = TRowColours::Default;
    return layout;
}

// Focus on a cell opens its editor; so do a click on the current cell, a
// double click and the platform's edit key.
constexpr QAbstractItemView::EditTriggers CellEditTriggers =
    QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed;

} // namespace

// Hides the splash window while a message or a choice is up during the
// start-up: the splash stays on top of every window and would cover it.
class TSplashAwareDialogs final : public IUserDialogs
{
public:
    explicit TSplashAwareDialogs(IUserDialogs& inner) : FInner(inner) {}

    void SetSplash(QWidget* splash) { FSplash = splash; }

    TMsgResult Message(TMsgType type, const std::string& text, TMsgButtons buttons) override
    {
        THidden hidden(FSplash);
        return FInner.Message(type, text, buttons);
    }
    int Choose(const std::string& caption, const std::string& text, const std::string& listLabel,
               const std::vector<std::string>& items) override
    {
        THidden hidden(FSplash);
        return FInner.Choose(caption, text, listLabel, items);
    }
    void Progress(const std::string& what, long long done, long long total) override
    {
        FInner.Progress(what, done, total);
    }

private:
    // The splash is hidden while this lives, when it was shown.
    class THidden
    {
    public:
        explicit THidden(QWidget* splash)
            : FHidden(splash && splash->isVisible() ? splash : nullptr)
        {
            if (FHidden)
                FHidden->hide();
        }
        ~THidden()
        {
            if (FHidden)
                FHidden->show();
        }
        THidden(const THidden&) = delete;
        THidden& operator=(const THidden&) = delete;

    private:
        QWidget* FHidden;
    };

    IUserDialogs& FInner;
    QWidget* FSplash = nullptr;
};

// A command from its start to its end: the busy pointer, no pick-up tick in
// between, and afterwards the progress window gone and the pointer back,
// whatever happened.
class TZeiterfassung_Mainform::TCommandScope
{
public:
    explicit TCommandScope(TZeiterfassung_Mainform& form)
        : FForm(form), FOuter(form.FCommandRunning)
    {
        FForm.FCommandRunning = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TCommandScope()
    {
        QApplication::restoreOverrideCursor();
        FForm.FCommandRunning = FOuter;
        if (FForm.FOwnDialogs)
            FForm.FOwnDialogs->FinishProgress();
    }
    TCommandScope(const TCommandScope&) = delete;
    TCommandScope& operator=(const TCommandScope&) = delete;

private:
    TZeiterfassung_Mainform& FForm;
    bool FOuter;
};

TZeiterfassung_Mainform::TZeiterfassung_Mainform(TOptions options) : FOptions(std::move(options))
{
    if (!FOptions.Dialogs)
        FOwnDialogs = std::make_unique<TGuiDialogs>(this);
    FDialogs =
        std::make_unique<TSplashAwareDialogs>(FOptions.Dialogs ? *FOptions.Dialogs : *FOwnDialogs);
    FSession = std::make_unique<TzeSession>(FOptions.Dir, *FDialogs,
                                            FOptions.Clock ? *FOptions.Clock : SystemClock());
    if (FOptions.LayoutFile.empty())
        FOptions.LayoutFile = LayoutFilePath(FOptions.Dir);

    setObjectName(QStringLiteral("TZeiterfassung_Mainform"));
    setWindowTitle(QStringLiteral("Quarnel"));
    setWindowIcon(QuarnelIcon());
    BuildUi();
    RestoreLayout();
    try {
        FormCreate();
    } catch (const std::exception& e) {
        FSplash.reset();
        ReportProgramException(&e);
    } catch (...) {
        FSplash.reset();
        ReportProgramException(nullptr);
    }
}

TZeiterfassung_Mainform::~TZeiterfassung_Mainform()
{
    // A window destroyed without its close (the terminal modes) still waits
    // for the document loaders, while its views are whole.
    FSession->Documents().Shutdown();
    qApp->removeEventFilter(this);
    if (FToolTips)
        qApp->removeEventFilter(FToolTips);
}

TRunMode TZeiterfassung_Mainform::RunMode() const
{
    return FSession->RunMode();
}

// ---------------------------------------------------------------- controls

void TZeiterfassung_Mainform::BuildUi()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);
    BuildToolbar();
    layout->addWidget(Panel1);
    BuildPages();
    layout->addWidget(PageControl1, 1);
    BuildMenus();

    AutoReadTimer = new QTimer(this);
    AutoReadTimer->setObjectName(QStringLiteral("AutoReadTimer"));
    connect(AutoReadTimer, &QTimer::timeout, this, &TZeiterfassung_Mainform::AutoReadTimerTimer);
    // FormKeyDown sees the keys of every control of the window first.
    qApp->installEventFilter(this);
}

void TZeiterfassung_Mainform::BuildToolbar()
{
    Panel1 = new QWidget(centralWidget());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(Panel1);
    // btnInfo keeps 5 pixels to the right edge whatever the window's width.
    row->setContentsMargins(4, 4, 5, 4);
    row->setSpacing(2);
    // Icons of the desktop's theme where it has them, else the style's own.
    auto button = [&](const char* name, const char* tip, const char* themeIcon,
                      QStyle::StandardPixmap fallback) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(Q(name));
        b->setToolTip(Q(tip));
        b->setAccessibleName(Q(tip));
        b->setIcon(QIcon::fromTheme(Q(themeIcon), style()->standardIcon(fallback)));
        b->setIconSize(QSize(32, 32));
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    btnExit =
        button("btnExit", "Programm beenden", "application-exit", QStyle::SP_DialogCloseButton);
    btnReadScanner = button("btnReadScanner", "Alle angeschlossenen Opticon Scanner auslesen",
                            "document-import", QStyle::SP_ArrowDown);
    btnClearScanner = button("btnClearScanner", "Alle angeschlossenen Opticon Scanner löschen",
                             "edit-clear", QStyle::SP_DialogDiscardButton);
    btnExport = button("btnExport",
                       "fehlerfreie, noch nicht exportierte Projektbuchungen zu Vorda ausgeben...",
                       "document-save-as", QStyle::SP_DialogSaveButton);
    SpeedButton1 = button("SpeedButton1",
                          "Aktuelles Datum und Uhrzeit an die angeschlossenen Scanner übertragen",
                          "appointment-new", QStyle::SP_BrowserReload);
    btnReorganize = button("btnReorganize", "Daten reorganisieren", "view-refresh",
                           QStyle::SP_DialogResetButton);
    row->addStretch(1);
    // The info button has no tooltip of its own: the caption of the window
    // it opens names it.
    btnInfo = button("btnInfo", "Info", "help-about", QStyle::SP_MessageBoxInformation);
    connect(btnExit, &QToolButton::clicked, this, &TZeiterfassung_Mainform::btnExitClick);
    connect(btnReadScanner, &QToolButton::clicked, this,
            &TZeiterfassung_Mainform::btnReadScannerClick);
    connect(btnClearScanner, &QToolButton::clicked, this,
            &TZeiterfassung_Mainform::btnClearScannerClick);
    connect(btnExport, &QToolButton::clicked, this, &TZeiterfassung_Mainform::btnExportClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TZeiterfassung_Mainform::SpeedButton1Click);
    connect(btnReorganize, &QToolButton::clicked, this,
            &TZeiterfassung_Mainform::btnReorganizeClick);
    connect(btnInfo, &QToolButton::clicked, this, &TZeiterfassung_Mainform::btnInfoClick);
}

void TZeiterfassung_Mainform::BuildPages()
{
    PageControl1 = new QTabWidget(centralWidget());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setAccessibleName(QStringLiteral("Seiten"));
    PageControl1->tabBar()->setAccessibleName(QStringLiteral("Seiten"));
    IUserDialogs& ui = *FDialogs;

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    {
        auto* page = new QVBoxLayout(TabSheet1);
        auto* options = new QGroupBox(QStringLiteral(" Ansichtoptionen "), TabSheet1);
        options->setObjectName(QStringLiteral("gbAnsichtoptionen"));
        auto* row = new QHBoxLayout(options);
        cbValidScansOnly = new QCheckBox(QStringLiteral("Nur gültige Scans zeigen"), options);
        cbValidScansOnly->setObjectName(QStringLiteral("cbValidScansOnly"));
        cbValidScansOnly->setToolTip(QStringLiteral("Wenn diese Option aktiviert ist, werden nur "
                                                    "Barcodes des Typs \"Code 128\" angezeigt"));
        cbValidScansOnly->setChecked(true);
        connect(cbValidScansOnly, &QCheckBox::clicked, this,
                &TZeiterfassung_Mainform::FillScanView);
        row->addWidget(cbValidScansOnly);
        row->addStretch();
        page->addWidget(options);
        ScanTree = new TRecordView(QStringLiteral("ScanTree"), new TScanTableModel(*FSession),
                                   ScanTreeLayout(), ui, TabSheet1);
        ScanTree->setAccessibleName(QStringLiteral("Scans"));
        page->addWidget(ScanTree, 1);
    }
    PageControl1->addTab(TabSheet1, QStringLiteral("Scans"));

    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    {
        auto* page = new QVBoxLayout(TabSheet3);
        BuchTree =
            new TRecordView(QStringLiteral("BuchTree"),
                            new TBookingTableModel(*FSession, TBookingTableModel::TView::Current),
                            BuchTreeLayout(), ui, TabSheet3);
        BuchTree->setAccessibleName(QStringLiteral("Projektbuchungen"));
        BuchTree->setEditTriggers(CellEditTriggers);
        page->addWidget(BuchTree);
    }
    PageControl1->addTab(TabSheet3, QStringLiteral("Projektbuchungen"));

    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    {
        auto* page = new QVBoxLayout(TabSheet4);
        Archivtree =
            new TRecordView(QStringLiteral("Archivtree"),
                            new TBookingTableModel(*FSession, TBookingTableModel::TView::Archive),
                            ArchivtreeLayout(), ui, TabSheet4);
        Archivtree->setAccessibleName(QStringLiteral("Archiv"));
        page->addWidget(Archivtree);
    }
    PageControl1->addTab(TabSheet4, QStringLiteral("Archiv"));

    PersonalscannerTree =
        new TRecordView(QStringLiteral("PersonalscannerTree"),
                        new TPersonalScannerTableModel(*FSession), PersonalscannerTreeLayout(), ui);
    PersonalscannerTree->setAccessibleName(QStringLiteral("personalisierte Scanner"));
    PersonalscannerTree->setEditTriggers(CellEditTriggers);
    TabConfig = new TTabConfig(PersonalscannerTree);
    PageControl1->addTab(TabConfig, QStringLiteral("Einstellungen"));
    TabPausen = new TTabPausen;
    PageControl1->addTab(TabPausen, QStringLiteral("Pausenzeiten"));
    TabKernarbeitszeit = new TTabKernarbeitszeit;
    PageControl1->addTab(TabKernarbeitszeit, QStringLiteral("Kernarbeitszeit"));

    FActivePage = PageControl1->currentWidget();
    connect(PageControl1, &QTabWidget::currentChanged, this,
            &TZeiterfassung_Mainform::PageControl1Changed);
}

void TZeiterfassung_Mainform::BuildMenus()
{
    auto menu = [&](const char* name, TRecordView* view) {
        auto* m = new QMenu(this);
        m->setObjectName(Q(name));
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, m,
                [m, view](const QPoint& pos) { m->popup(view->viewport()->mapToGlobal(pos)); });
        return m;
    };
    // An entry with a shortcut works while its view has the focus.
    auto entry = [&](QMenu* m, TRecordView* view, const char* name, const char* text,
                     bool deleteKey = false, const char* tip = nullptr) {
        auto* action = m->addAction(Q(text));
        action->setObjectName(Q(name));
        if (deleteKey) {
            action->setShortcut(QKeySequence::Delete);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            view->addAction(action);
        }
        if (tip)
            action->setToolTip(Q(tip));
        return action;
    };

    ScanTreeMenu = menu("ScanTreeMenu", ScanTree);
    markierteScanslschen1 =
        entry(ScanTreeMenu, ScanTree, "markierteScanslschen1", "markierte Scans löschen", true);
    AlteBuchungenlschen3 =
        entry(ScanTreeMenu, ScanTree, "AlteBuchungenlschen3", "Alte Buchungen löschen");
    Scanlistneusortieren1 =
        entry(ScanTreeMenu, ScanTree, "Scanlistneusortieren1", "Scanlist neu sortieren");

    BuchtreeMenu = menu("BuchtreeMenu", BuchTree);
    KillBuchTreeItems =
        entry(BuchtreeMenu, BuchTree, "KillBuchTreeItems", "markierte Buchungen löschen", true);
    AlteBuchungenlschen2 =
        entry(BuchtreeMenu, BuchTree, "AlteBuchungenlschen2", "Alte Buchungen löschen");

    ArchivTreeMenu = menu("ArchivTreeMenu", Archivtree);
    ArchivTreeMenu->setToolTipsVisible(true);
    killArchivTreeItems =
        entry(ArchivTreeMenu, Archivtree, "killArchivTreeItems", "markierte Buchungen löschen",
              true, "Löscht die markierten Buchungen endgültig");
    Exportrckgngig1 =
        entry(ArchivTreeMenu, Archivtree, "Exportrckgngig1", "Export rückgängig", false,
              "Macht den Export für die markierten Buchungen rückgängig. (Diese erscheinen dann "
              "wieder in der Liste Projektbuchungen)");
    AlteBuchungenlschen1 =
        entry(ArchivTreeMenu, Archivtree, "AlteBuchungenlschen1", "Alte Buchungen löschen");

    using F = TZeiterfassung_Mainform;
    connect(markierteScanslschen1, &QAction::triggered, this, &F::markierteScanslschen1Click);
    connect(AlteBuchungenlschen3, &QAction::triggered, this, &F::KillOldScans);
    connect(Scanlistneusortieren1, &QAction::triggered, this, &F::Scanlistneusortieren1Click);
    connect(KillBuchTreeItems, &QAction::triggered, this,
            [this] { KillBuchTreeItemsClick(KillBuchTreeItems); });
    connect(AlteBuchungenlschen2, &QAction::triggered, this, &F::KillOldBuchItems);
    connect(killArchivTreeItems, &QAction::triggered, this,
            [this] { KillBuchTreeItemsClick(killArchivTreeItems); });
    connect(Exportrckgngig1, &QAction::triggered, this, &F::Exportrckgngig1Click);
    connect(AlteBuchungenlschen1, &QAction::triggered, this, &F::KillOldArchivItems);
}

// ------------------------------------------------------------------ layout

void TZeiterfassung_Mainform::ApplyDefaultGeometry()
{
    // Wide enough for the bookings' columns where the screen allows,
    // centred on the screen.
    QRect available = screen()->availableGeometry();
    QSize size(std::min(available.width() * 9 / 10, BuchTree->ScaledWidth(1000) + 80),
               std::min(available.height() * 9 / 10, 700));
    resize(size.expandedTo(minimumSizeHint()));
    move(available.center() - rect().center());
}

void TZeiterfassung_Mainform::RestoreLayout()
{
    ApplyDefaultGeometry();
    std::optional<TWindowLayout> layout = ReadLayoutFile(FOptions.LayoutFile);
    if (!layout) {
        ScanTree->ApplyDefaultColumns();
        BuchTree->ApplyDefaultColumns();
        return;
    }
    if (layout->Geometry.isValid()) {
        // A window that would lie off every screen keeps its size only.
        const QRect& rect = layout->Geometry;
        bool visible = false;
        for (QScreen* screen : QGuiApplication::screens())
            visible = visible || screen->availableGeometry().intersects(rect);
        if (visible)
            setGeometry(rect);
        else
            resize(rect.size());
        if (layout->Maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    if (auto* page = PageControl1->findChild<QWidget*>(layout->ActivePage);
        page && PageControl1->indexOf(page) >= 0)
        PageControl1->setCurrentWidget(page);
    ScanTree->RestoreHeaderState(layout->ScanTreeHeader);
    BuchTree->RestoreHeaderState(layout->BuchTreeHeader);
}

void TZeiterfassung_Mainform::SaveLayout()
{
    TWindowLayout layout;
    layout.Geometry = isMaximized() ? normalGeometry() : geometry();
    layout.Maximized = isMaximized();
    layout.ActivePage = PageControl1->currentWidget()->objectName();
    layout.ScanTreeHeader = ScanTree->HeaderState();
    layout.BuchTreeHeader = BuchTree->HeaderState();
    if (!WriteLayoutFile(FOptions.LayoutFile, layout))
        Log("Fensterlayout nicht gespeichert: " + FOptions.LayoutFile.string(), ltInfo);
}

// ---------------------------------------------------------- start-up, close

void TZeiterfassung_Mainform::FormCreate()
{
    // DocumentsLoaded starts false with the session's document holder; the
    // application reports every error that escapes an event handler.
    if (FOptions.ShowSplash) {
        FSplash = std::make_unique<Tsplash>();
        FDialogs->SetSplash(FSplash.get());
        FSplash->ShowNow();
    }
    Log("TZeiterfassung_Mainform.FormCreate", ltInfo);

    TzeSession::TStartOptions start;
    start.Args = FOptions.Args;
    start.ProcessEvents = [] { QCoreApplication::processEvents(); };
    FSession->StartUp(start);

    FillScanView();
    FillBookingViews();
    FillPersonalScannerView();
    Log("Trees initialized", ltInfo);

    FDialogs->SetSplash(nullptr);
    FSplash.reset();
    FToolTips = new TStayingToolTips(this);
    qApp->installEventFilter(FToolTips);

    // The settings pages show and edit the session's settings (the terminal
    // modes never show this window).
    if (RunMode() == rmNormal || RunMode() == rmReadOnly) {
        TabConfig->Attach(*FSession, *FDialogs);
        TabPausen->Attach(*FSession, *FDialogs);
        TabKernarbeitszeit->Attach(*FSession, *FDialogs);
    }

    switch (RunMode()) {
    case rmReadOnly:
        EnterReadOnlyMode();
        break;
    case rmInputTerminal:
    case rmManualScan:
        RunTerminal();
        break;
    case rmNormal:
        StartPickUp();
        break;
    }
    Log("TZeiterfassung_Mainform.Formcreate done", ltInfo);
}

void TZeiterfassung_Mainform::EnterReadOnlyMode()
{
    // The fixed two lines, and who holds the lock since when.
    ShowInformation(*FDialogs, FSession->ReadOnlyMessage());
    BuchTree->RecordModel()->SetReadOnly(true);
    BuchTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btnReadScanner->setEnabled(false);
    btnExport->setEnabled(false);
    for (QWidget* page :
         {TabSheet1, static_cast<QWidget*>(TabConfig), static_cast<QWidget*>(TabPausen),
          static_cast<QWidget*>(TabKernarbeitszeit)})
        PageControl1->setTabEnabled(PageControl1->indexOf(page), false);
    for (QAction* action :
         {KillBuchTreeItems, markierteScanslschen1, AlteBuchungenlschen3, killArchivTreeItems,
          Exportrckgngig1, AlteBuchungenlschen1, AlteBuchungenlschen2})
        action->setEnabled(false);
}

void TZeiterfassung_Mainform::RunTerminal()
{
    // The terminal window takes over: the input terminal shown again and
    // again until it is cancelled, or the manual scan terminal's Execute;
    // then the application ends, saving nothing of the main window and
    // leaving the lock alone.
    hide();
    if (FOptions.Terminal)
        FOptions.Terminal(*FSession, *FDialogs);
    else
        ::RunTerminal(*FSession, *FDialogs);
    FEndsAtOnce = true;
}

void TZeiterfassung_Mainform::StartPickUp()
{
    const TzeSettings& settings = FSession->Settings();
    if (!settings.AutoReadManual)
        return;
    AutoReadTimer->setInterval(settings.AutoReadInterval * 1000);
    AutoReadTimerTimer();
}

void TZeiterfassung_Mainform::AutoReadTimerTimer()
{
    AutoReadTimer->stop();
    // Also after an error: the period starts again from now.
    auto restart = qScopeGuard([this] {
        if (!FClosed)
            AutoReadTimer->start();
    });
    // A command's message box lets the tick in while that command is
    // changing the lists; the next tick tries again. A tick with nothing to
    // take leaves the views (selection, scrolling) alone.
    if (FCommandRunning || BuchTree->IsEditing() || BuchTree->IsPainting() ||
        !ManualExchangeFilesWaiting(FSession->Dir()))
        return;
    // Takes the files over (manual scans, else manual bookings), rebuilds
    // when something came, and archives the files once the recovery copy
    // holds their content.
    TCommandScope command(*this);
    if (FSession->PickUpExchangeFiles()) {
        FillScanView();
        FillBookingViews();
    }
}

bool TZeiterfassung_Mainform::FormClose()
{
    if (!PageControl1Changing())
        return false;
    AutoReadTimer->stop();
    // An edit still open is confirmed so that it is saved with the rest.
    BuchTree->EndEdit(false);
    PersonalscannerTree->EndEdit(false);
    if (RunMode() == rmNormal)
        SaveLayout();
    // Waits for the document loaders by processing events, then in rmNormal
    // releases the lock and saves the settings and the lists.
    FSession->ShutDown({});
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
    auto* page = qobject_cast<TSettingsPage*>(PageControl1->currentWidget());
    return !page || page->CanLeave();
}

void TZeiterfassung_Mainform::PageControl1Changed(int index)
{
    if (FPageGuard)
        return;
    QWidget* target = PageControl1->widget(index);
    auto* left = qobject_cast<TSettingsPage*>(FActivePage);
    if (left && left != target && left->LeaveCheck && PageControl1->indexOf(left) >= 0) {
        // The tab widget has already switched: show the page that is being
        // left again while its check runs, so that it can focus a field.
        FPageGuard = true;
        auto guard = qScopeGuard([this] { FPageGuard = false; });
        PageControl1->setCurrentWidget(left);
        if (!left->CanLeave())
            return;
        PageControl1->setCurrentWidget(target);
    }
    FActivePage = target;
}

// ------------------------------------------------------------------- fills

void TZeiterfassung_Mainform::FillScanView()
{
    static_cast<TScanTableModel*>(ScanTree->RecordModel())
        ->SetValidScansOnly(cbValidScansOnly->isChecked());
}

void TZeiterfassung_Mainform::FillBookingViews()
{
    static_cast<TBookingTableModel*>(BuchTree->RecordModel())->Fill();
    static_cast<TBookingTableModel*>(Archivtree->RecordModel())->Fill();
}

void TZeiterfassung_Mainform::FillPersonalScannerView()
{
    static_cast<TPersonalScannerTableModel*>(PersonalscannerTree->RecordModel())->Fill();
}

// ---------------------------------------------------------------- commands

TScannerWalkOptions TZeiterfassung_Mainform::WalkOptions() const
{
    TScannerWalkOptions options = FOptions.ScannerWalk;
    std::vector<std::string> commandLine{"quarnel"};
    commandLine.insert(commandLine.end(), FOptions.Args.begin(), FOptions.Args.end());
    options.ConfirmWithCancel = ConfirmWithCancel(commandLine);
    return options;
}

std::vector<const TNoxPersistent*> TZeiterfassung_Mainform::RowRecords(const TRecordView& view)
{
    std::vector<const TNoxPersistent*> records;
    const TRecordTableModel& model = *view.RecordModel();
    for (int row = 0; row < model.rowCount(); ++row)
        records.push_back(model.RecordAt(row));
    return records;
}

namespace {

template <class T> std::vector<const T*> As(const std::vector<const TNoxPersistent*>& records)
{
    std::vector<const T*> typed;
    for (const TNoxPersistent* record : records)
        typed.push_back(static_cast<const T*>(record));
    return typed;
}

// Repainting of a view suspended while this lives.
class TNoRepaint
{
public:
    explicit TNoRepaint(QWidget* view) : FView(view) { FView->setUpdatesEnabled(false); }
    ~TNoRepaint() { FView->setUpdatesEnabled(true); }
    TNoRepaint(const TNoRepaint&) = delete;
    TNoRepaint& operator=(const TNoRepaint&) = delete;

private:
    QWidget* FView;
};

bool Confirmed(IUserDialogs& ui, const char* question)
{
    return ui.Message(TMsgType::Confirmation, question, TMsgButtons::YesNo) == TMsgResult::Yes;
}

} // namespace

void TZeiterfassung_Mainform::btnExitClick()
{
    close();
}

void TZeiterfassung_Mainform::btnReadScannerClick()
{
    TCommandScope command(*this);
    const TScannerWalkOptions walk = WalkOptions();
    const bool ok = ReadScannersAndPickUp(*FSession, [&](TzeScanList& scans) {
        return ReadScanners(scans, *FDialogs, FSession->Clock(), walk);
    });
    FillScanView();
    if (ok)
        FillBookingViews();
}

void TZeiterfassung_Mainform::btnClearScannerClick()
{
    if (!Confirmed(*FDialogs, ClearScannersQuestion))
        return;
    TCommandScope command(*this);
    ClearScanners(*FDialogs, WalkOptions());
}

void TZeiterfassung_Mainform::SpeedButton1Click()
{
    TCommandScope command(*this);
    SetScannersTime(*FDialogs, FSession->Clock(), WalkOptions());
}

std::filesystem::path TZeiterfassung_Mainform::ChooseExportFile()
{
    const std::filesystem::path last = FSession->Settings().LastExportName;
    if (FOptions.ChooseExportFile)
        return FOptions.ChooseExportFile(last);
    QFileDialog sd(this);
    sd.setObjectName(QStringLiteral("sd"));
    sd.setAccessibleName(QStringLiteral("Export speichern"));
    sd.setAcceptMode(QFileDialog::AcceptSave);
    sd.setFileMode(QFileDialog::AnyFile);
    sd.setDefaultSuffix(QStringLiteral("csv"));
    sd.setNameFilter(QStringLiteral("CSV Format (*.csv)"));
    // The export replaces its file without asking; what it replaces is
    // kept in Archiv.
    sd.setOption(QFileDialog::DontConfirmOverwrite);
    if (!last.empty()) {
        sd.setDirectory(ToQ(last.parent_path().string()));
        sd.selectFile(ToQ(last.filename().string()));
    }
    if (sd.exec() != QDialog::Accepted || sd.selectedFiles().isEmpty())
        return {};
    return FromQ(sd.selectedFiles().constFirst());
}

void TZeiterfassung_Mainform::btnExportClick()
{
    // Neither a preview nor a file dialog for nothing: the file the last
    // export wrote stays. Why a booking is held back its row's tooltip says.
    if (FSession->ExportableBookings() == 0) {
        ShowInformation(*FDialogs, TzeSession::NothingToExportText);
        return;
    }
    std::function<bool(TzeSession&, QWidget*)> preview = FOptions.ExportPreview;
    if (!preview)
        preview = ShowExportPreview;
    if (!preview(*FSession, this))
        return;
    const std::filesystem::path file = ChooseExportFile();
    if (file.empty())
        return;
    FSession->Settings().LastExportName = file.string();

    TCommandScope command(*this);
    auto refill = qScopeGuard([this] { FillBookingViews(); });
    int lines = 0, heldBack = 0;
    try {
        lines = FSession->ExportBookings(
            file,
            [this](long long done, long long total) {
                FDialogs->Progress("Export der Projektbuchungen", done, total);
            },
            &heldBack);
    } catch (const std::exception& e) {
        // The export is one transaction: the file and the marks are as
        // before, so the run goes on.
        Log(e.what(), ltInfo);
        ShowError(*FDialogs, e.what());
        return;
    }
    if (lines > 0 && heldBack > 0)
        ShowInformation(*FDialogs,
                        (heldBack == 1 ? std::string("1 Projektbuchung wurde")
                                       : std::to_string(heldBack) + " Projektbuchungen wurden") +
                            " nicht exportiert (unvollständig, nicht gültig oder von heute); sie "
                            "bleiben auf der Seite \"Projektbuchungen\".");
}

void TZeiterfassung_Mainform::btnReorganizeClick()
{
    if (FDialogs->Message(TMsgType::Warning, ReorganizeWarning, TMsgButtons::YesNoCancel) !=
        TMsgResult::Yes)
        return;
    TCommandScope command(*this);
    std::vector<std::unique_ptr<TNoRepaint>> frozen;
    for (TRecordView* view : {ScanTree, BuchTree, Archivtree}) {
        while (view->IsPainting())
            QCoreApplication::processEvents();
        view->EndEdit();
        frozen.push_back(std::make_unique<TNoRepaint>(view));
    }
    ReorganizeBookings(*FSession);
    FillScanView();
    FillBookingViews();
}

void TZeiterfassung_Mainform::btnInfoClick()
{
    TAboutBox box(this);
    box.exec();
}

void TZeiterfassung_Mainform::FormResize()
{
    Panel1->layout()->activate();
}

void TZeiterfassung_Mainform::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TZeiterfassung_Mainform::markierteScanslschen1Click()
{
    if (!Confirmed(*FDialogs, DeleteScansQuestion))
        return;
    TNoRepaint frozen(ScanTree);
    FSession->DeleteScans(As<TzeScan>(ScanTree->SelectedRecords()));
}

void TZeiterfassung_Mainform::KillBuchTreeItemsClick(QObject* sender)
{
    TRecordView* view = sender == KillBuchTreeItems ? BuchTree : Archivtree;
    if (!Confirmed(*FDialogs, DeleteBookingsQuestion))
        return;
    TNoRepaint frozen(view);
    FSession->DeleteBookings(As<TzeProjektBuchung>(view->SelectedRecords()));
}

void TZeiterfassung_Mainform::KillOldScans()
{
    // The rows of the view: scans the filter hides stay.
    DeleteOldScans(*FSession, As<TzeScan>(RowRecords(*ScanTree)));
}

void TZeiterfassung_Mainform::KillOldBookings(TRecordView* view)
{
    DeleteOldBookings(*FSession, As<TzeProjektBuchung>(RowRecords(*view)));
}

void TZeiterfassung_Mainform::KillOldBuchItems()
{
    KillOldBookings(BuchTree);
}

void TZeiterfassung_Mainform::KillOldArchivItems()
{
    KillOldBookings(Archivtree);
}

void TZeiterfassung_Mainform::Scanlistneusortieren1Click()
{
    ResortScans(*FSession);
    FillScanView();
}

void TZeiterfassung_Mainform::Exportrckgngig1Click()
{
    UndoExport(*FSession, As<TzeProjektBuchung>(Archivtree->SelectedRecords()));
    FillBookingViews();
}

bool TZeiterfassung_Mainform::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QMainWindow::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    // A key its control ignores travels up to the parents and past this
    // filter again: only its first receiver counts.
    if (event == FLastKey && FLastKeyReceiver && widget->isAncestorOf(FLastKeyReceiver)) {
        FLastKeyReceiver = widget;
        return QMainWindow::eventFilter(watched, event);
    }
    FLastKey = event;
    FLastKeyReceiver = widget;
    FormKeyDown(static_cast<QKeyEvent*>(event));
    return QMainWindow::eventFilter(watched, event);
}

void TZeiterfassung_Mainform::FormKeyDown(QKeyEvent* event)
{
    // The plus of the keypad comes with KeypadModifier, that of the main
    // keyboard without; other modifiers do not matter.
    if (!(event->modifiers() & Qt::ControlModifier) || event->key() != Qt::Key_Plus ||
        PageControl1->currentWidget() != TabSheet3 || BuchTree->RecordModel()->IsReadOnly())
        return;
    if (FSession->Bookings().Count() == 0) {
        const int widths[] = {150, 150, 100, 100, 100};
        for (int column = 0; column < 5; ++column)
            BuchTree->setColumnWidth(column, BuchTree->ScaledWidth(widths[column]));
    }
    const TzeProjektBuchung* booking =
        FSession->AppendBooking(NewManualBooking(FSession->Clock().Now()));
    const int row = BuchTree->RecordModel()->RowOf(booking);
    if (row < 0)
        return;
    int column = BuchTree->currentIndex().isValid() ? BuchTree->currentIndex().column()
                                                    : BuchTree->horizontalHeader()->logicalIndex(0);
    BuchTree->clearSelection();
    BuchTree->setFocus();
    // Focus on the cell opens its editor.
    BuchTree->setCurrentIndex(BuchTree->model()->index(row, column));
    BuchTree->selectionModel()->select(BuchTree->model()->index(row, column),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}
