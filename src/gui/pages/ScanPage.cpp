/*
 * Builds the "Scans" page: a checkbox that narrows the list to valid scans, a record grid over a
 * scan table model, a filter bar over the grid's shown columns, and a context menu with three
 * commands. Fill passes the checkbox state to the model, and each click on the box calls Fill. The
 * two delete commands run under the busy guard and report their result through CommandDone.
 * Resorting refills the view when it finishes. Read-only mode turns off only the two delete
 * entries.
 */
#include "gui/pages/ScanPage.h"

#include "booking/Settings.h"
#include "booking/ZeScan.h"
#include "gui/common/Builders.h"
#include "gui/common/CommandScope.h"
#include "gui/undo/UndoHistory.h"
#include "gui/views/FilterBar.h"
#include "gui/views/RecordGrid.h"
#include "gui/views/ViewRecords.h"
#include "models/ScanTableModel.h"
#include "persist/UserDialogs.h"
#include "session/Commands.h"
#include "session/Session.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace {

TViewLayout ScanTreeLayout()
{
    using S = TScanTableModel;
    TViewLayout layout;
    layout.Columns = {{S::colScanner, 50},
                      {S::colScantyp, 50},
                      {S::colZeit, 50},
                      {S::colScan, 50},
                      {S::colBuchungstext, 150}};
    layout.ClearSortColumnOnFill = true;
    layout.Colours = TRowColours::Alternating;
    return layout;
}

} // namespace

TScanPage::TScanPage(TzeSession& session, IUserDialogs& ui, IBusyGuard& busy, QWidget* parent)
    : QWidget(parent), FSession(session), FUi(ui), FBusy(busy), FModel(new TScanTableModel(session))
{
    setObjectName(QStringLiteral("TabSheet1"));
    auto* page = new QVBoxLayout(this);
    auto* options = new QGroupBox(QStringLiteral(" Ansichtsoptionen "), this);
    options->setObjectName(QStringLiteral("gbAnsichtoptionen"));
    auto* row = new QHBoxLayout(options);
    FValidScansOnly = new QCheckBox(QStringLiteral("Nur gültige Scans zeigen"), options);
    FValidScansOnly->setObjectName(QStringLiteral("cbValidScansOnly"));
    FValidScansOnly->setToolTip(QStringLiteral(
        "Wenn diese Option aktiviert ist, werden nur Barcodes des Typs \"Code 128\" angezeigt"));
    // setChecked does not emit clicked, so this line does not fill the view; only the user's
    // clicks do.
    FValidScansOnly->setChecked(true);
    connect(FValidScansOnly, &QCheckBox::clicked, this, &TScanPage::Fill);
    row->addWidget(FValidScansOnly);
    row->addStretch();
    page->addWidget(options);
    FView = NewRecordGrid(QStringLiteral("ScanTree"), FModel, ScanTreeLayout(), ui, this);
    FView->setAccessibleName(QStringLiteral("Scans"));
    TFilterColumns columns;
    // The search covers the columns that the grid's layout shows, and the date filter uses the
    // time column.
    columns.Searched = ShownColumns(FView->Layout());
    columns.Date = TScanTableModel::colZeit;
    FFilterBar = new TFilterBar(*FView, columns, session, this);
    page->addWidget(FFilterBar);
    page->addWidget(FView, 1);
    BuildMenu();
}

void TScanPage::BuildMenu()
{
    FMenu = NewContextMenu("ScanTreeMenu", *FView);
    FDeleteMarked =
        AddMenuEntry(*FMenu, *FView, "markierteScanslschen1", "markierte Scans löschen", true);
    FDeleteOld = AddMenuEntry(*FMenu, *FView, "AlteBuchungenlschen3", "Alte Buchungen löschen");
    FResort = AddMenuEntry(*FMenu, *FView, "Scanlistneusortieren1", "Scanlist neu sortieren");
    connect(FDeleteMarked, &QAction::triggered, this, &TScanPage::DeleteMarked);
    connect(FDeleteOld, &QAction::triggered, this, &TScanPage::DeleteOld);
    connect(FResort, &QAction::triggered, this, &TScanPage::Resort);
}

void TScanPage::FocusFind()
{
    FFilterBar->FocusFind();
}

void TScanPage::Fill()
{
    FModel->SetValidScansOnly(FValidScansOnly->isChecked());
}

void TScanPage::SetReadOnly()
{
    FDeleteMarked->setEnabled(false);
    FDeleteOld->setEnabled(false);
}

std::string TScanPage::DeleteScansText(int count)
{
    // Replaces the phrase inside the question, so the question must contain it word for word. A
    // count of 3 gives "Möchten Sie wirklich alle 3 markierten Scans löschen?…", and a count of 1
    // gives "…wirklich den einen markierten Scan löschen?…".
    std::string text = DeleteScansQuestion;
    const std::string all = "alle markierten Scans";
    text.replace(text.find(all), all.size(),
                 count == 1 ? std::string("den einen markierten Scan")
                            : "alle " + std::to_string(count) + " markierten Scans");
    return text;
}

void TScanPage::DeleteMarked()
{
    TDialogCommand dialogs(FUi, "Scans löschen");
    const std::vector<const TzeScan*> marked = As<TzeScan>(FView->SelectedRecords());
    // Nothing marked: nothing to ask about.
    if (marked.empty() || !Confirmed(FUi, DeleteScansText(static_cast<int>(marked.size()))))
        return;
    // The busy scope starts only after the user has said yes, so the wait cursor is never shown
    // over the question.
    TCommandScope command(FBusy);
    {
        // The inner braces end the freeze before CommandDone is emitted, so the view paints again
        // before the status text goes out, while the busy scope is still held.
        TNoRepaint frozen(FView);
        TUndoHistory::Of(FSession).DeleteScans(marked);
    }
    emit CommandDone(Counted(static_cast<long long>(marked.size()), "Scan", "Scans") +
                     QStringLiteral(" gelöscht"));
}

void TScanPage::DeleteOld()
{
    TCommandScope command(FBusy);
    // The number of deleted scans and the OldItems setting together form the status text.
    const int deleted = DeleteOldScans(FSession, As<TzeScan>(RowRecords(*FView)));
    emit CommandDone(
        OldRecordsDeleted(deleted, "alter Scan", "alte Scans", FSession.Settings().OldItems));
}

void TScanPage::Resort()
{
    // Resort emits no CommandDone. After the session reorders the list, Fill reloads the view with
    // the current checkbox state.
    TCommandScope command(FBusy);
    ResortScans(FSession);
    Fill();
}
