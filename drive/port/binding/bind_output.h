// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "binding.h"
#include "port_choice.h"
#include "wiring.h"

// Finds and claims the output the user chose, whatever kind it is, for the lines of
// `wiring`.
Binding bindOutput(PortSystem &system, const PortChoice &choice, const Wiring &wiring = Wiring::three());
