// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// One source of steps measured for a number of steps at one period, in one condition
// of the machine ("idle", "held up", "machine busy", "display stopped").
struct StepRun
{
    std::string source;
    std::string condition;
    std::chrono::milliseconds period{};
    std::int64_t originNs = 0;  // CLOCK_MONOTONIC when the source was started
    std::vector<std::int64_t> stepNs; // CLOCK_MONOTONIC of each step's port write
    std::string note;           // what the thread that stepped was granted, if it asked
};

// What a run shows, in the units the table prints.
struct StepFigures
{
    std::size_t steps = 0;
    double p50Us = 0;       // |interval - period|, median
    double p99Us = 0;
    double maxUs = 0;
    double driftMs = 0;     // last step minus its grid time
    std::int64_t dropped = 0; // grid slots skipped: a gap of k periods skips k - 1
    std::int64_t bunched = 0; // steps less than half a period after the one before
    double minSpacingMs = 0;  // the closest two steps came
};

// Intervals are counted from the start, so the first step's lateness is included.
// A step that comes after a gap of k periods (k >= 2 once rounded) leaves k - 1 slots
// dropped; a bunched step catches one up.  The last step's grid slot is its number plus
// the slots dropped less those caught up: a source that falls behind shows it as drift.
StepFigures figuresOf(const StepRun &run);

// |interval - period| of every step, in microseconds, in step order.
std::vector<double> intervalErrorsUs(const StepRun &run);

std::int64_t monotonicNs();
