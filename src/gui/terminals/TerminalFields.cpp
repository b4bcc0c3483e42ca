#include "gui/terminals/TerminalFields.h"

#include "booking/MasterData.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QStandardItemModel>
#include <QWheelEvent>

TTerminalComboBox::TTerminalComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Inline completion would put letters into the field that were never
    // typed or scanned.
    setCompleter(nullptr);
}

void TTerminalComboBox::SetItems(const std::vector<std::string>& items)
{
    clear();
    for (const auto& item : items)
        addItem(ToQ(item));
    // Adding items to an editable box selects the first one.
    setCurrentIndex(-1);
    clearEditText();
}

void TTerminalComboBox::SetSimple(bool simple)
{
    FSimple = simple;
    setStyleSheet(simple ? QStringLiteral("QComboBox::drop-down { width: 0px; border: none; }"
                                          "QComboBox::down-arrow { image: none; }")
                         : QString());
}

std::string TTerminalComboBox::Text() const
{
    return FromQ(currentText());
}

void TTerminalComboBox::SetText(const std::string& text)
{
    setEditText(ToQ(text));
}

void TTerminalComboBox::showPopup()
{
    if (!FSimple)
        QComboBox::showPopup();
}

void TTerminalComboBox::wheelEvent(QWheelEvent* event)
{
    if (FSimple)
        event->ignore();
    else
        QComboBox::wheelEvent(event);
}

TDateField::TDateField(QWidget* parent) : QDateEdit(parent) {}

bool TDateField::event(QEvent* event)
{
    // QDateTimeEdit walks its sections on Tab before it lets go (and walks
    // them on a typed separator through the same call, which stays).
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QWidget::focusNextPrevChild(key->key() == Qt::Key_Tab &&
                                        !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QDateEdit::event(event);
}

QString FoldForMatch(const QString& text)
{
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c == QChar(0x00DF))
            folded += QLatin1String("ss");
        else
            folded += c;
    }
    return folded;
}

namespace {

// The popup matches the folded text against each entry's folded name and
// number and puts in the name.
class TEmployeeCompleter final : public QCompleter
{
public:
    static constexpr int KeyRole = Qt::UserRole + 1;
    static constexpr int NameRole = Qt::UserRole + 2;

    TEmployeeCompleter(QStandardItemModel* model, QObject* parent) : QCompleter(model, parent)
    {
        model->setParent(this);
        setCompletionMode(QCompleter::PopupCompletion);
        setCompletionRole(KeyRole);
        setFilterMode(Qt::MatchContains);
        setCaseSensitivity(Qt::CaseSensitive); // both sides are folded
        setModelSorting(QCompleter::UnsortedModel);
    }

    QStringList splitPath(const QString& path) const override { return {FoldForMatch(path)}; }

    QString pathFromIndex(const QModelIndex& index) const override
    {
        return index.data(NameRole).toString();
    }
};

} // namespace

void CompleteEmployees(TTerminalComboBox& field, const TzeMasterData& data)
{
    auto* model = new QStandardItemModel;
    for (const TPersonalEntry& entry : data.PersonalList->Entries) {
        const QString name = ToQ(entry.Name);
        const QString number = QString::number(entry.Nr);
        auto* item = new QStandardItem(name + QStringLiteral(" (") + number + QLatin1Char(')'));
        item->setData(FoldForMatch(name) + QLatin1Char(' ') + number, TEmployeeCompleter::KeyRole);
        item->setData(name, TEmployeeCompleter::NameRole);
        model->appendRow(item);
    }
    auto* completer = new TEmployeeCompleter(model, &field);
    // On the line edit, not the box: the box would look the chosen entry up
    // among its own items by the list's text and select none.
    field.lineEdit()->setCompleter(completer);
}

void SelectField(QWidget* field)
{
    field->setFocus(Qt::OtherFocusReason);
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
}

namespace {

class TExitWatcher final : public QObject
{
public:
    TExitWatcher(QWidget* field, std::function<void()> onExit)
        : QObject(field), FOnExit(std::move(onExit))
    {
        field->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A pop-up opening takes the focus with the pop-up reason; when it
            // closes and hands the focus on to another control (Tab in a
            // completion list), the reason is the same but no pop-up is open.
            const bool ownPopup =
                reason == Qt::PopupFocusReason && QApplication::activePopupWidget() != nullptr;
            if (reason != Qt::ActiveWindowFocusReason && !ownPopup) {
                // The field's own focus-out first (a line edit drops its
                // selection there), so that the check may select its text.
                watched->event(event);
                FOnExit();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FOnExit;
};

} // namespace

void OnFieldExit(QWidget* field, std::function<void()> onExit)
{
    new TExitWatcher(field, std::move(onExit));
}

void LabelField(QLabel* label, QWidget* field)
{
    label->setBuddy(field);
    field->setAccessibleName(label->text());
}

bool CheckEmployeeField(TTerminalComboBox& field, const TzeMasterData& data, IUserDialogs& ui)
{
    const std::string text = field.Text();
    if (text.empty() || data.IndexOfPersonalName(text) >= 0)
        return true;
    int nr = 0;
    if (!TryStrToInt(text, nr)) {
        ShowWarning(ui, "Dies ist keine gültige Personalnummer!");
        return false;
    }
    const int index = data.IndexOfPersonalNr(nr);
    if (index < 0) {
        ShowWarning(ui, "Diese Personalnummer wurde nicht gefunden!");
        return false;
    }
    field.SetText(data.PersonalList->Entries[static_cast<size_t>(index)].Name);
    return true;
}

bool CheckKstField(TTerminalComboBox& field, const std::string& number, const TKstList& list,
                   IUserDialogs& ui, const std::string& message)
{
    const QString text = field.currentText();
    if (text.isEmpty() || field.findText(text, Qt::MatchFixedString) >= 0)
        return true;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Item(i)->Nr4() == number) {
            field.SetText(list.Item(i)->Bez);
            return true;
        }
    ShowWarning(ui, message);
    return false;
}

std::vector<std::string> KstNames(const TKstList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Item(i)->Bez);
    return names;
}
