// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tick_timer.h"

using namespace std::chrono_literals;
using Clock = tick_schedule::Clock; // the clock the timer sleeps on

// The timer in a real event loop, and on its stepping thread.  Bounds are loose on
// purpose: these tests show that ticks come or do not come, and the orderings the rules
// guarantee (never early, never bunched), not how accurate the ticks are; the benchmark
// measures that.
class TestTickTimer : public QObject
{
    Q_OBJECT

private slots:
    void newTimerHasNoPeriodAndNeverTicks();
    void ticksComeOnePeriodAfterEnablingAndKeepComing_data() { bothDeliveries(); }
    void ticksComeOnePeriodAfterEnablingAndKeepComing();
    void noTicks_data();
    void noTicks();
    void aStallBringsOneStepNotABurst_data() { bothDeliveries(); }
    void aStallBringsOneStepNotABurst();
    void periodChangedFromTheTickHandler_data() { bothDeliveries(); }
    void periodChangedFromTheTickHandler();
    void haltFromAnotherThreadEndsTicksForGood_data() { bothDeliveries(); }
    void haltFromAnotherThreadEndsTicksForGood();

private:
    static void bothDeliveries()
    {
        QTest::addColumn<bool>("ownThread");
        QTest::newRow("ticks on the stepping thread") << true;
        QTest::newRow("ticks on the event thread") << false;
    }
};

namespace {

TickTimer::Delivery deliveryFor(bool ownThread)
{
    return ownThread ? TickTimer::Delivery::OwnThread : TickTimer::Delivery::EventThread;
}

// When each tick came, from whichever thread it comes on.  `onTick` runs inside the
// tick, as the panel's step does.
class TickLog
{
public:
    explicit TickLog(TickTimer &tmr, std::function<void(std::size_t)> onTick = {})
        : m_onTick(std::move(onTick))
    {
        QObject::connect(&tmr, &TickTimer::Timer, &tmr, [this] {
            std::size_t n = 0;
            {
                const std::lock_guard lock(m_lock);
                m_when.push_back(Clock::now());
                n = m_when.size();
            }
            if (m_onTick)
                m_onTick(n);
        }, Qt::DirectConnection);
    }

    std::vector<Clock::time_point> when() const
    {
        const std::lock_guard lock(m_lock);
        return m_when;
    }
    std::size_t count() const { return when().size(); }
    void clear()
    {
        const std::lock_guard lock(m_lock);
        m_when.clear();
    }

private:
    std::function<void(std::size_t)> m_onTick;
    mutable std::mutex m_lock;
    std::vector<Clock::time_point> m_when;
};

} // namespace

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
    QFETCH(bool, ownThread);
    TickTimer tmr(deliveryFor(ownThread));
    TickLog log(tmr);

    // As start-up does it: the period on an already enabled timer, later the flag on.
    // Enabling starts the grid afresh, whatever the timer did before.
    tmr.setInterval(60);
    QTest::qWait(100);
    log.clear();
    const auto enabled = Clock::now();
    tmr.setEnabled(true);
    QCOMPARE(tmr.Interval(), 60);

    QTRY_VERIFY_WITH_TIMEOUT(log.count() >= 5, 10000);
    // A deadline on CLOCK_MONOTONIC never fires early: the first tick is a full period
    // after enabling, the next ones on the grid after it, never before their grid point.
    const auto when = log.when();
    for (std::size_t i = 0; i < 5; ++i)
        QVERIFY2(when[i] - enabled >= 60ms * (i + 1), qPrintable(QString("tick %1 early").arg(i)));
}

void TestTickTimer::noTicks_data()
{
    QTest::addColumn<bool>("ownThread");
    QTest::addColumn<bool>("stopByPeriod");
    QTest::newRow("stepping thread, period set to 0") << true << true;
    QTest::newRow("stepping thread, disabled") << true << false;
    QTest::newRow("event thread, period set to 0") << false << true;
    QTest::newRow("event thread, disabled") << false << false;
}

void TestTickTimer::noTicks()
{
    QFETCH(bool, ownThread);
    QFETCH(bool, stopByPeriod);
    TickTimer tmr(deliveryFor(ownThread));
    TickLog log(tmr);
    tmr.setInterval(20);
    tmr.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(log.count() >= 2, 10000);

    if (stopByPeriod)
        tmr.setInterval(0);
    else
        tmr.setEnabled(false);
    const auto seen = log.count();
    QTest::qWait(200);
    QCOMPARE(log.count(), seen);
    QCOMPARE(tmr.Enabled(), stopByPeriod);
    QCOMPARE(tmr.Interval(), stopByPeriod ? 0 : 20);
}

// The thread that ticks is busy for many periods: when it comes back it makes one step,
// and the next step waits at least half a period, rather than catching up on the missed
// ones.  On the stepping thread the tick itself is what holds it up.
void TestTickTimer::aStallBringsOneStepNotABurst()
{
    QFETCH(bool, ownThread);
    TickTimer tmr(deliveryFor(ownThread));
    const std::size_t stallAt = 3;
    TickLog log(tmr, [&](std::size_t n) {
        if (ownThread && n == stallAt)
            std::this_thread::sleep_for(300ms); // fifteen periods inside one step
    });
    tmr.setInterval(20);
    tmr.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(log.count() >= stallAt, 10000);
    if (!ownThread)
        std::this_thread::sleep_for(300ms); // fifteen periods without an event loop

    const auto before = log.count();
    QTRY_VERIFY_WITH_TIMEOUT(log.count() >= before + 5, 10000);
    const auto when = log.when();
    for (std::size_t i = stallAt; i < when.size(); ++i)
        QVERIFY2(when[i] - when[i - 1] >= 10ms, qPrintable(QString("ticks %1 and %2 closer than "
                                                               "half a period").arg(i - 1).arg(i)));
}

// As clicks on `-` between two ticks: each tick lengthens the period, and the next tick
// waits the new period, counted from the tick that set it.
void TestTickTimer::periodChangedFromTheTickHandler()
{
    QFETCH(bool, ownThread);
    TickTimer tmr(deliveryFor(ownThread));
    TickLog log(tmr, [&](std::size_t n) {
        if (n <= 4)
            tmr.setInterval(tmr.Interval() + 20);
    });
    tmr.setInterval(20);
    tmr.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(log.count() >= 5, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(tmr.Interval(), 20 + 20 * 4, 10000);
    const auto when = log.when();
    for (std::size_t i = 1; i < 5; ++i) {
        const auto period = 20ms + 20ms * i; // set by tick i - 1
        QVERIFY2(when[i] - when[i - 1] >= period,
                 qPrintable(QString("tick %1 came before the period tick %2 set").arg(i).arg(i - 1)));
    }
}

// A signal's stop halts the timer from a thread of its own, while steps keep coming; the
// window's later clicks must not bring a step back.
void TestTickTimer::haltFromAnotherThreadEndsTicksForGood()
{
    QFETCH(bool, ownThread);
    TickTimer tmr(deliveryFor(ownThread));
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
    tmr.setInterval(20);
    tmr.setEnabled(false);
    tmr.setEnabled(true);
    QTest::qWait(200); // ten periods
    QCOMPARE(afterHalt.load(), 0);
}

QTEST_GUILESS_MAIN(TestTickTimer)
#include "tst_tick_timer.moc"
