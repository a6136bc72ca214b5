// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <memory>

#include "output.h"
#include "port_system.h"

// A parallel port's data register as an output, the two ways the panel may reach it.

// The kernel's ppdev device, open and claimed exclusively: one PPWDATA per byte.  Closing
// the descriptor releases the claim.
std::unique_ptr<Output> ppdevOutput(PortSystem &system, int fd);

// Direct port I/O to the data register, where the process already held the right: one
// outb per byte.  The right is given back when the output goes.
std::unique_ptr<Output> directIoOutput(PortSystem &system, std::uint16_t address);
