// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "output.h"
#include "port_system.h"

// Requests three lines of an open GPIO chip as outputs for this panel alone, all low:
// the request's descriptor, or -errno (-EBUSY while any of them is used by another).
int requestGpioLines(PortSystem &system, int chipFd, const std::array<unsigned, 3> &offsets);

// Three GPIO lines as the data register's D0, D1 and D2.  Owns the chip's descriptor and
// the request's; closing the request gives the lines back, and the kernel promises nothing
// about a line given back (most drivers leave it as it was, still an output).
//
// No GPIO driver met so far sets several lines at once: a change of two lines reaches
// the pins as two writes, so a step from D2 to D0 set in one call would briefly energise
// both windings.  Each change therefore clears the lines going low first, then sets the
// one going high: never two windings on, at the cost of a moment with none.
std::unique_ptr<Output> gpioLinesOutput(PortSystem &system, int chipFd, std::array<unsigned, 3> offsets,
                                        int requestFd);
