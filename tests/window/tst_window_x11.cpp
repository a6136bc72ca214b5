// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "window_fixture.h"
#include "window_state.h"

// The window on a real X server (a private Xvfb, no window manager): what the window
// manager is told before the first show, and where the window lands.
class TestWindowX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void taskbarHintSurvivesTheFirstShow();
    void clientAreaOpensAtItsPlaceWithAFixedSize();
};

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

xcb_connection_t *connection()
{
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char *name)
{
    auto cookie = xcb_intern_atom(connection(), 1, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> r(xcb_intern_atom_reply(connection(), cookie, nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a window property.
std::vector<std::uint32_t> windowProperty(xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
{
    auto cookie = xcb_get_property(connection(), 0, w, name, type, 0, 64);
    std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> r(
        xcb_get_property_reply(connection(), cookie, nullptr));
    if (!r || r->format != 32)
        return {};
    const auto *v = static_cast<const std::uint32_t *>(xcb_get_property_value(r.get()));
    return {v, v + r->value_len};
}

} // namespace

void TestWindowX11::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
}

void TestWindowX11::taskbarHintSurvivesTheFirstShow()
{
    Panel p;
    p.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.w));
    QVERIFY(window_state::skipsTaskbar(&p.w));

    // Only added: what Qt itself puts in _NET_WM_STATE is still there.
    const auto state = windowProperty(static_cast<xcb_window_t>(p.w.winId()), atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    QCOMPARE(std::count(state.begin(), state.end(), atom("_NET_WM_STATE_SKIP_TASKBAR")), 1);
}

void TestWindowX11::clientAreaOpensAtItsPlaceWithAFixedSize()
{
    Panel p;
    p.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.w));
    const auto w = static_cast<xcb_window_t>(p.w.winId());
    xcb_connection_t *c = connection();

    // Where the X server has the client area, whatever Qt believes.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_translate_coordinates_reply_t, FreeDeleter> at(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
    QVERIFY(at);
    const qreal dpr = p.w.devicePixelRatioF();
    QCOMPARE(QPoint(at->dst_x, at->dst_y), QPoint(qRound(234 * dpr), qRound(213 * dpr)));

    // WM_NORMAL_HINTS: flags, x, y, width, height, min width, min height, max width, max height...
    const auto hints = windowProperty(w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    QVERIFY(hints.size() >= 9);
    constexpr std::uint32_t kMinSize = 16, kMaxSize = 32;
    QVERIFY(hints[0] & kMinSize);
    QVERIFY(hints[0] & kMaxSize);
    const auto side = [dpr](int logical) { return std::uint32_t(qRound(logical * dpr)); };
    QCOMPARE(hints[5], side(261));
    QCOMPARE(hints[6], side(155));
    QCOMPARE(hints[7], side(261));
    QCOMPARE(hints[8], side(155));
}

QTEST_MAIN(TestWindowX11)
#include "tst_window_x11.moc"
