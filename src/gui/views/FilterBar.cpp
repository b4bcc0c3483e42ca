/*
 * Builds the row of filter fields above a record view and turns their contents into the view's
 * record filter. Which fields exist depends on the given filter columns; every change of a field
 * calls Apply, which reads all of them into a TRecordFilter and hands it to the view's filter
 * model. The employee box is refilled from the master data whenever the model is filled, and text
 * typed into it is resolved to an employee number. Ctrl+F on the page focuses the search field,
 * and Escape in it clears every field.
 */
#include "gui/views/FilterBar.h"

#include "booking/Employees.h"
#include "booking/MasterData.h"
#include "gui/views/RecordView.h"
#include "models/RecordTableModel.h"
#include "persist/Text.h"
#include "session/Session.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>

namespace {

// The page's spoken name before the field's, so that the bars of several
// pages stay apart for a screen reader.
QString Spoken(const TRecordView& view, const char* field)
{
    return view.accessibleName() + QStringLiteral(": ") + QString::fromUtf8(field);
}

QLabel* NewLabel(QWidget* bar, const QString& name, const char* text, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromUtf8(text), bar);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// The indices of the columns not hidden, in the layout's order.
std::vector<int> ShownColumns(const TViewLayout& layout)
{
    std::vector<int> columns;
    for (const TViewLayout::TColumn& column : layout.Columns)
        if (!column.Hidden)
            columns.push_back(column.Index);
    return columns;
}

TFilterBar::TFilterBar(TRecordView& view, const TFilterColumns& columns, const TzeSession& session,
                       QWidget* page)
    : QWidget(page), FView(view), FSession(session)
{
    const QString prefix = view.objectName();
    setObjectName(prefix + QStringLiteral("Filter"));
    view.Filter()->SetColumns(columns);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    auto newLineEdit = [&](const char* name, const char* spoken, const char* placeholder) {
        auto* field = new QLineEdit(this);
        field->setObjectName(prefix + QString::fromUtf8(name));
        field->setAccessibleName(Spoken(view, spoken));
        field->setPlaceholderText(QString::fromUtf8(placeholder));
        connect(field, &QLineEdit::textChanged, this, &TFilterBar::Apply);
        return field;
    };

    FText = newLineEdit("Suche", "Suchen", "Suchen (Strg+F)");
    FText->setClearButtonEnabled(true);
    // setClearButtonEnabled adds the clear button as a QToolButton child of the line edit, so it
    // can only be named after that call.
    for (auto* clear : FText->findChildren<QToolButton*>()) {
        clear->setObjectName(prefix + QStringLiteral("SucheLeeren"));
        clear->setAccessibleName(Spoken(view, "Suche leeren"));
    }
    // The event filter prepares the search on focus and clears the whole bar on Escape.
    FText->installEventFilter(this);
    row->addWidget(NewLabel(this, prefix + QStringLiteral("lblSuche"), "Suchen:", FText));
    row->addWidget(FText, 3);

    // A field is only made for a column the view has, i.e. an index of 0 or more.
    if (columns.Employee >= 0) {
        FEmployee = new QComboBox(this);
        FEmployee->setObjectName(prefix + QStringLiteral("MitarbeiterFilter"));
        FEmployee->setAccessibleName(Spoken(view, "Mitarbeiter"));
        FEmployee->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // A number or a name, whole or in part, may be typed as in
        // quarnelctl's --employee; the list itself stays as it is.
        FEmployee->setEditable(true);
        FEmployee->setInsertPolicy(QComboBox::NoInsert);
        FEmployee->setCompleter(nullptr);
        FEmployee->lineEdit()->setObjectName(prefix + QStringLiteral("MitarbeiterFilterEingabe"));
        FEmployee->lineEdit()->setAccessibleName(Spoken(view, "Mitarbeiter eingeben"));
        connect(FEmployee->lineEdit(), &QLineEdit::editingFinished, this,
                &TFilterBar::EmployeeTyped);
        row->addWidget(NewLabel(this, prefix + QStringLiteral("lblMitarbeiterFilter"),
                                "Mitarbeiter:", FEmployee));
        row->addWidget(FEmployee, 1);
        RefreshEmployees();
        connect(FEmployee, &QComboBox::currentIndexChanged, this, &TFilterBar::Apply);
        // Refilled after each fill of the model, keeping the chosen employee where it still
        // exists.
        connect(view.RecordModel(), &TRecordTableModel::Filled, this,
                &TFilterBar::RefreshEmployees);
    }
    if (columns.Date >= 0) {
        FFrom = newLineEdit("DatumVon", "Datum von", "TT.MM.JJJJ");
        FTo = newLineEdit("DatumBis", "Datum bis", "TT.MM.JJJJ");
        // Wide enough for a date of the form "00.00.00000" plus 16 pixels of margin.
        for (QLineEdit* field : {FFrom, FTo})
            field->setMaximumWidth(
                field->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 16);
        row->addWidget(NewLabel(this, prefix + QStringLiteral("lblDatumVon"), "von:", FFrom));
        row->addWidget(FFrom);
        row->addWidget(NewLabel(this, prefix + QStringLiteral("lblDatumBis"), "bis:", FTo));
        row->addWidget(FTo);
    }
    if (columns.Project >= 0) {
        FProject = newLineEdit("ProjektFilter", "Projekt", "Projekt");
        row->addWidget(
            NewLabel(this, prefix + QStringLiteral("lblProjektFilter"), "Projekt:", FProject));
        row->addWidget(FProject, 1);
    }
    if (columns.RowStates) {
        FFaultyOnly = new QCheckBox(QStringLiteral("nur fehlerhafte"), this);
        FFaultyOnly->setObjectName(prefix + QStringLiteral("NurFehlerhafte"));
        FFaultyOnly->setToolTip(QStringLiteral("Zeigt nur die rot oder gelb markierten Buchungen"));
        connect(FFaultyOnly, &QCheckBox::toggled, this, &TFilterBar::Apply);
        row->addWidget(FFaultyOnly);
    }

    auto* find = new QShortcut(QKeySequence::Find, page);
    find->setObjectName(prefix + QStringLiteral("FindShortcut"));
    // Active only while the focus is inside the page, so each page's bar answers its own Ctrl+F.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &TFilterBar::FocusFind);
    // Another Ctrl+F of the window (a menu entry) makes the key ambiguous:
    // on this page it still finds.
    connect(find, &QShortcut::activatedAmbiguously, this, &TFilterBar::FocusFind);
}

void TFilterBar::FocusFind()
{
    FText->setFocus(Qt::ShortcutFocusReason);
    FText->selectAll();
}

void TFilterBar::Clear()
{
    // Suppresses the Apply each cleared field would trigger; a single Apply follows.
    FClearing = true;
    FText->clear();
    if (FEmployee)
        FEmployee->setCurrentIndex(0);
    for (QLineEdit* field : {FFrom, FTo, FProject})
        if (field)
            field->clear();
    if (FFaultyOnly)
        FFaultyOnly->setChecked(false);
    FClearing = false;
    Apply();
}

void TFilterBar::RefreshEmployees()
{
    if (!FEmployee)
        return;
    // Kept by its data; "alle" has none, so it gives an invalid value and index 0.
    const QVariant chosen = FEmployee->currentData();
    struct TName
    {
        QString Name;
        int Nr;
    };
    std::vector<TName> names;
    for (const TPersonalEntry& entry : FSession.MasterData().PersonalList->Entries)
        names.push_back({ToQ(entry.Name), entry.Nr});
    const QCollator collator = UserCollator();
    // Stable, so equal names keep the master data's order.
    std::stable_sort(names.begin(), names.end(), [&](const TName& a, const TName& b) {
        return collator.compare(a.Name, b.Name) < 0;
    });
    // Clearing and refilling the box fire no currentIndexChanged, so nothing is applied on the
    // way.
    const QSignalBlocker quiet(FEmployee);
    FEmployee->clear();
    FEmployee->addItem(QStringLiteral("alle"));
    for (const TName& name : names)
        FEmployee->addItem(name.Name, name.Nr);
    // New manual bookings have no employee yet.
    FEmployee->addItem(QStringLiteral("undefiniert"), -1);
    // An employee that is no longer listed, including a number added from the bookings, falls back
    // to "alle"; the signal was blocked, so Apply is called by hand.
    const int index = chosen.isValid() ? FEmployee->findData(chosen) : 0;
    FEmployee->setCurrentIndex(std::max(index, 0));
    if (chosen.isValid() && index < 0)
        Apply();
}

// Empty text is accepted and yields an invalid date, i.e. no bound. Qt reads a two-digit "yy" year
// in the 1900s, hence the 100 years added, e.g. "3.4.24" reads as 1924-04-03 and becomes
// 2024-04-03.
bool TFilterBar::ReadDate(const QString& text, QDate& date)
{
    date = QDate();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    date = QDate::fromString(trimmed, QStringLiteral("d.M.yyyy"));
    if (!date.isValid()) {
        // Two-digit years are this century's.
        date = QDate::fromString(trimmed, QStringLiteral("d.M.yy"));
        if (date.isValid())
            date = date.addYears(100);
    }
    return date.isValid();
}

// An unreadable date turns the field red with a tooltip and counts as no bound.
QDate TFilterBar::DateOf(QLineEdit* field)
{
    if (!field)
        return {};
    QDate date;
    const bool bad = !ReadDate(field->text(), date);
    field->setStyleSheet(bad ? QStringLiteral("QLineEdit { background-color: rgb(255, 160, 160); }")
                             : QString());
    field->setToolTip(bad ? QStringLiteral("Kein Datum (TT.MM.JJJJ): filtert nicht") : QString());
    return bad ? QDate() : date;
}

void TFilterBar::EmployeeTyped()
{
    const QString typed = FEmployee->currentText().trimmed();
    const int current = FEmployee->currentIndex();
    auto mark = [this](const QString& refusal) {
        FEmployee->setStyleSheet(
            refusal.isEmpty()
                ? QString()
                : QStringLiteral("QComboBox { background-color: rgb(255, 160, 160); }"));
        FEmployee->setToolTip(refusal);
    };
    // Text still equal to the chosen entry changes nothing but clears a previous refusal mark.
    if (current >= 0 && typed == FEmployee->itemText(current)) {
        mark({});
        return;
    }
    // An entry's own text ("alle", "undefiniert", a name) chooses it.
    int index = typed.isEmpty() ? 0 : FEmployee->findText(typed);
    if (index < 0) {
        std::string error;
        const std::optional<int32_t> nr =
            ResolveEmployee(FromQ(typed), FSession.MasterData(), FSession.Bookings(), error);
        // The resolver's error text becomes the field's tooltip, and the current filter is kept.
        if (!nr) {
            // The filter stays as it was; the field says why, with the
            // candidates where several fit.
            mark(ToQ(error));
            return;
        }
        index = FEmployee->findData(*nr);
        if (index < 0) {
            // Known only from the bookings: offered by its number from now
            // on, before "undefiniert".
            index = FEmployee->count() - 1;
            // Inserted at the former position of "undefiniert", which moves one place down.
            FEmployee->insertItem(index, QString::number(*nr), *nr);
        }
    }
    mark({});
    // A new index applies through currentIndexChanged; setting the edit text replaces the typed
    // text with the entry's own.
    FEmployee->setCurrentIndex(index);
    FEmployee->setEditText(FEmployee->itemText(index));
}

void TFilterBar::Apply()
{
    if (FClearing)
        return;
    TRecordFilter filter;
    filter.Text = FText->text();
    // "alle" carries no data and sets no employee; "undefiniert" filters for -1.
    if (FEmployee && FEmployee->currentData().isValid())
        filter.Employee = FEmployee->currentData().toInt();
    filter.From = DateOf(FFrom);
    filter.To = DateOf(FTo);
    if (FProject)
        filter.Project = FProject->text();
    filter.FaultyOnly = FFaultyOnly && FFaultyOnly->isChecked();
    FView.Filter()->SetFilter(filter);
}

bool TFilterBar::eventFilter(QObject* watched, QEvent* event)
{
    // The view prepares its search each time the field gains focus.
    if (watched == FText && event->type() == QEvent::FocusIn)
        FView.Filter()->PrepareFind();
    // Escape empties every field, not just the search, and is consumed.
    if (watched == FText && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
