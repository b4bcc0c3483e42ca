#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <filesystem>
#include <vector>

class IUserDialogs;
class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QWidget;
class TZeiterfassung_Mainform;

// The main window's menu bar: "Datei", "Bearbeiten", "Ansicht", "Hilfe".
//
// Every entry runs a command that exists elsewhere, so each command keeps
// one handler and one enabled state: the toolbar's commands are the very
// actions of its buttons (the menu gives them their menu texts and keys and
// writes the keys into their tooltips), "Markierte löschen" triggers the
// delete entry of the shown page's context menu, "Neue Buchung" is the
// booking page's own command. The entries that depend on the shown page
// follow it.
//
// The keyboard starts in the shown page's grid; switching pages with
// Alt+1 ... Alt+6 puts it there again.
class TMainMenu final : public QObject
{
    Q_OBJECT
public:
    // Entries that other parts of the window bring along, each may be none:
    // put at their places in "Datei" and "Bearbeiten" by AddLaterEntries.
    struct TLaterEntries
    {
        QAction* Undo = nullptr;    // "Bearbeiten", first
        QAction* Redo = nullptr;    // after Undo
        QAction* Reports = nullptr; // "Datei", after "Exportieren…"
    };

    // Builds the menu bar of window (whose pages and toolbar exist) with ui
    // for its own messages.
    TMainMenu(TZeiterfassung_Mainform& window, IUserDialogs& ui);

    void AddLaterEntries(const TLaterEntries& entries);

    QMenuBar* MenuBar() const { return FMenuBar; }
    QMenu* Datei() const { return FDatei; }
    QMenu* Bearbeiten() const { return FBearbeiten; }
    QMenu* Ansicht() const { return FAnsicht; }
    QMenu* Hilfe() const { return FHilfe; }

    QAction* NewBookingAction() const { return FNewBooking; }
    QAction* DeleteMarkedAction() const { return FDeleteMarked; }
    // "Suchen" (Ctrl+F): the find bar of the shown grid page; enabled on the
    // three grid pages.
    QAction* FindAction() const { return FFind; }
    QAction* ChangeHistoryAction() const { return FChangeHistory; }
    // "Scans" ... "Kernarbeitszeit" in page order.
    const std::vector<QAction*>& PageActions() const { return FPageActions; }
    QAction* ResetColumnsAction() const { return FResetColumns; }
    QAction* ManualAction() const { return FManual; }

    // The enabled and checked states again from the shown page and the run
    // mode.
    void Refresh();
    // Focuses the page's grid, or its first field that takes the keyboard.
    static void FocusPage(QWidget* page);

    // Where the manual is looked for: the documentation folder beside an
    // installed program (<prefix>/share/doc/quarnel, found from the
    // program's folder <prefix>/bin, which in a build tree holds a copy of
    // the documents), then the folder the build installs to.
    static std::vector<std::filesystem::path> ManualCandidates();
    // Opens the manual's window (README.md of the first candidate that has
    // one), or says where it was looked for.
    void ShowManual();

private:
    void BuildDatei();
    void BuildBearbeiten();
    void BuildAnsicht();
    void BuildHilfe();
    // A toolbar command in the menu: its button's action with the menu's
    // text and key.
    QAction* ToolbarEntry(QMenu& menu, QWidget* button, const char* text, const QKeySequence& key);
    QAction* ShownDeleteAction() const;
    void ShowPage(int index);

    TZeiterfassung_Mainform& FWindow;
    IUserDialogs& FUi;
    QMenuBar* FMenuBar;
    QMenu* FDatei = nullptr;
    QMenu* FBearbeiten = nullptr;
    QMenu* FAnsicht = nullptr;
    QMenu* FHilfe = nullptr;
    // What the later entries are put before.
    QAction* FBeforeReports = nullptr;
    QAction* FNewBooking = nullptr;
    QAction* FDeleteMarked = nullptr;
    QAction* FFind = nullptr;
    QAction* FChangeHistory = nullptr;
    QActionGroup* FPages = nullptr;
    std::vector<QAction*> FPageActions;
    QAction* FResetColumns = nullptr;
    QAction* FManual = nullptr;
};

// The text of a tooltip with its key: "Programm beenden (Strg+Q)".
QString ToolTipWithKey(const QString& tip, const QKeySequence& key);
