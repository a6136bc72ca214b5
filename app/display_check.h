// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Where the panel's window will show, settled before the QApplication is made: Qt,
// finding no display, a screen the X server lacks or a platform it cannot start, aborts
// with a core dump, and some platforms only after the port was bound.
//
// In a Wayland session with an X server beside it (XWayland, DISPLAY set), the panel
// runs on X11, where its place on the screen and its taskbar hint hold; a Wayland
// compositor decides both itself.  Asked for Wayland (QT_QPA_PLATFORM=wayland, or
// -platform wayland), or with no X server but a compositor, it runs as a Wayland client.
namespace display_check {

// Where Qt will look for a display.
struct Session
{
    QString platform;       // -platform, else QT_QPA_PLATFORM: "xcb", "wayland;xcb" ...
    QByteArray display;     // -display, else DISPLAY
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray waylandSocket;   // WAYLAND_SOCKET: a connection handed down by the compositor
    QByteArray runtimeDir;      // XDG_RUNTIME_DIR, where the compositor's socket lies
};

// What an X display answered.
enum class XAnswer { Reached, Unreachable, NoSuchScreen };

// How each kind of display is looked for.
struct Probes
{
    std::function<XAnswer(const QByteArray &display)> xServer;
    std::function<bool(const QString &socketPath)> compositor;
    std::function<bool()> waylandPlatformInstalled;
    // Whether Qt has a platform plugin of that name ("eglfs", "vnc" ...).
    std::function<bool(const QString &platform)> platformInstalled;
    // Why a device cannot be opened for drawing, empty when it can.
    std::function<QString(const QString &path)> deviceProblem;
};

// The X server's connection made to look for it, kept open until Qt has made its own:
// an X server started without -noreset (as xvfb-run starts one) resets when its last
// client leaves, and would drop Qt's connection as it comes in.
class KeptConnection
{
public:
    KeptConnection() = default;
    KeptConnection(const KeptConnection &) = delete;
    KeptConnection &operator=(const KeptConnection &) = delete;
    ~KeptConnection() { release(); }

    void keep(void *xcbConnection);
    void release();

private:
    void *m_connection = nullptr;
};

// The machine's own: a connection to the X server (left in `kept`), a connect to the
// compositor's socket, a look in Qt's plugin folders.
Probes machineProbes(KeptConnection &kept);

// The platform to run on, or why there is none.
struct Choice
{
    QString platform; // set as QT_QPA_PLATFORM before the QApplication; empty: leave it
    QString problem;  // when not empty there is no display to show on: the line to print
};

Choice choose(const Session &session, const Probes &probes);

// The session of this process: its environment, and Qt's -platform and -display where
// given on the command line (empty when not).
Session currentSession(const QString &platformOption, const QString &displayOption);

// choose() for this process, done: QT_QPA_PLATFORM is set where a platform was chosen.
// Returns the line to print when there is no display, empty otherwise.  Before the
// QApplication.
QString settle(const QString &platformOption, const QString &displayOption, KeptConnection &kept);

// Exit status when there is no display to show the window on.
constexpr int kNoDisplay = 1;

} // namespace display_check
