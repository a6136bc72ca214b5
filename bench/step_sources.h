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
    Ours,       // the panel's own step timer, TickTimer, on its stepping thread
    QtPrecise,  // QTimer, Qt::PreciseTimer, in a Qt event loop
    QtCoarse,   // QTimer, Qt::CoarseTimer (Qt's default)
    NaiveSleep, // write, then sleep for the period, in a loop
    Floor,      // a plain thread sleeping to absolute deadlines: the best user space can do
};

// What the machine does meanwhile.
enum class Condition {
    Idle,
    HeldUp,  // the thread that makes the steps is blocked for 3.75 periods every 50 steps
    Busy,    // CPU-bound processes on every core (started by the caller)
};

struct StepPlan
{
    StepSource source;
    std::chrono::milliseconds period;
    std::size_t steps;
    Condition condition;
    // Real-time priority for the thread that makes the steps, asked for as the panel asks
    // (realtime::request); only Ours and Floor have such a thread of their own.
    bool realtime;
    std::int64_t startNs;  // CLOCK_MONOTONIC at which to start
};

std::string nameOf(StepSource source, bool realtime);
std::string nameOf(Condition condition);

// Runs all plans at the same time, so every source sees the same machine; each drives a
// real PhaseRing whose port only timestamps the writes.  Call from the thread of a
// QGuiApplication.  A run that asked for real-time priority and was refused says so in
// its source's name, and why in its note.
std::vector<StepRun> runSideBySide(const std::vector<StepPlan> &plans);
