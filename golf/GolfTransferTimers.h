#pragma once
// The timers a transfer runs by. The program's run on the event loop; tests drive their own by
// hand, so that what a test sees never depends on how fast the machine is.
#include <functional>
#include <memory>

namespace corvanta::golf {

class TransferTimer {
public:
    virtual ~TransferTimer() = default;
    // Calls the timer's handler after ms, and again every ms when it repeats, until stopped.
    // Starting a running timer begins its wait afresh.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
};

class TimerSource {
public:
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<TransferTimer> makeTimer(bool repeating,
                                                     std::function<void()> onTimeout) = 0;
};

// Timers of the calling thread's event loop.
TimerSource& eventLoopTimers();

} // namespace corvanta::golf
