// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_watch.h"

#include "stop_gate.h"

PortWatch::PortWatch(StopGate &port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &PortWatch::tryAgain);
}

void PortWatch::start()
{
    // The isActive test keeps repeated calls from restarting the timer and pushing the next retry
    // back.
    if (m_port.waitingForPort() && !m_timer.isActive())
        m_timer.start();
}

void PortWatch::tryAgain()
{
    m_port.retry();
    // Stops only once the retry leaves the port no longer waiting.
    if (!m_port.waitingForPort())
        m_timer.stop();
}
