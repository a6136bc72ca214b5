// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstddef>

class QFont;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

// Where every control of the window sits, and the makers that put one there.  Nothing
// lays the window out: each control has its fixed place.
namespace panel_layout {

// The panel is drawn in twips, 1/1440 inch, at 15 twips to the pixel.  Qt's pixels are
// logical, so the same numbers hold on a high-density screen.
constexpr int kTwipsPerPixel = 15;
constexpr int px(int twips) { return twips / kTwipsPerPixel; }

// Left, top, width, height in twips, relative to the container.
struct Twips
{
    int left, top, width, height;
    QRect pixels() const { return {px(left), px(top), px(width), px(height)}; }
};

constexpr QSize kClientArea{px(3915), px(2325)};    // 261 x 155
constexpr QPoint kClientOrigin{px(3510), px(3195)}; // 234, 213 on the screen, not centred

constexpr Twips kFrame1{135, 135, 2265, 870};
// The indicators of a wiring with three, in Frame1.  Their lefts are not evenly spaced:
// 540, then 585 twips apart.
constexpr std::array<Twips, 3> kLeds{{{360, 360, 375, 285}, {900, 360, 375, 285}, {1485, 360, 375, 285}}};
constexpr Twips kFrame2{135, 1080, 2265, 1095};
constexpr Twips kLabel1{405, 180, 1590, 240};
constexpr Twips kCmdIzq{495, 540, 555, 375};
constexpr Twips kCmdDer{1215, 540, 555, 375};
constexpr Twips kFrame3{2520, 135, 1230, 2040};
constexpr Twips kLabel2{135, 225, 960, 330};
constexpr Twips kCmdMas{360, 585, 555, 525};
constexpr Twips kCmdMen{360, 1215, 555, 525};

constexpr qreal kLabelPoints = 9.75;  // "Tahoma" bold
constexpr qreal kSpeedPoints = 18.0;  // "MS Sans Serif" regular, on + and -

// Where indicator `index` of `count` sits in Frame1: kLeds' place for three; otherwise
// the row they span, shared evenly, each no wider than theirs.
Twips ledPlace(std::size_t index, std::size_t count);

// A frame with no title, out of the focus chain.
QGroupBox *frame(QWidget *parent, const char *name, const Twips &at);
// A label at its place, its font shrunk a little where the caption would not fit.
QLabel *label(QWidget *parent, const char *name, const QString &caption, const Twips &at, const QFont &font);
// A push button at its place that never takes Enter, its font fitted the same way.
QPushButton *button(QWidget *parent, const char *name, const QString &caption, const Twips &at,
                    const QFont &font);

} // namespace panel_layout
