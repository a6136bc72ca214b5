// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPixmap>
#include <QRgb>

#include <xcb/xcb.h>

#include <cstddef>
#include <utility>
#include <vector>

// The indicators' pictures kept in the X server: on X each indicator is a small window
// of its own, and a new colour is one copy there from a pixmap the server already holds.
namespace server_pictures {

// Grey, red, yellow, green and blue are all a panel shows; a bound keeps odd callers small.
constexpr std::size_t kMaxPictures = 8;

// The toolkit's connection to the X server; null elsewhere.
xcb_connection_t *connection();
// Whether the default screen's pixels are what an RGB32 image holds, byte for byte.
bool pixelsMatchRgb32(xcb_connection_t *c);

// Copies made until flushHeld() go to the server together, in one write.  Nested; on the
// window's thread only.
void holdFlushes();
void flushHeld();

} // namespace server_pictures

// One indicator's pictures held by the X server, one pixmap per colour, and the graphics
// context that copies them into the indicator's window.  The context asks for no
// graphics-exposure events: a copy from a pixmap never needs them, and each would wake
// the window's thread.
class ServerPictures
{
public:
    explicit ServerPictures(xcb_connection_t *c);
    ~ServerPictures();
    ServerPictures(const ServerPictures &) = delete;
    ServerPictures &operator=(const ServerPictures &) = delete;

    // Copies the picture kept for `key` (sent first if new) into `window`.  False when
    // the window or the picture does not suit the server's pixels.
    bool show(xcb_window_t window, QRgb key, const QPixmap &picture);
    void forget();

private:
    xcb_pixmap_t pixmapFor(xcb_window_t window, QRgb key, const QPixmap &picture);

    xcb_connection_t *m_c;
    bool m_checked = false;
    bool m_usable = false;
    xcb_gcontext_t m_gc = XCB_NONE;
    std::vector<std::pair<QRgb, xcb_pixmap_t>> m_pixmaps;
};
