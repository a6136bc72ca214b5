// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display_check.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStringList>

#include <xcb/xcb.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "i18n.h"
#include "system_text.h"

namespace display_check {

namespace {

// libwayland's own default when WAYLAND_DISPLAY is not set.
const QString kDefaultWaylandDisplay = QStringLiteral("wayland-0");

// The compositor's socket as libwayland finds it: WAYLAND_DISPLAY under XDG_RUNTIME_DIR,
// or WAYLAND_DISPLAY itself when it is a path.  Empty when it cannot be found.
QString compositorSocket(const Session &s)
{
    const QString name = s.waylandDisplay.isEmpty() ? kDefaultWaylandDisplay
                                                    : QString::fromLocal8Bit(s.waylandDisplay);
    if (name.startsWith(QLatin1Char('/')))
        return name;
    if (s.runtimeDir.isEmpty())
        return {};
    return QString::fromLocal8Bit(s.runtimeDir) + QLatin1Char('/') + name;
}

// A value from the environment as it can be shown inside one line.
QString printable(const QByteArray &value)
{
    return system_text::escaped(system_text::fromLocale(value));
}

// The platforms that draw straight to a console's graphics device, and the device each
// opens: without it Qt aborts, after the port was bound.
struct ConsolePlatform
{
    const char *name;
    const char *devices[2];
};
constexpr ConsolePlatform kConsolePlatforms[] = {
    {"linuxfb", {"/dev/fb0", nullptr}},
    {"eglfs", {"/dev/dri/card0", "/dev/fb0"}},
    {"minimalegl", {"/dev/dri/card0", "/dev/fb0"}},
    {"vkkhrdisplay", {"/dev/dri/card0", nullptr}},
};

// The platforms Qt ships that need neither a display server nor a device.
bool needsNothing(const QString &name)
{
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal") || name == QLatin1String("vnc");
}

// Whether another of Qt's platforms can be used; otherwise why not.
bool otherPlatformUsable(const QString &name, const Probes &probes, QStringList &why)
{
    if (!probes.platformInstalled(name)) {
        why << i18n::translate("display_check", "Qt has no platform named %1").arg(system_text::escaped(name));
        return false;
    }
    if (needsNothing(name))
        return true;
    for (const ConsolePlatform &platform : kConsolePlatforms) {
        if (name != QLatin1String(platform.name))
            continue;
        QString problem; // the first device's: the one the platform looks for first
        for (const char *device : platform.devices) {
            if (!device)
                break;
            const QString refused = probes.deviceProblem(QString::fromLatin1(device));
            if (refused.isEmpty())
                return true;
            if (problem.isEmpty())
                problem = refused;
        }
        why << i18n::translate("display_check", "the %1 platform draws on a console's graphics device: %2")
                   .arg(system_text::escaped(name), problem);
        return false;
    }
    // Installed, but not one the panel knows how to check: Qt's own affair.
    return true;
}

// Whether X11 can be used; otherwise why not, in a few words.
bool xServerReached(const Session &s, const Probes &probes, QStringList &why)
{
    if (s.display.isEmpty()) {
        why << i18n::translate("display_check", "DISPLAY is not set");
        return false;
    }
    switch (probes.xServer(s.display)) {
    case XAnswer::Reached:
        return true;
    case XAnswer::NoSuchScreen:
        why << i18n::translate("display_check", "the X server of %1 has no such screen")
                   .arg(printable(s.display));
        return false;
    case XAnswer::Unreachable:
        break;
    }
    why << i18n::translate("display_check", "cannot open the X display %1")
               .arg(printable(s.display));
    return false;
}

bool compositorReached(const Session &s, const Probes &probes, QStringList &why)
{
    if (!probes.waylandPlatformInstalled()) {
        why << i18n::translate("display_check",
                               "Qt's Wayland platform is not installed (package qt6-wayland)");
        return false;
    }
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

Choice noDisplay(const QStringList &why)
{
    return {{}, why.join(QLatin1String("; ")) + QLatin1String("; ")
                    + i18n::translate("display_check",
                                      "the panel needs a desktop session (X11 or Wayland)")};
}

XAnswer xServerAt(const QByteArray &display, KeptConnection &kept)
{
    int screen = 0;
    xcb_connection_t *c = xcb_connect(display.constData(), &screen);
    if (const int error = xcb_connection_has_error(c); error != 0) {
        xcb_disconnect(c);
        return error == XCB_CONN_CLOSED_INVALID_SCREEN ? XAnswer::NoSuchScreen : XAnswer::Unreachable;
    }
    // ":0.5" on a server with one screen connects; Qt then finds no screen and aborts.
    if (screen < 0 || screen >= xcb_setup_roots_length(xcb_get_setup(c))) {
        xcb_disconnect(c);
        return XAnswer::NoSuchScreen;
    }
    kept.keep(c);
    return XAnswer::Reached;
}

// Qt looks for its platforms in its plugin folder and in QT_PLUGIN_PATH's; a plugin's
// file is named after its platform.
QStringList platformFolders()
{
    QStringList folders{QLibraryInfo::path(QLibraryInfo::PluginsPath)};
    folders += qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (QString &folder : folders)
        folder += QStringLiteral("/platforms");
    return folders;
}

bool platformFound(const QString &name)
{
    for (const QString &folder : platformFolders()) {
        if (QFile::exists(folder + QStringLiteral("/libq") + name + QStringLiteral(".so")))
            return true;
    }
    return false;
}

QString deviceOpens(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    const int error = errno;
    return i18n::translate("display_check", "cannot open %1: %2").arg(path, systemText(error));
}

bool compositorAt(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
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

bool waylandPlatformFound()
{
    for (const QString &folder : platformFolders()) {
        if (!QDir(folder).entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

} // namespace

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

Probes machineProbes(KeptConnection &kept)
{
    return {[&kept](const QByteArray &display) { return xServerAt(display, kept); }, compositorAt,
            waylandPlatformFound, platformFound, deviceOpens};
}

Choice choose(const Session &s, const Probes &probes)
{
    QStringList why;
    if (!s.platform.isEmpty()) {
        // Qt tries each platform listed ("wayland;xcb") in turn, and takes the first that
        // starts; one it does not have, or cannot start, ends it with an abort.
        for (const QString &entry : s.platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
            if (name == QLatin1String("xcb")) {
                if (xServerReached(s, probes, why))
                    return {};
            } else if (name.startsWith(QLatin1String("wayland"))) {
                if (compositorReached(s, probes, why))
                    return {};
            } else if (otherPlatformUsable(name, probes, why)) {
                return {};
            }
        }
        return noDisplay(why);
    }

    if (s.display.isEmpty() && s.waylandDisplay.isEmpty() && s.waylandSocket.isEmpty())
        return noDisplay({i18n::translate("display_check", "neither DISPLAY nor WAYLAND_DISPLAY is set")});
    // X11 first, where the window's place and taskbar hint hold: in a Wayland session
    // Qt would pick Wayland by itself.
    if (xServerReached(s, probes, why))
        return {QStringLiteral("xcb"), {}};
    if ((!s.waylandDisplay.isEmpty() || !s.waylandSocket.isEmpty()) && compositorReached(s, probes, why))
        return {QStringLiteral("wayland"), {}};
    return noDisplay(why);
}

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

QString settle(const QString &platformOption, const QString &displayOption, KeptConnection &kept)
{
    const Choice choice = choose(currentSession(platformOption, displayOption), machineProbes(kept));
    if (choice.problem.isEmpty() && !choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform.toLocal8Bit());
    return choice.problem;
}

} // namespace display_check
