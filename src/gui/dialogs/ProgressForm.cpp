/*
 * Shows progress for work running on the GUI thread. The work either reports through Report, or
 * WaitFor polls a TWork in its own event loop. The window appears only once FDelayMs has passed
 * since the work began. FRunning, FSince (start of the current wait) and FLast (last report) are
 * shared: Finish ends a run, and Pause hides the window and restarts the wait. WaitFor adds a
 * cancel button, is modal to the application while it runs, and ends the run itself.
 */
#include "gui/dialogs/ProgressForm.h"

#include "gui/common/UserConfiguration.h"
#include "persist/Text.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

TProgressForm::TProgressForm(QWidget* parent, int delayMs) : QDialog(parent), FDelayMs(delayMs)
{
    setObjectName(QStringLiteral("TProgressForm"));
    setWindowTitle(QStringLiteral("Bitte warten"));
    setAccessibleName(QStringLiteral("Bitte warten"));
    setModal(false);
    FlbWhat = new QLabel(this);
    FlbWhat->setObjectName(QStringLiteral("lbWhat"));
    FlbWhat->setAccessibleName(QStringLiteral("Arbeit"));
    FlbCount = new QLabel(this);
    FlbCount->setObjectName(QStringLiteral("lbCount"));
    FlbCount->setAccessibleName(QStringLiteral("Fortschritt"));
    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setAccessibleName(QStringLiteral("Fortschrittsbalken"));
    FProgressBar->setTextVisible(false);
    FbtnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    FbtnCancel->setObjectName(QStringLiteral("btnCancel"));
    FbtnCancel->setAccessibleName(QStringLiteral("Abbrechen"));
    FbtnCancel->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FlbWhat);
    layout->addWidget(FlbCount);
    layout->addWidget(FProgressBar);
    layout->addWidget(FbtnCancel, 0, Qt::AlignRight);
    setMinimumWidth(360);
    resize(sizeHint());
    KeepWindowSize(*this, objectName());
}

QString TProgressForm::CountText(long long done, long long total)
{
    // Without a known total only the count is shown, for example "17"; otherwise "17 von 200".
    if (total <= 0)
        return QString::number(done);
    return QStringLiteral("%1 von %2").arg(done).arg(total);
}

void TProgressForm::Report(const std::string& what, long long done, long long total)
{
    // Reports after a pause as long as the delay belong to new work.
    if (!FRunning || (!isVisible() && FLast.elapsed() > FDelayMs)) {
        FRunning = true;
        FSince.start();
    }
    FLast.start();
    if (!isVisible() && FSince.elapsed() < FDelayMs)
        return;
    FlbWhat->setText(ToQ(what));
    FlbCount->setText(CountText(done, total));
    if (total > 0) {
        // The bar counts in steps an int holds.
        const long long scale = std::max(1LL, total / INT_MAX + 1);
        FProgressBar->setRange(0, static_cast<int>(total / scale));
        FProgressBar->setValue(static_cast<int>(std::min(done, total) / scale));
    } else {
        // A range of 0 to 0 makes the bar a busy indicator.
        FProgressBar->setRange(0, 0);
    }
    if (!isVisible())
        show();
    // The work holds the GUI thread: paint now, take no input.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TProgressForm::Finish()
{
    // With FRunning false, the next report starts a new wait.
    FRunning = false;
    hide();
}

void TProgressForm::Pause()
{
    hide();
    // The window waits a whole delay again before it reappears. FRunning stays set, so later
    // reports belong to the same work.
    FSince.start();
}

void TProgressForm::WaitFor(const IUserDialogs::TWork& work)
{
    bool cancelled = false;
    // The cancel button shows only when the work can be cancelled. A click disables it and adds "
    // – wird abgebrochen" to the label.
    FbtnCancel->setVisible(static_cast<bool>(work.Cancel));
    FbtnCancel->setEnabled(true);
    QMetaObject::Connection cancel = connect(FbtnCancel, &QPushButton::clicked, this, [&] {
        cancelled = true;
        FbtnCancel->setEnabled(false);
        if (work.Cancel)
            work.Cancel();
    });
    setWindowModality(Qt::ApplicationModal);
    // Wakes the loop below to look at the work.
    QTimer tick;
    // Without the tick, WaitForMoreEvents could sleep until some other event. With it, Finished is
    // checked at least every 50 ms.
    tick.start(50);
    QElapsedTimer since;
    since.start();
    QEventLoop loop;
    while (!work.Finished()) {
        if (!isVisible() && since.elapsed() >= FDelayMs)
            show();
        std::string what;
        long long done = 0, total = 0;
        if (work.Progress)
            work.Progress(what, done, total);
        // The labels change only while the window shows and Progress gave a non-empty text.
        if (isVisible() && !what.empty()) {
            FlbWhat->setText(ToQ(cancelled ? what + " – wird abgebrochen" : what));
            FlbCount->setText(CountText(done, total));
            if (total > 0) {
                const long long scale = std::max(1LL, total / INT_MAX + 1);
                FProgressBar->setRange(0, static_cast<int>(total / scale));
                FProgressBar->setValue(static_cast<int>(std::min(done, total) / scale));
            } else {
                FProgressBar->setRange(0, 0);
            }
        }
        // Until the window shows, no input reaches any window: nothing may
        // start a second command meanwhile. Socket notifiers (the signal
        // watcher's pipe) wait: the work hears of a signal by itself.
        QEventLoop::ProcessEventsFlags flags =
            QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeSocketNotifiers;
        if (!isVisible())
            flags |= QEventLoop::ExcludeUserInputEvents;
        loop.processEvents(flags);
    }
    // Disconnected before cancelled and work go out of scope. The run then ends, so the next
    // Report starts a fresh wait.
    disconnect(cancel);
    FbtnCancel->hide();
    setWindowModality(Qt::NonModal);
    FRunning = false;
    hide();
}
