// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the window's thread makes of the port's changes, taken at once: every status in
// order, as the caption is given them, and the lines standard error hears, in English.

#include <string>
#include <vector>

#include "parallel_port.h"
#include "status_log.h"

struct PortWitness
{
    StatusLog log;
    std::vector<PortStatus> shown;
    std::vector<std::string> told;

    void take(ParallelPort &port)
    {
        for (PortStatus &status : port.takeChanges()) {
            if (log.shouldTell(status))
                told.push_back(status.englishLine());
            shown.push_back(std::move(status));
        }
    }
};
