#pragma once

#include <QObject>

// Makes tooltips stay until the pointer leaves their control: no hiding
// after a time, however long the text. Installed on the application; it
// answers the tooltip requests of widgets and of menu entries itself and
// leaves all others (item views' cells) to Qt.
class TStayingToolTips final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
