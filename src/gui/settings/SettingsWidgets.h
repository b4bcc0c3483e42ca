#pragma once

#include "persist/DateTime.h"

#include <QString>

#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QWidget;
class TTimeEdit;

// Small builders shared by the settings pages: each control gets its name
// as objectName and a name a screen reader speaks.
namespace SettingsWidgets {

// A text with CR LF line breaks as Qt shows it.
QString Lines(const char* utf8);
// A group with its caption (spaces kept).
QGroupBox* Group(const char* name, const char* caption, QWidget* parent);
// A label for a field: the field's buddy and its accessible name unless
// the field already has one.
QLabel* LabelFor(const char* caption, QWidget* field, QWidget* parent);
// A time-of-day field showing hh:mm: breaks and core times are set to the
// minute.
TTimeEdit* TimeField(const QString& name, const QString& accessibleName, QWidget* parent);

// The time of day of a value shown in a time field. Seconds of a stored
// value are kept (not shown) until another time is typed, so a page saved
// untouched writes back what it read.
void ShowTime(TTimeEdit* field, TDateTime value);
// The time of day a time field holds, as a fraction of a day.
TDateTime TimeIn(const TTimeEdit* field);
// A number of minutes typed into a text field: a whole number, blanks
// around it allowed, not negative; none for any other text.
std::optional<int> WholeMinutes(const QString& text);
// Calls apply after every change of a check box, text field or list of
// page, typed or set: the settings follow the page while it is shown.
void ApplyOnEveryChange(QWidget* page, const std::function<void()>& apply);

} // namespace SettingsWidgets
