// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_reports.h"

#include <QSocketNotifier>

#include "parallel_port.h"
#include "port_caption.h"
#include "user_lines.h"

namespace {
// Out of descriptors, the port is looked at this often instead.
constexpr int kPollMs = 200;
} // namespace

PortReports::PortReports(ParallelPort &port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{
    if (m_port.changeFd() >= 0) {
        m_notifier = new QSocketNotifier(m_port.changeFd(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &PortReports::collect);
    } else {
        connect(&m_poll, &QTimer::timeout, this, &PortReports::collect);
        m_poll.start(kPollMs);
    }
}

void PortReports::collect()
{
    for (const PortStatus &status : m_port.takeChanges()) {
        if (m_log.shouldTell(status))
            user_lines::tell(statusLine(status));
        emit statusChanged(status);
    }
}
