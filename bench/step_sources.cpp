// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "step_sources.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <ctime>
#include <latch>
#include <memory>
#include <thread>

#include <unistd.h>

#include "indicators.h"
#include "modfunciones.h"
#include "phase_ring.h"
#include "realtime.h"
#include "start_up.h"
#include "tick_timer.h"

namespace {

class NoIndicators final : public Indicators
{
public:
    void paint(std::int16_t, ColourNumber) override {}
};

// A port that only notes when each byte was written.  Written from one thread at a time;
// read once the run has ended.
class StampingPort final : public modFunciones::Out32Routine
{
public:
    explicit StampingPort(std::size_t capacity) { stamps.reserve(capacity + 1); }
    void Out32(std::int16_t, std::uint8_t) override { stamps.push_back(monotonicNs()); }
    std::vector<std::int64_t> stamps;
};

void sleepUntil(std::int64_t ns)
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

// A ring after its start-up lines, stepped by one source.
class Stepper
{
public:
    explicit Stepper(const StepPlan &plan)
        : m_plan(plan)
        , m_port(plan.steps)
        , m_ring(m_leds, m_port)
    {
        m_ring.fillTables();
        m_ring.paintAllGrey();
        m_ring.lightFirstPhase();
        m_port.stamps.clear(); // the start-up byte is no step
    }

    void begin() { m_originNs = monotonicNs(); }

    // One tick: a step in the stored sense.  True once the plan's steps are made.
    bool step()
    {
        tick(m_ring);
        const auto made = m_port.stamps.size();
        // The thread that steps is held up after some steps, as a GUI thread by a long paint.
        if (m_plan.condition == Condition::HeldUp && made % 50 == 25)
            std::this_thread::sleep_for(m_plan.period * 15 / 4);
        return made >= m_plan.steps;
    }

    // Real-time priority for the thread `tid`, as the panel asks for it.
    void askRealtime(long tid)
    {
        const auto outcome = realtime::request(tid);
        m_refused = !outcome.realtime;
        m_note = outcome.realtime ? "real-time priority " + std::to_string(outcome.priority) + ", "
                                        + outcome.how
                                  : "refused: " + outcome.why;
    }

    StepRun result() const
    {
        return {nameOf(m_plan.source, m_plan.realtime) + (m_refused ? " (refused)" : ""),
                nameOf(m_plan.condition), m_plan.period, m_originNs, m_port.stamps, m_note};
    }

private:
    StepPlan m_plan;
    NoIndicators m_leds;
    StampingPort m_port;
    PhaseRing m_ring;
    std::int64_t m_originNs = 0;
    bool m_refused = false;
    std::string m_note;
};

// Our timer as the panel runs it: steps on its stepping thread, the handler connected
// directly there.  Set up the way start-up does it: the period, then the flag on last.
class OursRun
{
public:
    OursRun(const StepPlan &plan, std::latch &done)
        : m_plan(plan)
        , m_stepper(plan)
        , m_tmr(TickTimer::Delivery::OwnThread)
    {
        m_tmr.setEnabled(false); // a new timer is on: no tick before start()
        QObject::connect(&m_tmr, &TickTimer::Timer, &m_tmr, [this, &done] {
            if (m_stepper.step()) {
                m_tmr.setEnabled(false); // takes effect as this step ends
                done.count_down();
            }
        }, Qt::DirectConnection);
        if (plan.realtime)
            m_stepper.askRealtime(m_tmr.steppingThreadId());
    }
    void start()
    {
        m_stepper.begin();
        m_tmr.setInterval(static_cast<std::int32_t>(m_plan.period.count()));
        m_tmr.setEnabled(true);
    }
    StepRun result() const { return m_stepper.result(); }

private:
    StepPlan m_plan;
    Stepper m_stepper;
    TickTimer m_tmr;
};

StepRun runQTimer(const StepPlan &plan, Qt::TimerType type)
{
    Stepper stepper(plan);
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(type);
    timer.setInterval(plan.period);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (stepper.step()) {
            timer.stop();
            loop.quit();
        }
    });
    sleepUntil(plan.startNs);
    stepper.begin();
    timer.start();
    loop.exec();
    return stepper.result();
}

StepRun runNaive(const StepPlan &plan)
{
    Stepper stepper(plan);
    sleepUntil(plan.startNs);
    stepper.begin();
    do
        std::this_thread::sleep_for(plan.period);
    while (!stepper.step());
    return stepper.result();
}

StepRun runFloor(const StepPlan &plan)
{
    Stepper stepper(plan);
    if (plan.realtime)
        stepper.askRealtime(static_cast<long>(::gettid()));
    sleepUntil(plan.startNs);
    stepper.begin();
    const auto origin = monotonicNs();
    const auto periodNs = std::chrono::nanoseconds(plan.period).count();
    for (std::int64_t k = 1;; ++k) {
        sleepUntil(origin + k * periodNs);
        if (stepper.step())
            break;
    }
    return stepper.result();
}

StepRun runOnOwnThread(const StepPlan &plan)
{
    switch (plan.source) {
    case StepSource::QtPrecise:
        return runQTimer(plan, Qt::PreciseTimer);
    case StepSource::QtCoarse:
        return runQTimer(plan, Qt::CoarseTimer);
    case StepSource::NaiveSleep:
        return runNaive(plan);
    case StepSource::Floor:
        return runFloor(plan);
    case StepSource::Ours:
        break; // on the timer's stepping thread, not here
    }
    return {};
}

} // namespace

std::string nameOf(StepSource source, bool realtime)
{
    switch (source) {
    case StepSource::Ours:
        return realtime ? "ours, real-time" : "ours (stepping thread)";
    case StepSource::QtPrecise:
        return "QTimer precise";
    case StepSource::QtCoarse:
        return "QTimer coarse";
    case StepSource::NaiveSleep:
        return "write+sleep loop";
    case StepSource::Floor:
        return realtime ? "floor, SCHED_FIFO" : "floor (abs. sleep)";
    }
    return "?";
}

std::string nameOf(Condition condition)
{
    switch (condition) {
    case Condition::Idle:
        return "idle";
    case Condition::HeldUp:
        return "held up";
    case Condition::Busy:
        return "machine busy";
    }
    return "?";
}

std::vector<StepRun> runSideBySide(const std::vector<StepPlan> &plans)
{
    std::vector<StepRun> runs(plans.size());
    std::vector<std::size_t> ours;
    for (std::size_t i = 0; i < plans.size(); ++i)
        if (plans[i].source == StepSource::Ours)
            ours.push_back(i);
    std::sort(ours.begin(), ours.end(),
              [&](std::size_t a, std::size_t b) { return plans[a].startNs < plans[b].startNs; });

    // Our timers first: their stepping threads start (and get their priority) before any
    // run begins.
    std::latch done(static_cast<std::ptrdiff_t>(ours.size()));
    std::vector<std::unique_ptr<OursRun>> timers;
    for (const auto i : ours)
        timers.push_back(std::make_unique<OursRun>(plans[i], done));

    std::vector<std::unique_ptr<QThread>> threads;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (plans[i].source == StepSource::Ours)
            continue;
        threads.emplace_back(QThread::create([&plans, &runs, i] { runs[i] = runOnOwnThread(plans[i]); }));
        threads.back()->start(QThread::NormalPriority);
    }

    for (std::size_t k = 0; k < timers.size(); ++k) {
        sleepUntil(plans[ours[k]].startNs);
        timers[k]->start();
    }
    done.wait();
    for (std::size_t k = 0; k < timers.size(); ++k)
        runs[ours[k]] = timers[k]->result();
    timers.clear(); // ends the stepping threads

    for (auto &t : threads)
        t->wait();
    return runs;
}
