// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "led.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

namespace {

// Grey, red, yellow and green are all a panel shows; a bound keeps odd callers small.
constexpr std::size_t kMaxPictures = 8;

xcb_connection_t *x11Connection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Pixels as the toolkit's RGB32 images hold them: 32 bits each, blue in the low byte, in
// the byte order of this machine.
constexpr std::uint8_t kDepth = 24;
constexpr std::uint8_t kBitsPerPixel = 32;
constexpr std::uint8_t kImageByteOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? XCB_IMAGE_ORDER_LSB_FIRST
                                                                         : XCB_IMAGE_ORDER_MSB_FIRST;

// Whether the default screen's pixels are what an RGB32 image holds, byte for byte.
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

// What assistive technology is told of an indicator: a plain widget's account, with the
// indicator's state words as its description.
class LedAccessible : public QAccessibleWidget
{
public:
    explicit LedAccessible(Led *led)
        : QAccessibleWidget(led)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return static_cast<const Led *>(widget())->stateWords();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *ledAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("Led") && object && object->isWidgetType())
        return new LedAccessible(static_cast<Led *>(object));
    return nullptr;
}

// Open Led::Batch scopes, and whether a copy has been held back by one.  The window's
// thread alone draws indicators.
int g_batchDepth = 0;
xcb_connection_t *g_heldBack = nullptr;

} // namespace

// One indicator's pictures held by the X server, one pixmap per colour, and the graphics
// context that copies them into the indicator's window.  The context asks for no
// graphics-exposure events: a copy from a pixmap never needs them, and each would wake
// the window's thread.
class ServerPictures
{
public:
    explicit ServerPictures(xcb_connection_t *c)
        : m_c(c)
    {
    }

    ~ServerPictures()
    {
        // Freed only while the toolkit's connection still stands; with it gone the
        // server has freed them itself.
        if (x11Connection() != m_c)
            return;
        forget();
        if (m_gc)
            xcb_free_gc(m_c, m_gc);
    }

    // Copies the picture kept for `key` (sent first if new) into `window`.  False when
    // the window or the picture does not suit the server's pixels.
    bool show(xcb_window_t window, QRgb key, const QPixmap &picture)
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

    void forget()
    {
        for (const auto &[rgb, pixmap] : m_pixmaps)
            xcb_free_pixmap(m_c, pixmap);
        m_pixmaps.clear();
    }

private:
    xcb_pixmap_t pixmapFor(xcb_window_t window, QRgb key, const QPixmap &picture)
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
        if (m_pixmaps.size() >= kMaxPictures) {
            xcb_free_pixmap(m_c, m_pixmaps.front().second);
            m_pixmaps.erase(m_pixmaps.begin());
        }
        m_pixmaps.emplace_back(key, pixmap);
        return pixmap;
    }

    xcb_connection_t *m_c;
    bool m_checked = false;
    bool m_usable = false;
    xcb_gcontext_t m_gc = XCB_NONE;
    std::vector<std::pair<QRgb, xcb_pixmap_t>> m_pixmaps;
};

Led::Batch::Batch()
{
    ++g_batchDepth;
}

Led::Batch::~Batch()
{
    if (--g_batchDepth > 0 || !g_heldBack)
        return;
    // Held back within this scope, on the window's thread: the connection still stands.
    xcb_flush(std::exchange(g_heldBack, nullptr));
}

Led::Led(QWidget *parent)
    : QWidget(parent)
{
    static const bool accessibleAsLed = (QAccessible::installFactory(ledAccessible), true);
    Q_UNUSED(accessibleAsLed);
    setFocusPolicy(Qt::NoFocus);
    // Every pixel of the box is painted here, corners too: nothing behind needs redrawing.
    setAttribute(Qt::WA_OpaquePaintEvent);

    if (xcb_connection_t *c = x11Connection(); c && pixelsMatchRgb32(c)) {
        m_server = std::make_unique<ServerPictures>(c);
        // A window of its own, drawn by this class alone: the toolkit neither paints it
        // into the frame's buffer nor flushes that buffer over it.  Its parents stay
        // plain widgets.
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
    }
}

Led::~Led() = default;

void Led::setBackColor(ColourNumber colour)
{
    if (m_colour == colour)
        return;
    m_colour = colour;
    if (!m_server) {
        update();
        return;
    }
    // Straight to the server; a hidden indicator is drawn when its window is exposed.
    if (isVisible() && internalWinId())
        showOnServer();
}

void Led::setStateWords(const QString &words)
{
    if (m_stateWords == words)
        return;
    m_stateWords = words;
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QPaintEngine *Led::paintEngine() const
{
    return m_server ? nullptr : QWidget::paintEngine();
}

void Led::showOnServer()
{
    const QColor fill = fillColor();
    const QPixmap &drawn = picture(fill);
    if (m_server->show(static_cast<xcb_window_t>(internalWinId()), fill.rgba(), drawn))
        return;
    // The server's pixels do not suit the pictures: paint as any widget from now on.
    m_server.reset();
    setAttribute(Qt::WA_PaintOnScreen, false);
    update();
}

QColor Led::fillColor() const
{
    return m_colour ? toQColor(*m_colour) : palette().color(QPalette::Base);
}

QSize Led::sizeHint() const
{
    return {25, 19}; // the indicators' box on the panel
}

void Led::paintEvent(QPaintEvent *)
{
    // An expose of its window, or a repaint asked for; a grab of the widget is painted
    // into the grab's picture as usual.
    if (m_server && !redirected(nullptr) && internalWinId()) {
        showOnServer();
        return;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, picture(fillColor()));
}

void Led::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::ParentChange:
        forgetPictures();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void Led::moveEvent(QMoveEvent *event)
{
    forgetPictures(); // another part of the parent lies behind the corners now
    if (m_server)
        update(); // the server moved the window with its old corners
    QWidget::moveEvent(event);
}

void Led::resizeEvent(QResizeEvent *event)
{
    forgetPictures();
    QWidget::resizeEvent(event);
}

void Led::forgetPictures()
{
    m_backdrop = QPixmap();
    m_pictures.clear();
    if (m_server)
        m_server->forget();
}

const QPixmap &Led::picture(const QColor &fill)
{
    // Moved to a screen of another scale: the pictures are in device pixels.
    if (!m_backdrop.isNull() && m_backdrop.devicePixelRatio() != devicePixelRatioF())
        forgetPictures();
    const QRgb key = fill.rgba();
    for (const auto &[rgb, pixmap] : m_pictures)
        if (rgb == key)
            return pixmap;

    if (m_backdrop.isNull())
        m_backdrop = backdrop();
    QPixmap drawn = m_backdrop.copy();
    {
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing);
        // A circle as wide as the box is tall (or the reverse), centred in the box.  The
        // one-pixel pen sits half a pixel in so it is not cut by the box's edge.
        const qreal side = qMin(width(), height());
        const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1.0));
        p.setBrush(fill);
        p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (m_pictures.size() >= kMaxPictures)
        m_pictures.erase(m_pictures.begin());
    m_pictures.emplace_back(key, std::move(drawn));
    return m_pictures.back().second;
}

QPixmap Led::backdrop() const
{
    const qreal dpr = devicePixelRatioF();
    QPixmap pixmap(size() * dpr);
    pixmap.setDevicePixelRatio(dpr);
    if (QWidget *behind = parentWidget(); behind && !isWindow()) {
        // The parent's background and its own painting, without its children.
        behind->render(&pixmap, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    } else {
        pixmap.fill(palette().color(backgroundRole()));
    }
    return pixmap;
}

QColor toQColor(ColourNumber colour)
{
    return QColor(colour::red(colour), colour::green(colour), colour::blue(colour));
}
