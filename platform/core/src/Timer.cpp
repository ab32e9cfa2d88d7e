/*
 * Runs blocks once or repeatedly from the main run loop. scheduled() arms a timer, each firing
 * re-arms or invalidates it and then runs the block, and invalidate() cancels what is pending. A
 * mutex guards the timer's state but is released before a block runs, so the block may call the
 * timer's methods.
 */
#include <core/Timer.h>

#include <core/RunLoop.h>

#include <algorithm>
#include <cmath>

namespace core {

namespace {

// Keeps a repeating interval above zero, since fired() divides by it.
constexpr double kMinimumRepeatInterval = 0.0001;

} // namespace

Timer::Timer(Token, double interval, bool repeats, Block block)
    : m_interval(repeats ? std::max(interval, kMinimumRepeatInterval) : std::max(interval, 0.0)),
      m_repeats(repeats), m_block(std::move(block)) {}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Block block) {
    auto timer = std::make_shared<Timer>(Token{}, interval, repeats, std::move(block));
    timer->arm(RunLoop::main().now() + timer->m_interval);
    return timer;
}

void Timer::arm(double deadline) {
    std::lock_guard lock(m_mutex);
    if (!m_valid)
        return;
    m_fireDate = deadline;
    // The scheduled closure holds the timer: the run loop keeps scheduled timers alive.
    m_scheduleId = RunLoop::main().schedule(deadline, [self = shared_from_this()] { self->fired(); });
}

void Timer::fired() {
    Block block;
    double next = 0.0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_valid)
            return;
        m_scheduleId = 0;
        block = m_block;
        if (m_repeats) {
            // Skip firings missed while the loop was busy, keeping the original rhythm.
            double now = RunLoop::main().now();
            // With a fire date of 10, an interval of 2 and now at 15, 12 has passed, so next is 10
            // + (2 + 1) * 2 = 16.
            next = m_fireDate + m_interval;
            if (next <= now)
                next = m_fireDate + (std::floor((now - m_fireDate) / m_interval) + 1.0) * m_interval;
        }
    }
    // Settled before the block runs, so a block that invalidates its timer also cancels the next
    // firing.
    if (m_repeats)
        arm(next);
    else
        invalidate();
    block(*this);
}

void Timer::invalidate() {
    // The run loop's reference may be the last one; keep this object alive until we return.
    auto keepAlive = weak_from_this().lock();
    std::uint64_t scheduleId;
    // Declared outside the locked scope so that the block's captures are destroyed after the mutex
    // is released.
    Block released;
    {
        std::lock_guard lock(m_mutex);
        if (!m_valid)
            return;
        m_valid = false;
        scheduleId = m_scheduleId;
        m_scheduleId = 0;
        released = std::move(m_block);
    }
    if (scheduleId)
        RunLoop::main().cancelScheduled(scheduleId);
}

bool Timer::isValid() const {
    std::lock_guard lock(m_mutex);
    return m_valid;
}

void Timer::fire() {
    Block block;
    {
        std::lock_guard lock(m_mutex);
        if (!m_valid)
            return;
        block = m_block;
    }
    if (!m_repeats)
        invalidate();
    block(*this);
}

double Timer::fireDate() const {
    std::lock_guard lock(m_mutex);
    return m_fireDate;
}

} // namespace core
