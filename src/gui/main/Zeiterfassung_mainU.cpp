#include "gui/main/Zeiterfassung_mainU.h"

#include "booking/Settings.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "erp/ExchangeFiles.h"
#include "erp/VordaLoader.h"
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
#include "session/Session.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const BuildDate = "2014/12/12";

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

std::string BuildDateText()
{
    QDate date = QDate::fromString(QString::fromLatin1(BuildDate), QStringLiteral("yyyy/MM/dd"));
    if (!date.isValid())
        return BuildDate;
    return FromQ(UserLocale().toString(date, UserShortDateFormat()));
}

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

TZeiterfassung_Mainform::TZeiterfassung_Mainform(TOptions options) : FOptions(std::move(options))
{
    if (!FOptions.Dialogs)
        FOwnDialogs = std::make_unique<TGuiDialogs>(this);
    FDialogs =
        std::make_unique<TSplashAwareDialogs>(FOptions.Dialogs ? *FOptions.Dialogs : *FOwnDialogs);
    FSession = std::make_unique<TzeSession>(InstallationDir(), *FDialogs,
                                            FOptions.Clock ? *FOptions.Clock : SystemClock());
    if (FOptions.LayoutFile.empty())
        FOptions.LayoutFile = LayoutFilePath();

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
}

void TZeiterfassung_Mainform::BuildToolbar()
{
    Panel1 = new QWidget(centralWidget());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(Panel1);
    // btnInfo keeps 5 pixels to the right edge whatever the window's width.
    row->setContentsMargins(4, 4, 5, 4);
    row->setSpacing(2);
    auto button = [&](const char* name, const char* tip, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(Q(name));
        b->setToolTip(Q(tip));
        b->setAccessibleName(Q(tip));
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(32, 32));
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    btnExit = button("btnExit", "Programm beenden", QStyle::SP_DialogCloseButton);
    btnReadScanner = button("btnReadScanner", "Alle angeschlossenen Opticon Scanner auslesen",
                            QStyle::SP_ArrowDown);
    btnClearScanner = button("btnClearScanner", "Alle angeschlossenen Opticon Scanner löschen",
                             QStyle::SP_DialogDiscardButton);
    btnExport = button("btnExport",
                       "fehlerfreie, noch nicht exportierte Projektbuchungen zu Vorda ausgeben...",
                       QStyle::SP_DialogSaveButton);
    SpeedButton1 = button("SpeedButton1",
                          "Aktuelles Datum und Uhrzeit an die angeschlossenen Scanner übertragen",
                          QStyle::SP_BrowserReload);
    btnReorganize = button("btnReorganize", "Daten reorganisieren", QStyle::SP_DialogResetButton);
    row->addStretch(1);
    // The info button has no tooltip of its own: the caption of the window
    // it opens names it.
    btnInfo = button("btnInfo", "Info", QStyle::SP_MessageBoxInformation);
    connect(btnExit, &QToolButton::clicked, this, &QWidget::close);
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
    auto restart = qScopeGuard([this] { AutoReadTimer->start(); });
    // A tick with nothing to take leaves the views (selection, scrolling)
    // alone.
    if (BuchTree->IsEditing() || BuchTree->IsPainting() ||
        !ManualExchangeFilesWaiting(FSession->Dir()))
        return;
    // Takes the files over, rebuilds when something came, and archives the
    // files once the recovery copy holds their content.
    FSession->PickUpExchangeFiles();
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
