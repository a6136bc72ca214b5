// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <cmath>
#include <random>

#include "tick_schedule.h"

using namespace std::chrono_literals;
namespace ts = tick_schedule;

namespace {

// What happens to the timer, at a time in ms after its creation.
struct Event
{
    enum Kind { Wake, SetPeriod, Enable, Disable };
    Kind kind;
    double atMs;
    int periodMs = 0;
};
using Script = QList<Event>;

Event wakeAt(double ms) { return {Event::Wake, ms}; }
Event periodAt(double ms, int period) { return {Event::SetPeriod, ms, period}; }
Event enableAt(double ms) { return {Event::Enable, ms}; }
Event disableAt(double ms) { return {Event::Disable, ms}; }

// Start-up's share: the period, then the flag on once more as the very last line.
Script startedAt(double ms, int period) { return {periodAt(ms, period), enableAt(ms)}; }

const ts::TimePoint kOrigin = ts::TimePoint{} + 1000s;

ts::TimePoint at(double ms)
{
    return kOrigin + std::chrono::nanoseconds(std::llround(ms * 1e6));
}

double msOf(ts::TimePoint t)
{
    return std::chrono::duration<double, std::milli>(t - kOrigin).count();
}

constexpr double kNoDeadline = -1;

struct Outcome
{
    QList<double> steps;
    double deadline = kNoDeadline;
};

Outcome run(const Script &script)
{
    Outcome out;
    ts::State s = ts::created(at(0));
    for (const Event &e : script) {
        switch (e.kind) {
        case Event::Wake: {
            const ts::Wake w = ts::woke(s, at(e.atMs));
            if (w.step)
                out.steps << e.atMs;
            s = w.next;
            break;
        }
        case Event::SetPeriod:
            s = ts::withPeriod(s, ts::Period(e.periodMs), at(e.atMs));
            break;
        case Event::Enable:
        case Event::Disable:
            s = ts::withEnabled(s, e.kind == Event::Enable, at(e.atMs));
            break;
        }
    }
    out.deadline = s.deadline ? msOf(*s.deadline) : kNoDeadline;
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Script)

class TestTickSchedule : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void newTimerIsEnabledWithoutPeriod();
    void jitterUnderHalfAPeriodKeepsEveryStepOnTheGrid();
    void stepsNeverComeCloserThanHalfAPeriod();
};

void TestTickSchedule::rules_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QList<double>>("steps");    // wake-ups that made a step, ms
    QTest::addColumn<double>("deadline");        // the next deadline after the script, ms

    // Start-up and the grid.
    QTest::newRow("first tick one period after the final enable of start-up")
        << Script{periodAt(1, 300), enableAt(5)} << QList<double>{} << 305.0;
    QTest::newRow("on time: each deadline the previous plus the period")
        << startedAt(0, 20) + Script{wakeAt(20), wakeAt(40), wakeAt(60)}
        << QList<double>{20, 40, 60} << 80.0;
    QTest::newRow("a little late: the grid is kept, no drift")
        << startedAt(0, 20) + Script{wakeAt(20.3), wakeAt(40.1), wakeAt(60.05)}
        << QList<double>{20.3, 40.1, 60.05} << 80.0;
    QTest::newRow("early or spurious wake-up makes no step")
        << startedAt(0, 20) + Script{wakeAt(19.9), wakeAt(5)} << QList<double>{} << 20.0;

    // Lateness and stalls: one step per wake-up, then the first grid point at least
    // half a period later.
    QTest::newRow("late by less than half a period: next grid point")
        << startedAt(0, 20) + Script{wakeAt(29.9), wakeAt(40)}
        << QList<double>{29.9, 40} << 60.0;
    QTest::newRow("late by exactly half a period: next grid point")
        << startedAt(0, 20) + Script{wakeAt(30)} << QList<double>{30} << 40.0;
    QTest::newRow("late by more than half a period: one grid point skipped")
        << startedAt(0, 20) + Script{wakeAt(30.1), wakeAt(60)}
        << QList<double>{30.1, 60} << 80.0;
    QTest::newRow("stalled for many periods: one step, back on the grid")
        << startedAt(0, 20) + Script{wakeAt(1005), wakeAt(1020)}
        << QList<double>{1005, 1020} << 1040.0;
    QTest::newRow("stall ending just past a grid point: that point is too close")
        << startedAt(0, 20) + Script{wakeAt(1001)} << QList<double>{1001} << 1020.0;
    QTest::newRow("stall on a grid off the period origin")
        << startedAt(7, 300) + Script{wakeAt(307), wakeAt(3000)}
        << QList<double>{307, 3000} << 3307.0;

    // Period changes: last step (or enabling) plus the new period, at once if past.
    QTest::newRow("lengthened between ticks: counts from the last step")
        << startedAt(0, 300) + Script{wakeAt(300), periodAt(350, 320)}
        << QList<double>{300} << 620.0;
    QTest::newRow("lengthened to the longest: no waiting out the old period")
        << startedAt(0, 20) + Script{wakeAt(20), periodAt(30, 5000)}
        << QList<double>{20} << 5020.0;
    QTest::newRow("shortened between ticks: counts from the last step")
        << startedAt(0, 300) + Script{wakeAt(300), periodAt(350, 280)}
        << QList<double>{300} << 580.0;
    QTest::newRow("shortened to a deadline already past: at once")
        << startedAt(0, 300) + Script{wakeAt(300), periodAt(450, 100)}
        << QList<double>{300} << 450.0;
    QTest::newRow("after the immediate step the new grid runs from it")
        << startedAt(0, 300) + Script{wakeAt(300), periodAt(450, 100), wakeAt(450), wakeAt(550)}
        << QList<double>{300, 450, 550} << 650.0;
    QTest::newRow("changed before the first step: counts from enabling")
        << startedAt(10, 300) + Script{periodAt(100, 280)} << QList<double>{} << 290.0;
    QTest::newRow("a burst of clicks: the last period from the last step")
        << startedAt(0, 300)
               + Script{wakeAt(300), periodAt(301, 280), periodAt(302, 260), periodAt(303, 240)}
        << QList<double>{300} << 540.0;
    QTest::newRow("the same period again changes nothing")
        << startedAt(0, 20) + Script{wakeAt(20.4), periodAt(25, 20)}
        << QList<double>{20.4} << 40.0;
    QTest::newRow("+ at 20 sets 0 then 20: from the last step")
        << startedAt(0, 20) + Script{wakeAt(20), periodAt(25, 0), periodAt(25, 20)}
        << QList<double>{20} << 40.0;

    // No tick.
    QTest::newRow("period 0 never ticks")
        << startedAt(0, 0) + Script{wakeAt(20), wakeAt(1000)} << QList<double>{} << kNoDeadline;
    QTest::newRow("period set to 0 while ticking stops the ticks")
        << startedAt(0, 20) + Script{wakeAt(20), periodAt(30, 0), wakeAt(40)}
        << QList<double>{20} << kNoDeadline;
    QTest::newRow("negative period never ticks")
        << startedAt(0, -20) + Script{wakeAt(20)} << QList<double>{} << kNoDeadline;
    QTest::newRow("disabled: no tick")
        << startedAt(0, 20) + Script{disableAt(10), wakeAt(20), wakeAt(40)}
        << QList<double>{} << kNoDeadline;
    QTest::newRow("a period set while disabled waits for enabling")
        << startedAt(0, 300) + Script{disableAt(10), periodAt(20, 200)}
        << QList<double>{} << kNoDeadline;
    QTest::newRow("enabled again: a new grid one period later")
        << startedAt(0, 20) + Script{wakeAt(20), disableAt(25), enableAt(47), wakeAt(67)}
        << QList<double>{20, 67} << 87.0;
}

void TestTickSchedule::rules()
{
    QFETCH(Script, script);
    QFETCH(QList<double>, steps);
    QFETCH(double, deadline);

    const Outcome out = run(script);
    QCOMPARE(out.steps, steps);
    QCOMPARE(out.deadline, deadline);
}

void TestTickSchedule::newTimerIsEnabledWithoutPeriod()
{
    const ts::State s = ts::created(at(0));
    QCOMPARE(s.period, ts::Period(0));
    QVERIFY(s.enabled);
    QVERIFY(!s.deadline);
    // Being enabled, a period alone starts it, counted from its creation.
    QCOMPARE(run({periodAt(100, 300)}).deadline, 300.0);
}

// Many ticks, each late by a random amount under half a period: every one makes its
// step and the last step is still due exactly on its grid point, however the lateness
// adds up.  A timer that re-bases on "now" after each tick fails this.
void TestTickSchedule::jitterUnderHalfAPeriodKeepsEveryStepOnTheGrid()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lateness(0.0, 9.99);
    Script script = startedAt(0, 20);
    for (int k = 1; k <= 500; ++k)
        script << wakeAt(20.0 * k + lateness(random));

    const Outcome out = run(script);
    QCOMPARE(out.steps.size(), 500);
    QCOMPARE(out.deadline, 20.0 * 501);
}

// Random stalls and random period changes: two steps are never closer than half the
// period in force, and each wake-up at or after its deadline makes exactly one step.
void TestTickSchedule::stepsNeverComeCloserThanHalfAPeriod()
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> periods(1, 250); // × 20 ms
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    ts::State s = ts::created(at(0));
    s = ts::withPeriod(s, ts::Period(300), at(0));
    s = ts::withEnabled(s, true, at(0));
    std::optional<double> lastStep;
    double clock = 0; // time of the last event, ms
    int steps = 0;
    for (int i = 0; i < 5000; ++i) {
        QVERIFY(s.deadline);
        const double due = msOf(*s.deadline);
        const double period = static_cast<double>(s.period.count());
        const double r = unit(random);
        if (r < 0.1) {
            // A click between two ticks, somewhere before the deadline.
            clock += (due - clock) * unit(random);
            s = ts::withPeriod(s, ts::Period(20 * periods(random)), at(clock));
            continue;
        }
        // Mostly a little late, sometimes stalled for up to ten periods.
        const double late = r < 0.8 ? 0.2 * period * unit(random) : 10 * period * unit(random);
        const ts::Wake w = ts::woke(s, at(due + late));
        QVERIFY(w.step);
        if (lastStep)
            QVERIFY2(due + late - *lastStep >= period / 2,
                     qPrintable(QString("steps at %1 and %2 ms, period %3 ms")
                                    .arg(*lastStep).arg(due + late).arg(period)));
        lastStep = clock = due + late;
        ++steps;
        s = w.next;
        QVERIFY(msOf(*s.deadline) - *lastStep >= period / 2);
    }
    QVERIFY(steps > 1000);
}

QTEST_APPLESS_MAIN(TestTickSchedule)
#include "tst_tick_schedule.moc"
