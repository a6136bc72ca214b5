// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "led_server_pictures.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>

namespace {

// Pixels as the toolkit's RGB32 images hold them: 32 bits each, blue in the low byte, in
// the byte order of this machine.
constexpr std::uint8_t kDepth = 24;
constexpr std::uint8_t kBitsPerPixel = 32;
constexpr std::uint8_t kImageByteOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? XCB_IMAGE_ORDER_LSB_FIRST
                                                                         : XCB_IMAGE_ORDER_MSB_FIRST;

// Open batches (holdFlushes without its flushHeld yet), and whether a copy has been held
// back by one.  The window's
// thread alone draws indicators.
int g_batchDepth = 0;
xcb_connection_t *g_heldBack = nullptr;

} // namespace

namespace server_pictures {

xcb_connection_t *connection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool pixelsMatchRgb32(xcb_connection_t *c)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (!setup || setup->image_byte_order != kImageByteOrder)
        return false;
    bool formatFits = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == kDepth)
            formatFits = f.data->bits_per_pixel == kBitsPerPixel && f.data->scanline_pad == 32;
    if (!formatFits)
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
    if (!screen || screen->root_depth != kDepth)
        return false;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual)
                return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000
                    && v.data->green_mask == 0x00ff00 && v.data->blue_mask == 0x0000ff;
        }
    }
    return false;
}

void holdFlushes()
{
    ++g_batchDepth;
}

void flushHeld()
{
    if (--g_batchDepth > 0 || !g_heldBack)
        return;
    // Held back within this scope, on the window's thread: the connection still stands.
    xcb_flush(std::exchange(g_heldBack, nullptr));
}

} // namespace server_pictures

ServerPictures::ServerPictures(xcb_connection_t *c)
    : m_c(c)
{
}

ServerPictures::~ServerPictures()
{
    // Freed only while the toolkit's connection still stands; with it gone the
    // server has freed them itself.
    if (server_pictures::connection() != m_c)
        return;
    forget();
    if (m_gc)
        xcb_free_gc(m_c, m_gc);
}

bool ServerPictures::show(xcb_window_t window, QRgb key, const QPixmap &picture)
{
    if (!m_checked) {
        m_checked = true;
        // The window Qt made for the indicator must have the screen's depth.
        const auto cookie = xcb_get_geometry(m_c, window);
        xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(m_c, cookie, nullptr);
        m_usable = geometry && geometry->depth == kDepth;
        std::free(geometry);
        if (m_usable) {
            m_gc = xcb_generate_id(m_c);
            const std::uint32_t noExposures = 0;
            xcb_create_gc(m_c, m_gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        }
    }
    if (!m_usable)
        return false;
    const xcb_pixmap_t pixmap = pixmapFor(window, key, picture);
    if (pixmap == XCB_NONE)
        return false;
    xcb_copy_area(m_c, pixmap, window, m_gc, 0, 0, 0, 0, static_cast<std::uint16_t>(picture.width()),
                  static_cast<std::uint16_t>(picture.height()));
    if (g_batchDepth > 0)
        g_heldBack = m_c;
    else
        xcb_flush(m_c);
    return true;
}

void ServerPictures::forget()
{
    for (const auto &[rgb, pixmap] : m_pixmaps)
        xcb_free_pixmap(m_c, pixmap);
    m_pixmaps.clear();
}

xcb_pixmap_t ServerPictures::pixmapFor(xcb_window_t window, QRgb key, const QPixmap &picture)
{
    for (const auto &[rgb, pixmap] : m_pixmaps)
        if (rgb == key)
            return pixmap;

    const QImage image = picture.toImage().convertToFormat(QImage::Format_RGB32);
    const auto bytes = static_cast<std::uint32_t>(image.sizeInBytes());
    // One request carries the whole picture: an indicator is a few kilobytes, far
    // below any server's limit (at least 256 KB, counted in 4-byte units).
    if (image.isNull() || bytes + 64 > xcb_get_maximum_request_length(m_c) * 4u)
        return XCB_NONE;
    const auto width = static_cast<std::uint16_t>(image.width());
    const auto height = static_cast<std::uint16_t>(image.height());
    const xcb_pixmap_t pixmap = xcb_generate_id(m_c);
    xcb_create_pixmap(m_c, kDepth, pixmap, window, width, height);
    xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, m_gc, width, height, 0, 0, 0, kDepth,
                  bytes, image.constBits());
    if (m_pixmaps.size() >= server_pictures::kMaxPictures) {
        xcb_free_pixmap(m_c, m_pixmaps.front().second);
        m_pixmaps.erase(m_pixmaps.begin());
    }
    m_pixmaps.emplace_back(key, pixmap);
    return pixmap;
}
