// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tick_timer.h"

#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

#include <pthread.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

itimerspec absoluteOnce(tick_schedule::TimePoint at)
{
    const auto ns = at.time_since_epoch();
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
    spec.it_value.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
    // it_value zero would disarm: a deadline at the clock's origin cannot happen, but
    // keep it armed anyway.
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
        spec.it_value.tv_nsec = 1;
    return spec;
}

} // namespace

TickTimer::TickTimer(QObject *parent)
    : TickTimer(Delivery::EventThread, parent)
{
}

TickTimer::TickTimer(Delivery delivery, QObject *parent)
    : QObject(parent)
    , m_state(tick_schedule::created(tick_schedule::Clock::now()))
{
    // The stepping thread sleeps in read(2) on it; the window's event loop only polls it.
    m_fd = timerfd_create(CLOCK_MONOTONIC,
                          TFD_CLOEXEC | (delivery == Delivery::OwnThread ? 0 : TFD_NONBLOCK));
    if (m_fd < 0) {
        // Said in the status line's note, where the stepping thread's problems go.
        m_threadProblem = std::string("no timerfd, steps less even: ") + std::strerror(errno);
        m_fallback.setSingleShot(true);
        m_fallback.setTimerType(Qt::PreciseTimer);
        connect(&m_fallback, &QTimer::timeout, this, &TickTimer::service);
        return;
    }
    if (delivery == Delivery::OwnThread)
        startThread();
    if (!m_thread.joinable()) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &TickTimer::service);
    }
}

TickTimer::~TickTimer()
{
    stop();
    if (m_fd >= 0)
        ::close(m_fd);
}

void TickTimer::startThread()
{
    try {
        m_thread = std::thread([this] { runThread(); });
    } catch (const std::system_error &e) {
        // A process limit leaves no room for a thread: the steps run on the event thread.
        m_threadProblem = std::string("no stepping thread: ") + e.code().message();
        return;
    }
    m_tid.wait(0); // the thread's id, for whoever raises its priority
}

void TickTimer::stop()
{
    if (m_thread.joinable()) {
        {
            // The thread sleeps on the timerfd alone: a deadline already past wakes it,
            // and nothing re-arms or disarms the timer once it is told to end.
            std::lock_guard lock(m_lock);
            m_stopping = true;
            const itimerspec now = absoluteOnce(tick_schedule::TimePoint{});
            timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &now, nullptr);
        }
        m_thread.join();
    }
    if (m_notifier) {
        m_notifier->setEnabled(false);
        delete m_notifier;
        m_notifier = nullptr;
    }
    m_fallback.stop();
    std::lock_guard lock(m_lock);
    m_state.enabled = false;
    m_state.deadline.reset();
    if (m_fd >= 0) {
        const itimerspec off{};
        timerfd_settime(m_fd, 0, &off, nullptr);
        m_repeating = {};
    }
}

void TickTimer::halt()
{
    // Never waits on m_lock: start-up holds it across its first write, which binds the
    // port and may take seconds.  A step that had not yet begun sees the flag and never
    // does; one already running on the stepping thread is waited for (microseconds).
    m_halted.store(true);
    if (m_thread.joinable() && std::this_thread::get_id() != m_thread.get_id()) {
        while (m_inStep.load())
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // The timerfd off now if nobody holds the lock; else the next wake-up turns it off.
    std::unique_lock lock(m_lock, std::try_to_lock);
    if (lock.owns_lock())
        disarm();
}

// The timerfd, off; safe from any thread, m_lock held.  The fallback QTimer belongs to
// its own thread, and a halted timer ignores it anyway.
void TickTimer::disarm()
{
    if (m_fd >= 0 && !m_stopping) {
        const itimerspec off{};
        timerfd_settime(m_fd, 0, &off, nullptr);
        m_repeating = {};
    }
}

void TickTimer::runThread()
{
    pthread_setname_np(pthread_self(), "varelto-step"); // as ps -L and top show it
    m_tid.store(static_cast<long>(::gettid()));
    m_tid.notify_all();
    // One blocking read per wake-up, as cheap as a wake-up gets.  It clears the expiry
    // count, which is not needed: how many periods passed is the schedule's business.
    for (;;) {
        std::uint64_t expiries = 0;
        const bool expired = ::read(m_fd, &expiries, sizeof expiries) == sizeof expiries;
        if (!expired && errno != EINTR) {
            // The kernel short of memory for a moment: the motor must not stop for it,
            // and this thread has no one to tell.
            const timespec pause{0, 1'000'000};
            ::nanosleep(&pause, nullptr);
        }
        if (m_stopping.load())
            return;
        if (expired)
            service();
    }
}

std::int32_t TickTimer::Interval() const
{
    std::lock_guard lock(m_lock);
    if (m_stepping && m_periodAfterStep)
        return static_cast<std::int32_t>(m_periodAfterStep->count());
    return static_cast<std::int32_t>(m_state.period.count());
}

void TickTimer::setInterval(std::int32_t ms)
{
    std::lock_guard lock(m_lock);
    if (m_stepping) {
        m_periodAfterStep = tick_schedule::Period(ms);
        return;
    }
    m_state = tick_schedule::withPeriod(m_state, tick_schedule::Period(ms), tick_schedule::Clock::now());
    arm();
}

bool TickTimer::Enabled() const
{
    std::lock_guard lock(m_lock);
    if (m_stepping && m_enabledAfterStep)
        return *m_enabledAfterStep;
    return m_state.enabled;
}

void TickTimer::setEnabled(bool on)
{
    std::lock_guard lock(m_lock);
    if (m_stepping) {
        m_enabledAfterStep = on;
        return;
    }
    m_state = tick_schedule::withEnabled(m_state, on, tick_schedule::Clock::now());
    arm();
}

void TickTimer::service()
{
    // On the event thread the expiry count is not read: every way out of here re-arms
    // the timerfd, which clears it.  One system call less per step.
    std::lock_guard lock(m_lock);
    if (m_halted.load()) {
        disarm();
        return;
    }
    if (!tick_schedule::woke(m_state, tick_schedule::Clock::now()).step) {
        arm(); // early or spurious: sleep on to the deadline
        return;
    }

    // The lock is held through the step: a click that sets the period waits the few
    // microseconds the step takes.  The step's own handler may set it too (recursive
    // lock); that change waits for the step to end.
    // Announced before the flag is read again, as halt() sets the flag before it reads
    // this (both sequentially consistent): either the step sees the halt, or the halt
    // sees the step and waits for it.
    m_stepping = true;
    m_inStep.store(true);
    if (m_halted.load()) {
        m_inStep.store(false);
        m_stepping = false;
        disarm();
        return;
    }
    emit Timer();
    m_inStep.store(false);
    m_stepping = false;

    // The step is counted from when its byte went out, not from the wake-up before it.
    const auto after = tick_schedule::Clock::now();
    const auto served = m_state.deadline;
    m_state = tick_schedule::woke(m_state, after).next;
    if (const auto period = std::exchange(m_periodAfterStep, std::nullopt))
        m_state = tick_schedule::withPeriod(m_state, *period, after);
    if (const auto on = std::exchange(m_enabledAfterStep, std::nullopt))
        m_state = tick_schedule::withEnabled(m_state, *on, after);
    // On time and at the same period, the next deadline is the next one the repeating
    // timerfd already counts towards: left as it is, the stepping thread spends no
    // system call, and the kernel no second reprogramming of the machine's timer, on it.
    // Late, or at a new period, it is set afresh.
    if (m_repeating > tick_schedule::Period::zero() && m_state.period == m_repeating && served
        && m_state.deadline == *served + m_repeating)
        return;
    arm();
}

void TickTimer::arm()
{
    if (m_halted.load()) {
        disarm();
        if (m_fd < 0 && m_fallback.thread() == QThread::currentThread())
            m_fallback.stop();
        return;
    }
    if (m_fd < 0) {
        if (!m_state.deadline) {
            m_fallback.stop();
            return;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            *m_state.deadline - tick_schedule::Clock::now());
        m_fallback.start(std::max(left, std::chrono::milliseconds(0)));
        return;
    }
    if (m_stopping)
        return;
    itimerspec spec = m_state.deadline ? absoluteOnce(*m_state.deadline) : itimerspec{};
    m_repeating = {};
    // Only where the stepping thread reads each expiry, which clears the timerfd's count;
    // the event loop's notifier would fire on it for ever.
    if (delivery() == Delivery::OwnThread && m_state.deadline) {
        m_repeating = m_state.period;
        const auto ms = m_repeating.count();
        spec.it_interval.tv_sec = static_cast<time_t>(ms / 1000);
        spec.it_interval.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000;
    }
    timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr);
}
