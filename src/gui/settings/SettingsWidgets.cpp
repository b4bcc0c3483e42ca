#include "gui/settings/SettingsWidgets.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimeEdit>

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

QTimeEdit* SettingsWidgets::TimeField(const QString& name, const QString& accessibleName,
                                      QWidget* parent)
{
    auto* field = new QTimeEdit(parent);
    field->setObjectName(name);
    field->setAccessibleName(accessibleName);
    field->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return field;
}
