// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPixmap>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

#include "colour.h"

// A round indicator of `Leds`: a circle centred in its box, filled opaque with one
// background colour.  The colour is the only thing the panel changes at run time; the
// outline stays the toolkit's thin dark line.
//
// The panel recolours two indicators fifty times a second, so an indicator paints its
// whole box itself, corners included (copied once from what its parent draws behind
// them): a new colour then repaints that box alone, not the frame around it.  Each
// colour's picture is drawn once and kept.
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
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The box as it looks in `fill`, drawn on first use.
    const QPixmap &picture(const QColor &fill);
    // What the parent draws behind the box (for a window of its own, its background).
    QPixmap backdrop() const;
    // Forgets the pictures: what is behind the box or the toolkit's colours changed.
    void forgetPictures();

    std::optional<ColourNumber> m_colour;
    QPixmap m_backdrop;
    std::vector<std::pair<QRgb, QPixmap>> m_pictures;
};

// A colour number 0x00BBGGRR as the toolkit's colour.
QColor toQColor(ColourNumber colour);
