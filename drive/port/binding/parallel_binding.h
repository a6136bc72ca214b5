// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>

#include "binding.h"
#include "port_choice.h"
#include "wiring.h"

// The rules for reaching a parallel port's data register.
//
// For an address, in this order: the ppdev device of the kernel's port at that address,
// claimed exclusively; where the machine has no ppdev for it, direct port I/O if the
// process already holds that right; otherwise the simulated output, naming the GPIO chips
// there are and how to give them `wiring`'s lines.
Binding bindParallelAddress(PortSystem &system, std::uint16_t address, const Wiring &wiring);
// For a device: that device, claimed exclusively, or the simulated output.
Binding bindParallelDevice(PortSystem &system, const std::string &device);
