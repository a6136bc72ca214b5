// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <QGuiApplication>
#include <QPainter>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "led.h"
#include "led_fixture.h"

// The indicator on a real X server (a private Xvfb), where it keeps its pictures in the
// server and a new colour is a copy there: what the server shows is, pixel for pixel,
// the picture the toolkit draws for that colour, whatever happened to the window since.
class TestLedX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void serverShowsTheDrawnPicture_data();
    void serverShowsTheDrawnPicture();
    void newColourLeavesTheParentUnpainted();
};

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

xcb_connection_t *connection()
{
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The screen where the indicator is, as the X server has it, in device pixels.
QImage onServer(const Led &led)
{
    xcb_connection_t *c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto w = static_cast<xcb_window_t>(led.internalWinId());
    std::unique_ptr<xcb_translate_coordinates_reply_t, FreeDeleter> at(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
    if (!at)
        return {};
    const QSize size = led.size() * led.devicePixelRatioF();
    const auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, at->dst_x, at->dst_y,
                                      static_cast<std::uint16_t>(size.width()),
                                      static_cast<std::uint16_t>(size.height()), ~0u);
    std::unique_ptr<xcb_get_image_reply_t, FreeDeleter> reply(xcb_get_image_reply(c, cookie, nullptr));
    if (!reply)
        return {};
    // 32 bits a pixel, blue in the low byte: the layout of RGB32 on this machine.
    const QImage view(xcb_get_image_data(reply.get()), size.width(), size.height(),
                      size.width() * 4, QImage::Format_RGB32);
    return view.copy();
}

// The picture the toolkit draws for the indicator now, in device pixels.
QImage drawn(Led &led)
{
    QImage img = led.grab().toImage().convertToFormat(QImage::Format_RGB32);
    img.setDevicePixelRatio(1);
    return img;
}

} // namespace

void TestLedX11::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
}

void TestLedX11::serverShowsTheDrawnPicture_data()
{
    // What happens once the indicator is shown red.
    QTest::addColumn<QString>("change");
    QTest::newRow("as first shown") << "";
    QTest::newRow("a new colour") << "green";
    QTest::newRow("a colour shown before, from the server's copy") << "green, red";
    QTest::newRow("covered by another window, then uncovered") << "cover";
    QTest::newRow("hidden, then shown again") << "hide";
    QTest::newRow("moved to the other half of its parent") << "move";
    QTest::newRow("parent recoloured") << "palette";
}

void TestLedX11::serverShowsTheDrawnPicture()
{
    QFETCH(QString, change);

    TwoTone parent;
    auto *led = new Led(&parent);
    led->setGeometry(5, 10, 25, 19);
    led->setBackColor(colour::kRed);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QVERIFY(led->drawsOnServer());
    QTRY_COMPARE(onServer(*led), drawn(*led));

    if (change == "green") {
        led->setBackColor(colour::kGreen);
    } else if (change == "green, red") {
        led->setBackColor(colour::kGreen);
        led->setBackColor(colour::kRed);
    } else if (change == "cover") {
        QWidget cover;
        cover.setWindowFlags(Qt::X11BypassWindowManagerHint);
        cover.setGeometry(QRect(parent.mapToGlobal(QPoint(0, 0)), parent.size()));
        QPalette pal = cover.palette();
        pal.setColor(QPalette::Window, Qt::magenta);
        cover.setPalette(pal);
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        QTRY_VERIFY(onServer(*led).pixelColor(12, 9) == QColor(Qt::magenta));
    } else if (change == "hide") {
        parent.hide();
        QCoreApplication::processEvents();
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
    } else if (change == "move") {
        led->move(60, 10);
    } else if (change == "palette") {
        QPalette pal = parent.palette();
        pal.setColor(QPalette::Window, Qt::blue);
        parent.setPalette(pal);
    }

    QTRY_COMPARE(onServer(*led), drawn(*led));
    const QColor middle = onServer(*led).pixelColor(onServer(*led).rect().center());
    QCOMPARE(middle, change == "green" ? QColor(0, 255, 0) : QColor(255, 0, 0));
}

void TestLedX11::newColourLeavesTheParentUnpainted()
{
    TwoTone parent;
    auto *led = new Led(&parent);
    led->setGeometry(5, 10, 25, 19);
    led->setBackColor(colour::kGrey);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QTRY_COMPARE(onServer(*led), drawn(*led));
    PaintCounter parentPaints;
    parent.installEventFilter(&parentPaints);
    QCoreApplication::processEvents();
    parentPaints.paints = 0;

    led->setBackColor(colour::kRed);
    QCOMPARE(onServer(*led).pixelColor(onServer(*led).rect().center()), QColor(255, 0, 0));
    QTest::qWait(50);
    // The copy is all: neither the parent nor the window's buffer is drawn again.
    QCOMPARE(parentPaints.paints, 0);
}

QTEST_MAIN(TestLedX11)
#include "tst_led_x11.moc"
