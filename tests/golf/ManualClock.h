#pragma once
// Timers that run on a time the test moves by hand: a transfer then behaves the same on any
// machine, however busy.
#include "GolfTransferTimers.h"

#include <QtGlobal>
#include <algorithm>
#include <optional>
#include <vector>

namespace corvanta::golf::test {

class ManualClock : public TimerSource {
public:
    ManualClock() = default;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    ~ManualClock() override
    {
        for (Timer* t : m_timers)
            t->clock = nullptr;
    }

    std::unique_ptr<TransferTimer> makeTimer(bool repeating,
                                             std::function<void()> onTimeout) override
    {
        return std::make_unique<Timer>(this, repeating, std::move(onTimeout));
    }

    // Moves the time on by ms, running each timer that falls due on the way when it does, the
    // earliest first (in the order they were started when due together).
    void advance(qint64 ms)
    {
        const qint64 until = m_now + ms;
        while (Timer* next = earliestDue(until)) {
            m_now = *next->due;
            if (next->repeating)
                next->due = m_now + std::max(next->interval, 1);
            else
                next->due.reset();
            next->onTimeout();
        }
        m_now = until;
    }
    qint64 now() const { return m_now; }

private:
    struct Timer : TransferTimer {
        Timer(ManualClock* c, bool r, std::function<void()> f)
            : clock(c)
            , repeating(r)
            , onTimeout(std::move(f))
        {
            clock->m_timers.push_back(this);
        }
        ~Timer() override
        {
            if (clock)
                std::erase(clock->m_timers, this);
        }
        void start(int ms) override
        {
            if (!clock)
                return;
            interval = ms;
            due = clock->m_now + ms;
            order = ++clock->m_starts;
        }
        void stop() override { due.reset(); }

        ManualClock* clock;
        bool repeating;
        std::function<void()> onTimeout;
        int interval = 0;
        std::optional<qint64> due;
        quint64 order = 0;
    };

    Timer* earliestDue(qint64 until) const
    {
        Timer* best = nullptr;
        for (Timer* t : m_timers)
            if (t->due && *t->due <= until &&
                (!best || *t->due < *best->due ||
                 (*t->due == *best->due && t->order < best->order)))
                best = t;
        return best;
    }

    std::vector<Timer*> m_timers;
    qint64 m_now = 0;
    quint64 m_starts = 0;
};

} // namespace corvanta::golf::test
