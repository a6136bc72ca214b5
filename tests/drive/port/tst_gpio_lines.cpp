// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <bit>
#include <functional>

#include "drive_recorder.h"
#include "parallel_port.h"
#include "phase_ring.h"
#include "port_witness.h"
#include "scripted_port_system.h"
#include "start_up.h"
#include "wirings.h"

using Machine = std::function<void(ScriptedPortSystem &)>;
Q_DECLARE_METATYPE(Machine)
Q_DECLARE_METATYPE(PortStatus::Access)
Q_DECLARE_METATYPE(PortChoice)

namespace {

constexpr std::int16_t kPort = 888;
const std::string kAdapter = "/dev/gpiochip0";

PortChoice lines(const char *chip, const char *a, const char *b, const char *c)
{
    return PortChoice::gpioLines(chip, {a, b, c});
}

PortChoice adapterLines()
{
    return lines("cp2112_gpio", "0", "1", "2");
}

// The request's three lines as levels, bit i for the line of byte 1 << i.
int highLines(std::uint8_t levels)
{
    return std::popcount(static_cast<unsigned>(levels));
}

} // namespace

// Three GPIO lines behind the same Out32 as the parallel port: bound from the user's
// choice against a scripted machine (a USB adapter and a Raspberry Pi's header), stepped
// one winding at a time, given back, and taken again when the adapter comes back.
class TestGpioLines : public QObject
{
    Q_OBJECT

private slots:
    void bindsTheChosenLines_data();
    void bindsTheChosenLines();
    void neverTwoWindingsAtOnce_data();
    void neverTwoWindingsAtOnce();
    void noWiringEverPutsAnUnsafeValueBetweenTwoStates_data();
    void noWiringEverPutsAnUnsafeValueBetweenTwoStates();
    void releaseClearsAllThreeAndHoldWritesNothing();
    void anAdapterPulledOutIsTakenBackWithTheCurrentPhase();
    void aLineTurnedBackIntoAnInputIsRequestedAgain();
    void noParallelPortNamesTheGpioChips();
};

void TestGpioLines::bindsTheChosenLines_data()
{
    QTest::addColumn<Machine>("machine");
    QTest::addColumn<PortChoice>("choice");
    QTest::addColumn<PortStatus::Access>("access");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("retried"); // whether the panel keeps looking

    using A = PortStatus::Access;
    const Machine desktop = [](ScriptedPortSystem &m) { m.describeTwoPortDesktop(); };
    const QString simulated = "Simulated port: ";

    QTest::newRow("adapter by label")
        << desktop << adapterLines() << A::Device << "Driving gpiochip0 [cp2112_gpio] lines 0, 1, 2" << false;
    QTest::newRow("adapter by device")
        << desktop << lines("/dev/gpiochip0", "5", "6", "7") << A::Device
        << "Driving gpiochip0 [cp2112_gpio] lines 5, 6, 7" << false;
    QTest::newRow("header lines by name")
        << desktop << lines("pinctrl-bcm2835", "GPIO17", "GPIO27", "GPIO22") << A::Device
        << "Driving gpiochip1 [pinctrl-bcm2835] lines 17, 27, 22" << false;
    QTest::newRow("adapter not plugged in")
        << desktop << lines("mcp2221_gpio", "0", "1", "2") << A::Simulated
        << simulated + "no GPIO chip mcp2221_gpio; plug the adapter in (varelto --list-ports shows the chips there are)"
        << true;
    QTest::newRow("chip node not there yet")
        << desktop << lines("/dev/gpiochip4", "0", "1", "2") << A::Simulated
        << simulated + "no GPIO chip /dev/gpiochip4; plug the adapter in (varelto --list-ports shows the chips there are)"
        << true;
    QTest::newRow("a line past the chip's")
        << desktop << lines("cp2112_gpio", "0", "1", "8") << A::Simulated
        << simulated + "gpiochip0 [cp2112_gpio] has no line 8 (it has 8 lines, 0 to 7); varelto --list-ports shows them"
        << false;
    QTest::newRow("a name the chip lacks")
        << desktop << lines("pinctrl-bcm2835", "GPIO17", "GPIO99", "GPIO22") << A::Simulated
        << simulated + "gpiochip1 [pinctrl-bcm2835] has no line GPIO99 (it has 54 lines, 0 to 53); "
                       "varelto --list-ports shows them"
        << false;
    // The kernel would refuse the request as if another program held the line.
    QTest::newRow("one line by offset and by name")
        << desktop << lines("pinctrl-bcm2835", "17", "GPIO17", "22") << A::Simulated
        << simulated + "line 17 of gpiochip1 [pinctrl-bcm2835] is named twice (17 and GPIO17); name each line once"
        << false;
    QTest::newRow("a line used by another")
        << Machine([](ScriptedPortSystem &m) {
               m.describeTwoPortDesktop();
               m.useLine(kAdapter, 1, "gpio-leds");
           })
        << adapterLines() << A::Simulated
        << simulated + "lines of gpiochip0 [cp2112_gpio] are in use by gpio-leds (line 1); close it or choose other lines"
        << true;
    QTest::newRow("chip not the user's")
        << Machine([](ScriptedPortSystem &m) {
               m.describeTwoPortDesktop();
               m.chipOpenErrors[kAdapter] = -EACCES;
           })
        << lines("/dev/gpiochip0", "0", "1", "2") << A::Simulated
        << simulated + "permission denied on /dev/gpiochip0; give your user the GPIO chips (group gpio, "
                       "see man varelto), then log in again"
        << true;
    QTest::newRow("label on a chip not the user's")
        << Machine([](ScriptedPortSystem &m) {
               m.describeTwoPortDesktop();
               m.chipOpenErrors[kAdapter] = -EACCES;
           })
        << adapterLines() << A::Simulated
        << simulated + "permission denied on cp2112_gpio; give your user the GPIO chips (group gpio, "
                       "see man varelto), then log in again"
        << true;
    QTest::newRow("a parallel port's node")
        << desktop << lines("/dev/parport0", "0", "1", "2") << A::Simulated
        << simulated + "/dev/parport0 is not a GPIO chip; nothing was written to it" << false;
}

void TestGpioLines::bindsTheChosenLines()
{
    QFETCH(Machine, machine);
    QFETCH(PortChoice, choice);
    QFETCH(PortStatus::Access, access);
    QFETCH(QString, line);
    QFETCH(bool, retried);

    ScriptedPortSystem sys;
    machine(sys);
    {
        ParallelPort port(sys, choice);
        port.Out32(kPort, 1);
        PortWitness w;
        w.take(port);

        QCOMPARE(port.status().access, access);
        QCOMPARE(QString::fromStdString(port.status().line.english()), line);
        QCOMPARE(w.told, std::vector<std::string>{port.status().englishLine()});
        QCOMPARE(port.waitingForPort(), retried);
        if (access == PortStatus::Access::Device) {
            QCOMPARE(sys.lineRequests.size(), std::size_t(1));
            QVERIFY(QString::fromStdString(sys.lineRequests.front()).endsWith(" as varelto"));
            QCOMPARE(sys.lineLevels, (std::vector<std::uint8_t>{0b000, 0b001})); // requested low, then D0
        } else {
            QVERIFY(sys.lineSets.empty());
            QCOMPARE(sys.openFds.size(), std::size_t(0)); // what was opened to look is closed
        }
    }
    QVERIFY2(sys.openFds.empty(), "the lines and the chip are given back with the port");
    for (const auto &[path, chip] : sys.chips)
        QVERIFY(chip.consumers.empty() || path == kAdapter);
}

void TestGpioLines::neverTwoWindingsAtOnce_data()
{
    QTest::addColumn<int>("sense");
    QTest::addColumn<std::vector<std::uint8_t>>("phases"); // the lit line after each step
    QTest::newRow("forward") << 1 << std::vector<std::uint8_t>{0b010, 0b100, 0b001, 0b010, 0b100, 0b001};
    QTest::newRow("backward") << 2 << std::vector<std::uint8_t>{0b100, 0b010, 0b001, 0b100, 0b010, 0b001};
}

// Each step clears the lit line before it sets the next: the driver writes lines one by
// one, and a set of both in one call would briefly energise two windings.
void TestGpioLines::neverTwoWindingsAtOnce()
{
    QFETCH(int, sense);
    QFETCH(std::vector<std::uint8_t>, phases);

    ScriptedPortSystem sys;
    sys.describeTwoPortDesktop();
    DriveRecorder rec;
    ParallelPort port(sys, adapterLines());
    PhaseRing ring(rec, port);
    startUp(ring, rec);
    ring.Sentido = static_cast<std::int16_t>(sense);
    const std::size_t atStart = sys.lineLevels.size();

    std::vector<std::uint8_t> after;
    for (std::size_t i = 0; i < phases.size(); ++i) {
        tick(ring);
        after.push_back(sys.lineLevels.back());
    }
    QCOMPARE(after, phases);
    for (const auto levels : sys.lineLevels)
        QVERIFY2(highLines(levels) <= 1, "two windings on at once");
    // Two calls a step: the old line off, then the new one on.
    QCOMPARE(sys.lineLevels.size() - atStart, 2 * phases.size());
    QCOMPARE(sys.lineSets.front(), std::string("set 001/001")); // start-up: D0 alone
    QVERIFY(!port.status().failed);
}

void TestGpioLines::noWiringEverPutsAnUnsafeValueBetweenTwoStates_data()
{
    QTest::addColumn<QString>("wiring");
    QTest::addColumn<int>("sense");
    for (const Wiring &w : wirings::kAll) {
        const QString name = QString::fromUtf8(w.name().data(), qsizetype(w.name().size()));
        QTest::addRow("%s forward", qPrintable(name)) << name << int(PhaseRing::kForward);
        QTest::addRow("%s backward", qPrintable(name)) << name << int(PhaseRing::kBackward);
    }
}

// From start-up round the whole ring: every value the lines may pass through on the way
// from one state to the next.  A driver without a multi-line set writes the lines of one
// call one at a time, in whatever order it likes, so every part of each call's mask is
// tried.  None may energise a line neither state has, drop one both have, or put a set
// of lines the wiring keeps apart on together.  The panel's end then puts every line off.
void TestGpioLines::noWiringEverPutsAnUnsafeValueBetweenTwoStates()
{
    QFETCH(QString, wiring);
    QFETCH(int, sense);
    const Wiring w = *wirings::named(wiring.toStdString());

    ScriptedPortSystem sys;
    sys.describeTwoPortDesktop();
    std::vector<std::string> offsets;
    for (std::size_t i = 0; i < w.lineCount(); ++i)
        offsets.push_back(std::to_string(i));
    DriveRecorder rec;
    ParallelPort port(sys, PortChoice::gpioLines("cp2112_gpio", offsets), w);
    PhaseRing ring(rec, port, w);

    std::size_t checked = 0;
    const auto stepChecked = [&](const std::function<void()> &step) {
        const std::size_t first = sys.lineWrites.size();
        const unsigned from = sys.lineWrites.empty() ? 0u : unsigned(sys.lineLevels.back());
        step();
        const unsigned to = sys.lineLevels.back();
        QVERIFY(w.isState(static_cast<LineSet>(to)));
        for (std::size_t c = first; c < sys.lineWrites.size(); ++c) {
            const auto &call = sys.lineWrites[c];
            // Every subset of the call's lines written, the rest not yet.
            for (std::uint64_t part = call.mask;; part = (part - 1) & call.mask) {
                const auto value = static_cast<unsigned>((call.before & ~part) | (call.values & part));
                const QByteArray where = QStringLiteral("%1 -> %2 passes %3").arg(from).arg(to).arg(value).toLatin1();
                QVERIFY2((value & ~(from | to)) == 0, where.constData());
                QVERIFY2((from & to & ~value) == 0, where.constData());
                QVERIFY2(w.keepsApart(static_cast<LineSet>(value)), where.constData());
                ++checked;
                if (part == 0)
                    break;
            }
        }
    };

    stepChecked([&] { startUp(ring, rec); });
    QCOMPARE(int(sys.lineLevels.back()), int(w.state(0)));
    ring.Sentido = static_cast<std::int16_t>(sense);
    for (std::size_t i = 0; i <= w.stateCount(); ++i)
        stepChecked([&] { tick(ring); });
    QVERIFY(checked > 0);
    QVERIFY(!port.status().failed);

    // --on-exit release: every line off, whatever the wiring.
    port.close(ParallelPort::OnExit::Release);
    QCOMPARE(int(sys.lineLevels.back()), int(Wiring::kRelease));
}

void TestGpioLines::releaseClearsAllThreeAndHoldWritesNothing()
{
    for (const bool release : {true, false}) {
        ScriptedPortSystem sys;
        sys.describeTwoPortDesktop();
        {
            ParallelPort port(sys, adapterLines());
            port.Out32(kPort, 1);
            port.Out32(kPort, 2);
            port.close(release ? ParallelPort::OnExit::Release : ParallelPort::OnExit::Hold);
        }
        QCOMPARE(sys.lineLevels.back(), std::uint8_t(release ? 0b000 : 0b010));
        QVERIFY(sys.openFds.empty());
    }
}

void TestGpioLines::anAdapterPulledOutIsTakenBackWithTheCurrentPhase()
{
    ScriptedPortSystem sys;
    sys.describeTwoPortDesktop();
    DriveRecorder rec;
    ParallelPort port(sys, adapterLines());
    PortWitness w;
    PhaseRing ring(rec, port);
    startUp(ring, rec);
    tick(ring);
    w.take(port);
    QVERIFY(!port.waitingForPort());

    sys.unplug(kAdapter);
    tick(ring);
    tick(ring);
    w.take(port);
    QVERIFY(port.status().failed);
    QCOMPARE(port.status().line.english(),
             std::string("Writing to gpiochip0 [cp2112_gpio] lines 0, 1, 2 failed: No such device; "
                         "the indicators go on, the motor may not"));
    QVERIFY(port.waitingForPort());
    QVERIFY(!port.retry()); // still out: the caption keeps saying why
    QVERIFY(port.status().failed);

    sys.plugBackIn(kAdapter);
    tick(ring); // steps go on meanwhile; the panel knows which phase the motor should show
    QVERIFY(port.retry());
    w.take(port);
    QVERIFY(!port.status().failed);
    QCOMPARE(sys.lineRequests.size(), std::size_t(2));
    const std::uint8_t lit = std::uint8_t(1u << ring.Posicion.load());
    QCOMPARE(sys.lineLevels.back(), lit);
    tick(ring);
    QCOMPARE(highLines(sys.lineLevels.back()), 1);
    QCOMPARE(w.told.back(), std::string("Driving gpiochip0 [cp2112_gpio] lines 0, 1, 2"));
}

// hid-mcp2221 in Linux 6.1 refuses a set (EPERM) after anything asked a line's direction.
void TestGpioLines::aLineTurnedBackIntoAnInputIsRequestedAgain()
{
    ScriptedPortSystem sys;
    sys.describeTwoPortDesktop();
    sys.lineSetErrorsAt = {{2, -EPERM}};
    ParallelPort port(sys, adapterLines());
    for (const std::uint8_t b : {std::uint8_t(1), std::uint8_t(2), std::uint8_t(4), std::uint8_t(1)})
        port.Out32(kPort, b);

    QVERIFY(!port.status().failed);
    QCOMPARE(sys.lineRequests.size(), std::size_t(2));
    QCOMPARE(sys.lineLevels.back(), std::uint8_t(0b001));
    for (const auto levels : sys.lineLevels)
        QVERIFY(highLines(levels) <= 1);
}

void TestGpioLines::noParallelPortNamesTheGpioChips()
{
    ScriptedPortSystem sys;
    sys.iopermResult = -EPERM;
    sys.addChip(0, "cp2112_gpio", 8);
    ParallelPort port(sys);
    port.Out32(kPort, 1);
    QCOMPARE(port.status().line.english(),
             std::string("Simulated port: no parallel-port support loaded; load it with sudo modprobe -a parport_pc "
                         "ppdev; GPIO chips found: gpiochip0 [cp2112_gpio] with 8 lines: start with varelto --port "
                         "cp2112_gpio:L0,L1,L2 giving the three lines the motor is wired to"));
    QVERIFY(sys.lineRequests.empty()); // named, never requested
}

QTEST_GUILESS_MAIN(TestGpioLines)
#include "tst_gpio_lines.moc"
