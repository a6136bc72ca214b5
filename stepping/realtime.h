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

// The two ways, one at a time, for a panel that asks RealtimeKit only once its window
// shows.  requestDirectly makes no call on a bus and takes microseconds; its `why` says
// why not when it fails.  requestThroughRealtimeKit connects to the system bus (which
// must have answered a probe: libdbus waits for a silent bus for ever) and adds its
// answer to `direct`'s reason.
Outcome requestDirectly(long tid);
Outcome requestThroughRealtimeKit(long tid, const Outcome &direct);

// ", normal priority: <why>, asking RealtimeKit": the note while its answer is awaited.
std::string pendingNote(const Outcome &direct);
// The reason to add when the system bus is not asked at all.
std::string systemBusSilent();
std::string noSystemBus();
// `direct` with a reason of the system bus's added.
Outcome withoutRealtimeKit(const Outcome &direct, const std::string &busReason);

// ", real-time priority 20" or ", normal priority: …", to end the port's status line.
std::string note(const Outcome &outcome);

} // namespace realtime
