#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include <string>

class QLabel;
class QProgressBar;

// The window that shows long work: what is being done and how far, as
// counts ("120 von 480") and a bar. It appears only once a piece of work
// has run longer than the delay, so that quick work never flickers a
// window. Fed by Report (the core's progress reports through TGuiDialogs);
// Finish ends the piece of work and hides the window. Not modal: the work
// runs on the GUI thread and the window only repaints itself.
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

    // "done von total", or done alone when total is unknown.
    static QString CountText(long long done, long long total);

    QLabel* lbWhat;
    QLabel* lbCount;
    QProgressBar* ProgressBar;

private:
    int FDelayMs;
    bool FRunning = false;
    QElapsedTimer FSince; // since the work began
    QElapsedTimer FLast;  // since the last report
};
