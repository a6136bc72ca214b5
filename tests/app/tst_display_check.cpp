// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <QLocalServer>
#include <QTemporaryDir>

#include "display_check.h"

// Registering Session lets it be a column of the data table and be fetched with QFETCH.
Q_DECLARE_METATYPE(display_check::Session)

// Where the window shows, settled before Qt starts: X11 wherever an X server answers,
// Wayland where only a compositor does or where asked for, and otherwise one line that
// names what is missing.
class TestDisplayCheck : public QObject
{
    Q_OBJECT

private slots:
    void choosesWhereTheWindowShows_data();
    void choosesWhereTheWindowShows();
    void compositorProbeConnectsToItsSocket();
    void xServerProbeFailsWithoutOne();
};

namespace {

// A machine where the X server answers on ":0" only and a compositor listens at
// /run/user/1000/wayland-0 only; it records what was looked for.
struct FakeMachine
{
    // Answer given by the probe that asks whether Qt's Wayland platform is installed; rows set it
    // to false to test the message for a missing platform.
    bool waylandInstalled = true;
    // Log of every X display and compositor socket probed, joined into the failure message so a
    // failing row shows what choose looked for.
    QStringList asked;

    // Returns the five probes in the order Probes declares them: X server, compositor socket,
    // Wayland platform installed, Qt platform available, device opener. The first three capture
    // this, so the FakeMachine must outlive any call that uses them.
    display_check::Probes probes()
    {
        return {
            [this](const QByteArray &display) {
                asked << QStringLiteral("x ") + QString::fromLatin1(display);
                // ":0" and ":0.0" reach the server, any other ":0.N" reaches it but names a
                // missing screen, and every other display is unreachable.
                if (display == ":0" || display == ":0.0")
                    return display_check::XAnswer::Reached;
                return display.startsWith(":0.") ? display_check::XAnswer::NoSuchScreen
                                                 : display_check::XAnswer::Unreachable;
            },
            [this](const QString &socket) {
                asked << QStringLiteral("wayland ") + socket;
                // Only this exact absolute path answers. A row with WAYLAND_DISPLAY "wayland-0"
                // succeeds only if choose joins it to the runtime folder first.
                return socket == QLatin1String("/run/user/1000/wayland-0");
            },
            [this] { return waylandInstalled; },
            // Qt's usual plugins; a console with a framebuffer and no DRM device.
            [](const QString &platform) {
                // Any platform not in this list, such as "garbage", is reported as one Qt lacks.
                return QStringList{"xcb", "wayland-generic", "offscreen", "minimal", "vnc", "eglfs", "linuxfb",
                                   "vkkhrdisplay"}
                    .contains(platform);
            },
            [](const QString &path) {
                // An empty string means the device opened; any other text is the reason. Only
                // /dev/fb0 opens, so /dev/dri/card0 does not.
                return path == QLatin1String("/dev/fb0") ? QString() : QStringLiteral("cannot open %1").arg(path);
            },
        };
    }
};

// The runtime folder defaults to the one holding the fake compositor's socket; passing "" tests a
// session without it.
display_check::Session session(const char *platform, const char *display, const char *wayland,
                               const char *runtime = "/run/user/1000")
{
    display_check::Session s;
    s.platform = QString::fromLatin1(platform);
    s.display = display;
    s.waylandDisplay = wayland;
    s.runtimeDir = runtime;
    return s;
}

} // namespace

// An empty platform column means choose sets nothing, either because the user named a platform or
// because a problem was found. An empty problem column means the panel starts.
void TestDisplayCheck::choosesWhereTheWindowShows_data()
{
    QTest::addColumn<display_check::Session>("session");
    QTest::addColumn<bool>("waylandInstalled");
    QTest::addColumn<QString>("platform"); // set before Qt starts; empty: left to Qt
    QTest::addColumn<QString>("problem");  // a piece of the line; empty: the panel starts

    QTest::newRow("X11 session") << session("", ":0", "") << true << "xcb" << "";
    // When both an X server and a compositor answer, X11 is chosen.
    QTest::newRow("Wayland session with XWayland: X11")
        << session("", ":0", "wayland-0") << true << "xcb" << "";
    QTest::newRow("Wayland session, no X server") << session("", "", "wayland-0") << true << "wayland" << "";
    // DISPLAY ":7" is unreachable, so the compositor is used instead of giving up.
    QTest::newRow("Wayland session, a wrong DISPLAY")
        << session("", ":7", "wayland-0") << true << "wayland" << "";
    // An absolute WAYLAND_DISPLAY is probed as given, so no runtime folder is needed.
    QTest::newRow("compositor named by its path")
        << session("", "", "/run/user/1000/wayland-0", "") << true << "wayland" << "";
    QTest::newRow("asked for Wayland") << session("wayland", ":0", "wayland-0") << true << "" << "";
    QTest::newRow("asked for X11") << session("xcb", ":0", "wayland-0") << true << "" << "";
    // The compositor at wayland-5 does not answer, but the later entry xcb does, so the list as a
    // whole is accepted.
    QTest::newRow("asked for Wayland or else X11, no compositor")
        << session("wayland;xcb", ":0", "wayland-5") << true << "" << "";
    QTest::newRow("asked for a platform without a display") << session("offscreen", "", "") << true << "" << "";

    QTest::newRow("no display at all") << session("", "", "") << true << ""
                                       << "neither DISPLAY nor WAYLAND_DISPLAY is set; the panel needs a desktop session";
    QTest::newRow("a wrong DISPLAY") << session("", ":7", "") << true << ""
                                     << "cannot open the X display :7; the panel needs a desktop session";
    QTest::newRow("a wrong DISPLAY and no compositor") << session("", ":7", "wayland-5") << true << ""
                                                       << "cannot open the X display :7; no Wayland compositor at /run/user/1000/wayland-5";
    QTest::newRow("asked for Wayland, no compositor") << session("wayland", ":0", "wayland-5") << true << ""
                                                      << "no Wayland compositor at /run/user/1000/wayland-5";
    // With WAYLAND_DISPLAY empty, the socket probed is wayland-0 in the runtime folder, and the
    // message names that path.
    QTest::newRow("asked for Wayland, no WAYLAND_DISPLAY: libwayland's default")
        << session("wayland", "", "", "/run/user/1001") << true << ""
        << "no Wayland compositor at /run/user/1001/wayland-0";
    QTest::newRow("asked for Wayland, no runtime folder") << session("wayland", "", "wayland-0", "") << true << ""
                                                          << "XDG_RUNTIME_DIR is not set";
    QTest::newRow("asked for Wayland, Qt's platform missing") << session("wayland", "", "wayland-0") << false << ""
                                                               << "qt6-wayland";
    QTest::newRow("Wayland session without Qt's platform") << session("", ":7", "wayland-0") << false << ""
                                                           << "cannot open the X display :7; Qt's Wayland platform is not installed";
    QTest::newRow("asked for X11, DISPLAY not set") << session("xcb", "", "wayland-0") << true << ""
                                                    << "DISPLAY is not set";
    // ":0.9" reaches the fake server but names a screen it lacks, which gets its own message
    // rather than "cannot open".
    QTest::newRow("a screen the X server lacks") << session("", ":0.9", "") << true << ""
                                                 << "the X server of :0.9 has no such screen";
    QTest::newRow("the X server's one screen") << session("", ":0.0", "") << true << "xcb" << "";
    QTest::newRow("asked for a platform Qt lacks") << session("garbage", ":0", "") << true << ""
                                                   << "Qt has no platform named garbage";
    QTest::newRow("asked for a platform Qt lacks, then X11") << session("garbage;xcb", ":0", "") << true << "" << "";
    // The escape character is shown as \x1b, so the message stays on one line and cannot drive a
    // terminal.
    QTest::newRow("a control character in the platform") << session("bad\x1b[31m", ":0", "") << true << ""
                                                         << "Qt has no platform named bad\\x1b[31m";
    QTest::newRow("asked for VNC") << session("vnc", "", "") << true << "" << "";
    QTest::newRow("asked for the framebuffer, one there") << session("linuxfb", ":0", "") << true << "" << "";
    QTest::newRow("asked for EGL on a console, a framebuffer there") << session("eglfs", "", "") << true << "" << "";
    // vkkhrdisplay is checked against /dev/dri/card0, which the fake cannot open; the message
    // carries the opener's text.
    QTest::newRow("asked for Vulkan on a console, no DRM device") << session("vkkhrdisplay", ":0", "") << true << ""
                                                                  << "cannot open /dev/dri/card0";
    // The options after the colon do not stop the X display from being probed, so ":7" is still
    // reported.
    QTest::newRow("asked for X11 with options, a wrong display") << session("xcb:nomitshm", ":7", "") << true << ""
                                                                 << "cannot open the X display :7";
}

void TestDisplayCheck::choosesWhereTheWindowShows()
{
    QFETCH(display_check::Session, session);
    QFETCH(bool, waylandInstalled);
    QFETCH(QString, platform);
    QFETCH(QString, problem);

    FakeMachine machine;
    machine.waylandInstalled = waylandInstalled;
    const auto choice = display_check::choose(session, machine.probes());
    // seen pairs the problem with the probe log for failure messages only.
    const QString seen = choice.problem + QStringLiteral(" | asked: ") + machine.asked.join(QLatin1String(", "));
    QCOMPARE(choice.platform, platform);
    if (problem.isEmpty()) {
        QVERIFY2(choice.problem.isEmpty(), qPrintable(seen));
    } else {
        QVERIFY2(choice.problem.contains(problem), qPrintable(seen));
        // However the choice is reached, the problem must stay one line.
        QVERIFY(!choice.problem.contains(QLatin1Char('\n')));
    }
}

// These are the real probes. kept is declared before probes, so it is destroyed after them.
void TestDisplayCheck::compositorProbeConnectsToItsSocket()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("wayland-test"));
    display_check::KeptConnection kept;
    const auto probes = display_check::machineProbes(kept);
    // Before anything listens at the path the probe must fail; it then succeeds while the server
    // listens and fails again once it is closed.
    QVERIFY(!probes.compositor(path));

    QLocalServer compositor;
    // UserAccessOption limits the socket to the current user.
    compositor.setSocketOptions(QLocalServer::UserAccessOption);
    QVERIFY(compositor.listen(path));
    QVERIFY(probes.compositor(path));
    compositor.close();
    QVERIFY(!probes.compositor(path));
    // A path too long for a socket address is no compositor, not a crash.
    QVERIFY(!probes.compositor(QString(200, QLatin1Char('w')).prepend(QLatin1Char('/'))));
}

// "nonsense" is no display name, and ":1999" names a display no server is expected on; both must
// come back Unreachable rather than as another answer.
void TestDisplayCheck::xServerProbeFailsWithoutOne()
{
    display_check::KeptConnection kept;
    const auto probes = display_check::machineProbes(kept);
    QVERIFY(probes.xServer("nonsense") == display_check::XAnswer::Unreachable);
    QVERIFY(probes.xServer(":1999") == display_check::XAnswer::Unreachable);
}

QTEST_GUILESS_MAIN(TestDisplayCheck)
#include "tst_display_check.moc"
