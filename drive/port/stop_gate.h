// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

#include "modfunciones.h"
#include "parallel_port.h"

// The port as the ring and the retry see it, behind a gate that a stop closes for good.
// Once closed nothing reaches the port again: no step, no start-up byte, no retry that
// would bind it and write the phase.  The port itself keeps the closed state under its
// lock, so closing waits only for a write in progress (microseconds), never for a
// binding: a stop comes before the port is bound (and it never is), or after a byte went
// out (and the exit byte follows it), or during a binding (whose output then gets the
// exit byte and nothing else).  Closed from any thread: a signal's stop does not wait
// for the window's.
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

private:
    ParallelPort &m_port;
    const ParallelPort::OnExit m_onExit;
};
