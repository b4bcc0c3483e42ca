#pragma once

// A test hook for the behaviour on a full disk where no small file system
// can be mounted: the n-th write to a file of this process (counted from 1
// over TFileStream writes, flushes and file copies) fails with ENOSPC, and
// every later one too, as on a disk that stays full. Set by the environment
// variable QUARNEL_TEST_WRITE_FAULT=n (read once) or by SetWriteFaultAt; off
// in normal use.

// True when the write now attempted is to fail; errno is then ENOSPC.
bool InjectedWriteFault();
// 0 turns the hook off; the count of writes starts again.
void SetWriteFaultAt(long long n);
