// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panel_layout.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

#include "fonts.h"

namespace panel_layout {

namespace {

// The room a push button gives its caption in the current style.
QSize captionRoom(const QPushButton *b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    // The option's rect comes from the button's current size, so the button must already have its
    // geometry.
    opt.rect = QRect(QPoint(0, 0), b->size());
    opt.text = b->text();
    return b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).size();
}

} // namespace

Twips ledPlace(std::size_t index, std::size_t count)
{
    // Three indicators take kLeds' own uneven places unchanged.
    if (count == kLeds.size())
        return kLeds[index];
    const Twips &first = kLeds.front();
    const Twips &last = kLeds.back();
    // The row runs from the first indicator's left edge to the last one's right edge: 1485 + 375 -
    // 360 = 1500 twips.
    const int row = last.left + last.width - first.left;
    const int slot = row / static_cast<int>(count);
    // For four indicators the slot is 375 and the width is min(375, 300) = 300, leaving a gap
    // between neighbours.
    const int width = std::min(first.width, slot * 4 / 5);
    // Each indicator is centred in its slot: for index 0 of four, 360 + 0 + 75 / 2 = 397.
    const int left = first.left + slot * static_cast<int>(index) + (slot - width) / 2;
    return {left, first.top, width, first.height};
}

QGroupBox *frame(QWidget *parent, const char *name, const Twips &at)
{
    auto *f = new QGroupBox(parent);
    f->setObjectName(QLatin1String(name));
    f->setTitle(QString());
    f->setFocusPolicy(Qt::NoFocus);
    // The twips become pixels by integer division, so 135 twips gives 9 pixels.
    f->setGeometry(at.pixels());
    return f;
}

QLabel *label(QWidget *parent, const char *name, const QString &caption, const Twips &at,
             const QFont &font)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(at.pixels());
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setFont(fonts::fitted(font, caption, at.pixels().size()));
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const Twips &at,
                    const QFont &font)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // In a dialog a push button takes Enter by default; none of these may.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setGeometry(at.pixels());
    // captionRoom reads the button's size, so this must follow setGeometry or the default size
    // would be measured.
    b->setFont(fonts::fitted(font, caption, captionRoom(b)));
    return b;
}

} // namespace panel_layout
