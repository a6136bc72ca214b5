// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPixmap>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "colour.h"

class ServerPictures;

// A round indicator of `Leds`: a circle centred in its box, filled opaque with one
// background colour.  The colour is the only thing the panel changes at run time; the
// outline stays the toolkit's thin dark line.
//
// The panel recolours two indicators fifty times a second, so an indicator paints its
// whole box itself, corners included (copied once from what its parent draws behind
// them): a new colour then repaints that box alone, not the frame around it.  Each
// colour's picture is drawn once and kept.
//
// On an X server the indicator goes further: it is a small window of its own, each
// colour's picture is sent to the server once, and a new colour is one copy request
// there, without the toolkit's repaint and frame flush (about a third of the panel's CPU
// at fifty steps a second).  The pictures are the same ones drawn the same way, so the
// screen shows the same pixels.  Elsewhere (offscreen, Wayland), or on an X screen whose
// pixels are not 24-bit true colour, it paints through the toolkit as any widget.
class Led : public QWidget
{
    Q_OBJECT

public:
    explicit Led(QWidget *parent = nullptr);
    ~Led() override;

    // The fill, as a colour number 0x00BBGGRR.  Empty until the panel first paints it:
    // then the circle shows the toolkit's default base colour.
    std::optional<ColourNumber> backColor() const { return m_colour; }
    void setBackColor(ColourNumber colour);

    // The colour the fill is drawn in right now.
    QColor fillColor() const;

    // Its state in words for assistive technologies ("lit (red)", "off"): what its
    // accessible description says.  Kept here and read when asked; a change is announced
    // only while assistive technology listens.  The toolkit's own description setter
    // announced each one anyway, a tenth of the window's thread at fifty steps a second.
    void setStateWords(const QString &words);
    const QString &stateWords() const { return m_stateWords; }

    QSize sizeHint() const override;

    // Whether the pictures are shown from the X server's copies.
    bool drawsOnServer() const { return m_server != nullptr; }

    // While one lives (on the window's thread), indicators recoloured on the X server
    // hold their copy requests back and send them together when it ends: one write to
    // the server for all of them instead of one each.
    class Batch
    {
    public:
        Batch();
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
    };

protected:
    // None while the indicator draws on the X server itself.
    QPaintEngine *paintEngine() const override;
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
    // Shows the current colour's picture on the X server; if the server refuses it,
    // paints through the toolkit from then on.
    void showOnServer();

    std::optional<ColourNumber> m_colour;
    QString m_stateWords;
    QPixmap m_backdrop;
    std::vector<std::pair<QRgb, QPixmap>> m_pictures;
    std::unique_ptr<ServerPictures> m_server; // on an X server only
};

// A colour number 0x00BBGGRR as the toolkit's colour.
QColor toQColor(ColourNumber colour);
