// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "binding.h"
#include "port_choice.h"

// The rules for three GPIO lines: the chip by device or label, the lines by offset or
// name, requested as outputs for this panel alone; or the simulated output, and why.
Binding bindGpioLines(PortSystem &system, const PortChoice &choice);
