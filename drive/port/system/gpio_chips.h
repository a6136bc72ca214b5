// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

#include "bounded_array.h"
#include "port_system.h"
#include "wiring.h"

// What the kernel says about its GPIO chips, through the GPIO character device's own
// calls (the v2 interface of <linux/gpio.h>, kernel 5.10 and later).  A chip is looked
// at by opening its /dev/gpiochipN, which asks only for read access; nothing here
// requests a line.
namespace gpio_facts {
inline constexpr const char *kDevDir = "/dev";
inline constexpr const char *kChipPrefix = "gpiochip";
// Every line the panel requests carries this name, which line information shows to others.
inline constexpr const char *kConsumer = "varelto";
} // namespace gpio_facts

// Lines of one chip by offset, one for each line of the wiring (line i of the wiring is
// the i-th): kept in place, as the stepping thread requests them again.
using GpioOffsets = BoundedArray<unsigned, Wiring::kMaxLines>;

struct GpioChip
{
    std::string device; // "/dev/gpiochip0"
    std::string name;   // "gpiochip0"
    std::string label;  // the driver's name for it: "pinctrl-bcm2835", "cp2112_gpio"
    unsigned lines = 0;
};

struct GpioLine
{
    std::string name;     // "GPIO17", empty when the driver names none
    std::string consumer; // who has requested it, when used
    bool used = false;
};

// The chip behind an open descriptor: 0, or -errno.
int gpioChipInfo(PortSystem &system, int fd, GpioChip &chip);
// One line of the chip behind an open descriptor: 0, or -errno.
int gpioLineInfo(PortSystem &system, int fd, unsigned offset, GpioLine &line);

// The chips the kernel has, in number order, each opened and asked once.  Chips that could
// not be opened (no permission) are left out; `denied` counts them when given.  0, or
// -errno of listing /dev.
int gpioChips(PortSystem &system, std::vector<GpioChip> &chips, int *denied = nullptr);

// "gpiochip12" is a chip's node name; anything else is not.
bool isGpioChipName(const std::string &name);
