#include "gui/terminals/TerminalFields.h"

#include "booking/MasterData.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"

#include <QFocusEvent>
#include <QLabel>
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

TTimeField::TTimeField(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99:99:99; "));
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 16;
    setMinimumWidth(width);
    setMaximumWidth(width + 16);
}

TDateTime TTimeField::Time() const
{
    const QStringList parts = text().split(QLatin1Char(':'));
    int values[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        if (part.isEmpty())
            continue;
        bool ok = false;
        values[i] = part.toInt(&ok);
        if (!ok)
            return 0;
    }
    TDateTime time = 0;
    if (!TryEncodeTime(values[0], values[1], values[2], 0, time))
        return 0;
    return time;
}

void TTimeField::SetTime(TDateTime value)
{
    setText(ToQ(FormatDateTime("hh:nn:ss", TimeOf(value))));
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
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                FOnExit();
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

void CheckEmployeeField(TTerminalComboBox& field, const TzeMasterData& data, IUserDialogs& ui)
{
    const std::string text = field.Text();
    if (text.empty() || data.IndexOfPersonalName(text) >= 0)
        return;
    int nr = 0;
    if (!TryStrToInt(text, nr)) {
        ShowWarning(ui, "Dies ist keine gültige Personalnummer!");
        return;
    }
    const int index = data.IndexOfPersonalNr(nr);
    if (index < 0) {
        ShowWarning(ui, "Diese Personalnummer wurde nicht gefunden!");
        return;
    }
    field.SetText(data.PersonalList->Entries[static_cast<size_t>(index)].Name);
}

void CheckKstField(TTerminalComboBox& field, const std::string& number, const TKstList& list,
                   IUserDialogs& ui, const std::string& message)
{
    const QString text = field.currentText();
    if (text.isEmpty() || field.findText(text, Qt::MatchFixedString) >= 0)
        return;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Item(i)->Nr4() == number) {
            field.SetText(list.Item(i)->Bez);
            return;
        }
    ShowWarning(ui, message);
}

std::vector<std::string> KstNames(const TKstList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Item(i)->Bez);
    return names;
}
