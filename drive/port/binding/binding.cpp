// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "binding.h"

#include <utility>

// The access is read from the output before it is moved into the binding, since `output` is empty
// once moved.
Binding drivingBinding(std::unique_ptr<Output> output, std::string where, Message line)
{
    Binding binding;
    binding.status.access = output->access();
    binding.status.where = std::move(where);
    binding.status.line = std::move(line);
    binding.output = std::move(output);
    return binding;
}

// No output is set, so the binding's output stays empty; the status line is the problem's own
// description, and the problem itself is kept beside it.
Binding simulatedBinding(const PortProblem &problem)
{
    Binding binding;
    binding.status.access = PortStatus::Access::Simulated;
    binding.status.line = describeMessage(problem);
    binding.problem = problem;
    return binding;
}
