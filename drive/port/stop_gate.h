// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <shared_mutex>

#include "modfunciones.h"

class ParallelPort;

// The port as the ring and the retry see it, behind a gate that a stop closes for good.
// Once closed nothing reaches the port again: no step, no start-up byte, no retry that
// would bind it and write the phase.  Closing waits for a write or a binding in progress,
// so a stop either comes before the port is bound (and it never is) or after the byte
// went out (and the exit byte follows it).  Closed from any thread: a signal's stop does
// not wait for the window's.
class StopGate final : public modFunciones::Out32Routine
{
public:
    // `release`: the port gets 0 as the gate closes (--on-exit release); otherwise it
    // keeps its last byte.
    StopGate(ParallelPort &port, bool release);

    StopGate(const StopGate &) = delete;
    StopGate &operator=(const StopGate &) = delete;

    void Out32(std::int16_t port, std::uint8_t value) override;

    // ParallelPort::retry(), while open; whether the port is driven.
    bool retry();
    // ParallelPort::waitingForPort(), false once closed.
    bool waitingForPort() const;

    // Closes the gate and gives the port its exit state.  Later calls do nothing.
    void close();
    bool closed() const;

private:
    ParallelPort &m_port;
    const bool m_release;
    // A call into the port may end by telling standard error, which a paused terminal
    // can hold up for ever: the close waits this long for it, then gives the exit byte
    // anyway (the port's own lock is not held while it tells).
    static constexpr std::chrono::milliseconds kCallInProgress{250};

    // Shared across each call into the port, so a step never waits for a retry's
    // binding; closing takes it whole.
    mutable std::shared_timed_mutex m_lock;
    std::atomic<bool> m_closed{false};
};
