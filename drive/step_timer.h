// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

// The periodic timer `tmr` as the drive sees it: a period in milliseconds that can be
// read and set at any time, and an on/off flag.  Period 0 never ticks.  The timer holds
// the period; nothing else keeps a copy of it.
class StepTimer
{
public:
    virtual ~StepTimer() = default;
    virtual std::int32_t Interval() const = 0;
    virtual void setInterval(std::int32_t ms) = 0;
    virtual bool Enabled() const = 0;
    virtual void setEnabled(bool on) = 0;
};
