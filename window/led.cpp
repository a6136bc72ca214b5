// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "led.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

#include "led_server_pictures.h"

namespace {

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

} // namespace

Led::Batch::Batch()
{
    server_pictures::holdFlushes();
}

Led::Batch::~Batch()
{
    server_pictures::flushHeld();
}

Led::Led(QWidget *parent)
    : QWidget(parent)
{
    static const bool accessibleAsLed = (QAccessible::installFactory(ledAccessible), true);
    Q_UNUSED(accessibleAsLed);
    setFocusPolicy(Qt::NoFocus);
    // Every pixel of the box is painted here, corners too: nothing behind needs redrawing.
    setAttribute(Qt::WA_OpaquePaintEvent);

    if (xcb_connection_t *c = server_pictures::connection(); c && server_pictures::pixelsMatchRgb32(c)) {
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
    if (m_pictures.size() >= server_pictures::kMaxPictures)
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
