// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tick_schedule.h"

#include <ctime>

namespace tick_schedule {

Clock::time_point Clock::now() noexcept
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

namespace {

bool canTick(const State &s)
{
    return s.enabled && s.period > Period::zero();
}

// The first deadline of a grid that starts at `base`, never earlier than `now`.
std::optional<TimePoint> firstDeadline(const State &s, TimePoint now)
{
    if (!canTick(s))
        return std::nullopt;
    const TimePoint due = s.base + s.period;
    return due < now ? now : due;
}

} // namespace

State created(TimePoint now)
{
    State s;
    s.base = now;
    return s;
}

State withPeriod(const State &s, Period period, TimePoint now)
{
    if (period == s.period)
        return s;
    State next = s;
    next.period = period;
    next.deadline = firstDeadline(next, now);
    return next;
}

State withEnabled(const State &s, bool on, TimePoint now)
{
    State next = s;
    next.enabled = on;
    if (on)
        next.base = now;
    next.deadline = firstDeadline(next, now);
    return next;
}

Wake woke(const State &s, TimePoint now)
{
    if (!canTick(s) || !s.deadline || now < *s.deadline)
        return {false, s};

    State next = s;
    next.base = now;
    // The grid point at least half a period after this step; on time or a little late
    // that is simply the next one.
    const auto period = std::chrono::duration_cast<Clock::duration>(s.period);
    const TimePoint earliest = now + period / 2;
    TimePoint due = *s.deadline + period;
    if (due < earliest) {
        const auto behind = earliest - due;
        const auto periods = (behind + period - Clock::duration(1)) / period;
        due += periods * period;
    }
    next.deadline = due;
    return {true, next};
}

} // namespace tick_schedule
