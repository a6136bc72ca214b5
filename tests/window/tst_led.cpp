// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <QPainter>

#include "led.h"
#include "led_fixture.h"

// One round indicator on its own: its colour numbers, its shape in boxes of any
// proportion, and that a new colour reaches the screen; inside a parent, that its
// corners show what the parent draws behind them and that a new colour repaints the
// indicator alone.
class TestLed : public QObject
{
    Q_OBJECT

private slots:
    void colourNumbersAreBgr_data();
    void colourNumbersAreBgr();
    void circleIsCentredInItsBox_data();
    void circleIsCentredInItsBox();
    void newColourIsRepainted();
    void cornersShowWhatIsBehind_data();
    void cornersShowWhatIsBehind();
    void newColourLeavesTheParentUnpainted();
};

namespace {

QColor at(const QImage &img, QPoint p)
{
    const qreal dpr = img.devicePixelRatio();
    return img.pixelColor(int((p.x() + 0.5) * dpr), int((p.y() + 0.5) * dpr));
}

} // namespace

void TestLed::colourNumbersAreBgr_data()
{
    QTest::addColumn<quint32>("number");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("red 255") << quint32(colour::kRed) << QColor(255, 0, 0);
    QTest::newRow("yellow 65535") << quint32(colour::kYellow) << QColor(255, 255, 0);
    QTest::newRow("green 65280") << quint32(colour::kGreen) << QColor(0, 255, 0);
    QTest::newRow("grey 12632256") << quint32(colour::kGrey) << QColor(192, 192, 192);
    QTest::newRow("bytes in BGR order") << quint32(0x00123456) << QColor(0x56, 0x34, 0x12);
}

void TestLed::colourNumbersAreBgr()
{
    QFETCH(quint32, number);
    QFETCH(QColor, colour);
    QCOMPARE(toQColor(number), colour);

    Led led;
    led.setBackColor(number);
    QCOMPARE(led.fillColor(), colour);
    QCOMPARE(led.backColor(), std::optional<ColourNumber>(number));
}

void TestLed::circleIsCentredInItsBox_data()
{
    QTest::addColumn<QSize>("box");
    QTest::newRow("the panel's 25 x 19") << QSize(25, 19);
    QTest::newRow("tall 19 x 40") << QSize(19, 40);
    QTest::newRow("wide 60 x 19") << QSize(60, 19);
}

void TestLed::circleIsCentredInItsBox()
{
    QFETCH(QSize, box);

    Led led;
    QCOMPARE(led.sizeHint(), QSize(25, 19));
    QVERIFY(!led.backColor());
    QCOMPARE(led.fillColor(), led.palette().color(QPalette::Base)); // before the panel paints it
    led.resize(box);
    led.setBackColor(colour::kRed);
    const QImage img = led.grab().toImage();
    const qreal dpr = img.devicePixelRatio();
    auto at = [&](qreal x, qreal y) { return img.pixelColor(int(x * dpr), int(y * dpr)); };

    const qreal cx = box.width() / 2.0;
    const qreal cy = box.height() / 2.0;
    const qreal r = qMin(box.width(), box.height()) / 2.0;
    const QColor red(255, 0, 0);
    // Filled opaque inside, up to near the rim, in every direction.
    QCOMPARE(at(cx, cy), red);
    QCOMPARE(at(cx - r + 2.5, cy), red);
    QCOMPARE(at(cx + r - 2.5, cy), red);
    QCOMPARE(at(cx, cy - r + 2.5), red);
    QCOMPARE(at(cx, cy + r - 2.5), red);
    // A round shape: the box's corners are not filled...
    QVERIFY(at(0.5, 0.5) != red);
    QVERIFY(at(box.width() - 0.5, box.height() - 0.5) != red);
    // ...and on the long side it ends where the circle does.
    if (box.width() > box.height() + 4)
        QVERIFY(at(cx - r - 1.5, cy) != red);
    if (box.height() > box.width() + 4)
        QVERIFY(at(cx, cy - r - 1.5) != red);
    // The outline is a thin dark line.
    QVERIFY(at(cx - r + 0.5, cy).lightness() < 100);
}

void TestLed::newColourIsRepainted()
{
    Led led;
    led.resize(25, 19);
    led.show();
    QVERIFY(QTest::qWaitForWindowExposed(&led));

    PaintCounter counter;
    led.installEventFilter(&counter);
    QCoreApplication::processEvents();
    counter.paints = 0;

    led.setBackColor(colour::kGreen);
    QTRY_VERIFY(counter.paints > 0); // the panel asks for no redraw itself

    QCoreApplication::processEvents();
    counter.paints = 0;
    led.setBackColor(colour::kGreen); // unchanged: nothing to redraw
    QTest::qWait(20);
    QCOMPARE(counter.paints, 0);
}

void TestLed::cornersShowWhatIsBehind_data()
{
    // What happens to the indicator or its parent once it has been drawn.
    QTest::addColumn<QString>("change");
    QTest::newRow("as first drawn") << "";
    QTest::newRow("moved to the other half") << "move";
    QTest::newRow("parent recoloured") << "palette";
    QTest::newRow("resized") << "resize";
}

void TestLed::cornersShowWhatIsBehind()
{
    QFETCH(QString, change);

    TwoTone parent;
    auto *led = new Led(&parent);
    led->setGeometry(5, 10, 25, 19);
    led->setBackColor(colour::kRed);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    (void)parent.grab(); // drawn once, before the change

    if (change == "move") {
        led->move(60, 10);
    } else if (change == "palette") {
        QPalette pal = parent.palette();
        pal.setColor(QPalette::Window, Qt::blue);
        parent.setPalette(pal);
    } else if (change == "resize") {
        led->resize(40, 30);
    }

    const QImage img = parent.grab().toImage();
    const QRect box = led->geometry();
    // Each corner of the box shows the parent just outside it; the middle is the fill.
    for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        const QPoint outside = corner + QPoint(corner.x() == box.left() ? -1 : 1, 0);
        QCOMPARE(at(img, corner), at(img, outside));
    }
    QCOMPARE(at(img, box.center()), QColor(255, 0, 0));
    const QColor behind = box.left() < parent.width() / 2 ? parent.palette().color(QPalette::Window)
                                                          : parent.palette().color(QPalette::Dark);
    QCOMPARE(at(img, box.topLeft()).rgb(), behind.rgb());
}

void TestLed::newColourLeavesTheParentUnpainted()
{
    TwoTone parent;
    auto *led = new Led(&parent);
    led->setGeometry(5, 10, 25, 19);
    led->setBackColor(colour::kGrey);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    PaintCounter parentPaints, ledPaints;
    parent.installEventFilter(&parentPaints);
    led->installEventFilter(&ledPaints);
    QCoreApplication::processEvents();
    parentPaints.paints = ledPaints.paints = 0;

    led->setBackColor(colour::kRed);
    QTRY_VERIFY(ledPaints.paints > 0);
    QCoreApplication::processEvents();
    // The box is drawn whole by the indicator: nothing behind it needs drawing again.
    QCOMPARE(parentPaints.paints, 0);
}

QTEST_MAIN(TestLed)
#include "tst_led.moc"
