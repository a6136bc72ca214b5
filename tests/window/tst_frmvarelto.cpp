// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStyleOptionButton>
#include <QToolTip>
#include <QWindow>

#include "fonts.h"
#include "i18n.h"
#include "led.h"
#include "led_fixture.h"
#include "port_caption.h"
#include "port_status.h"
#include "window_fixture.h"
#include "wirings.h"

// The control window as the operator meets it: its layout, its start-up, the wiring of
// every control, what it shows and how it closes.  Also run at a screen scale of 2.
class TestFrmVarelto : public QObject
{
    Q_OBJECT

private slots:
    void layoutMatchesTheTable_data();
    void layoutMatchesTheTable();
    void captionsAreNeverClipped();
    void windowIsAFixedDialogAtItsPlace();
    void iconHasTwoSmallPictures();
    void focusGoesThroughTheFourButtonsFromTheLeftArrow();

    void startUpRunsBeforeTheFirstShow();
    void firstStepComesOnePeriodAfterStartUp();
    void ticksStepWithTheLastSenseClicked();
    void speedButtonsChangeOnlyThePeriod_data();
    void speedButtonsChangeOnlyThePeriod();
    void enterAndEscapeDoNothing_data();
    void enterAndEscapeDoNothing();
    void closeBoxEndsTheEventLoopWritingNothing_data();
    void closeBoxEndsTheEventLoopWritingNothing();

    void indicatorsShowTheLitPhase_data();
    void indicatorsShowTheLitPhase();
    void aFourLineWiringShowsFourIndicatorsInTheSameFrame_data();
    void aFourLineWiringShowsFourIndicatorsInTheSameFrame();
    void labelsAreDrawnHeavierThanRegular_data();
    void labelsAreDrawnHeavierThanRegular();
    void captionTellsWhetherTheMotorIsDriven_data();
    void captionTellsWhetherTheMotorIsDriven();
    void onlyTheIndicatorsCarryTheFullLine();
};

namespace {

constexpr std::array<ColourNumber, 3> kPhaseColour{colour::kRed, colour::kYellow, colour::kGreen};

QString captionOf(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<const QGroupBox *>(w))
        return g->title();
    return {};
}

// Runs a script of operator actions: '<' and '>' click the sense buttons, '+' and '-'
// the speed buttons, 't' is one tick of the timer.
void run(Panel &p, const QString &script)
{
    for (const QChar c : script) {
        switch (c.toLatin1()) {
        case '<': QTest::mouseClick(p.button("cmdIzq"), Qt::LeftButton); break;
        case '>': QTest::mouseClick(p.button("cmdDer"), Qt::LeftButton); break;
        case '+': QTest::mouseClick(p.button("cmdMas"), Qt::LeftButton); break;
        case '-': QTest::mouseClick(p.button("cmdMen"), Qt::LeftButton); break;
        case 't': emit p.w.timer().Timer(); break;
        default: QFAIL("unknown action in script");
        }
    }
}

// The colour of the logical pixel at `at` in a grab, whatever the screen's scale.
QColor pixel(const QImage &img, QPointF at)
{
    const qreal dpr = img.devicePixelRatio();
    return img.pixelColor(QPoint(int(at.x() * dpr), int(at.y() * dpr)));
}

} // namespace

void TestFrmVarelto::layoutMatchesTheTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("geometry"); // pixels, 15 twips each
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("family"); // empty: no text; "default": the toolkit's font
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    // Drawn where fonts-wine is installed, as scripts/setup does: its Tahoma draws at
    // 9.75 pt, its MS Sans Serif is a 13-pixel bitmap and gives way to DejaVu Sans.
    QTest::addColumn<QString>("drawn");

    const QString none;
    QTest::newRow("Frame1") << "Frame1" << "QGroupBox" << "frmVarelto" << QRect(9, 9, 151, 58) << none << none << 0.0 << false << none;
    QTest::newRow("Leds 0") << "Leds0" << "Led" << "Frame1" << QRect(24, 24, 25, 19) << none << none << 0.0 << false << none;
    QTest::newRow("Leds 1") << "Leds1" << "Led" << "Frame1" << QRect(60, 24, 25, 19) << none << none << 0.0 << false << none;
    QTest::newRow("Leds 2") << "Leds2" << "Led" << "Frame1" << QRect(99, 24, 25, 19) << none << none << 0.0 << false << none;
    QTest::newRow("Frame2") << "Frame2" << "QGroupBox" << "frmVarelto" << QRect(9, 72, 151, 73) << none << none << 0.0 << false << none;
    QTest::newRow("Label1") << "Label1" << "QLabel" << "Frame2" << QRect(27, 12, 106, 16) << "Sentido de giro" << "Tahoma" << 9.75 << true << "Tahoma";
    QTest::newRow("cmdIzq") << "cmdIzq" << "QPushButton" << "Frame2" << QRect(33, 36, 37, 25) << "<<" << "default" << 0.0 << false << none;
    QTest::newRow("cmdDer") << "cmdDer" << "QPushButton" << "Frame2" << QRect(81, 36, 37, 25) << ">>" << "default" << 0.0 << false << none;
    QTest::newRow("Frame3") << "Frame3" << "QGroupBox" << "frmVarelto" << QRect(168, 9, 82, 136) << none << none << 0.0 << false << none;
    QTest::newRow("Label2") << "Label2" << "QLabel" << "Frame3" << QRect(9, 15, 64, 22) << "Velocidad" << "Tahoma" << 9.75 << true << "Tahoma";
    QTest::newRow("cmdMas") << "cmdMas" << "QPushButton" << "Frame3" << QRect(24, 39, 37, 35) << "+" << "MS Sans Serif" << 18.0 << false << "DejaVu Sans";
    QTest::newRow("cmdMen") << "cmdMen" << "QPushButton" << "Frame3" << QRect(24, 81, 37, 35) << "-" << "MS Sans Serif" << 18.0 << false << "DejaVu Sans";
}

void TestFrmVarelto::layoutMatchesTheTable()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, container);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(QString, drawn);

    Panel p;
    p.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.w));

    auto *c = p.child<QWidget>(name);
    QVERIFY(c);
    QVERIFY2(c->inherits(kind.toLatin1()), c->metaObject()->className());
    QCOMPARE(c->parentWidget()->objectName(), container);
    QCOMPARE(c->geometry(), geometry); // nothing moved it after it was placed
    QVERIFY(c->isVisible());
    QCOMPARE(captionOf(c), caption);

    if (family.isEmpty())
        return;
    const QFont f = c->font();
    if (family == QLatin1String("default")) {
        QCOMPARE(f.family(), QApplication::font().family());
        QVERIFY(f.pointSizeF() <= QApplication::font().pointSizeF());
        return;
    }
    // Without fonts-wine the first close sans-serif stands in for both; never shrunk
    // when the named family is drawn.
    const bool wineFonts = QFileInfo::exists(QDir(fonts::kWineFontDir).filePath(QStringLiteral("tahoma.ttf")));
    const QString expected = wineFonts ? drawn : QStringLiteral("DejaVu Sans");
    QCOMPARE(fonts::drawnFamily(f), expected);
    if (expected == family)
        QCOMPARE(f.pointSizeF(), points);
    else
        QVERIFY(f.pointSizeF() <= points);
    QCOMPARE(f.bold(), bold);
    QCOMPARE(QFontInfo(f).bold(), bold);
    // What is drawn is the size asked for: a bitmap family may not scale.
    QVERIFY(qAbs(QFontInfo(f).pointSizeF() - f.pointSizeF()) < 0.5);
}

void TestFrmVarelto::captionsAreNeverClipped()
{
    Panel p;
    p.w.show();
    for (auto *l : p.w.findChildren<QLabel *>()) {
        QVERIFY2(fonts::fits(l->font(), l->text(), l->contentsRect().size()),
                 qPrintable(l->objectName()));
    }
    for (auto *b : p.w.findChildren<QPushButton *>()) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        QVERIFY2(fonts::fits(b->font(), b->text(), room.size()), qPrintable(b->objectName()));
    }
}

void TestFrmVarelto::windowIsAFixedDialogAtItsPlace()
{
    Panel p;
    QVERIFY(p.w.windowTitle().startsWith(QLatin1String("Varelto")));
    p.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.w));

    // geometry() is the client area: its top-left sits at (234, 213), not centred.
    QCOMPARE(p.w.geometry(), QRect(234, 213, 261, 155));
    QCOMPARE(p.w.minimumSize(), QSize(261, 155));
    QCOMPARE(p.w.maximumSize(), QSize(261, 155));
    QVERIFY(!p.w.isSizeGripEnabled());

    const Qt::WindowFlags f = p.w.windowFlags();
    QCOMPARE(f & Qt::WindowType_Mask, Qt::Dialog); // not Qt::Tool: closing it must end the program
    QVERIFY(f & Qt::WindowTitleHint);
    QVERIFY(f & Qt::WindowCloseButtonHint);
    QVERIFY(f & Qt::CustomizeWindowHint);
    QVERIFY(!(f & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(f & Qt::WindowContextHelpButtonHint));
    QVERIFY(!p.w.isModal());
}

void TestFrmVarelto::iconHasTwoSmallPictures()
{
    Panel p;
    const QList<QSize> sizes = p.w.windowIcon().availableSizes();
    QCOMPARE(sizes.size(), 2);
    QVERIFY(sizes.contains(QSize(32, 32)));
    QVERIFY(sizes.contains(QSize(16, 16)));

    for (const QSize &size : sizes) {
        const QImage img = p.w.windowIcon().pixmap(size).toImage();
        const QByteArray which = QByteArray::number(size.width()) + " x " + QByteArray::number(size.height());
        QVERIFY2(!img.isNull() && img.size() == size, which);
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                colours.insert(img.pixel(x, y));
        QVERIFY2(colours.size() <= 16, which);
        QVERIFY2(colours.size() >= 3, which); // a picture, not a blank
    }
}

void TestFrmVarelto::focusGoesThroughTheFourButtonsFromTheLeftArrow()
{
    Panel p;
    p.w.show();
    QVERIFY(QTest::qWaitForWindowActive(&p.w));
    QCOMPARE(p.w.focusWidget(), p.button("cmdIzq"));

    QStringList order;
    QWidget *at = p.button("cmdIzq");
    do {
        if ((at->focusPolicy() & Qt::TabFocus) && at->isVisible())
            order << at->objectName();
        at = at->nextInFocusChain();
    } while (at != p.button("cmdIzq"));
    QCOMPARE(order, (QStringList{"cmdIzq", "cmdDer", "cmdMas", "cmdMen"}));

    for (const auto *b : p.w.findChildren<QPushButton *>()) {
        QVERIFY2(!b->isDefault(), qPrintable(b->objectName()));
        QVERIFY2(!b->autoDefault(), qPrintable(b->objectName()));
    }

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), p.button("cmdDer"));
}

void TestFrmVarelto::startUpRunsBeforeTheFirstShow()
{
    Panel p;
    QSignalSpy ticks(&p.w.timer(), &TickTimer::Timer);

    struct AtWrite
    {
        int writes = 0;
        bool visible = true;
        std::array<ColourNumber, 3> shown{};
        std::int32_t period = 0;
        qsizetype ticks = -1;
    } seen;
    p.port.atWrite = [&] {
        ++seen.writes;
        seen.visible = p.w.isVisible();
        seen.shown = p.shown();
        seen.period = p.w.timer().Interval();
        seen.ticks = ticks.size();
    };

    QVERIFY(p.port.bytes.empty()); // creating the window writes nothing
    QVERIFY(!p.led(0)->backColor());
    p.w.show();

    // At the only start-up write: indicator 0 already red, the others grey, the period
    // already set, no tick yet, and the window not yet on the screen.
    QCOMPARE(seen.writes, 1);
    QVERIFY(!seen.visible);
    QCOMPARE(seen.shown, (std::array<ColourNumber, 3>{colour::kRed, colour::kGrey, colour::kGrey}));
    QCOMPARE(seen.period, 300);
    QCOMPARE(seen.ticks, 0);

    // Shown: one byte, 1, to port 888, and no step.
    QVERIFY(p.w.isVisible());
    QCOMPARE(p.port.bytes, (std::vector<std::uint8_t>{1}));
    QCOMPARE(p.port.ports, (std::vector<std::int16_t>{888}));
    QCOMPARE(p.w.ring().Posicion.load(), std::int16_t(0));
    QCOMPARE(p.w.ring().Sentido.load(), std::int16_t(1));
    QCOMPARE(p.w.timer().Interval(), 300);
    QVERIFY(p.w.timer().Enabled());

    // Load runs once: showing the window again starts nothing anew.
    p.w.hide();
    p.w.show();
    QCOMPARE(p.port.bytes.size(), std::size_t(1));
}

void TestFrmVarelto::firstStepComesOnePeriodAfterStartUp()
{
    Panel p;
    QElapsedTimer clock;
    clock.start();
    p.w.show();
    QTRY_VERIFY_WITH_TIMEOUT(p.port.bytes.size() >= 2, 5000);
    // The tick is enabled last in start-up and its first deadline is a full period on:
    // never earlier (this bounds only from below, so a slow machine cannot fail it).
    QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(p.port.bytes[1], std::uint8_t(2)); // forward from phase 0
}

// The wiring only: the walk round the ring in either sense is tst_phase_ring's table, the
// period rules tst_step_period's.  A tick steps the ring, and each sense button stores
// its sense for the next tick.
void TestFrmVarelto::ticksStepWithTheLastSenseClicked()
{
    Panel p;
    p.w.show();
    const auto period = p.w.timer().Interval();
    for (const QChar action : QStringLiteral("t<t>t")) {
        const auto writes = p.port.bytes.size();
        const auto shown = p.shown();
        run(p, QString(action));
        if (action == QLatin1Char('t')) {
            // One tick, one byte; the lit indicator is the phase just written.
            QCOMPARE(p.port.bytes.size(), writes + 1);
            const int lit = p.port.bytes.back() == 1 ? 0 : p.port.bytes.back() == 2 ? 1 : 2;
            for (std::size_t i = 0; i < 3; ++i)
                QCOMPARE(p.shown()[i], int(i) == lit ? kPhaseColour[i] : colour::kGrey);
        } else {
            // A sense click stores the sense only.
            QCOMPARE(p.port.bytes.size(), writes);
            QCOMPARE(p.shown(), shown);
        }
    }
    QCOMPARE(p.port.bytes, (std::vector<std::uint8_t>{1, 2, 1, 2}));
    QCOMPARE(p.w.timer().Interval(), period); // sense clicks leave the speed alone
}

void TestFrmVarelto::speedButtonsChangeOnlyThePeriod_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("change");

    QTest::newRow("+") << "cmdMas" << -20;
    QTest::newRow("-") << "cmdMen" << 20;
}

// The wiring only: each speed button applies its rule once to the window's timer.
void TestFrmVarelto::speedButtonsChangeOnlyThePeriod()
{
    QFETCH(QString, button);
    QFETCH(int, change);

    Panel p;
    p.w.show();
    const auto period = p.w.timer().Interval();
    const auto shown = p.shown();
    const auto sense = p.w.ring().Sentido.load();
    const auto position = p.w.ring().Posicion.load();

    QTest::mouseClick(p.button(button.toLatin1().constData()), Qt::LeftButton);

    QCOMPARE(p.w.timer().Interval(), period + change);
    QVERIFY(p.w.timer().Enabled());
    QCOMPARE(p.port.bytes.size(), std::size_t(1));
    QCOMPARE(p.shown(), shown);
    QCOMPARE(p.w.ring().Sentido.load(), sense);
    QCOMPARE(p.w.ring().Posicion.load(), position);
}

void TestFrmVarelto::enterAndEscapeDoNothing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");

    // Keys go to the focused button first; whatever it ignores reaches the dialog.
    QTest::newRow("Escape on <<") << "cmdIzq" << int(Qt::Key_Escape);
    QTest::newRow("Escape on the window") << "frmVarelto" << int(Qt::Key_Escape);
    QTest::newRow("Return on <<") << "cmdIzq" << int(Qt::Key_Return);
    QTest::newRow("Enter on <<") << "cmdIzq" << int(Qt::Key_Enter);
    QTest::newRow("Return on +") << "cmdMas" << int(Qt::Key_Return);
    QTest::newRow("Enter on -") << "cmdMen" << int(Qt::Key_Enter);
    QTest::newRow("Return on the window") << "frmVarelto" << int(Qt::Key_Return);
}

void TestFrmVarelto::enterAndEscapeDoNothing()
{
    QFETCH(QString, target);
    QFETCH(int, key);

    Panel p;
    p.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.w));
    QWidget *to = target == p.w.objectName() ? &p.w : p.child<QWidget>(target);
    QVERIFY(to);
    to->setFocus();
    const auto shown = p.shown();
    const auto writes = p.port.bytes.size();
    const auto sense = p.w.ring().Sentido.load();
    const auto period = p.w.timer().Interval();

    QTest::keyClick(to, Qt::Key(key));

    QVERIFY(p.w.isVisible());
    QCOMPARE(p.w.result(), 0);
    QCOMPARE(p.w.ring().Sentido.load(), sense); // Enter did not click <<
    QCOMPARE(p.w.timer().Interval(), period);   // nor + or -
    QCOMPARE(p.port.bytes.size(), writes);
    QCOMPARE(p.shown(), shown);
}

void TestFrmVarelto::closeBoxEndsTheEventLoopWritingNothing_data()
{
    QTest::addColumn<bool>("escapeFirst");
    QTest::newRow("close box") << false;
    // Escape is swallowed before reject(); the close box goes through reject() and must
    // still close the window.
    QTest::newRow("close box after Escape") << true;
}

void TestFrmVarelto::closeBoxEndsTheEventLoopWritingNothing()
{
    QFETCH(bool, escapeFirst);

    Panel p;
    p.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.w));
    if (escapeFirst) {
        QTest::keyClick(&p.w, Qt::Key_Escape);
        QVERIFY(p.w.isVisible());
    }
    const auto bytes = p.port.bytes;

    QTimer::singleShot(0, &p.w, [&p] { p.w.windowHandle()->close(); });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    const int rc = QCoreApplication::exec();
    guard.stop();

    QCOMPARE(rc, 0); // ended by closing the last window, not by the guard
    QVERIFY(!p.w.isVisible());
    QCOMPARE(p.port.bytes, bytes);
}

void TestFrmVarelto::indicatorsShowTheLitPhase_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("lit");
    QTest::addColumn<QString>("litWords"); // the lit indicator's accessible description

    QTest::newRow("after start-up: left red") << "" << 0 << "lit (red)";
    QTest::newRow("one step forward: middle yellow") << "t" << 1 << "lit (yellow)";
    QTest::newRow("one step back: right green") << "<t" << 2 << "lit (green)";
    QTest::newRow("three steps: round to the left") << "ttt" << 0 << "lit (red)";
}

void TestFrmVarelto::indicatorsShowTheLitPhase()
{
    QFETCH(QString, script);
    QFETCH(int, lit);
    QFETCH(QString, litWords);

    Panel p;
    p.w.show();
    run(p, script);
    const QImage img = p.w.grab().toImage();

    for (int i = 0; i < 3; ++i) {
        const Led *led = p.led(i);
        const QPointF origin = led->mapTo(&p.w, QPointF(0, 0));
        const QColor want = toQColor(i == lit ? kPhaseColour[std::size_t(i)] : colour::kGrey);
        // The circle's middle shows the colour, opaque; its ring is the thin dark outline;
        // the box's corner, outside the circle, shows the frame behind.
        QCOMPARE(pixel(img, origin + QPointF(12.5, 9.5)), want);
        QVERIFY(pixel(img, origin + QPointF(3.5, 9.5)).lightness() < 100);
        const QColor corner = pixel(img, origin + QPointF(0.5, 0.5));
        QCOMPARE(corner, pixel(img, origin + QPointF(-3.5, 9.5)));
        QVERIFY(corner != want);
        // A screen reader hears the same: its name, and lit in which colour or off.
        QCOMPARE(led->accessibleName(), QStringLiteral("Phase %1").arg(i + 1));
        QCOMPARE(describedAs(led), i == lit ? litWords : QStringLiteral("off"));
    }
}

void TestFrmVarelto::aFourLineWiringShowsFourIndicatorsInTheSameFrame_data()
{
    QTest::addColumn<QString>("script"); // '<' clicks the left arrow, 't' is a tick
    QTest::addColumn<int>("lines");      // the byte on the lines, which the indicators mirror
    QTest::addColumn<QString>("blueWords");

    // unipolar-half: 1, 3, 2, 6, 4, 12, 8, 9.
    QTest::newRow("after start-up: line 0 alone") << "" << 1 << "off";
    QTest::newRow("two lines on: red and yellow") << "t" << 3 << "off";
    QTest::newRow("one step back: red and blue") << "<t" << 9 << "lit (blue)";
    QTest::newRow("two steps back: blue alone") << "<tt" << 8 << "lit (blue)";
}

// The same window round four indicators: evenly along the row the three stand on, in
// Frame1, the fourth blue; each lit exactly while its line is on.
void TestFrmVarelto::aFourLineWiringShowsFourIndicatorsInTheSameFrame()
{
    QFETCH(QString, script);
    QFETCH(int, lines);
    QFETCH(QString, blueWords);

    Panel three;
    RecordingPort port;
    frmVarelto w(port, nullptr, TickTimer::Delivery::EventThread, wirings::unipolarHalf());
    w.show();
    for (const QChar c : script) {
        if (c == QLatin1Char('<'))
            QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdIzq")), Qt::LeftButton);
        else
            emit w.timer().Timer();
    }
    QCOMPARE(int(port.bytes.back()), lines);

    // Nothing else moves: the window's size and every other control as with three.
    QCOMPARE(w.size(), three.w.size());
    for (const char *name : {"Frame1", "Frame2", "Frame3", "Label1", "Label2", "cmdIzq", "cmdDer", "cmdMas", "cmdMen"})
        QCOMPARE(w.findChild<QWidget *>(QLatin1String(name))->geometry(),
                 three.w.findChild<QWidget *>(QLatin1String(name))->geometry());

    const auto *frame = w.findChild<QGroupBox *>(QStringLiteral("Frame1"));
    QVERIFY(!w.findChild<Led *>(QStringLiteral("Leds4")));
    const QImage img = w.grab().toImage();
    const std::array<ColourNumber, 4> lineColour{colour::kRed, colour::kYellow, colour::kGreen, colour::kBlue};
    std::vector<int> lefts;
    for (int i = 0; i < 4; ++i) {
        const auto *led = w.findChild<Led *>(QStringLiteral("Leds%1").arg(i));
        QVERIFY(led);
        QCOMPARE(led->parentWidget(), frame);
        QVERIFY(frame->rect().contains(led->geometry()));
        // On the row of the three: same top and height, a whole circle each.
        QCOMPARE(led->y(), three.led(0)->y());
        QCOMPARE(led->height(), three.led(0)->height());
        QVERIFY(led->width() >= led->height());
        lefts.push_back(led->x());

        const bool on = ((lines >> i) & 1) != 0;
        const QPointF middle = led->mapTo(&w, QPointF(led->width() / 2.0, led->height() / 2.0));
        QCOMPARE(pixel(img, middle), toQColor(on ? lineColour[std::size_t(i)] : colour::kGrey));
        QCOMPARE(led->accessibleName(), QStringLiteral("Phase %1").arg(i + 1));
    }
    QCOMPARE(describedAs(w.findChild<Led *>(QStringLiteral("Leds3"))), blueWords);
    // Evenly spaced, within a pixel, apart from each other, on the span of the three.
    const int gap = lefts[1] - lefts[0];
    QVERIFY(gap > three.led(0)->height());
    for (std::size_t i = 1; i < lefts.size(); ++i)
        QVERIFY2(std::abs(lefts[i] - lefts[i - 1] - gap) <= 1, qPrintable(QString::number(lefts[i])));
    QVERIFY(lefts.front() >= three.led(0)->x());
    QVERIFY(lefts.back() + w.findChild<Led *>(QStringLiteral("Leds3"))->width()
            <= three.led(2)->x() + three.led(2)->width());
}

namespace {

// Dark pixels of a widget as drawn, and their mean run along a row: how wide a stroke is.
struct Ink
{
    int dark = 0;
    double strokeWidth = 0;
};

Ink inkOf(QWidget *w)
{
    const QImage img = w->grab().toImage();
    Ink ink;
    int runs = 0;
    for (int y = 0; y < img.height(); ++y) {
        bool inRun = false;
        for (int x = 0; x < img.width(); ++x) {
            const bool dark = qGray(img.pixel(x, y)) < 128;
            ink.dark += dark;
            runs += dark && !inRun;
            inRun = dark;
        }
    }
    ink.strokeWidth = runs ? double(ink.dark) / runs : 0;
    return ink;
}

} // namespace

void TestFrmVarelto::labelsAreDrawnHeavierThanRegular_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Sentido de giro") << "Label1";
    QTest::newRow("Velocidad") << "Label2";
}

// Whatever family stands in, a bold label must look bold: its strokes visibly heavier
// than the same text in the same family's regular face, drawn the same way.  (A bold
// face whose outlines are regular, as fonts-wine's tahomabd.ttf, reports bold and draws
// one dark pixel more in two hundred.)
void TestFrmVarelto::labelsAreDrawnHeavierThanRegular()
{
    QFETCH(QString, name);

    Panel p;
    p.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.w));
    auto *label = p.child<QLabel>(name);
    QVERIFY(label);

    QLabel regular(label->text(), label->parentWidget());
    regular.setGeometry(label->geometry());
    regular.setAlignment(label->alignment());
    QFont face = label->font();
    face.setWeight(QFont::Normal);
    regular.setFont(face);
    regular.show();

    const Ink bold = inkOf(label);
    const Ink plain = inkOf(&regular);
    const QString seen = QStringLiteral("%1 bold: %2 dark pixels, strokes %3 px; regular: %4, %5 px")
                             .arg(fonts::drawnFamily(label->font()))
                             .arg(bold.dark).arg(bold.strokeWidth, 0, 'f', 2)
                             .arg(plain.dark).arg(plain.strokeWidth, 0, 'f', 2);
    qInfo("%s", qPrintable(seen));
    // DejaVu Sans Bold draws about a third more ink than its regular face, the emboldened
    // stand-in half as much again at 13 px and a quarter more at 26 px.
    QVERIFY2(plain.dark > 0, qPrintable(seen));
    QVERIFY2(bold.dark >= plain.dark * 1.15, qPrintable(seen));
    QVERIFY2(bold.strokeWidth >= plain.strokeWidth * 1.15, qPrintable(seen));
}

void TestFrmVarelto::captionTellsWhetherTheMotorIsDriven_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("access");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("caption");

    using A = PortStatus::Access;
    const struct
    {
        const char *name;
        A access;
        bool failed;
        const char *en;
        const char *es;
    } rows[] = {
        {"not bound yet", A::Unbound, false, "Varelto", "Varelto"},
        {"ppdev device", A::Device, false, "Varelto - driving", "Varelto - conectado"},
        {"direct I/O", A::DirectIo, false, "Varelto - driving", "Varelto - conectado"},
        {"simulated", A::Simulated, false, "Varelto - simulated", "Varelto - simulado"},
        {"device failed", A::Device, true, "Varelto - port error", "Varelto - error"},
        {"direct I/O failed", A::DirectIo, true, "Varelto - port error", "Varelto - error"},
    };
    for (const auto &r : rows) {
        QTest::addRow("en: %s", r.name) << "en" << int(r.access) << r.failed << r.en;
        QTest::addRow("es: %s", r.name) << "es" << int(r.access) << r.failed << r.es;
    }
}

void TestFrmVarelto::captionTellsWhetherTheMotorIsDriven()
{
    QFETCH(QString, language);
    QFETCH(int, access);
    QFETCH(bool, failed);
    QFETCH(QString, caption);

    i18n::load(language);
    i18n::install();
    auto english = qScopeGuard([] { i18n::load(QStringLiteral("en")); });

    PortStatus s;
    s.access = PortStatus::Access(access);
    s.failed = failed;
    s.where = "/dev/parport0 (0x378)";
    s.line = "the port layer's line";

    Panel p;
    p.w.showPortStatus(s);
    QCOMPARE(p.w.windowTitle(), caption);
    // Room for it beside the icon and the buttons in a 261-pixel title bar.
    QVERIFY2(caption.size() <= 20, qPrintable(caption));
}

// The full line is over the indicators, which mirror the port, and nowhere else: a
// tooltip on the window or a button pops up over the control the pointer rests on.
void TestFrmVarelto::onlyTheIndicatorsCarryTheFullLine()
{
    PortStatus s;
    s.access = PortStatus::Access::Simulated;
    s.line = "Simulated port: no parallel-port support loaded";
    s.note = ", real-time priority 20";

    Panel p;
    p.w.showPortStatus(s);
    p.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.w));

    auto *frame = p.child<QWidget>(QStringLiteral("Frame1"));
    QCOMPARE(frame->toolTip(), statusLine(s));
    QVERIFY(frame->toolTip().endsWith(QLatin1String(", real-time priority 20")));
    QStringList others;
    for (auto *w : p.w.findChildren<QWidget *>()) {
        if (w != frame && !w->toolTip().isEmpty())
            others << w->objectName();
    }
    if (!p.w.toolTip().isEmpty())
        others << p.w.objectName();
    QVERIFY2(others.isEmpty(), qPrintable(others.join(QLatin1String(", "))));

    // Over an indicator the frame's tooltip is the one that shows, below the window,
    // where it covers none of the controls.
    QHelpEvent over(QEvent::ToolTip, QPoint(12, 9), p.led(1)->mapToGlobal(QPoint(12, 9)));
    QCoreApplication::sendEvent(p.led(1), &over);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), statusLine(s));
    QWidget *tip = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("QTipLabel") && w->isVisible())
            tip = w;
    }
    QVERIFY(tip);
    // Where the screen leaves room below the window (at scale 2 the offscreen screen is
    // smaller than the panel's place), the tooltip is below it.
    const QRect screen = tip->screen()->geometry();
    if (screen.bottom() - p.w.geometry().bottom() > tip->height() + 40) {
        QVERIFY2(tip->geometry().top() > p.w.geometry().bottom(),
                 qPrintable(QStringLiteral("tooltip at %1, %2; the window's bottom at %3")
                                .arg(tip->x()).arg(tip->y()).arg(p.w.geometry().bottom())));
    }
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());

    // Over any button none does.
    for (const char *name : {"cmdIzq", "cmdDer", "cmdMas", "cmdMen"}) {
        auto *b = p.button(name);
        const QPoint middle = b->rect().center();
        QHelpEvent overButton(QEvent::ToolTip, middle, b->mapToGlobal(middle));
        QCoreApplication::sendEvent(b, &overButton);
        QTest::qWait(20);
        QVERIFY2(!QToolTip::isVisible(), name);
    }
}

QTEST_MAIN(TestFrmVarelto)
#include "tst_frmvarelto.moc"
