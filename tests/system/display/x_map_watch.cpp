// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Watches an X display for the first window whose name begins with PREFIX to be mapped,
// and says what that window had asked of the window manager before it was: whether
// _NET_WM_STATE ever held _NET_WM_STATE_SKIP_TASKBAR.  A window manager may rewrite the
// property once it manages the window (Weston's clears it); what the program asked for
// is read as it is written, from PropertyNotify events.
//
//   x_map_watch PREFIX SECONDS
//
// Prints "ready" once it watches, then, when such a window is mapped,
// "window=0x... skip_taskbar_before_map=yes|no", and exits 0; exits 1 after SECONDS.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include <poll.h>

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool holdsAtom(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property, xcb_atom_t wanted)
{
    const Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!r || r->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r.get()));
    for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i) {
        if (atoms[i] == wanted)
            return true;
    }
    return false;
}

std::string nameOf(xcb_connection_t *c, xcb_window_t w, xcb_atom_t netWmName, xcb_atom_t utf8)
{
    for (const auto &[property, type] :
         {std::pair{netWmName, utf8}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
        const Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 256), nullptr));
        if (r && r->format == 8 && xcb_get_property_value_length(r.get()) > 0)
            return {static_cast<const char *>(xcb_get_property_value(r.get())),
                    static_cast<std::size_t>(xcb_get_property_value_length(r.get()))};
    }
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: x_map_watch PREFIX SECONDS\n");
        return 2;
    }
    const std::string prefix = argv[1];
    const std::time_t deadline = std::time(nullptr) + std::atoi(argv[2]);

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "x_map_watch: cannot open the display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");

    // New top-level windows show up as CreateNotify on the root.
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);

    std::map<xcb_window_t, bool> skipSeen; // windows watched, and whether skip was asked
    const auto watch = [&](xcb_window_t w) {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
        // Whatever was written before the mask took effect is read now; later writes come
        // as events.
        skipSeen[w] = holdsAtom(c, w, state, skip);
    };

    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (std::time(nullptr) < deadline) {
        xcb_generic_event_t *raw = xcb_poll_for_event(c);
        if (!raw) {
            if (xcb_connection_has_error(c))
                return 1;
            poll(&fd, 1, 200);
            continue;
        }
        const std::unique_ptr<xcb_generic_event_t, FreeDeleter> event(raw);
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY:
            watch(reinterpret_cast<xcb_create_notify_event_t *>(raw)->window);
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto *e = reinterpret_cast<xcb_property_notify_event_t *>(raw);
            if (e->atom == state && skipSeen.contains(e->window) && holdsAtom(c, e->window, state, skip))
                skipSeen[e->window] = true;
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto *e = reinterpret_cast<xcb_map_notify_event_t *>(raw);
            if (e->window != e->event || !skipSeen.contains(e->window))
                break; // reported to the root, or a window not watched
            if (nameOf(c, e->window, netWmName, utf8).rfind(prefix, 0) != 0)
                break;
            std::printf("window=0x%x skip_taskbar_before_map=%s\n", e->window, skipSeen[e->window] ? "yes" : "no");
            return 0;
        }
        default:
            break;
        }
    }
    std::fprintf(stderr, "x_map_watch: no window named %s... was mapped\n", prefix.c_str());
    return 1;
}
