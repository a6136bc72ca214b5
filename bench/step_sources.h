// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "step_run.h"

// The ways of timing steps the benchmark puts side by side.
enum class StepSource {
    Ours,       // the panel's own step timer, TickTimer, in a Qt event loop
    QtPrecise,  // QTimer, Qt::PreciseTimer
    QtCoarse,   // QTimer, Qt::CoarseTimer (Qt's default)
    NaiveSleep, // write, then sleep for the period, in a loop
    Floor,      // a plain thread sleeping to absolute deadlines: the best user space can do
};

std::string nameOf(StepSource source);

struct StepPlan
{
    StepSource source;
    std::chrono::milliseconds period;
    std::size_t steps;
    bool stalled;          // block the stepping thread for 3.75 periods every 50 steps
    std::int64_t startNs;  // CLOCK_MONOTONIC at which to start
};

// Runs all plans at the same time, so every source sees the same machine.  The
// unstalled runs of our own timer use the calling thread, which must be the GUI
// thread of a QGuiApplication; every other run has a thread of its own.  Each run
// drives a real PhaseRing whose port only timestamps the writes.
std::vector<StepRun> runSideBySide(const std::vector<StepPlan> &plans);
