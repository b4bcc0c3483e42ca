#pragma once

#include <QWidget>

#include <functional>

// A settings page of the main window. The window asks the active page
// before PageControl1 leaves it and before the window closes; a page that
// checks its fields sets LeaveCheck, which tells the user what is wrong and
// answers false to keep the user on the page.
class TSettingsPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    std::function<bool()> LeaveCheck;

    bool CanLeave() const { return !LeaveCheck || LeaveCheck(); }
};
