// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

#include "output.h"
#include "port_problem.h"
#include "port_status.h"
#include "port_system.h"

// What binding the user's choice came to: the claimed output (none when simulated), the
// status that says so, and why it is simulated, when it is.
struct Binding
{
    std::unique_ptr<Output> output;
    PortStatus status;
    PortProblem problem;
};

// A binding that drives `output`, with the line that says where.
Binding drivingBinding(std::unique_ptr<Output> output, std::string where, Message line);
// The simulated output, and why.
Binding simulatedBinding(const PortProblem &problem);

