#pragma once

#include <QString>

class QPushButton;
class QWidget;

// The small builders the windows share.

// A text of the sources (UTF-8) as a QString.
QString Q(const char* utf8);

// The widget with its control name as objectName and the name a screen
// reader speaks.
template <class T> T* Named(T* widget, const char* name, const char* accessible)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setAccessibleName(Q(accessible));
    return widget;
}

// A push button named name with caption; its spoken name is the caption
// without the "&" of its key and without a trailing " …". A dialog's
// buttons press on Enter only where enterPresses says so.
QPushButton* Button(const QString& caption, const char* name, QWidget* parent,
                    bool enterPresses = false);
inline QPushButton* Button(const char* caption, const char* name, QWidget* parent,
                           bool enterPresses = false)
{
    return Button(Q(caption), name, parent, enterPresses);
}

// "1 Buchung", "3 Buchungen": the number with the word in the right number,
// for the results the pages report.
QString Counted(long long n, const char* one, const char* many);
// What "Alte Buchungen löschen" did: count records (one, many) older than
// days days.
QString OldRecordsDeleted(long long count, const char* one, const char* many, int days);
