/*
 * Builds the small controls the settings pages share and converts between what they show and the
 * stored values. Labels become their field's buddy and name it for screen readers. Time fields are
 * filled from, and read back into, day-fraction TDateTime values. Typed minute counts are parsed,
 * and ApplyOnEveryChange hooks one callback onto the check boxes, line edits and combo boxes under
 * a page.
 */
#include "gui/settings/SettingsWidgets.h"

#include "gui/widgets/TimeEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

QString SettingsWidgets::Lines(const char* utf8)
{
    return QString::fromUtf8(utf8).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QGroupBox* SettingsWidgets::Group(const char* name, const char* caption, QWidget* parent)
{
    auto* group = new QGroupBox(QString::fromUtf8(caption), parent);
    group->setObjectName(QString::fromUtf8(name));
    return group;
}

QLabel* SettingsWidgets::LabelFor(const char* caption, QWidget* field, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setBuddy(field);
    if (field->accessibleName().isEmpty())
        field->setAccessibleName(label->text());
    return label;
}

TTimeEdit* SettingsWidgets::TimeField(const QString& name, const QString& accessibleName,
                                      QWidget* parent)
{
    auto* field = new TTimeEdit(TTimeEdit::TSeconds::Never, parent);
    field->setObjectName(name);
    field->setAccessibleName(accessibleName);
    field->setTime(QTime(0, 0));
    return field;
}

void SettingsWidgets::ShowTime(TTimeEdit* field, TDateTime value)
{
    // TimeOf gives the day fraction, and times 86400, rounded, it gives whole seconds: 0.5 becomes
    // 43200, shown as 12:00. The clamp keeps the count within 0..86399, so
    // fromMSecsSinceStartOfDay always gets a time inside one day.
    const double seconds = std::round(TimeOf(value) * 86400.0);
    const int whole = static_cast<int>(std::clamp(seconds, 0.0, 86399.0));
    field->setTime(QTime::fromMSecsSinceStartOfDay(whole * 1000));
}

TDateTime SettingsWidgets::TimeIn(const TTimeEdit* field)
{
    const QTime time = field->time();
    return EncodeTime(time.hour(), time.minute(), time.second());
}

std::optional<int> SettingsWidgets::WholeMinutes(const QString& text)
{
    bool ok = false;
    // toInt with base 10 fails on empty text, fractions and numbers beyond int, and each of these
    // gives none; "  15 " gives 15, and "-3" is parsed but refused by the check below.
    const int minutes = text.trimmed().toInt(&ok, 10);
    if (!ok || minutes < 0)
        return std::nullopt;
    return minutes;
}

void SettingsWidgets::ApplyOnEveryChange(QWidget* page, const std::function<void()>& apply)
{
    // Only controls that are children of page at the moment of the call are connected, so a page
    // calls this after building its fields; page is the context, so the connections end with it.
    for (QCheckBox* box : page->findChildren<QCheckBox*>())
        QObject::connect(box, &QCheckBox::toggled, page, apply);
    for (QLineEdit* field : page->findChildren<QLineEdit*>())
        QObject::connect(field, &QLineEdit::textChanged, page, apply);
    for (QComboBox* list : page->findChildren<QComboBox*>())
        QObject::connect(list, &QComboBox::currentIndexChanged, page, apply);
}
