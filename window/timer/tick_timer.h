#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>

#include "step_timer.h"
#include "tick_schedule.h"

class QSocketNotifier;

// The step timer `tmr`: a toolkit-style timer (period in ms, enabled flag, `Timer`
// signal) delivered on the GUI thread, but steady enough for a motor.  It sleeps on a
// Linux timerfd set to absolute CLOCK_MONOTONIC deadlines, so ticks stay on their grid
// instead of drifting by the lateness of each tick the way a re-armed QTimer does.
// When to tick is decided by tick_schedule.
//
// A new timer has period 0 and is enabled: it does not tick until given a period.
// Turning it on starts the grid one period later, so the first tick comes one period
// after the last setEnabled(true) of start-up.
class TickTimer : public QObject, public StepTimer
{
    Q_OBJECT

public:
    explicit TickTimer(QObject *parent = nullptr);
    ~TickTimer() override;

    std::int32_t Interval() const override;
    void setInterval(std::int32_t ms) override;
    bool Enabled() const override;
    void setEnabled(bool on) override;

signals:
    void Timer();

private:
    void wake();
    void arm();

    tick_schedule::State m_state;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    // Only when the kernel refuses a timerfd (out of descriptors): a precise QTimer
    // aimed at the same deadlines.
    QTimer m_fallback;
};
