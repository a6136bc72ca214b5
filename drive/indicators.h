// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

#include "colour.h"

// The round indicators `Leds` 0, 1, ... (left to right, one for each of the wiring's
// indicators) as the ring sees them: it can only set one indicator's background colour.
class Indicators
{
public:
    virtual ~Indicators() = default;
    virtual void paint(std::int16_t index, ColourNumber colour) = 0;
};
