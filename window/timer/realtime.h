// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

// Real-time scheduling for the stepping thread, never required and never gained by a
// privilege the user lacks, tried in this order:
//  1. SCHED_FIFO set directly, where the process may: RLIMIT_RTPRIO above 0, as
//     /etc/security/limits.d grants to audio-style groups (or CAP_SYS_NICE);
//  2. RealtimeKit (org.freedesktop.RealtimeKit1 on the system bus), the service desktop
//     audio uses to grant it to ordinary users;
//  3. normal scheduling, and the reason.
// Either way RLIMIT_RTTIME is set first: RealtimeKit demands it, and it bounds what a
// runaway real-time thread could take from the machine.
namespace realtime {

// The priority asked for: above ordinary threads, below the kernel's and audio's own.
constexpr int kPriority = 20;
// CPU time a real-time thread may use without blocking; a step takes microseconds.
constexpr long kRtTimeUs = 200'000;

struct Outcome
{
    bool realtime = false;
    int priority = 0;  // SCHED_FIFO priority when realtime
    std::string how;   // "directly", "through RealtimeKit"
    std::string why;   // when not realtime: what each way answered
};

// Asks for SCHED_FIFO for thread `tid` (a thread of this process, as gettid() names it).
Outcome request(long tid);

// ", real-time priority 20" or ", normal priority: …", to end the port's status line.
std::string note(const Outcome &outcome);

} // namespace realtime
