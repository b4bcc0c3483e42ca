#pragma once

#include "booking/RunMode.h"

#include <QMainWindow>

#include <memory>

#include <string>
#include <vector>

// The build date as the info window shows it: the short date of the user's
// locale, or the raw text when it cannot be read.
std::string BuildDateText();

// The main window. Its creation brings the application up (settings, run
// mode with the data-file lock, the lists); closing it takes it down again
// and, in the normal run mode, releases the lock and saves.
class TzeSession;
class TGuiDialogs;

class TZeiterfassung_Mainform final : public QMainWindow
{
    Q_OBJECT
public:
    explicit TZeiterfassung_Mainform(const std::vector<std::string>& args);
    ~TZeiterfassung_Mainform() override;

    TRunMode RunMode() const { return FRunMode; }
    // True when the process is to end without showing the main window.
    bool EndsAtOnce() const { return FEndsAtOnce; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();

    std::vector<std::string> FArgs;
    std::unique_ptr<TGuiDialogs> FDialogs;
    std::unique_ptr<TzeSession> FSession;
    TRunMode FRunMode = rmNormal;
    bool FEndsAtOnce = false;
};
