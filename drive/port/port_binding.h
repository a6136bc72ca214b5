// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "binding.h"
#include "chosen_output.h"

// Finds and claims the output the user chose, whatever kind it is.
Binding bindOutput(PortSystem &system, const PortChoice &choice);
