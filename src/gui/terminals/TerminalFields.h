#pragma once

#include "persist/DateTime.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

class IUserDialogs;
class QLabel;
class TKstList;
struct TzeMasterData;

// The fields and field checks both terminal windows share.

// An editable combo box holding exactly what was typed: no completion that
// adds letters, no typed text inserted as an item, no item selected at
// start. A simple one has no list to drop down (typing only).
class TTerminalComboBox final : public QComboBox
{
    Q_OBJECT
public:
    explicit TTerminalComboBox(QWidget* parent = nullptr);

    // Replaces the items; the field is left empty.
    void SetItems(const std::vector<std::string>& items);
    void SetSimple(bool simple);
    bool IsSimple() const { return FSimple; }

    std::string Text() const;
    void SetText(const std::string& text);

    void showPopup() override;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    bool FSimple = false;
};

// A time of day typed as hh:mm:ss into a masked field; empty shows
// "  :  :  ".
class TTimeField final : public QLineEdit
{
    Q_OBJECT
public:
    explicit TTimeField(QWidget* parent = nullptr);

    // The time typed as a fraction of a day. Empty, incomplete parts count as
    // 0 (so an empty field is 0); an hour above 23 or a minute or second
    // above 59 is no time and gives 0 as well.
    TDateTime Time() const;
    // Shows the time of day of value.
    void SetTime(TDateTime value);
};

// Calls onExit whenever field loses the focus to another control of its
// window (not when the window itself loses the focus, nor for a pop-up of
// the field). Owned by field.
void OnFieldExit(QWidget* field, std::function<void()> onExit);

// A label in front of a field: the label's text names the field for a
// screen reader too.
void LabelField(QLabel* label, QWidget* field);

// The exit check of an employee field: an empty text or a known name (letter
// case ignored) stays; a personnel number is replaced by the employee's
// name; anything else is warned about ("Dies ist keine gültige
// Personalnummer!", "Diese Personalnummer wurde nicht gefunden!"). The focus
// is not held.
void CheckEmployeeField(TTerminalComboBox& field, const TzeMasterData& data, IUserDialogs& ui);

// The exit check of a cost-centre or cost-type field: an empty text or the
// text of an item (letter case ignored) stays; else the first entry of list
// whose four-digit number equals number is put in as its name; none: warning
// box with message.
void CheckKstField(TTerminalComboBox& field, const std::string& number, const TKstList& list,
                   IUserDialogs& ui, const std::string& message);

// The names of a list's entries, in list order.
std::vector<std::string> KstNames(const TKstList& list);
