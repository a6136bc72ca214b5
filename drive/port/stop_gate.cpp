// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "stop_gate.h"

#include <mutex>

#include "parallel_port.h"

StopGate::StopGate(ParallelPort &port, bool release)
    : m_port(port)
    , m_release(release)
{
}

void StopGate::Out32(std::int16_t port, std::uint8_t value)
{
    std::shared_lock lock(m_lock);
    if (!m_closed)
        m_port.Out32(port, value);
}

bool StopGate::retry()
{
    std::shared_lock lock(m_lock);
    return !m_closed && m_port.retry();
}

bool StopGate::waitingForPort() const
{
    std::shared_lock lock(m_lock);
    return !m_closed && m_port.waitingForPort();
}

void StopGate::close()
{
    std::unique_lock lock(m_lock, kCallInProgress);
    if (m_closed.exchange(true))
        return;
    if (m_release)
        m_port.release(); // nothing on a port never bound
}

bool StopGate::closed() const
{
    return m_closed.load();
}
