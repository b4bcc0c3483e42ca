/*
 * Implements the terminal clock with steady_clock ticks cut to 32 bits and timers wrapped around a
 * QTimer.
 */
#include "gui/terminals/TickClock.h"

#include <QTimer>

#include <chrono>

namespace {

class TQtTerminalTimer final : public ITerminalTimer
{
public:
    TQtTerminalTimer(int intervalMs, std::function<void()> onTimeout)
    {
        // The default coarse timers may fire 5 % early or late; the 200 ms
        // pause that sends an entry is meant as measured.
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(intervalMs);
        QObject::connect(&FTimer, &QTimer::timeout,
                         [handler = std::move(onTimeout)] { handler(); });
    }

    // QTimer::start on an active timer restarts it, which gives the start-anew rule.
    void Start() override { FTimer.start(); }
    void Stop() override { FTimer.stop(); }
    bool IsActive() const override { return FTimer.isActive(); }

private:
    QTimer FTimer;
};

} // namespace

int32_t TQtTickClock::TickCount() const
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // The value goes through uint32_t so it keeps only the low 32 bits. For example, 4294967396 ms
    // becomes 100, and TicksSince still measures the difference correctly across the wrap.
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

std::unique_ptr<ITerminalTimer> TQtTickClock::CreateTimer(int intervalMs,
                                                          std::function<void()> onTimeout)
{
    return std::make_unique<TQtTerminalTimer>(intervalMs, std::move(onTimeout));
}
