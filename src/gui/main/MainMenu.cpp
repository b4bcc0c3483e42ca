/*
 * Builds the main window's four menus and keeps their entries in step with the page that
 * PageControl1 shows. Toolbar commands reuse the buttons' own default actions, so a menu entry and
 * its button share one handler and one enabled state. Page-dependent entries pass the command on
 * to whichever page is shown. Refresh recomputes the enabled and checked states on every tab
 * change and just before any menu opens. The constructor builds all menus before its first
 * Refresh, and AddLaterEntries relies on the actions the builders created.
 */
#include "gui/main/MainMenu.h"

#include "gui/common/Builders.h"
#include "gui/dialogs/ManualWindow.h"
#include "gui/main/Zeiterfassung_mainU.h"
#include "gui/pages/BookingPage.h"
#include "gui/pages/ScanPage.h"
#include "gui/settings/TabConfig.h"
#include "gui/views/RecordView.h"
#include "persist/InstallDir.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace fs = std::filesystem;

namespace {

QMenu* NewMenu(QMenuBar& bar, const char* name, const char* title)
{
    QMenu* menu = bar.addMenu(Q(title));
    menu->setObjectName(Q(name));
    // The toolbar's long tooltips say more than the short entries.
    menu->setToolTipsVisible(true);
    return menu;
}

// With an empty key, the default, the entry gets no shortcut and keeps Qt's default tooltip, which
// is its text.
QAction* NewAction(QMenu& menu, const char* name, const char* text, const QKeySequence& key = {})
{
    QAction* action = menu.addAction(Q(text));
    action->setObjectName(Q(name));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setToolTip(ToolTipWithKey(action->text(), key));
    }
    return action;
}

} // namespace

// An empty key returns the tip unchanged. Otherwise the key is appended in its native spelling,
// e.g. "Programm beenden" with Ctrl+Q gives "Programm beenden (" + native key text + ")".
QString ToolTipWithKey(const QString& tip, const QKeySequence& key)
{
    if (key.isEmpty())
        return tip;
    return tip + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')');
}

// Parented to the window, so the menu object is destroyed with it.
TMainMenu::TMainMenu(TZeiterfassung_Mainform& window, IUserDialogs& ui)
    : QObject(&window), FWindow(window), FUi(ui), FMenuBar(window.menuBar())
{
    setObjectName(QStringLiteral("MainMenu"));
    FMenuBar->setObjectName(QStringLiteral("MainMenuBar"));
    FMenuBar->setAccessibleName(QStringLiteral("Menüleiste"));
    BuildDatei();
    BuildBearbeiten();
    BuildAnsicht();
    BuildHilfe();
    connect(FWindow.PageControl1(), &QTabWidget::currentChanged, this, [this] { Refresh(); });
    // A context menu entry changes its state with the run mode and the
    // pages; the menus show the states of the moment.
    for (QMenu* menu : {FDatei, FBearbeiten, FAnsicht, FHilfe})
        connect(menu, &QMenu::aboutToShow, this, &TMainMenu::Refresh);
    // The initial states: this must follow all the builders, because Refresh dereferences
    // FNewBooking, FDeleteMarked and FFind.
    Refresh();
    FocusPage(FWindow.PageControl1()->currentWidget());
}

QAction* TMainMenu::ToolbarEntry(QMenu& menu, QWidget* button, const char* text,
                                 const QKeySequence& key)
{
    // Precondition: button is a QToolButton with a default action. Reusing that action means
    // disabling the button also disables the menu entry, and the reverse.
    QAction* action = static_cast<QToolButton*>(button)->defaultAction();
    action->setText(Q(text));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // The button keeps its own words; the tooltip adds the key.
        action->setToolTip(ToolTipWithKey(button->accessibleName(), key));
    }
    // The menu only shows the action; the button's action stays the one object both trigger.
    menu.addAction(action);
    return action;
}

void TMainMenu::BuildDatei()
{
    FDatei = NewMenu(*FMenuBar, "mnuDatei", "&Datei");
    ToolbarEntry(*FDatei, FWindow.btnReadScanner(), "Scanner auslesen", Qt::Key_F5);
    ToolbarEntry(*FDatei, FWindow.btnClearScanner(), "Scanner löschen", {});
    ToolbarEntry(*FDatei, FWindow.SpeedButton1(), "Uhrzeit übertragen", {});
    FDatei->addSeparator();
    ToolbarEntry(*FDatei, FWindow.btnExport(), "Exportieren…", Qt::CTRL | Qt::Key_E);
    // Kept as the anchor for AddLaterEntries, so the reports entry lands after "Exportieren…" and
    // before this separator.
    FBeforeReports = FDatei->addSeparator();
    // Spelt out: the standard key of quitting is empty on some desktops.
    ToolbarEntry(*FDatei, FWindow.btnExit(), "Beenden", Qt::CTRL | Qt::Key_Q);
}

void TMainMenu::BuildBearbeiten()
{
    FBearbeiten = NewMenu(*FMenuBar, "mnuBearbeiten", "&Bearbeiten");
    // The booking page sees Ctrl with either plus key itself (also where
    // this shortcut does not reach, e.g. with Shift held); here the menu
    // shows the key and runs the same command.
    FNewBooking = NewAction(*FBearbeiten, "mnuNeueBuchung", "Neue Buchung",
                            QKeySequence(Qt::CTRL | Qt::Key_Plus));
    connect(FNewBooking, &QAction::triggered, this,
            [this] { FWindow.BookingPage()->NewBooking(); });

    // The delete key belongs to the focused grid's own entry; the menu only
    // names it, so that the key never has two owners.
    FDeleteMarked = NewAction(*FBearbeiten, "mnuMarkierteLoeschen", "Markierte löschen");
    // With WidgetShortcut the key is live only in widgets the action was added to, which here is
    // only the menu itself.
    FDeleteMarked->setShortcut(QKeySequence::Delete);
    FDeleteMarked->setShortcutContext(Qt::WidgetShortcut);
    connect(FDeleteMarked, &QAction::triggered, this, [this] {
        // The settings page has no context-menu delete action, so its button is clicked. The
        // button's own enabled check and handler then apply.
        if (FWindow.PageControl1()->currentWidget() == FWindow.TabConfig()) {
            FWindow.TabConfig()->BitBtn2()->click();
            return;
        }
        // On a page without a delete action nothing happens.
        if (QAction* action = ShownDeleteAction())
            action->trigger();
    });
    FBearbeiten->addSeparator();
    FFind = NewAction(*FBearbeiten, "mnuSuchen", "Suchen", QKeySequence::Find);
    // The pages own Ctrl+F (their find bars); the entry only shows the key.
    FFind->setShortcutContext(Qt::WidgetShortcut);
    // On other pages this does nothing; Refresh disables the entry there anyway.
    connect(FFind, &QAction::triggered, this, [this] {
        QWidget* shown = FWindow.PageControl1()->currentWidget();
        if (shown == FWindow.ScanPage())
            FWindow.ScanPage()->FocusFind();
        else if (shown == FWindow.BookingPage())
            FWindow.BookingPage()->FocusFind();
        else if (shown == FWindow.ArchivePage())
            FWindow.ArchivePage()->FocusFind();
    });
    FChangeHistory = NewAction(*FBearbeiten, "mnuAenderungsverlauf", "Änderungsverlauf",
                               QKeySequence(Qt::CTRL | Qt::Key_H));
    // Refresh never changes this entry's state, so on the other pages Ctrl+H stays enabled and
    // does nothing.
    connect(FChangeHistory, &QAction::triggered, this, [this] {
        QWidget* shown = FWindow.PageControl1()->currentWidget();
        if (shown == FWindow.BookingPage())
            FWindow.BookingPage()->ShowChangeHistory();
        else if (shown == FWindow.ArchivePage())
            FWindow.ArchivePage()->ShowChangeHistory();
    });
    FBearbeiten->addSeparator();
    ToolbarEntry(*FBearbeiten, FWindow.btnReorganize(), "Daten reorganisieren…", {});
}

void TMainMenu::BuildAnsicht()
{
    FAnsicht = NewMenu(*FMenuBar, "mnuAnsicht", "&Ansicht");
    // Exclusive, so checking one page entry unchecks the others.
    FPages = new QActionGroup(this);
    FPages->setExclusive(true);
    QTabWidget* pages = FWindow.PageControl1();
    for (int i = 0; i < pages->count(); ++i) {
        QAction* action = FAnsicht->addAction(pages->tabText(i));
        action->setObjectName(QStringLiteral("mnuSeite%1").arg(i + 1));
        action->setCheckable(true);
        // Only the first nine tabs get a key, because Key_1 + 8 is Key_9. For example, i = 2 gives
        // Alt+3, and a tenth tab gets no key.
        if (i < 9) {
            const QKeySequence key(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + i));
            action->setShortcut(key);
            action->setToolTip(ToolTipWithKey(action->text(), key));
        }
        FPages->addAction(action);
        // Goes through ShowPage rather than setting the index, so disabled tabs are refused and
        // the keyboard moves to the new page.
        connect(action, &QAction::triggered, this, [this, i] { ShowPage(i); });
        FPageActions.push_back(action);
    }
    FAnsicht->addSeparator();
    FResetColumns = NewAction(*FAnsicht, "mnuSpaltenbreiten", "Spaltenbreiten zurücksetzen");
    connect(FResetColumns, &QAction::triggered, this, [this] {
        // Resets all three grids, not only the shown one.
        for (TRecordView* view : {FWindow.ScanPage()->View(), FWindow.BookingPage()->View(),
                                  FWindow.ArchivePage()->View()})
            view->ResetColumns();
    });
}

void TMainMenu::BuildHilfe()
{
    FHilfe = NewMenu(*FMenuBar, "mnuHilfe", "&Hilfe");
    // The platform's standard help key, whatever that is on the desktop.
    FManual = NewAction(*FHilfe, "mnuHandbuch", "Handbuch", QKeySequence::HelpContents);
    connect(FManual, &QAction::triggered, this, &TMainMenu::ShowManual);
    FHilfe->addSeparator();
    ToolbarEntry(*FHilfe, FWindow.btnInfo(), "Info", {});
}

// Must run after construction, since it inserts before actions the builders created. A null entry
// is simply left out.
void TMainMenu::AddLaterEntries(const TLaterEntries& entries)
{
    if (entries.Reports)
        FDatei->insertAction(FBeforeReports, entries.Reports);
    // Taken before any insertion, so Undo and then Redo both go before the old first entry ("Neue
    // Buchung"). The separator follows them, and it is added only when at least one of the two
    // exists.
    QAction* first = FBearbeiten->actions().value(0);
    if (entries.Undo)
        FBearbeiten->insertAction(first, entries.Undo);
    if (entries.Redo)
        FBearbeiten->insertAction(first, entries.Redo);
    if (entries.Undo || entries.Redo)
        FBearbeiten->insertSeparator(first);
}

// Null for the settings page and any page other than the three grid pages.
QAction* TMainMenu::ShownDeleteAction() const
{
    QWidget* shown = FWindow.PageControl1()->currentWidget();
    if (shown == FWindow.ScanPage())
        return FWindow.ScanPage()->DeleteMarkedAction();
    if (shown == FWindow.BookingPage())
        return FWindow.BookingPage()->DeleteMarkedAction();
    if (shown == FWindow.ArchivePage())
        return FWindow.ArchivePage()->DeleteMarkedAction();
    return nullptr;
}

void TMainMenu::Refresh()
{
    QTabWidget* pages = FWindow.PageControl1();
    QWidget* shown = pages->currentWidget();
    const bool readOnly = FWindow.RunMode() == rmReadOnly;
    // "Neue Buchung" needs both the booking page and a run mode other than read-only.
    FNewBooking->setEnabled(shown == FWindow.BookingPage() && !readOnly);
    if (shown == FWindow.TabConfig())
        FDeleteMarked->setEnabled(FWindow.TabConfig()->BitBtn2()->isEnabled());
    else {
        QAction* action = ShownDeleteAction();
        // Mirrors the page action's state at this moment; the aboutToShow connection keeps it
        // current when the menu opens.
        FDeleteMarked->setEnabled(action && action->isEnabled());
    }
    FFind->setEnabled(shown == FWindow.ScanPage() || shown == FWindow.BookingPage() ||
                      shown == FWindow.ArchivePage());
    for (int i = 0; i < static_cast<int>(FPageActions.size()); ++i) {
        // FPageActions was built from the tab count at construction, so entry i stands for tab i.
        FPageActions[i]->setEnabled(pages->isTabEnabled(i));
        FPageActions[i]->setChecked(i == pages->currentIndex());
    }
}

void TMainMenu::ShowPage(int index)
{
    QTabWidget* pages = FWindow.PageControl1();
    // A disabled tab is ignored, e.g. pressing the Alt key of a disabled page does nothing.
    if (!pages->isTabEnabled(index))
        return;
    // The page being left may refuse (a settings page with a wrong entry):
    // then it stays, and so does its menu entry.
    pages->setCurrentIndex(index);
    // Also needed when the switch is refused. Triggering already made the clicked entry the
    // group's checked one, and Refresh puts the check back on the page that stayed.
    Refresh();
    if (pages->currentIndex() == index)
        FocusPage(pages->currentWidget());
}

void TMainMenu::FocusPage(QWidget* page)
{
    if (!page)
        return;
    // findChild searches all descendants and takes the first grid. A disabled grid falls through
    // to the focus-chain walk.
    if (auto* view = page->findChild<TRecordView*>()) {
        if (view->isEnabled()) {
            view->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Walks the focus chain from the page until it wraps back or ends. It takes the first
    // descendant that is enabled, accepts Tab focus and is not explicitly hidden. If there is
    // none, focus stays where it was.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->isHidden()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
}

std::vector<fs::path> TMainMenu::ManualCandidates()
{
    std::vector<fs::path> folders;
    // Normalised so a path such as bin/../share/doc/quarnel compares equal to the installed
    // folder.
    folders.push_back(
        (ExecutablePath().parent_path() / QUARNEL_DOC_DIR_FROM_BIN).lexically_normal());
    const fs::path installed = QUARNEL_DOC_DIR;
    // Added only when different, so no folder is searched twice.
    if (installed != folders.front())
        folders.push_back(installed);
    return folders;
}

void TMainMenu::ShowManual()
{
    TDialogCommand command(FUi, "Handbuch");
    std::string searched;
    // The clerk's guide in German; the README (for administrators) where an
    // older installation has no guide.
    for (const char* name : {"docs/benutzerhandbuch.md", "README.md"})
        for (const fs::path& folder : ManualCandidates()) {
            const fs::path manual = folder / name;
            // The error_code overload makes an unreadable or missing path count as not found
            // instead of throwing.
            std::error_code ec;
            if (fs::is_regular_file(manual, ec)) {
                ShowManualWindow(manual, &FWindow);
                return;
            }
            // Each miss goes on its own line, so the error lists every path tried, in search
            // order.
            searched += "\r\n" + manual.string();
        }
    ShowError(FUi, "Das Handbuch wurde nicht gefunden. Gesucht wurde:" + searched);
}
