// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window_state.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace window_state {

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *x11Connection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

struct StateAtoms
{
    xcb_atom_t state = XCB_ATOM_NONE; // _NET_WM_STATE
    xcb_atom_t skip = XCB_ATOM_NONE;  // _NET_WM_STATE_SKIP_TASKBAR
};

// Both asked before either answer is awaited: one round trip to the server, not two, as
// the window is about to be shown.
StateAtoms stateAtoms(xcb_connection_t *c)
{
    const auto ask = [c](const char *name) {
        return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    };
    const auto answer = [c](xcb_intern_atom_cookie_t cookie) {
        const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const auto state = ask("_NET_WM_STATE");
    const auto skip = ask("_NET_WM_STATE_SKIP_TASKBAR");
    StateAtoms atoms;
    atoms.state = answer(state);
    atoms.skip = answer(skip);
    return atoms;
}

// The atoms of _NET_WM_STATE as they stand on the window.
std::vector<xcb_atom_t> netWmState(xcb_connection_t *c, xcb_window_t w, xcb_atom_t netWmStateAtom)
{
    const auto cookie = xcb_get_property(c, 0, w, netWmStateAtom, XCB_ATOM_ATOM, 0, 1024);
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        atoms.assign(data, data + reply->value_len);
    }
    return atoms;
}

} // namespace

bool skipTaskbar(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window)
        return false;
    const auto w = static_cast<xcb_window_t>(window->winId());
    const auto [state, skip] = stateAtoms(c);
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return false;

    // Qt writes _NET_WM_STATE itself when it maps the window, but keeps the atoms it
    // finds there; so ours survives the first show.
    std::vector<xcb_atom_t> atoms = netWmState(c, w, state);
    if (std::find(atoms.begin(), atoms.end(), skip) == atoms.end())
        atoms.push_back(skip);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
    xcb_flush(c);
    return true;
}

bool skipsTaskbar(const QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->internalWinId())
        return false;
    const auto w = static_cast<xcb_window_t>(window->internalWinId());
    const auto [state, skip] = stateAtoms(c);
    const std::vector<xcb_atom_t> atoms = netWmState(c, w, state);
    return skip != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), skip) != atoms.end();
}

} // namespace window_state
