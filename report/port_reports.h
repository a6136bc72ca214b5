// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QTimer>

#include "port_status.h"
#include "status_log.h"

class ParallelPort;
class QSocketNotifier;

// Where what the port recorded becomes words, on the window's thread.  Woken by the port
// when a write, a binding or a retry changed its status; tells standard error (each kind
// of failure once, in the user's language) and hands every status on, in order, to
// whoever shows it.  The stepping thread never waits for any of this.
class PortReports : public QObject
{
    Q_OBJECT

public:
    explicit PortReports(ParallelPort &port, QObject *parent = nullptr);

    // Takes what changed now, without waiting to be woken: at start-up, so the caption
    // and the first line are there before the window shows.
    void collect();

signals:
    void statusChanged(const PortStatus &status);

private:
    ParallelPort &m_port;
    StatusLog m_log;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_poll; // only when the port has no descriptor to wake us through
};
