#include "gui/widgets/TimeEdit.h"

#include "booking/TimeInput.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QValidator>

// Never refuses a keystroke (so nothing typed is lost or reordered); only
// a whole text that is a time is acceptable. Its fixup runs when a text
// that is not is confirmed.
class TTimeValidator final : public QValidator
{
public:
    explicit TTimeValidator(TTimeEdit& edit) : QValidator(&edit), FEdit(edit) {}

    State validate(QString& input, int&) const override
    {
        bool isTime = false;
        FEdit.Typed(input, &isTime);
        return isTime ? Acceptable : Intermediate;
    }

    void fixup(QString& input) const override { FEdit.Refuse(input); }

private:
    TTimeEdit& FEdit;
};

TTimeEdit::TTimeEdit(TSeconds seconds, QWidget* parent) : QLineEdit(parent), FSeconds(seconds)
{
    FValidator = new TTimeValidator(*this);
    setValidator(FValidator);
    const int width = fontMetrics().horizontalAdvance(
        seconds == TSeconds::Never ? QStringLiteral("00:00") : QStringLiteral("00:00:00"));
    setMinimumWidth(width + 16);
    connect(this, &QLineEdit::editingFinished, this, &TTimeEdit::Confirm);
}

TTimeEdit::~TTimeEdit() = default;

QString TTimeEdit::TextOf(const QTime& time) const
{
    if (!time.isValid())
        return {};
    const bool seconds = FSeconds == TSeconds::WhenSet && time.second() != 0;
    return time.toString(seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

QTime TTimeEdit::Typed(const QString& text, bool* isTime) const
{
    // The value's own text, not typed over, stands for the value: a value
    // with seconds the field does not show stays whole while nobody types.
    if (!isModified() && text == TextOf(FValue) && (FValue.isValid() || FEmptyAllowed)) {
        *isTime = true;
        return FValue;
    }
    if (text.trimmed().isEmpty()) {
        *isTime = FEmptyAllowed;
        return {};
    }
    const std::optional<TTypedTime> typed = ParseTypedTime(text.toStdString());
    *isTime = typed.has_value();
    if (!typed)
        return {};
    return QTime(typed->Hour, typed->Minute, FSeconds == TSeconds::Never ? 0 : typed->Second);
}

void TTimeEdit::setTime(const QTime& time)
{
    SetValue(time.isValid() ? time : QTime());
    setText(TextOf(FValue));
}

QTime TTimeEdit::time() const
{
    bool isTime = false;
    const QTime typed = Typed(text(), &isTime);
    return isTime ? typed : FValue;
}

void TTimeEdit::SetEmptyAllowed(bool allowed)
{
    FEmptyAllowed = allowed;
}

void TTimeEdit::SetValue(const QTime& time)
{
    if (FRefused) {
        FRefused = false;
        setToolTip(FHint);
    }
    if (time == FValue)
        return;
    FValue = time;
    emit timeChanged(FValue);
}

void TTimeEdit::Confirm()
{
    // The value's text put back after a refusal: the value and the hint
    // saying what was refused stay.
    if (FReverted) {
        FReverted = false;
        setModified(false);
        return;
    }
    bool isTime = false;
    const QTime typed = Typed(text(), &isTime);
    if (!isTime)
        return;
    SetValue(typed);
    const QString shown = TextOf(FValue);
    if (text() != shown)
        setText(shown);
    setModified(false);
}

void TTimeEdit::Refuse(QString& input)
{
    const QString old = TextOf(FValue);
    QString message = QStringLiteral("„%1“ ist keine Uhrzeit.").arg(input.trimmed());
    message += old.isEmpty() ? QStringLiteral(" Das Feld bleibt leer.")
                             : QStringLiteral(" Es gilt weiter %1.").arg(old);
    if (!FRefused) {
        FHint = toolTip();
        FRefused = true;
    }
    setToolTip(message);
    if (isVisible())
        QToolTip::showText(mapToGlobal(QPoint(0, height())), message, this);
    // Enter keeps the typed text for correcting; leaving the field must not
    // leave a text behind that is not what the field holds.
    if (!hasFocus()) {
        input = old;
        FReverted = true;
    }
}

void TTimeEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    FReverted = false;
    FSelectOnRelease = event->reason() == Qt::MouseFocusReason;
}

void TTimeEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    // A drag that selected part of the text keeps its selection.
    if (FSelectOnRelease && !hasSelectedText())
        selectAll();
    FSelectOnRelease = false;
}
