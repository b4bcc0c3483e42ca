/*
 * Holds the counter behind the write-fault test hook; the trigger number comes from the
 * environment at static initialisation.
 */
#include "persist/FaultInjection.h"

#include <cerrno>
#include <cstdlib>

namespace {

long long FromEnvironment()
{
    const char* n = std::getenv("QUARNEL_TEST_WRITE_FAULT");
    return n ? std::atoll(n) : 0;
}

std::atomic<long long> WriteCount{0};

} // namespace

std::atomic<long long> WriteFaultAt{FromEnvironment()};

bool CountWriteFault()
{
    const long long at = WriteFaultAt.load(std::memory_order_relaxed);
    // With at 3, writes 1 and 2 pass; the third and each later one fail.
    if (at <= 0 || WriteCount.fetch_add(1) + 1 < at)
        return false;
    errno = ENOSPC;
    return true;
}

void SetWriteFaultAt(long long n)
{
    WriteCount = 0;
    WriteFaultAt = n;
}
