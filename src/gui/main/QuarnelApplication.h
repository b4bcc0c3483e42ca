#pragma once

#include <QApplication>

// Routes every error that escapes an event handler to the application's
// error report instead of letting it unwind through Qt.
class TQuarnelApplication final : public QApplication
{
public:
    TQuarnelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override;
};
