// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display_check.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "i18n.h"

namespace display_check {

namespace {

// libwayland's own default when WAYLAND_DISPLAY is not set.
const QString kDefaultWaylandDisplay = QStringLiteral("wayland-0");

// The compositor's socket as libwayland finds it: WAYLAND_DISPLAY under XDG_RUNTIME_DIR,
// or WAYLAND_DISPLAY itself when it is a path.  Empty when it cannot be found.
QString compositorSocket(const Session &s)
{
    // With WAYLAND_DISPLAY unset and XDG_RUNTIME_DIR=/run/user/1000 the result is
    // "/run/user/1000/wayland-0". An absolute name is used as it is, whatever the runtime
    // directory.
    const QString name = s.waylandDisplay.isEmpty() ? kDefaultWaylandDisplay
                                                    : QString::fromLocal8Bit(s.waylandDisplay);
    if (name.startsWith(QLatin1Char('/')))
        return name;
    if (s.runtimeDir.isEmpty())
        return {};
    return QString::fromLocal8Bit(s.runtimeDir) + QLatin1Char('/') + name;
}

// Whether X11 can be used; otherwise why not, in a few words.
bool xServerReached(const Session &s, const Probes &probes, QStringList &why)
{
    // Each failure appends its reason to why, so noDisplay can list every platform tried, in
    // order.
    if (s.display.isEmpty()) {
        why << i18n::translate("display_check", "DISPLAY is not set");
        return false;
    }
    // The probe is supplied by the caller. machineProbes' probe also keeps the connection it
    // opens.
    if (probes.xServer(s.display))
        return true;
    why << i18n::translate("display_check", "cannot open the X display %1")
               .arg(QString::fromLocal8Bit(s.display));
    return false;
}

// Checks run in order: the Wayland plugin, then an inherited WAYLAND_SOCKET, then the socket path.
// The first that fails gives the reason.
bool compositorReached(const Session &s, const Probes &probes, QStringList &why)
{
    if (!probes.waylandPlatformInstalled()) {
        why << i18n::translate("display_check",
                               "Qt's Wayland platform is not installed (package qt6-wayland)");
        return false;
    }
    // An inherited WAYLAND_SOCKET is accepted without being probed.
    if (!s.waylandSocket.isEmpty())
        return true;
    const QString socket = compositorSocket(s);
    if (socket.isEmpty()) {
        why << i18n::translate("display_check",
                               "XDG_RUNTIME_DIR is not set, so no Wayland compositor can be found");
        return false;
    }
    if (probes.compositor(socket))
        return true;
    why << i18n::translate("display_check", "no Wayland compositor at %1").arg(socket);
    return false;
}

// The result has no platform and a problem made of the reasons and a closing clause, for example
// "DISPLAY is not set; …; the panel needs a desktop session (X11 or Wayland)".
Choice noDisplay(const QStringList &why)
{
    return {{}, why.join(QLatin1String("; ")) + QLatin1String("; ")
                    + i18n::translate("display_check",
                                      "the panel needs a desktop session (X11 or Wayland)")};
}

// xcb_connect returns a connection object even when it fails, so the failed one still has to be
// disconnected. A good one goes to kept and stays open.
bool xServerAt(const QByteArray &display, KeptConnection &kept)
{
    xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return false;
    }
    kept.keep(c);
    return true;
}

// Only tests whether something accepts a connection at path; the socket is closed at once.
bool compositorAt(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= keeps room for the terminating NUL, which the zeroed address already supplies. A path
    // that long cannot be reached.
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool reached = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return reached;
}

// Qt looks for its platforms in its plugin folder and in QT_PLUGIN_PATH's.
bool waylandPlatformFound()
{
    // Any libqwayland*.so in a platforms folder counts, whether in Qt's own plugin folder or in
    // any QT_PLUGIN_PATH entry.
    QStringList folders{QLibraryInfo::path(QLibraryInfo::PluginsPath)};
    folders += qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        const QDir platforms(folder + QStringLiteral("/platforms"));
        if (!platforms.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

} // namespace

// Releasing first means at most one X connection is held at a time.
void KeptConnection::keep(void *xcbConnection)
{
    release();
    m_connection = xcbConnection;
}

void KeptConnection::release()
{
    if (m_connection)
        xcb_disconnect(static_cast<xcb_connection_t *>(m_connection));
    m_connection = nullptr;
}

// The X probe holds kept by reference, so kept must outlive the returned Probes.
Probes machineProbes(KeptConnection &kept)
{
    return {[&kept](const QByteArray &display) { return xServerAt(display, kept); }, compositorAt,
            waylandPlatformFound};
}

// An empty Choice means neither a platform to set nor a problem, so Qt's own choice stands.
Choice choose(const Session &s, const Probes &probes)
{
    QStringList why;
    if (!s.platform.isEmpty()) {
        // Qt tries each platform listed ("wayland;xcb") in turn, and takes the first that
        // starts.  Those that need no display (offscreen, vnc ...) are Qt's own affair.
        for (const QString &entry : s.platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Only the name before ':' counts, so "xcb:arg" is xcb and "wayland-egl" is taken as
            // Wayland.
            const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
            if (name == QLatin1String("xcb")) {
                if (xServerReached(s, probes, why))
                    return {};
            } else if (name.startsWith(QLatin1String("wayland"))) {
                if (compositorReached(s, probes, why))
                    return {};
            } else {
                // An entry needing no display ends the search without a problem, even after
                // earlier entries failed.
                return {};
            }
        }
        // Reached only when every listed entry failed its check.
        return noDisplay(why);
    }

    if (s.display.isEmpty() && s.waylandDisplay.isEmpty() && s.waylandSocket.isEmpty())
        return noDisplay({i18n::translate("display_check", "neither DISPLAY nor WAYLAND_DISPLAY is set")});
    // X11 first, where the window's place and taskbar hint hold: in a Wayland session
    // Qt would pick Wayland by itself.
    if (xServerReached(s, probes, why))
        return {QStringLiteral("xcb"), {}};
    // Wayland is tried here only when WAYLAND_DISPLAY or WAYLAND_SOCKET is set. With only DISPLAY
    // set and unreachable, the problem names the X display alone.
    if ((!s.waylandDisplay.isEmpty() || !s.waylandSocket.isEmpty()) && compositorReached(s, probes, why))
        return {QStringLiteral("wayland"), {}};
    return noDisplay(why);
}

// A -platform or -display given on the command line wins over the environment.
Session currentSession(const QString &platformOption, const QString &displayOption)
{
    Session s;
    s.platform = platformOption.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : platformOption;
    s.display = displayOption.isEmpty() ? qgetenv("DISPLAY") : displayOption.toLocal8Bit();
    s.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    s.waylandSocket = qgetenv("WAYLAND_SOCKET");
    s.runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    return s;
}

// Writes the chosen platform into QT_QPA_PLATFORM, where Qt reads it when the application object
// is created. An empty return means the panel can start.
QString settle(const QString &platformOption, const QString &displayOption, KeptConnection &kept)
{
    const Choice choice = choose(currentSession(platformOption, displayOption), machineProbes(kept));
    // The explicit-platform path returns no platform, so a platform the user named is left
    // untouched.
    if (choice.problem.isEmpty() && !choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform.toLocal8Bit());
    return choice.problem;
}

} // namespace display_check
