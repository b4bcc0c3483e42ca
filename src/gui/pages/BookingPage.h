#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

class IBusyGuard;
class IUserDialogs;
class QAction;
class QKeyEvent;
class QMenu;
class TBookingTableModel;
class TBookingTotals;
class TFilterBar;
class TRecordView;
class TzeSession;

// A page of bookings: "Projektbuchungen" (TabSheet3 with BuchTree and
// BuchtreeMenu; its cells are edited in place and Ctrl with a plus key adds
// a manual booking) or "Archiv" (TabSheet4 with Archivtree and
// ArchivTreeMenu, which can also undo the export). Both menus delete the
// marked bookings and the old ones.
class TBookingPage final : public QWidget
{
    Q_OBJECT
public:
    enum class TKind
    {
        Current,
        Archive
    };

    static constexpr const char* DeleteBookingsQuestion =
        "Sollen die markierten Buchungen wirklich gelöscht werden?";
    // The question with the number of bookings it is about.
    static std::string DeleteBookingsText(int count);
    // The question before "Export rückgängig" of count marked bookings
    // ("Nein" is the default).
    static std::string UndoExportQuestion(int count);

    TBookingPage(TKind kind, TzeSession& session, IUserDialogs& ui, IBusyGuard& busy,
                 QWidget* parent = nullptr);
    ~TBookingPage() override;

    TKind Kind() const { return FKind; }
    TRecordView* View() const { return FView; }
    QMenu* Menu() const { return FMenu; }
    TFilterBar* FilterBar() const { return FFilterBar; }
    TBookingTotals* Totals() const { return FTotals; }
    QAction* DeleteMarkedAction() const { return FDeleteMarked; }
    QAction* DeleteOldAction() const { return FDeleteOld; }
    // None on "Projektbuchungen".
    QAction* UndoExportAction() const { return FUndoExport; }
    QAction* ChangeHistoryAction() const { return FChangeHistory; }

    // The view again from the list, in list order (the window fills its
    // pages once their layout is restored).
    void Fill();
    // Nothing on the page changes the list any more (the read-only mode).
    void SetReadOnly();

    // The menu's commands.
    void DeleteMarked();
    // "Änderungsverlauf" of the current booking; nothing without one.
    void ShowChangeHistory();
    void DeleteOld();
    void UndoExport();
    // A new manual booking ("Projektbuchungen" only, not read-only) on the
    // date of the current row, beginning at that row's end in whole
    // minutes (now without a current row), placed below it or, in a sorted
    // view, where the sort puts it; selected, with the "Mitarbeiter" editor
    // open.
    void NewBooking();

public slots:
    // The search text of the filter bar gets the focus (Ctrl+F).
    void FocusFind();

signals:
    // A command of the page changed the lists: what it did, for the status
    // bar ("3 Buchungen gelöscht").
    void CommandDone(const QString& result);
    // Bookings went from one booking page to the other: both are to be
    // filled again.
    void BookingsMoved();

protected:
    // Sees every key of the window before its controls: Ctrl with a plus
    // key while this page is shown is NewBooking, and the key goes on.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    bool IsShownPage() const;

    TKind FKind;
    TzeSession& FSession;
    IUserDialogs& FUi;
    IBusyGuard& FBusy;
    TBookingTableModel* FModel;
    TRecordView* FView;
    TFilterBar* FFilterBar;
    TBookingTotals* FTotals;
    QMenu* FMenu = nullptr;
    QAction* FDeleteMarked = nullptr;
    QAction* FDeleteOld = nullptr;
    QAction* FUndoExport = nullptr;
    QAction* FChangeHistory = nullptr;
    // The key press seen last and where it is being delivered.
    const QEvent* FLastKey = nullptr;
    QPointer<QWidget> FLastKeyReceiver;
};
