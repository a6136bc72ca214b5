// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Programs the benchmark starts and listens to: each prints key=value lines on its
// standard output; its standard error is the benchmark's.
struct ChildSpec
{
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> environment; // NAME=value, replacing the benchmark's own NAME
};

struct ChildResult
{
    std::int64_t spawnedNs = 0; // CLOCK_MONOTONIC just before it was started
    std::map<std::string, std::string> values;
    bool ok = false;            // started, and ended with status 0
};

// Called as each line arrives, on the calling thread: which child, the key, the value.
using OnValue = std::function<void(std::size_t, const std::string &, const std::string &)>;

// Starts all at once and waits for all to end.
std::vector<ChildResult> runChildren(const std::vector<ChildSpec> &specs, const OnValue &onValue = {});
