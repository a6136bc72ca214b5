// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "led.h"

#include <QEvent>
#include <QPainter>

namespace {

// Grey, red, yellow and green are all a panel shows; a bound keeps odd callers small.
constexpr std::size_t kMaxPictures = 8;

} // namespace

Led::Led(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Every pixel of the box is painted here, corners too: nothing behind needs redrawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Led::setBackColor(ColourNumber colour)
{
    if (m_colour == colour)
        return;
    m_colour = colour;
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
