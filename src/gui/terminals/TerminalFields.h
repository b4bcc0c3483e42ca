#pragma once

#include "persist/DateTime.h"

#include <QComboBox>
#include <QDateEdit>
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

// A date field that Tab leaves at once: day, month and year are reached
// with the cursor keys or by typing the separator, so digits meant for the
// next field never change the date.
class TDateField final : public QDateEdit
{
    Q_OBJECT
public:
    explicit TDateField(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};

// Completion for an employee field: a list pops up under the field with
// every employee whose name or personnel number contains the typed text,
// letter case and umlauts ignored ("gunter" finds "Günter", "17" finds
// employee 17); choosing an entry puts in its name. Nothing is put into the
// field without a choice.
void CompleteEmployees(TTerminalComboBox& field, const TzeMasterData& data);

// A text folded for matching: lower case, letters without their accents or
// umlaut dots, "ß" as "ss".
QString FoldForMatch(const QString& text);

// The focus into field, its whole text selected, so that what is typed
// next replaces it.
void SelectField(QWidget* field);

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
// Personalnummer!", "Diese Personalnummer wurde nicht gefunden!"). False
// after a warning; the focus is left to the caller.
bool CheckEmployeeField(TTerminalComboBox& field, const TzeMasterData& data, IUserDialogs& ui);

// The exit check of a cost-centre or cost-type field: an empty text or the
// text of an item (letter case ignored) stays; else the first entry of list
// whose four-digit number equals number is put in as its name; none: warning
// box with message and false.
bool CheckKstField(TTerminalComboBox& field, const std::string& number, const TKstList& list,
                   IUserDialogs& ui, const std::string& message);

// The names of a list's entries, in list order.
std::vector<std::string> KstNames(const TKstList& list);
