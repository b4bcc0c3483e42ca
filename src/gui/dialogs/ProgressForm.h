#pragma once

#include "persist/UserDialogs.h"

#include <QDialog>
#include <QElapsedTimer>

#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

// The window that shows long work: what is being done and how far, as
// counts ("120 von 480") and a bar. It appears only once a piece of work
// has run longer than the delay, so that quick work never flickers a
// window. Fed by Report (the core's progress reports through TGuiDialogs);
// Finish ends the piece of work and hides the window. Not modal while the
// work runs on the GUI thread and the window only repaints itself; WaitFor
// shows it modal with "Abbrechen" while the work runs on another thread.
class TProgressForm final : public QDialog
{
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr, int delayMs = 500);

    // done out of total steps of what (total 0: unknown).
    void Report(const std::string& what, long long done, long long total);
    // The work ended: hide and start afresh with the next report.
    void Finish();
    // Hides the window until the next report (a message box comes up).
    void Pause();
    // Waits for work on another thread: serves the event loop (the window
    // repaints, the other windows take no input, signals wait until the
    // work ended at its own safe point) and shows the work's progress; the
    // window appears after the delay, with "Abbrechen" when the work can be
    // cancelled. Returns once the work has finished.
    void WaitFor(const IUserDialogs::TWork& work);

    // "done von total", or done alone when total is unknown.
    static QString CountText(long long done, long long total);

    QLabel* lbWhat() const { return FlbWhat; }
    QLabel* lbCount() const { return FlbCount; }
    QProgressBar* ProgressBar() const { return FProgressBar; }
    QPushButton* btnCancel() const { return FbtnCancel; }

private:
    QLabel* FlbWhat = nullptr;
    QLabel* FlbCount = nullptr;
    QProgressBar* FProgressBar = nullptr;
    QPushButton* FbtnCancel = nullptr;
    int FDelayMs;
    bool FRunning = false;
    QElapsedTimer FSince; // since the work began
    QElapsedTimer FLast;  // since the last report
};
