#include "led.h"

#include <QPainter>

Led::Led(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false); // corners outside the circle show the frame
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
    p.setRenderHint(QPainter::Antialiasing);
    // A circle as wide as the box is tall (or the reverse), centred in the box.  The
    // one-pixel pen sits half a pixel in so it is not cut by the box's edge.
    const qreal side = qMin(width(), height());
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1.0));
    p.setBrush(fillColor());
    p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

QColor toQColor(ColourNumber colour)
{
    return QColor(colour::red(colour), colour::green(colour), colour::blue(colour));
}
