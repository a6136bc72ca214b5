// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QTimer>

class StopGate;

// While the port cannot be driven for a reason that may pass (another program or the
// printer driver holds it, the drivers are not loaded yet, no permission yet), tries to
// take it again every couple of seconds; stops once it is driven or the panel ends.
// Through the stop's gate: a stopped panel never binds the port.
class PortWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 2000;

    explicit PortWatch(StopGate &port, QObject *parent = nullptr);

    // Starts watching if the port is waiting; does nothing otherwise.  Called again
    // whenever the port's status changes: an output that goes away mid-run is waited for.
    void start();

private:
    void tryAgain();

    StopGate &m_port;
    QTimer m_timer;
};
