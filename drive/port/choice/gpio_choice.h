// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "gpio_chips.h"
#include "message.h"
#include "port_choice.h"
#include "port_system.h"
#include "wiring.h"

// CHIP:L0,L1,L2 of --port: the chip by device or label, as many distinct lines as the
// wiring has, by offset or name.  `given` is the value as typed, for the message.
std::variant<PortChoice, Message> parseGpioChoice(std::string_view text, std::string_view given,
                                                  PortSystem &system, const Wiring &wiring);

// What only the chip can tell of a choice of GPIO lines: one line given twice, once by
// offset and once by name ("17" and "GPIO17").  The chip is opened for reading, as
// --list-ports does, and nothing is requested; and only where a line is given by name.
// Nothing when the lines differ, or the chip is not there (yet) or not the user's: the
// binding looks again.  `given` is the value as typed, for the message.
std::optional<Message> gpioLinesNamedTwice(const PortChoice &choice, std::string_view given, PortSystem &system);

// The chip's node and the lines' offsets, whichever way each was named, in any order:
// the same lines are the same output.  As given when the chip cannot be looked at.
std::string gpioIdentity(const PortChoice &choice, PortSystem &system);

// The chip a choice names, opened for reading: the descriptor and what the chip says of
// itself, or -errno (-ENOENT when no chip has the label).  A chip named by label is the
// first with that label.
int openChosenChip(PortSystem &system, const PortChoice &choice, GpioChip &chip);

// The offsets of the chosen lines on an open chip, in the order given; or the one that is
// not there; or two that are one line.
struct ChosenLines
{
    GpioOffsets offsets;
    std::string missing; // the line as given, when it names no line of the chip
    // Two lines as given (their places in the choice) that name one line of the chip.
    struct Twice
    {
        std::size_t first = 0;
        std::size_t second = 0;
    };
    std::optional<Twice> twice;
};
ChosenLines findLines(PortSystem &system, int chipFd, const GpioChip &chip, const std::vector<std::string> &lines);
