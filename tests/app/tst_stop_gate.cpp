// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include <unistd.h>

#include "exit_signals.h"
#include "frmvarelto.h"
#include "parallel_port.h"
#include "scripted_port_system.h"
#include "stop_gate.h"

using namespace std::chrono_literals;

namespace {

constexpr std::int16_t kPort = 888;
// Stands for the gate closed directly in the table below, where the rest are signals.
constexpr int kGateClosed = 0;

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

// Waits as a window's thread that is busy elsewhere (a stalled display) does: running no
// event loop.  Whether `flag` was set within `within`.
bool setWithin(const std::atomic<bool> &flag, std::chrono::milliseconds within)
{
    const auto until = std::chrono::steady_clock::now() + within;
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Clicks `+` until the steps come every 20 ms, the shortest period.
void fastest(frmVarelto &w)
{
    auto *cmdMas = w.findChild<QPushButton *>(QStringLiteral("cmdMas"));
    for (int i = 0; i < 250 && w.timer().Interval() > 20; ++i)
        QTest::mouseClick(cmdMas, Qt::LeftButton);
}

// The signal watcher as the running panel has it, halting the panel's timer and closing
// its gate; `stopped` is set once it has done both.
void watchSignals(std::optional<ExitSignals> &watcher, StopGate &gate, TickTimer &timer, std::atomic<bool> &stopped)
{
    watcher.emplace();
    QVERIFY(watcher->startWatcher());
    watcher->attach(&gate);
    watcher->attach(&timer);
    QObject::connect(&*watcher, &ExitSignals::requested, [&stopped](int) { stopped.store(true); });
}

} // namespace

// What reaches the port around a stop: the gate a signal closes from its own thread.
class TestStopGate : public QObject
{
    Q_OBJECT

private slots:
    void bytesAroundTheStop_data();
    void bytesAroundTheStop();
    void aStopDuringASlowBindingWritesOnlyTheExitByte_data();
    void aStopDuringASlowBindingWritesOnlyTheExitByte();
    void aSignalDuringTheFirstBindingEndsThePanelInTime_data();
    void aSignalDuringTheFirstBindingEndsThePanelInTime();
    void aRetryAfterTheStopBindsNothing();
    void stepsOnAnotherThreadEndBeforeTheExitByte();
};

void TestStopGate::bytesAroundTheStop_data()
{
    QTest::addColumn<int>("stoppedBy"); // kGateClosed, or the signal raised
    QTest::addColumn<bool>("stepping"); // the panel was stepping; else not yet shown
    QTest::addColumn<bool>("release");

    const std::pair<int, const char *> stoppers[] = {
        {kGateClosed, "gate closed"}, {SIGTERM, "TERM"}, {SIGINT, "INT"}, {SIGHUP, "HUP"}, {SIGQUIT, "QUIT"}};
    for (const auto &[stopper, name] : stoppers) {
        for (const bool stepping : {true, false}) {
            for (const bool release : {true, false}) {
                QTest::addRow("%s, %s, %s", name, stepping ? "while stepping" : "before start-up",
                              release ? "release" : "hold")
                    << stopper << stepping << release;
            }
        }
    }
}

// The running panel stopped while its window's thread is busy elsewhere: within 500 ms
// the exit byte is the port's last (0 on release; on hold the last phase stays), and
// nothing reaches the port after it, neither a step nor what the window's thread does
// once it comes back.  Stopped before start-up, the port is never bound.
void TestStopGate::bytesAroundTheStop()
{
    QFETCH(int, stoppedBy);
    QFETCH(bool, stepping);
    QFETCH(bool, release);

    ScriptedPortSystem machine;
    freePortAt888(machine);
    ParallelPort port(machine);
    StopGate gate(port, release);
    frmVarelto window(gate, nullptr, TickTimer::Delivery::OwnThread);
    std::atomic<int> ticks{0};
    connect(&window.timer(), &TickTimer::Timer, &window, [&ticks] { ++ticks; }, Qt::DirectConnection);
    std::atomic<bool> stopped{false};
    std::optional<ExitSignals> watcher;
    if (stoppedBy != kGateClosed) {
        watchSignals(watcher, gate, window.timer(), stopped);
        if (QTest::currentTestFailed())
            return;
    }
    if (stepping) {
        window.show();
        fastest(window);
        const int before = ticks.load();
        QTRY_VERIFY2_WITH_TIMEOUT(ticks.load() >= before + 3, "the panel does not step", 5000);
    }

    // From here the window's thread runs no event loop until the stop is checked.
    std::thread closer;
    if (stoppedBy == kGateClosed) {
        closer = std::thread([&] {
            gate.close();
            stopped.store(true);
        });
    } else {
        QCOMPARE(::kill(::getpid(), stoppedBy), 0);
    }
    const bool inTime = setWithin(stopped, 500ms);
    if (closer.joinable())
        closer.join();
    QVERIFY2(inTime, "the stop did not end within 500 ms while the window's thread was busy");

    const Bytes atStop = machine.dataRegister;
    if (!stepping) {
        QVERIFY2(atStop.empty(), "a byte reached the port before start-up");
    } else if (release) {
        QVERIFY2(!atStop.empty() && atStop.back() == 0, "release: 0 is not the last byte on the port");
        QCOMPARE(std::count(atStop.begin(), atStop.end(), 0), 1);
    } else {
        QVERIFY2(!atStop.empty() && atStop.back() != 0, "hold: the last phase is not the last byte on the port");
        QCOMPARE(std::count(atStop.begin(), atStop.end(), 0), 0);
    }
    // Ten of the fastest periods, the window's thread still busy: no step reaches the port.
    std::this_thread::sleep_for(200ms);
    QVERIFY2(machine.dataRegister == atStop, "a step reached the port after the stop");
    watcher.reset(); // within its grace, which would end this process

    // The window's thread comes back and does what it still may: a late start-up, a
    // step's byte, a retry, the close at the end of the run.
    if (!stepping)
        window.show();
    gate.Out32(kPort, 2);
    gate.retry();
    QTest::qWait(100);
    gate.close();
    QVERIFY2(machine.dataRegister == atStop, "a byte reached the port after the stop");
    QCOMPARE(opened(machine), stepping);
}

void TestStopGate::aStopDuringASlowBindingWritesOnlyTheExitByte_data()
{
    QTest::addColumn<bool>("again"); // a retry's binding; else the first
    QTest::addColumn<bool>("release");
    QTest::addColumn<Bytes>("written");

    QTest::newRow("first binding, release") << false << true << Bytes{0};
    QTest::newRow("first binding, hold") << false << false << Bytes{};
    QTest::newRow("retry, release") << true << true << Bytes{0};
    QTest::newRow("retry, hold") << true << false << Bytes{};
}

// A USB adapter that takes seconds to be opened: the stop comes meanwhile.  It ends without
// waiting for the device, and the device, once open, gets the exit state, never the phase.
void TestStopGate::aStopDuringASlowBindingWritesOnlyTheExitByte()
{
    QFETCH(bool, again);
    QFETCH(bool, release);
    QFETCH(Bytes, written);

    ScriptedPortSystem machine;
    freePortAt888(machine);
    ParallelPort port(machine);
    StopGate gate(port, release);
    if (again) {
        machine.claimError = -ENXIO; // held by another program: the panel waits for it
        gate.Out32(kPort, 1);
        QVERIFY(gate.waitingForPort());
        machine.claimError = 0; // let go
    }

    machine.stallOpens();
    std::thread binder([&] {
        if (again)
            gate.retry();
        else
            gate.Out32(kPort, 1);
    });
    const bool stalled = machine.openStalled(2s);
    std::atomic<bool> closed{false};
    std::thread stopper([&] {
        gate.close();
        closed.store(true);
    });
    const bool closedInTime = setWithin(closed, 2s);
    machine.letOpensGo();
    binder.join();
    stopper.join();
    QVERIFY2(stalled, "the binding never opened the device");
    QVERIFY2(closedInTime, "the stop waited for the binding");

    gate.Out32(kPort, 2); // a step that comes late
    QCOMPARE(machine.dataRegister, written);
}

void TestStopGate::aSignalDuringTheFirstBindingEndsThePanelInTime_data()
{
    QTest::addColumn<bool>("release");
    QTest::addColumn<Bytes>("written");

    QTest::newRow("release") << true << Bytes{0};
    QTest::newRow("hold") << false << Bytes{};
}

// The start-up byte binds the port while start-up holds the ticks back; the device takes
// its time.  A signal then stops the motor within the watcher's grace, so the panel ends
// within it, and the device, once open, gets only the exit state.
void TestStopGate::aSignalDuringTheFirstBindingEndsThePanelInTime()
{
    QFETCH(bool, release);
    QFETCH(Bytes, written);

    ScriptedPortSystem machine;
    freePortAt888(machine);
    machine.stallOpens();
    ParallelPort port(machine);
    StopGate gate(port, release);
    frmVarelto window(gate, nullptr, TickTimer::Delivery::OwnThread);
    std::atomic<int> ticks{0};
    connect(&window.timer(), &TickTimer::Timer, &window, [&ticks] { ++ticks; }, Qt::DirectConnection);
    std::atomic<bool> stopped{false};
    std::optional<ExitSignals> watcher;
    watchSignals(watcher, gate, window.timer(), stopped);
    if (QTest::currentTestFailed())
        return;

    std::atomic<bool> stalled{false};
    std::atomic<bool> inTime{false};
    std::thread signaller([&] {
        if (machine.openStalled(2s)) {
            stalled.store(true);
            ::kill(::getpid(), SIGTERM);
            inTime.store(setWithin(stopped, ExitSignals::kGrace));
        }
        machine.letOpensGo();
    });
    window.show(); // start-up, and the binding in its byte
    signaller.join();
    std::this_thread::sleep_for(100ms); // five of the fastest periods for a step to come
    watcher.reset();                    // within its grace, which would end this process
    QVERIFY2(stalled.load(), "start-up never opened the device");
    QVERIFY2(inTime.load(), "the stop waited for start-up's binding: the panel would not end within the grace");
    QCOMPARE(ticks.load(), 0);
    QCOMPARE(machine.dataRegister, written);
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

QTEST_MAIN(TestStopGate)
#include "tst_stop_gate.moc"
