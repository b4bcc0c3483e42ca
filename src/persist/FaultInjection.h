#pragma once

// A test hook for the behaviour on a full disk where no small file system
// can be mounted: the n-th write to a file of this process (counted from 1
// over TFileStream writes, flushes and closes and file copies) fails with
// ENOSPC, and every later one too, as on a disk that stays full. Set by the
// environment variable QUARNEL_TEST_WRITE_FAULT=n (read at start) or by
// SetWriteFaultAt.
//
// Compiled in only with the CMake option QUARNEL_TEST_HOOKS (the test
// builds); otherwise the checks below are constant false and the product
// holds nothing of the hook. The checks have internal linkage: a library
// built without the definition must not lend its constant false to the
// libraries built with it (the linker keeps one copy of an inline function).

#if QUARNEL_TEST_HOOKS

#include <atomic>

extern std::atomic<long long> WriteFaultAt;
bool CountWriteFault();

// True while the hook is set.
static inline bool WriteFaultArmed()
{
    return WriteFaultAt.load(std::memory_order_relaxed) > 0;
}
// True when the write now attempted is to fail; errno is then ENOSPC.
static inline bool InjectedWriteFault()
{
    return WriteFaultAt.load(std::memory_order_relaxed) > 0 && CountWriteFault();
}
// 0 turns the hook off; the count of writes starts again.
void SetWriteFaultAt(long long n);

#else

static constexpr bool WriteFaultArmed()
{
    return false;
}
static constexpr bool InjectedWriteFault()
{
    return false;
}

#endif
