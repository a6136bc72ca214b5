// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <optional>

// When the step timer `tmr` fires, as plain arithmetic on monotonic time, so the rules
// can be driven without a clock.  The toolkit side (tick_timer.h) only reads the clock,
// sleeps until `deadline` and steps when told to.
//
// The rules, all in service of a steady motor:
//  - Deadlines lie on a grid: each one is the previous plus the period, so lateness of
//    one tick never shifts the ones after it.
//  - One wake-up makes at most one step.  After a stall the next deadline is the first
//    grid point at least half a period after the late step: steps never bunch up and
//    the grid is kept.
//  - A period change re-bases the grid on the last step (or, before the first step, on
//    the moment the timer was enabled): the next deadline is that moment plus the new
//    period, or at once if that moment has passed.  A longer period takes effect
//    without waiting out the old one; a burst of `+` clicks never holds steps back.
//  - Period 0 (or less) or the flag off: no deadline, no tick.
namespace tick_schedule {

// CLOCK_MONOTONIC, the clock the timerfd is set on: its time points are the deadlines
// the kernel is given, unconverted.
struct Clock
{
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<Clock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};
using TimePoint = Clock::time_point;
using Period = std::chrono::milliseconds;

struct State
{
    Period period{0};
    bool enabled = true;
    // The last step or, if the timer was enabled after it, the moment it was enabled.
    TimePoint base{};
    // The next tick; empty while the timer cannot tick.
    std::optional<TimePoint> deadline;

    bool operator==(const State &) const = default;
};

// A new timer: enabled, no period, so it does not tick.
State created(TimePoint now);

// The period is set.  Setting the period it already has changes nothing.
State withPeriod(const State &s, Period period, TimePoint now);

// The flag is set.  Turning it on (even when it already was on) starts a new grid one
// period from now.
State withEnabled(const State &s, bool on, TimePoint now);

struct Wake
{
    bool step = false; // make one step now
    State next;
};

// The timer woke at `now` (its deadline has come, or the wake-up was spurious).
Wake woke(const State &s, TimePoint now);

} // namespace tick_schedule
