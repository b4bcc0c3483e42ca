#include "persist/FaultInjection.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

struct TFaultState
{
    std::atomic<long long> FailAt;
    std::atomic<long long> Count{0};

    TFaultState()
    {
        const char* n = std::getenv("QUARNEL_TEST_WRITE_FAULT");
        FailAt = n ? std::atoll(n) : 0;
    }
};

TFaultState& State()
{
    static TFaultState state;
    return state;
}

} // namespace

bool InjectedWriteFault()
{
    TFaultState& s = State();
    long long at = s.FailAt.load(std::memory_order_relaxed);
    if (at <= 0)
        return false;
    if (s.Count.fetch_add(1) + 1 < at)
        return false;
    errno = ENOSPC;
    return true;
}

void SetWriteFaultAt(long long n)
{
    State().Count = 0;
    State().FailAt = n;
}
