#pragma once

#include <QWidget>

#include <optional>

#include "colour.h"

// A round indicator of `Leds`: a circle centred in its box, filled opaque with one
// background colour.  The colour is the only thing the panel changes at run time; the
// outline stays the toolkit's thin dark line.
class Led : public QWidget
{
    Q_OBJECT

public:
    explicit Led(QWidget *parent = nullptr);

    // The fill, as a colour number 0x00BBGGRR.  Empty until the panel first paints it:
    // then the circle shows the toolkit's default base colour.
    std::optional<ColourNumber> backColor() const { return m_colour; }
    void setBackColor(ColourNumber colour);

    // The colour the fill is drawn in right now.
    QColor fillColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<ColourNumber> m_colour;
};

// A colour number 0x00BBGGRR as the toolkit's colour.
QColor toQColor(ColourNumber colour);
