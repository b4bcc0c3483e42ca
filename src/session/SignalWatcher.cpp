#include "session/SignalWatcher.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace {

constexpr int WatchedSignals[] = {SIGTERM, SIGINT, SIGHUP};

// What the handler touches: a lock-free atomic and a descriptor written
// before the handlers are installed.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> Caught{0};
int PipeWriteEnd = -1;

struct sigaction Previous[std::size(WatchedSignals)];
bool Watching = false;

extern "C" void OnWatchedSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    if (Caught.compare_exchange_strong(none, signal)) {
        const char byte = 1;
        // The pipe is empty until this first byte; it cannot block.
        [[maybe_unused]] const ssize_t written = ::write(PipeWriteEnd, &byte, 1);
    } else {
        // The signal is blocked while its handler runs: raised again with
        // the default disposition, it ends the process as soon as this
        // handler returns.
        struct sigaction defaultAction
        {};
        defaultAction.sa_handler = SIG_DFL;
        sigemptyset(&defaultAction.sa_mask);
        ::sigaction(signal, &defaultAction, nullptr);
        ::raise(signal);
    }
    errno = savedErrno;
}

} // namespace

TSignalWatcher::TSignalWatcher(QObject* parent) : QObject(parent)
{
    if (Watching)
        throw std::logic_error("TSignalWatcher: only one watcher may live at a time");
    if (::pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw EInOutError(std::string("Die Signale können nicht überwacht werden: ") +
                          std::strerror(errno));
    Caught.store(0);
    PipeWriteEnd = FPipe[1];
    FNotifier = std::make_unique<QSocketNotifier>(FPipe[0], QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TSignalWatcher::OnPipeReadable);

    struct sigaction action
    {};
    action.sa_handler = OnWatchedSignal;
    // No handler interrupts another; system calls go on after the handler
    // (the program decides where to stop, not a failing read).
    sigemptyset(&action.sa_mask);
    for (int signal : WatchedSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    // A signal ignored when the program started stays ignored (nohup, a
    // background job of a shell without job control).
    for (size_t i = 0; i < std::size(WatchedSignals); ++i) {
        ::sigaction(WatchedSignals[i], nullptr, &Previous[i]);
        if (Previous[i].sa_handler != SIG_IGN)
            ::sigaction(WatchedSignals[i], &action, nullptr);
    }
    Watching = true;
}

TSignalWatcher::~TSignalWatcher()
{
    for (size_t i = 0; i < std::size(WatchedSignals); ++i)
        ::sigaction(WatchedSignals[i], &Previous[i], nullptr);
    Watching = false;
    FNotifier.reset();
    PipeWriteEnd = -1;
    ::close(FPipe[0]);
    ::close(FPipe[1]);
    Caught.store(0);
}

int TSignalWatcher::CaughtSignal() noexcept
{
    return Caught.load();
}

void TSignalWatcher::ThrowIfStopRequested()
{
    if (const int signal = CaughtSignal())
        throw EStopRequested(signal);
}

std::string TSignalWatcher::SignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "Signal " + std::to_string(signal);
    }
}

void TSignalWatcher::OnPipeReadable()
{
    char bytes[16];
    while (::read(FPipe[0], bytes, sizeof bytes) > 0) {
    }
    const int signal = CaughtSignal();
    if (signal == 0 || FReported)
        return;
    FReported = true;
    emit SignalCaught(signal);
}

EStopRequested::EStopRequested(int signal)
    : EQuarnelError("EStopRequested", "Abgebrochen: Signal " + TSignalWatcher::SignalName(signal)),
      FSignal(signal)
{}
