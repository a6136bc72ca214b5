// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "proc_times.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    // An unreadable file gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "key   : value" or "key:\tvalue" lines, the value as a number; -1 if absent.
double valueOf(const std::string &text, const std::string &key)
{
    // A match counts only at the start of a line. For example, "se.sum_exec_runtime : 1234.5"
    // gives 1234.5. std::stod skips the spaces after the colon, and throws if no number follows.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        if (at > 0 && text[at - 1] != '\n')
            continue;
        const auto colon = text.find(':', at);
        if (colon == std::string::npos)
            return -1;
        return std::stod(text.substr(colon + 1, text.find('\n', colon) - colon - 1));
    }
    return -1;
}

bool readThread(const std::string &dir, ThreadTimes &t)
{
    const std::string stat = slurp(dir + "/stat");
    // The name sits in parentheses and may hold spaces; utime and stime are fields 14
    // and 15, in clock ticks.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return false;
    t.name = stat.substr(open + 1, close - open - 1);
    // sched gives milliseconds with a fraction. When that line is missing, the code falls back to
    // the tick counts in stat.
    const double ms = valueOf(slurp(dir + "/sched"), "se.sum_exec_runtime");
    if (ms >= 0) {
        t.cpuNs = static_cast<std::int64_t>(ms * 1e6);
    } else {
        // Skipping ") " puts the stream at field 3. The loop then discards fields 3 to 13.
        std::istringstream fields(stat.substr(close + 2));
        std::string skip;
        for (int field = 3; field < 14; ++field)
            fields >> skip;
        unsigned long long utime = 0, stime = 0;
        fields >> utime >> stime;
        // With 100 ticks a second, each tick counts as 10,000,000 ns.
        t.cpuNs = static_cast<std::int64_t>(utime + stime) * (1'000'000'000 / sysconf(_SC_CLK_TCK));
    }
    // Voluntary context switches are counted as wake-ups. A missing value (-1) counts as 0.
    t.wakeUps = static_cast<std::int64_t>(std::max(0.0, valueOf(slurp(dir + "/status"), "voluntary_ctxt_switches")));
    return true;
}

} // namespace

std::map<pid_t, ThreadTimes> threadTimesOf(pid_t pid)
{
    std::map<pid_t, ThreadTimes> threads;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return threads;
    while (const dirent *entry = readdir(dir)) {
        // "." and ".." parse to 0 and are skipped.
        const pid_t tid = static_cast<pid_t>(std::atol(entry->d_name));
        ThreadTimes t;
        if (tid > 0 && readThread(tasks + "/" + entry->d_name, t))
            threads.emplace(tid, std::move(t));
    }
    closedir(dir);
    return threads;
}

ThreadTimes processTimesOf(pid_t pid)
{
    // Sums only the threads alive now, named after the main thread. A process that has gone gives
    // all zeros.
    ThreadTimes sum;
    for (const auto &[tid, t] : threadTimesOf(pid)) {
        if (tid == pid)
            sum.name = t.name;
        sum.cpuNs += t.cpuNs;
        sum.wakeUps += t.wakeUps;
    }
    return sum;
}
