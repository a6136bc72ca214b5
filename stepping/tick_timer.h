// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "step_timer.h"
#include "tick_schedule.h"

class QSocketNotifier;

// The step timer `tmr`: a toolkit-style timer (period in ms, enabled flag, `Timer`
// signal), but steady enough for a motor.  It sleeps on a Linux timerfd set to absolute
// CLOCK_MONOTONIC deadlines, so ticks stay on their grid instead of drifting by the
// lateness of each tick the way a re-armed QTimer does.  When to tick is decided by
// tick_schedule; a step is counted from the moment its handler returned (the byte has
// gone out), so a delay between waking and writing can never bunch two steps.
//
// Where `Timer` is emitted:
//  - EventThread: on the thread that owns the timer, from its event loop.
//  - OwnThread: on a stepping thread of the timer's own, so that steps keep coming while
//    the window's thread is blocked (a stalled display, a slow repaint).  A slot that
//    must run there is connected with Qt::DirectConnection; it must not touch widgets.
//    Where no thread can be started (a process limit), the timer says so and falls back
//    to EventThread.
//
// The thread boundary, whole (the stepping thread, the window's thread, and the signal
// watcher of exit_signals.h that stops both):
//  - the schedule below (period, flag, deadlines) under m_lock, which a step holds too,
//    so a period set from a click takes effect from the next step and never inside one;
//  - m_halted and m_inStep, atomics: a halt from any thread never takes m_lock;
//  - what the Timer slot reads: the ring's Sentido and Posicion (atomics, phase_ring.h);
//  - the port behind its gate (stop_gate.h): ParallelPort's own lock, held for a write,
//    a copy or a close, never across a binding or while putting anything into words;
//  - the window's mirror flag (frmVarelto::m_mirrorQueued, an atomic) and its eventfd,
//    by which a step has the window's thread repaint the indicators.
// Nothing else crosses.

// A new timer has period 0 and is enabled: it does not tick until given a period.
// Turning it on starts the grid one period later, so the first tick comes one period
// after the last setEnabled(true) of start-up.
class TickTimer : public QObject, public StepTimer
{
    Q_OBJECT

public:
    enum class Delivery { EventThread, OwnThread };

    explicit TickTimer(QObject *parent = nullptr);
    explicit TickTimer(Delivery delivery, QObject *parent = nullptr);
    ~TickTimer() override;

    std::int32_t Interval() const override;
    void setInterval(std::int32_t ms) override;
    bool Enabled() const override;
    void setEnabled(bool on) override;

    // Where ticks are delivered: OwnThread only if the stepping thread is running.
    Delivery delivery() const { return m_thread.joinable() ? Delivery::OwnThread : Delivery::EventThread; }
    // The stepping thread's id (as gettid() gives it), 0 without one.
    long steppingThreadId() const { return m_tid.load(); }
    // Why there is no stepping thread although one was asked for; empty otherwise.
    const std::string &threadProblem() const { return m_threadProblem; }

    // Ends the stepping thread for good, waiting for a step in progress: no tick comes
    // after this returns.  The destructor does it too.  On the timer's own thread only.
    void stop();

    // Stops stepping for good, from any thread, without waiting for the window's: a
    // signal's stop runs where the window's thread may be stalled on the display, or
    // inside a start-up holding holdTicks().  It never takes the timer's lock.  With
    // OwnThread delivery it waits for a step in progress (and only for that), so no tick
    // comes after it returns; with EventThread delivery a step already running on the
    // window's thread may finish, and none starts after.  The timer's setters still work,
    // but it never ticks again.
    void halt();

    // Keeps the stepping thread from stepping for as long as the lock is held (the
    // timer's own setters still work): start-up sets the period and only later turns the
    // flag on, and no tick may come in between, however long the start takes.  A halt
    // does not wait for it.
    std::unique_lock<std::recursive_mutex> holdTicks() const { return std::unique_lock(m_lock); }

signals:
    void Timer();

private:
    void startThread();
    void runThread();
    void service();  // a deadline may have come: step if it has
    void arm();      // m_lock held
    void disarm();

    mutable std::recursive_mutex m_lock;
    tick_schedule::State m_state;
    // Set while a step runs; changes made from inside the step wait for it to end.
    bool m_stepping = false;
    std::optional<tick_schedule::Period> m_periodAfterStep;
    std::optional<bool> m_enabledAfterStep;
    std::atomic<bool> m_halted{false};
    // True while a step's handler runs (or is about to, once the flag above is read).
    std::atomic<bool> m_inStep{false};

    int m_fd = -1;
    // On the stepping thread the timerfd repeats at the period from the deadline it was
    // set to, so a step on time needs no new setting (see service()).  The period it
    // repeats at, zero while it fires once or is off.
    tick_schedule::Period m_repeating{0};
    QSocketNotifier *m_notifier = nullptr;
    // Only when the kernel refuses a timerfd (out of descriptors): a precise QTimer
    // aimed at the same deadlines, on the event thread.
    QTimer m_fallback;

    std::thread m_thread;
    std::atomic<bool> m_stopping{false}; // set under m_lock: the stepping thread is to end
    std::atomic<long> m_tid{0};
    std::string m_threadProblem;
};
