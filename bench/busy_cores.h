// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sys/types.h>

#include <vector>

// A busy machine: one CPU-bound process per core, each held to its core, at normal
// priority, for as long as this object lives.  They die with the benchmark too.
class BusyCores
{
public:
    BusyCores();
    ~BusyCores();
    BusyCores(const BusyCores &) = delete;
    BusyCores &operator=(const BusyCores &) = delete;

    std::size_t count() const { return m_pids.size(); }

private:
    std::vector<pid_t> m_pids;
};
