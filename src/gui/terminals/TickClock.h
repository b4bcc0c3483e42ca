#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// A timer of the terminal windows: calls its handler every interval while it
// is active. Created stopped.
class ITerminalTimer
{
public:
    virtual ~ITerminalTimer() = default;
    // Starts anew: the first call comes one interval from now.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

// The millisecond tick count and the timers the terminal windows work with.
// The windows take one, so that tests run the half-second and 200 ms rules
// of the keyboard-wedge input on a fake clock instead of waiting.
class ITickClock
{
public:
    virtual ~ITickClock() = default;
    // Milliseconds of a monotonic clock. Wraps like a 32-bit counter:
    // compare differences (TicksSince), never the values themselves.
    virtual int32_t TickCount() const = 0;
    // The timer calls onTimeout on the GUI thread.
    virtual std::unique_ptr<ITerminalTimer> CreateTimer(int intervalMs,
                                                        std::function<void()> onTimeout) = 0;
};

// Milliseconds from tick to now, correct across a wrap of the counter.
inline int32_t TicksSince(int32_t tick, int32_t now)
{
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(tick));
}

// The real clock: the system's monotonic clock and precise Qt timers.
class TQtTickClock final : public ITickClock
{
public:
    int32_t TickCount() const override;
    std::unique_ptr<ITerminalTimer> CreateTimer(int intervalMs,
                                                std::function<void()> onTimeout) override;
};
