// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <functional>

#include "port_status.h"

// A panel started from the desktop's menu has no terminal to read its status line on.
// When the motor is not driven, the panel says so once through the desktop's
// notification service: why, and what to do.  Once per start: the retry may take the
// port later, or find another reason; a notification already shown stays as it is, and
// no other follows.  None while the port is driven.
class PortNotice
{
public:
    // Shows a notification: a summary and a body.
    using Show = std::function<void(const QString &summary, const QString &body)>;

    explicit PortNotice(Show show = toDesktop);

    // Each status the port reports, in order.
    void showPortStatus(const PortStatus &status);

    // org.freedesktop.Notifications on the session bus, without waiting for an answer, a
    // second after the call (the event loop must run).  Without a session bus or a
    // notification service on it, nothing happens.
    static void toDesktop(const QString &summary, const QString &body);

private:
    static void notify(const QString &summary, const QString &body);

    Show m_show;
    bool m_shown = false;
};
