/*
 * Helpers the windows share: they turn UTF-8 source texts into QStrings, build named push buttons,
 * and phrase a count with its German singular or plural word.
 */
#include "gui/common/Builders.h"

#include <QPushButton>

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QPushButton* Button(const QString& caption, const char* name, QWidget* parent, bool enterPresses)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // QString::remove drops every occurrence, so "&Export …" is spoken as "Export".
    button->setAccessibleName(
        QString(caption).remove(QLatin1Char('&')).remove(QStringLiteral(" …")));
    if (!enterPresses)
        button->setAutoDefault(false);
    return button;
}

QString Counted(long long n, const char* one, const char* many)
{
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

QString OldRecordsDeleted(long long count, const char* one, const char* many, int days)
{
    // For example, (3, "Buchung", "Buchungen", 30) gives "3 Buchungen gelöscht (älter als 30
    // Tage)".
    return Counted(count, one, many) + QStringLiteral(" gelöscht (älter als ") +
           Counted(days, "Tag", "Tage") + QLatin1Char(')');
}
