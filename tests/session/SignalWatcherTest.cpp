// The signal watcher: the first SIGTERM, SIGINT or SIGHUP is only noted and
// reported once through the event loop; a second one ends the process by
// that signal; dispositions found before are respected and put back.

#include "session/SignalWatcher.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

// The disposition of signal now.
void (*HandlerOf(int signal))(int)
{
    struct sigaction action
    {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

TEST(SignalWatcherTest, TheFirstSignalIsNotedAndReportedOnce)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(TSignalWatcher::SignalName(signal));
        TSignalWatcher watcher;
        std::vector<int> reported;
        QObject::connect(&watcher, &TSignalWatcher::SignalCaught,
                         [&](int caught) { reported.push_back(caught); });
        EXPECT_FALSE(TSignalWatcher::StopRequested());
        EXPECT_NO_THROW(TSignalWatcher::ThrowIfStopRequested());

        ASSERT_EQ(::raise(signal), 0); // the process goes on
        EXPECT_EQ(TSignalWatcher::CaughtSignal(), signal);
        EXPECT_TRUE(ProcessEventsUntil([&] { return !reported.empty(); }, 5000));
        EXPECT_EQ(reported, std::vector<int>{signal});
        try {
            TSignalWatcher::ThrowIfStopRequested();
            ADD_FAILURE() << "no EStopRequested";
        } catch (const EStopRequested& e) {
            EXPECT_EQ(e.Signal(), signal);
            EXPECT_EQ(std::string(e.what()),
                      "Abgebrochen: Signal " + TSignalWatcher::SignalName(signal));
        }
    }
    EXPECT_EQ(TSignalWatcher::SignalName(SIGTERM), "SIGTERM");
    EXPECT_EQ(TSignalWatcher::ExitCodeFor(SIGHUP), 129);
    EXPECT_EQ(TSignalWatcher::ExitCodeFor(SIGINT), 130);
    EXPECT_EQ(TSignalWatcher::ExitCodeFor(SIGTERM), 143);
}

// A child inherits the handlers; it raises the two signals and would exit
// with 0 if it survived them.
TEST(SignalWatcherTest, ASecondSignalEndsTheProcessByThatSignal)
{
    TSignalWatcher watcher;
    const std::vector<std::pair<int, int>> cases = {{SIGTERM, SIGTERM},
                                                    {SIGINT, SIGINT},
                                                    {SIGHUP, SIGHUP},
                                                    {SIGTERM, SIGINT},
                                                    {SIGINT, SIGHUP}};
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(TSignalWatcher::SignalName(first) + ", then " +
                     TSignalWatcher::SignalName(second));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::raise(first);
            if (TSignalWatcher::CaughtSignal() != first)
                ::_exit(2);
            ::raise(second);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), second);
    }
    // The parent caught nothing.
    EXPECT_EQ(TSignalWatcher::CaughtSignal(), 0);
}

TEST(SignalWatcherTest, IgnoredSignalsStayIgnoredAndDispositionsComeBack)
{
    auto* previousHup = ::signal(SIGHUP, SIG_IGN);
    auto* previousTerm = HandlerOf(SIGTERM);
    {
        TSignalWatcher watcher;
        EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
        EXPECT_NE(HandlerOf(SIGTERM), previousTerm);
        ::raise(SIGHUP);
        EXPECT_EQ(TSignalWatcher::CaughtSignal(), 0);
        ::raise(SIGINT);
        EXPECT_EQ(TSignalWatcher::CaughtSignal(), SIGINT);
        EXPECT_THROW(TSignalWatcher second, std::logic_error);
    }
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(HandlerOf(SIGTERM), previousTerm);
    // The next watcher starts without the old signal.
    TSignalWatcher next;
    EXPECT_EQ(TSignalWatcher::CaughtSignal(), 0);
    ::signal(SIGHUP, previousHup);
}

} // namespace
