// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <atomic>
#include <thread>

#include "parallel_port.h"
#include "scripted_port_system.h"
#include "stop_gate.h"

namespace {

constexpr std::int16_t kPort = 888;

using Bytes = std::vector<std::uint8_t>;

void freePortAt888(ScriptedPortSystem &m)
{
    m.loadParportPc();
    m.addPort(0, 888);
}

bool opened(const ScriptedPortSystem &m)
{
    return std::any_of(m.calls.begin(), m.calls.end(), [](const std::string &c) { return c.starts_with("open"); });
}

} // namespace

// What reaches the port around a stop: the gate a signal closes from its own thread.
class TestStopGate : public QObject
{
    Q_OBJECT

private slots:
    void bytesAroundTheStop_data();
    void bytesAroundTheStop();
    void aRetryAfterTheStopBindsNothing();
    void stepsOnAnotherThreadEndBeforeTheExitByte();
};

void TestStopGate::bytesAroundTheStop_data()
{
    QTest::addColumn<bool>("startedFirst"); // the start-up byte went out before the stop
    QTest::addColumn<bool>("release");
    QTest::addColumn<Bytes>("written");
    QTest::addColumn<bool>("bound");

    QTest::newRow("stop before start-up, release: never bound") << false << true << Bytes{} << false;
    QTest::newRow("stop before start-up, hold: never bound") << false << false << Bytes{} << false;
    QTest::newRow("stop after start-up, release: 0 last") << true << true << Bytes{1, 0} << true;
    QTest::newRow("stop after start-up, hold: the phase stays") << true << false << Bytes{1} << true;
}

void TestStopGate::bytesAroundTheStop()
{
    QFETCH(bool, startedFirst);
    QFETCH(bool, release);
    QFETCH(Bytes, written);
    QFETCH(bool, bound);

    ScriptedPortSystem machine;
    freePortAt888(machine);
    ParallelPort port(machine);
    StopGate gate(port, release);
    if (startedFirst)
        gate.Out32(kPort, 1);
    gate.close();
    // What the window's thread may still do once it comes back: a step, the start-up
    // byte, the exit byte again.
    gate.Out32(kPort, 2);
    gate.close();

    QCOMPARE(machine.dataRegister, written);
    QCOMPARE(opened(machine), bound);
    QVERIFY(gate.closed());
}

void TestStopGate::aRetryAfterTheStopBindsNothing()
{
    ScriptedPortSystem machine;
    freePortAt888(machine);
    machine.claimError = -ENXIO; // held by another program: the panel waits for it
    ParallelPort port(machine);
    StopGate gate(port, true);
    gate.Out32(kPort, 1);
    QVERIFY(gate.waitingForPort());

    gate.close();
    machine.claimError = 0; // the other program let go
    const auto callsBefore = machine.calls.size();
    QVERIFY(!gate.retry());
    QVERIFY(!gate.waitingForPort());
    QCOMPARE(machine.calls.size(), callsBefore);
    QVERIFY(machine.dataRegister.empty());
}

// The stepping thread writes while the stop closes the gate: once close() returns the
// port holds 0, and no step follows it.
void TestStopGate::stepsOnAnotherThreadEndBeforeTheExitByte()
{
    ScriptedPortSystem machine;
    freePortAt888(machine);
    ParallelPort port(machine);
    StopGate gate(port, true);
    gate.Out32(kPort, 1);

    std::atomic<bool> go{true};
    std::atomic<int> made{0};
    std::thread steps([&] {
        static constexpr std::uint8_t kPhases[] = {2, 4, 1};
        for (std::size_t i = 0; go.load(); ++i) {
            gate.Out32(kPort, kPhases[i % 3]);
            ++made;
        }
    });
    QTRY_VERIFY(made.load() > 100);
    gate.close();
    const Bytes atClose = machine.dataRegister;
    go.store(false);
    steps.join();

    QCOMPARE(machine.dataRegister, atClose);
    QCOMPARE(machine.dataRegister.back(), std::uint8_t{0});
    QCOMPARE(std::count(machine.dataRegister.begin(), machine.dataRegister.end(), 0), 1);
}

QTEST_GUILESS_MAIN(TestStopGate)
#include "tst_stop_gate.moc"
