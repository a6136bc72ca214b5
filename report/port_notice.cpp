// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_notice.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QTimer>
#include <QVariantMap>

#include "port_caption.h"

namespace {

// The desktop's notification service on the session bus.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// The menu entry (packaging/varelto.desktop.in) and its icon.
const QString kDesktopEntry = QStringLiteral(VARELTO_APP_ID);
constexpr int kServerDecidesTimeout = -1;
// The port binds as the window first shows: connecting to the bus then would hold up the
// window's first frame by a round trip or more.
constexpr int kAfterTheFirstFrameMs = 1000;
constexpr uchar kNormalUrgency = 1;

// A session bus this process can reach without starting one: libdbus would otherwise
// run dbus-launch to make a bus of its own, which no notification service listens on.
bool sessionBusKnown()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

PortNotice::PortNotice(Show show)
    : m_show(std::move(show))
{
}

void PortNotice::showPortStatus(const PortStatus &status)
{
    if (m_shown)
        return;
    QString summary;
    if (status.failed)
        summary = QCoreApplication::translate("PortNotice",
                                              "Writing to the port failed: the motor may not follow");
    else if (status.access == PortStatus::Access::Simulated)
        summary = QCoreApplication::translate("PortNotice",
                                              "The motor is not driven: the port is simulated");
    else
        return;
    m_shown = true;
    m_show(summary, portLine(status));
}

void PortNotice::toDesktop(const QString &summary, const QString &body)
{
    if (!sessionBusKnown())
        return;
    QTimer::singleShot(kAfterTheFirstFrameMs, [summary, body] { notify(summary, body); });
}

void PortNotice::notify(const QString &summary, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kService,
                                                         QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), kDesktopEntry},
        {QStringLiteral("urgency"), QVariant::fromValue(kNormalUrgency)},
    };
    notify << QStringLiteral("Varelto") // the application's name
           << 0u                        // replaces no earlier notification
           << kDesktopEntry             // icon
           << summary << body
           << QStringList()             // no actions
           << hints << kServerDecidesTimeout;
    // Sent without waiting: with no service on the bus the error that comes back is
    // dropped, and a slow service never holds up the window.
    bus.send(notify);
}
