// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "gpio_chips.h"
#include "message.h"
#include "port_choice.h"
#include "port_system.h"

// CHIP:L0,L1,L2 of --port: the chip by device or label, three distinct lines by offset or
// name.  `given` is the value as typed, for the message.
std::variant<PortChoice, Message> parseGpioChoice(std::string_view text, std::string_view given,
                                                  PortSystem &system);

// The chip's node and the lines' offsets, whichever way each was named, in any order:
// the same three lines are the same output.  As given when the chip cannot be looked at.
std::string gpioIdentity(const PortChoice &choice, PortSystem &system);

// The chip a choice names, opened for reading: the descriptor and what the chip says of
// itself, or -errno (-ENOENT when no chip has the label).  A chip named by label is the
// first with that label.
int openChosenChip(PortSystem &system, const PortChoice &choice, GpioChip &chip);

// The offsets of the chosen lines on an open chip, or the one that is not there.
struct ChosenLines
{
    std::array<unsigned, 3> offsets{};
    std::string missing; // the line as given, when it names no line of the chip
};
ChosenLines findLines(PortSystem &system, int chipFd, const GpioChip &chip,
                      const std::array<std::string, 3> &lines);
