// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "phase_ring.h"
#include "step_timer.h"

// The panel's start-up sequence, run once when the window loads and before it is shown:
// tables, greys, period 300 ms, sense and first phase (indicator 0 red, byte 1 to the
// port), and last the tick, so no step can come before start-up has finished.
void startUp(PhaseRing &ring, StepTimer &tmr);

// One tick of `tmr`: a step in the stored sense.
void tick(PhaseRing &ring);
