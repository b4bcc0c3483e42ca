#pragma once

#include <QLineEdit>
#include <QTime>

class TTimeValidator;

// The one editor for a time of day, in the grids, on the settings pages
// and in the terminals. A plain line edit: whatever the clerk types stays
// as typed (no mask, no sections the cursor jumps between) and is read by
// ParseTypedTime when the field is left or Enter is pressed, so 16:30,
// 16:30:00, 1630, 163000, 7:5 and 16.30 all work.
//
// The field keeps a value beside its text. Text that is a time replaces the
// value and is shown again in the field's format; text that is no time never
// changes the value: the tooltip says what was refused and what still holds,
// Enter leaves the text for correcting, leaving the field puts the value's
// text back. An empty text is no time unless the field may be empty.
//
// A mouse click into the field from elsewhere selects all of it, so that
// digits typed next replace the value, as they do after Tab.
class TTimeEdit final : public QLineEdit
{
    Q_OBJECT
public:
    enum class TSeconds
    {
        // hh:mm; typed seconds are dropped. A value set with seconds keeps
        // them until a new time is typed.
        Never,
        // hh:mm:ss when the value has seconds, else hh:mm.
        WhenSet
    };

    explicit TTimeEdit(TSeconds seconds = TSeconds::Never, QWidget* parent = nullptr);
    ~TTimeEdit() override;

    // A null time empties the field.
    void setTime(const QTime& time);
    // The time the field holds: what is typed when that is a time (not yet
    // confirmed), else the value kept. Null for an empty field.
    QTime time() const;
    // The text is a time, or empty where that is allowed.
    bool HoldsTime() const { return hasAcceptableInput(); }

    void SetEmptyAllowed(bool allowed);
    bool EmptyAllowed() const { return FEmptyAllowed; }

    // The text the field shows for a time.
    QString TextOf(const QTime& time) const;

signals:
    // A new value, set or typed.
    void timeChanged(const QTime& time);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class TTimeValidator;
    void Confirm();
    // A text that is no time was confirmed: says so; restores the value's
    // text once the field has lost the focus.
    void Refuse(QString& input);
    QTime Typed(const QString& text, bool* isTime) const;
    void SetValue(const QTime& time);

    TSeconds FSeconds;
    bool FEmptyAllowed = false;
    bool FSelectOnRelease = false;
    bool FRefused = false;
    bool FReverted = false;
    QString FHint; // the tooltip before a refusal replaced it
    QTime FValue;
    TTimeValidator* FValidator = nullptr;
};
