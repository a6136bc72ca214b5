// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

#include "step_timer.h"

namespace step_period {

constexpr std::int32_t kStartMs = 300;
constexpr std::int32_t kStepMs = 20;
constexpr std::int32_t kShortestMs = 20;
constexpr std::int32_t kLongestMs = 5000;

// `+`: steps come faster.  Shortens the period by 20 ms, never below 20.
void faster(StepTimer &tmr);

// `-`: steps come slower.  Lengthens the period by 20 ms while it is below 5000.
void slower(StepTimer &tmr);

} // namespace step_period
