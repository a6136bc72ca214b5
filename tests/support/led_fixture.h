// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the indicator tests put around an indicator: a parent whose two halves differ, so
// a corner copied from the wrong place shows, a count of paints, and what a screen
// reader hears of it.

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QWidget>

// A parent drawn in two halves, its window colour left and its dark colour right.
class TwoTone : public QWidget
{
public:
    TwoTone() { resize(100, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(0, 0, width() / 2, height(), palette().color(QPalette::Window));
        p.fillRect(width() / 2, 0, width() - width() / 2, height(), palette().color(QPalette::Dark));
    }
};

// Counts the paint events of the widgets it filters.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The description assistive technology reads for `widget`.
inline QString describedAs(const QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget));
    return face ? face->text(QAccessible::Description) : QString();
}
