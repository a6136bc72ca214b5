// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "start_up.h"

#include "step_period.h"

void startUp(PhaseRing &ring, StepTimer &tmr)
{
    ring.fillTables();
    ring.paintAllGrey();
    tmr.setInterval(step_period::kStartMs);
    ring.lightFirstPhase();
    tmr.setEnabled(true);
}

void tick(PhaseRing &ring)
{
    // The stored sense is 1 or 2; the step takes it as an 8-bit code.
    ring.Mover(static_cast<std::uint8_t>(ring.Sentido));
}
