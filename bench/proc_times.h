// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>

// What a process's threads have used so far, read from /proc as another process sees it.
struct ThreadTimes
{
    std::string name;          // as ps -L shows it
    std::int64_t cpuNs = 0;    // user plus system time
    std::int64_t wakeUps = 0;  // times it slept and was woken (voluntary switches)
};

// Every thread of `pid` by its id; empty once the process is gone.  The CPU time is the
// scheduler's sum_exec_runtime (/proc/<pid>/task/<tid>/sched), the very count that
// /proc/<pid>/stat gives as utime + stime, in nanoseconds instead of 10 ms ticks; where
// the kernel has no sched file, utime + stime from stat.
std::map<pid_t, ThreadTimes> threadTimesOf(pid_t pid);

// The sum over all threads.
ThreadTimes processTimesOf(pid_t pid);
