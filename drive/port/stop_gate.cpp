// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "stop_gate.h"

// The OnExit choice is fixed once here and handed to ParallelPort::close on every close(); the
// port keeps the closed state itself.
StopGate::StopGate(ParallelPort &port, bool release)
    : m_port(port)
    , m_onExit(release ? ParallelPort::OnExit::Release : ParallelPort::OnExit::Hold)
{
}

// Every call only forwards to the port, so ordering against close() rests on the port's own lock.
void StopGate::Out32(std::int16_t port, std::uint8_t value)
{
    m_port.Out32(port, value);
}

bool StopGate::retry()
{
    return m_port.retry();
}

bool StopGate::waitingForPort() const
{
    return m_port.waitingForPort();
}

void StopGate::close()
{
    m_port.close(m_onExit);
}
