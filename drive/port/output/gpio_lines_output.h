// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <memory>

#include "gpio_chips.h"
#include "output.h"
#include "port_system.h"

// Requests lines of an open GPIO chip as outputs for this panel alone, all low: the
// request's descriptor, or -errno (-EBUSY while any of them is used by another).  The
// offsets must differ: the kernel refuses one line asked for twice as if it were in use.
int requestGpioLines(PortSystem &system, int chipFd, const GpioOffsets &offsets);

// GPIO lines as the data register's D0, D1, ...: bit i of a byte is offsets[i], and bits
// past the last line are dropped.  Owns the chip's descriptor and the request's; closing
// the request gives the lines back, and the kernel promises nothing about a line given
// back (most drivers leave it as it was, still an output).
//
// No GPIO driver met so far sets several lines at once: a change of two lines reaches
// the pins as two writes, so a step from D2 to D0 set in one call would briefly energise
// both windings.  Each change therefore first clears the lines leaving (high now, low in
// the new byte), then sets the lines arriving: never a line of the old byte on together
// with one of the new, at the cost of a moment with fewer on.
std::unique_ptr<Output> gpioLinesOutput(PortSystem &system, int chipFd, const GpioOffsets &offsets, int requestFd);
