// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "binding.h"
#include "port_choice.h"
#include "wiring.h"

// The rules for GPIO lines, one for each line of the wiring: the chip by device or label,
// the lines by offset or name, each asked for once, requested as outputs for this panel
// alone; or the simulated output, and why.
Binding bindGpioLines(PortSystem &system, const PortChoice &choice, const Wiring &wiring);
