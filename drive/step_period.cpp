// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "step_period.h"

namespace step_period {

// Both rules read the period back from the timer rather than from a copy: the timer is
// the only holder of the speed.

void faster(StepTimer &tmr)
{
    tmr.setInterval(tmr.Interval() - kStepMs);
    if (tmr.Interval() <= 0)
        tmr.setInterval(kShortestMs);
}

void slower(StepTimer &tmr)
{
    // The bound is tested on the value before the change: 4980 still becomes 5000.
    if (tmr.Interval() < kLongestMs)
        tmr.setInterval(tmr.Interval() + kStepMs);
}

} // namespace step_period
