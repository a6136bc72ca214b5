// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "step_run.h"

#include <algorithm>
#include <cmath>
#include <ctime>

// Read from CLOCK_MONOTONIC, the clock of originNs and stepNs, so wall-clock changes never shift
// an interval; seconds are widened to 64 bits before scaling.
std::int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

namespace {

// Each step's gap from the one before, the first gap taken from originNs: origin 0 and steps at 10
// and 21 ms give 10 and 11 ms.
std::vector<std::int64_t> intervalsNs(const StepRun &run)
{
    std::vector<std::int64_t> out;
    out.reserve(run.stepNs.size());
    std::int64_t previous = run.originNs;
    for (const auto t : run.stepNs) {
        out.push_back(t - previous);
        previous = t;
    }
    return out;
}

// Nearest-rank percentile of sorted values.
double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    // With 10 values and p 50 the rank is 5, so the fifth value, index 4, is returned; the clamp
    // turns p 0 into rank 1.
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

} // namespace

std::vector<double> intervalErrorsUs(const StepRun &run)
{
    const auto periodNs = std::chrono::nanoseconds(run.period).count();
    std::vector<double> out;
    for (const auto d : intervalsNs(run))
        out.push_back(static_cast<double>(std::llabs(d - periodNs)) / 1e3);
    return out;
}

StepFigures figuresOf(const StepRun &run)
{
    StepFigures f;
    f.steps = run.stepNs.size();
    if (run.stepNs.empty())
        return f;

    auto errors = intervalErrorsUs(run);
    std::sort(errors.begin(), errors.end());
    f.p50Us = percentile(errors, 50);
    f.p99Us = percentile(errors, 99);
    f.maxUs = errors.back();

    const auto periodNs = std::chrono::nanoseconds(run.period).count();
    const auto intervals = intervalsNs(run);
    for (const auto d : intervals) {
        // Each gap is rounded to whole periods: at 10 ms a 31 ms gap counts 3, so 2 slots are
        // dropped, and a 4 ms gap is under half a period, so it is bunched.
        const auto periods = std::llround(static_cast<double>(d) / static_cast<double>(periodNs));
        if (periods >= 2)
            f.dropped += periods - 1;
        if (2 * d < periodNs)
            ++f.bunched;
    }
    f.minSpacingMs = static_cast<double>(*std::min_element(intervals.begin(), intervals.end())) / 1e6;

    // With 100 steps, 2 dropped and 1 bunched, the last step belongs at origin plus 101 periods;
    // drift is how far after that it came.
    const auto slot = static_cast<std::int64_t>(f.steps) + f.dropped - f.bunched;
    f.driftMs = static_cast<double>(run.stepNs.back() - (run.originNs + slot * periodNs)) / 1e6;
    return f;
}
