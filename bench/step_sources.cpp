// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "step_sources.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>
#include <thread>
#include <ctime>

#include "indicators.h"
#include "modfunciones.h"
#include "phase_ring.h"
#include "start_up.h"
#include "tick_timer.h"

namespace {

class NoIndicators final : public Indicators
{
public:
    void paint(std::int16_t, ColourNumber) override {}
};

// A port that only notes when each byte was written.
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
        // A busy GUI: the thread is held up after some steps, as by a long paint.
        if (m_plan.stalled && made % 50 == 25)
            std::this_thread::sleep_for(m_plan.period * 15 / 4);
        return made >= m_plan.steps;
    }

    StepRun result() const
    {
        return {nameOf(m_plan.source), m_plan.period, m_plan.stalled, m_originNs, m_port.stamps};
    }

private:
    StepPlan m_plan;
    NoIndicators m_leds;
    StampingPort m_port;
    PhaseRing m_ring;
    std::int64_t m_originNs = 0;
};

// Our timer, set up the way start-up does it: the period, then the flag on last.
class OursRun
{
public:
    explicit OursRun(const StepPlan &plan, QEventLoop &loop, int &running)
        : m_stepper(plan)
    {
        QObject::connect(&m_tmr, &TickTimer::Timer, [this, &loop, &running] {
            if (m_stepper.step()) {
                m_tmr.setEnabled(false);
                if (--running == 0)
                    loop.quit();
            }
        });
        m_tmr.setInterval(static_cast<std::int32_t>(plan.period.count()));
    }
    void start()
    {
        m_stepper.begin();
        m_tmr.setEnabled(true);
    }
    StepRun result() const { return m_stepper.result(); }

private:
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

StepRun runOursOnThisThread(const StepPlan &plan)
{
    QEventLoop loop;
    int running = 1;
    OursRun ours(plan, loop, running);
    sleepUntil(plan.startNs);
    ours.start();
    loop.exec();
    return ours.result();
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
    case StepSource::Ours:
        return runOursOnThisThread(plan);
    case StepSource::QtPrecise:
        return runQTimer(plan, Qt::PreciseTimer);
    case StepSource::QtCoarse:
        return runQTimer(plan, Qt::CoarseTimer);
    case StepSource::NaiveSleep:
        return runNaive(plan);
    case StepSource::Floor:
        return runFloor(plan);
    }
    return {};
}

} // namespace

std::string nameOf(StepSource source)
{
    switch (source) {
    case StepSource::Ours:
        return "ours (TickTimer)";
    case StepSource::QtPrecise:
        return "QTimer precise";
    case StepSource::QtCoarse:
        return "QTimer coarse";
    case StepSource::NaiveSleep:
        return "write+sleep loop";
    case StepSource::Floor:
        return "floor (abs. sleep)";
    }
    return "?";
}

std::vector<StepRun> runSideBySide(const std::vector<StepPlan> &plans)
{
    std::vector<StepRun> runs(plans.size());
    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<std::size_t> onGuiThread;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (plans[i].source == StepSource::Ours && !plans[i].stalled) {
            onGuiThread.push_back(i);
            continue;
        }
        threads.emplace_back(QThread::create([&plans, &runs, i] { runs[i] = runOnOwnThread(plans[i]); }));
        threads.back()->start(QThread::NormalPriority);
    }

    // Our unstalled runs share the GUI thread's loop, each started at its own time.
    {
        std::sort(onGuiThread.begin(), onGuiThread.end(),
                  [&](std::size_t a, std::size_t b) { return plans[a].startNs < plans[b].startNs; });
        QEventLoop loop;
        int running = static_cast<int>(onGuiThread.size());
        std::vector<std::unique_ptr<OursRun>> ours;
        for (const auto i : onGuiThread)
            ours.push_back(std::make_unique<OursRun>(plans[i], loop, running));
        for (std::size_t k = 0; k < ours.size(); ++k) {
            sleepUntil(plans[onGuiThread[k]].startNs);
            ours[k]->start();
        }
        if (running > 0)
            loop.exec();
        for (std::size_t k = 0; k < ours.size(); ++k)
            runs[onGuiThread[k]] = ours[k]->result();
    }

    for (auto &t : threads)
        t->wait();
    return runs;
}
