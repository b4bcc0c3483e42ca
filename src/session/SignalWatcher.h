#pragma once

#include "persist/Errors.h"

#include <QObject>

#include <memory>
#include <string>

class QSocketNotifier;

// Turns the signals that end a program from outside into a request to stop:
// SIGTERM (logout, shutdown, kill, cron's timeout), SIGINT (Ctrl+C in a
// terminal) and SIGHUP (the terminal closed). While a watcher lives, the
// first of them is only noted; the program ends in its own orderly way.
//
// Two ways to hear of it:
//   - SignalCaught(int) is emitted once, on the thread the watcher lives
//     on, through its event loop (a self-pipe read by a QSocketNotifier): a
//     window connects it to its normal close.
//   - StopRequested() / CaughtSignal() can be polled at any time, from any
//     thread and without an event loop: code running a long synchronous step
//     asks at the points where it can stop in a consistent state, or calls
//     ThrowIfStopRequested() there.
//
// The handler does nothing but note the signal and write one byte into the
// pipe. Any further watched signal after the first (the orderly end hangs or
// takes too long) ends the process at once, as if nothing were watched: the
// handler restores the default disposition of that signal and raises it
// again, so the parent sees the process ended by that signal. What was not
// saved by then is left to the crash rules (recovery copy, lock note).
//
// A signal that was ignored when the watcher was made (nohup, a background
// job) stays ignored.
//
// Signals are process-wide: at most one watcher lives at a time. The
// destructor puts back the dispositions found by the constructor and forgets
// a caught signal. Create it on the thread whose event loop should hear the
// signal (the main thread).
class TSignalWatcher final : public QObject
{
    Q_OBJECT
public:
    // Installs the handlers. Raises EInOutError when the pipe cannot be
    // made, std::logic_error while another watcher lives.
    explicit TSignalWatcher(QObject* parent = nullptr);
    ~TSignalWatcher() override;
    TSignalWatcher(const TSignalWatcher&) = delete;
    TSignalWatcher& operator=(const TSignalWatcher&) = delete;

    // The first watched signal caught by the living watcher, 0 while none.
    static int CaughtSignal() noexcept;
    static bool StopRequested() noexcept { return CaughtSignal() != 0; }
    // A safe point: raises EStopRequested when a signal was caught.
    static void ThrowIfStopRequested();

    // "SIGTERM", "SIGINT", "SIGHUP"; other signals as "Signal <n>".
    static std::string SignalName(int signal);
    // The exit code a shell reports for a process ended by the signal:
    // 128 + its number (SIGHUP 129, SIGINT 130, SIGTERM 143).
    static int ExitCodeFor(int signal) noexcept { return 128 + signal; }

signals:
    // The first watched signal, delivered once through the event loop.
    void SignalCaught(int signal);

private:
    void OnPipeReadable();

    int FPipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> FNotifier;
    bool FReported = false;
};

// Raised at a safe point after a watched signal was caught; carries that
// signal. Its text: "Abgebrochen: Signal SIGTERM".
class EStopRequested : public EQuarnelError
{
public:
    explicit EStopRequested(int signal);
    int Signal() const { return FSignal; }

private:
    int FSignal;
};
