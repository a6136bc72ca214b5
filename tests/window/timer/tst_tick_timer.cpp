// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "tick_timer.h"

using namespace std::chrono_literals;
using Clock = tick_schedule::Clock; // the clock the timer sleeps on

// The timer in a real event loop.  Bounds are loose on purpose: these tests show that
// ticks come or do not come, and the orderings the rules guarantee (never early, never
// bunched), not how accurate the ticks are; the benchmark measures that.
class TestTickTimer : public QObject
{
    Q_OBJECT

private slots:
    void newTimerHasNoPeriodAndNeverTicks();
    void ticksComeOnePeriodAfterEnablingAndKeepComing();
    void noTicks_data();
    void noTicks();
    void aStallBringsOneStepNotABurst();
    void periodChangedFromTheTickHandler();
    void haltFromAnotherThreadEndsTicksForGood_data();
    void haltFromAnotherThreadEndsTicksForGood();
};

void TestTickTimer::newTimerHasNoPeriodAndNeverTicks()
{
    TickTimer tmr;
    QCOMPARE(tmr.Interval(), 0);
    QVERIFY(tmr.Enabled());
    QSignalSpy ticks(&tmr, &TickTimer::Timer);
    QTest::qWait(150);
    QCOMPARE(ticks.count(), 0);
}

void TestTickTimer::ticksComeOnePeriodAfterEnablingAndKeepComing()
{
    TickTimer tmr;
    std::vector<Clock::time_point> when;
    connect(&tmr, &TickTimer::Timer, [&] { when.push_back(Clock::now()); });

    // As start-up does it: the period on an already enabled timer, later the flag on.
    // Enabling starts the grid afresh, whatever the timer did before.
    tmr.setInterval(60);
    QTest::qWait(100);
    when.clear();
    const auto enabled = Clock::now();
    tmr.setEnabled(true);
    QCOMPARE(tmr.Interval(), 60);

    QTRY_VERIFY_WITH_TIMEOUT(when.size() >= 3, 10000);
    // A deadline on CLOCK_MONOTONIC never fires early: the first tick is a full period
    // after enabling, the next ones later still.
    QVERIFY(when[0] - enabled >= 60ms);
    QVERIFY(when[1] - enabled >= 120ms);
    QVERIFY(when[2] - enabled >= 180ms);
}

void TestTickTimer::noTicks_data()
{
    QTest::addColumn<bool>("stopByPeriod");
    QTest::newRow("period set to 0") << true;
    QTest::newRow("disabled") << false;
}

void TestTickTimer::noTicks()
{
    QFETCH(bool, stopByPeriod);
    TickTimer tmr;
    QSignalSpy ticks(&tmr, &TickTimer::Timer);
    tmr.setInterval(20);
    tmr.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 10000);

    if (stopByPeriod)
        tmr.setInterval(0);
    else
        tmr.setEnabled(false);
    const auto seen = ticks.count();
    QTest::qWait(200);
    QCOMPARE(ticks.count(), seen);
    QCOMPARE(tmr.Enabled(), stopByPeriod);
    QCOMPARE(tmr.Interval(), stopByPeriod ? 0 : 20);
}

// The GUI thread is busy for many periods: when it comes back it makes one step, and
// the next step waits at least half a period, rather than catching up on the missed ones.
void TestTickTimer::aStallBringsOneStepNotABurst()
{
    TickTimer tmr;
    std::vector<Clock::time_point> when;
    connect(&tmr, &TickTimer::Timer, [&] { when.push_back(Clock::now()); });
    tmr.setInterval(20);
    tmr.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(!when.empty(), 10000);

    std::this_thread::sleep_for(300ms); // fifteen periods without an event loop
    const auto before = when.size();
    QTRY_VERIFY_WITH_TIMEOUT(when.size() >= before + 3, 10000);
    for (std::size_t i = before; i < when.size(); ++i)
        QVERIFY2(when[i] - when[i - 1] >= 10ms, qPrintable(QString("ticks %1 and %2 closer than "
                                                               "half a period").arg(i - 1).arg(i)));
}

void TestTickTimer::periodChangedFromTheTickHandler()
{
    TickTimer tmr;
    int ticks = 0;
    connect(&tmr, &TickTimer::Timer, [&] {
        ++ticks;
        tmr.setInterval(tmr.Interval() + 20); // as a click on `-` between two ticks
    });
    tmr.setInterval(20);
    tmr.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 10000);
    QCOMPARE(tmr.Interval(), 20 + 20 * ticks);
}

void TestTickTimer::haltFromAnotherThreadEndsTicksForGood_data()
{
    QTest::addColumn<bool>("ownThread");
    QTest::newRow("ticks on the stepping thread") << true;
    QTest::newRow("ticks on the event thread") << false;
}

// A signal's stop halts the timer from a thread of its own, while steps keep coming; the
// window's later clicks must not bring a step back.
void TestTickTimer::haltFromAnotherThreadEndsTicksForGood()
{
    QFETCH(bool, ownThread);
    TickTimer tmr(ownThread ? TickTimer::Delivery::OwnThread : TickTimer::Delivery::EventThread);
    std::atomic<int> ticks{0};
    std::atomic<bool> halted{false};
    std::atomic<int> afterHalt{0};
    connect(&tmr, &TickTimer::Timer, this, [&] {
        ++ticks;
        if (halted.load())
            ++afterHalt;
    }, Qt::DirectConnection);
    tmr.setInterval(20);
    tmr.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.load() >= 2, 10000);

    std::thread([&] {
        tmr.halt();
        halted.store(true);
    }).join();
    QVERIFY(tmr.halted());
    tmr.setInterval(20);
    tmr.setEnabled(false);
    tmr.setEnabled(true);
    QTest::qWait(200); // ten periods
    QCOMPARE(afterHalt.load(), 0);
}

QTEST_GUILESS_MAIN(TestTickTimer)
#include "tst_tick_timer.moc"
