/*
 * Builds a month-by-employee grid over TAbsenceGridModel, seen through a proxy that turns the
 * model's day kinds into background shading. Changes come three ways (the context menu's actions,
 * letters typed in the grid, which the event filter hands to Typed, and Delete or Backspace), and
 * all of them end in SetSelected. SetSelected maps the view's cells to the model, changes them and
 * pushes a TAbsenceStep holding the absences before and after onto the session's undo stack. The
 * month edit drives the model's month. SetReadOnly disables the actions and makes SetSelected do
 * nothing, and FTyped holds the pending letters until another key clears them.
 */
#include "gui/pages/AbsencePage.h"

#include "gui/common/Builders.h"
#include "gui/undo/UndoHistory.h"
#include "models/AbsenceGridModel.h"
#include "session/Session.h"

#include <QAction>
#include <QBrush>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <array>

namespace {

// The model's day kinds as the grid's shading.
class TShadedDays final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the background is replaced; the text and every other role come unchanged from the
        // source model.
        if (role == Qt::BackgroundRole)
            return Shade(index.data(TAbsenceGridModel::DayKindRole).toInt());
        return QIdentityProxyModel::data(index, role);
    }

    // Weekends, holidays and half holidays each get their own brush; any other kind returns an
    // empty variant, so the view paints its default background.
    static QVariant Shade(int kind)
    {
        switch (kind) {
        case TAbsenceGridModel::dkWeekend:
            return QBrush(QColor(0xE4, 0xE4, 0xE4));
        case TAbsenceGridModel::dkHoliday:
            return QBrush(QColor(0xF4, 0xD6, 0xB0));
        case TAbsenceGridModel::dkHalfHoliday:
            return QBrush(QColor(0xFA, 0xEB, 0xD7));
        default:
            return {};
        }
    }
};

// One change of the grid: the employees' absences before and after.
class TAbsenceStep final : public QUndoCommand
{
public:
    // The step keeps whole absence lists of the listed employees, so undo and redo restore those
    // lists rather than replaying the cell change.
    TAbsenceStep(TAbsenceGridModel& model, std::vector<int32_t> employees,
                 std::vector<TAbsence> before, std::vector<TAbsence> after)
        : QUndoCommand(QStringLiteral("Abwesenheit ändern")), FModel(model),
          FEmployees(std::move(employees)), FBefore(std::move(before)), FAfter(std::move(after))
    {}
    void undo() override { FModel.RestoreAbsences(FEmployees, FBefore); }
    // QUndoStack::push calls redo at once, when the change is already in the model: the first call
    // only sets FDone, and later calls (a redo after an undo) restore the state after.
    void redo() override
    {
        if (FDone)
            FModel.RestoreAbsences(FEmployees, FAfter);
        FDone = true;
    }

private:
    TAbsenceGridModel& FModel;
    std::vector<int32_t> FEmployees;
    std::vector<TAbsence> FBefore, FAfter;
    bool FDone = false;
};

// The order here is the order of the context menu's entries and of the search in Typed.
constexpr std::array<TAbsenceKind, AbsenceKindCount> Kinds = {TAbsenceKind::Urlaub,
                                                              TAbsenceKind::Krank,
                                                              TAbsenceKind::Berufsschule,
                                                              TAbsenceKind::Sonderurlaub,
                                                              TAbsenceKind::Freizeitausgleich,
                                                              TAbsenceKind::Unbezahlt};

} // namespace

TAbsencePage::TAbsencePage(TzeSession& session, QWidget* parent)
    : QWidget(parent), FSession(session), FModel(new TAbsenceGridModel(session, this))
{
    setObjectName(QStringLiteral("TabAbwesenheiten"));
    auto* page = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(Q("&Monat:"), this);
    FMonth = Named(new QDateEdit(this), "edAbwesenheitenMonat", "Monat der Abwesenheiten");
    FMonth->setDisplayFormat(QStringLiteral("MM.yyyy"));
    // The edit starts on the model's month; MonthChanged is connected only at the end of the
    // constructor, so these settings send nothing to the model.
    FMonth->setDate(QDate(FModel->Year(), FModel->Month(), 1));
    FMonth->setMinimumDate(QDate(1900, 1, 1));
    FMonth->setMaximumDate(QDate(2099, 12, 31));
    label->setBuddy(FMonth);
    FHalf = Named(new QCheckBox(Q("&Halbe Tage"), this), "cbHalbeTage", "Halbe Tage");
    FHalf->setToolTip(Q("Die Abwesenheit gilt für einen halben Tag"));
    row->addWidget(label);
    row->addWidget(FMonth);
    row->addWidget(FHalf);
    row->addStretch();
    page->addLayout(row);

    FGrid = Named(new QTableView(this), "AbsenceGrid", "Abwesenheiten");
    auto* shaded = new TShadedDays(this);
    shaded->setSourceModel(FModel);
    FGrid->setModel(shaded);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Key presses reach eventFilter before the table, so letters, Enter, Escape and Delete are
    // taken there first.
    FGrid->installEventFilter(this);
    page->addWidget(FGrid, 1);

    // Each action goes both into FMenu and onto the grid: the grid shows them as its context menu,
    // and SetReadOnly disables them through the grid's action list.
    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("AbsenceGridMenu"));
    for (TAbsenceKind kind : Kinds) {
        const std::string letters = AbsenceKindLetters(kind);
        auto* action = new QAction(
            Q((std::string(AbsenceKindName(kind)) + " (" + letters + ")").c_str()), FGrid);
        action->setObjectName(Q(("actAbwesenheit" + letters).c_str()));
        connect(action, &QAction::triggered, this, [this, kind] { SetSelected(kind); });
        FMenu->addAction(action);
        FGrid->addAction(action);
    }
    auto* remove = new QAction(Q("Abwesenheit entfernen"), FGrid);
    remove->setObjectName(QStringLiteral("actAbwesenheitEntfernen"));
    connect(remove, &QAction::triggered, this, [this] { SetSelected(std::nullopt); });
    FMenu->addAction(remove);
    FGrid->addAction(remove);

    connect(FMonth, &QDateEdit::dateChanged, this, &TAbsencePage::MonthChanged);
}

// Unlike MonthChanged, this sets the month even when it has not changed, so the model loads it
// again.
void TAbsencePage::Fill()
{
    const QDate d = FMonth->date();
    FModel->SetMonth(d.year(), d.month());
}

void TAbsencePage::MonthChanged()
{
    const QDate d = FMonth->date();
    // A new day within the same month leaves the model alone.
    if (d.year() != FModel->Year() || d.month() != FModel->Month())
        FModel->SetMonth(d.year(), d.month());
}

void TAbsencePage::SetSelected(std::optional<TAbsenceKind> kind)
{
    // Pending letters are spent either way: a typed kind is applied once, and a menu choice drops
    // half-typed letters.
    FTyped.clear();
    if (FReadOnly)
        return;
    // The view's indexes are the proxy's; the rows and columns are the same.
    QModelIndexList cells;
    // The selection holds the proxy's indexes; the identity proxy keeps rows and columns, so they
    // are rebuilt on the source model.
    for (const QModelIndex& i : FGrid->selectionModel()->selectedIndexes())
        cells.push_back(FModel->index(i.row(), i.column()));
    const std::vector<int32_t> employees = FModel->EmployeesOf(cells);
    // A selection that touches no employee changes nothing and pushes no step.
    if (employees.empty())
        return;
    // The state before is taken ahead of ChangeCells; when ChangeCells reports no change, no step
    // is pushed, so the history holds only real changes.
    std::vector<TAbsence> before = FModel->AbsencesOf(employees);
    if (!FModel->ChangeCells(cells, kind, FHalf->isChecked()))
        return;
    TUndoHistory::Of(FSession).Stack().push(
        new TAbsenceStep(*FModel, employees, std::move(before), FModel->AbsencesOf(employees)));
}

void TAbsencePage::SetReadOnly()
{
    FReadOnly = true;
    for (QAction* a : FGrid->actions())
        a->setEnabled(false);
}

bool TAbsencePage::Typed(const QString& text)
{
    // Letters are upper-cased, so "u" then "b" is taken as "UB".
    const std::string typed = FTyped + text.toUpper().toStdString();
    bool prefix = false, longer = false;
    std::optional<TAbsenceKind> exact;
    // Example: with "U" typed, Urlaub's "U" matches exactly and "UB" starts with it, so the kind
    // waits; a following "B" gives "UB", which only Unbezahlt matches, and it is set at once.
    for (TAbsenceKind kind : Kinds) {
        const std::string letters = AbsenceKindLetters(kind);
        if (letters == typed)
            exact = kind;
        else if (letters.starts_with(typed))
            longer = true;
        prefix = prefix || letters.starts_with(typed);
    }
    // Example: after "B", a "K" gives "BK", which starts no kind; the letters are dropped and "K"
    // alone sets Krank. The second call cannot recurse again because FTyped is then empty, and a
    // false return lets the key through to the grid.
    if (!prefix) {
        // Not the start of any kind: begin anew with this letter.
        if (FTyped.empty())
            return false;
        FTyped.clear();
        return Typed(text);
    }
    FTyped = typed;
    // A kind is set only when no longer kind could still follow; otherwise it waits for another
    // letter or Enter.
    if (exact && !longer)
        SetSelected(exact);
    return true;
}

bool TAbsencePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FGrid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter with letters pending is always consumed, even when the letters name no kind.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !FTyped.empty()) {
            // "U" waits for a "B"; Enter takes it as it is.
            if (const std::optional<TAbsenceKind> kind = AbsenceKindOf(FTyped))
                SetSelected(kind);
            FTyped.clear();
            return true;
        }
        // Delete and Backspace clear the selected days whether or not letters are pending.
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            SetSelected(std::nullopt);
            return true;
        }
        // Escape only drops pending letters; without any, it goes on to the grid.
        if (key->key() == Qt::Key_Escape && !FTyped.empty()) {
            FTyped.clear();
            return true;
        }
        const QString text = key->text();
        // Only a single letter without Ctrl or Alt counts as typing, so shortcuts still reach the
        // grid.
        if (text.size() == 1 && text[0].isLetter() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return Typed(text);
        // Any other key ends the typed sequence; Shift alone keeps it, since it comes before a
        // capital.
        if (key->key() != Qt::Key_Shift)
            FTyped.clear();
    }
    return QWidget::eventFilter(watched, event);
}
