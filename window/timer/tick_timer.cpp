/*
 * Steps come from a schedule state: each setter and each expiry hands m_state to tick_schedule,
 * takes back the new state, then arm() aims the timerfd, or the fallback QTimer, at that state's
 * next absolute deadline. wake() drains the descriptor, asks whether this wake is a step, re-arms,
 * and only then emits Timer. m_fd below zero selects the QTimer path in every method.
 */
#include "tick_timer.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

itimerspec absoluteOnce(tick_schedule::TimePoint at)
{
    const auto ns = at.time_since_epoch();
    itimerspec spec{};
    // Splits the time since the clock's epoch into seconds and nanoseconds; for example
    // 3'500'000'000 ns gives 3 s and 500'000'000 ns.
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
    : QObject(parent)
    , m_state(tick_schedule::created(tick_schedule::Clock::now()))
{
    m_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &TickTimer::wake);
    } else {
        std::fprintf(stderr, "varelto: step timer: timerfd_create failed (%s); "
                             "steps will be less even\n", std::strerror(errno));
        m_fallback.setSingleShot(true);
        m_fallback.setTimerType(Qt::PreciseTimer);
        connect(&m_fallback, &QTimer::timeout, this, &TickTimer::wake);
    }
}

TickTimer::~TickTimer()
{
    if (m_fd >= 0) {
        // The notifier goes before the descriptor is closed, so it never watches a closed
        // descriptor.
        m_notifier->setEnabled(false);
        delete m_notifier;
        ::close(m_fd);
    }
}

std::int32_t TickTimer::Interval() const
{
    return static_cast<std::int32_t>(m_state.period.count());
}

void TickTimer::setInterval(std::int32_t ms)
{
    m_state = tick_schedule::withPeriod(m_state, tick_schedule::Period(ms),
                                        tick_schedule::Clock::now());
    arm();
}

bool TickTimer::Enabled() const
{
    return m_state.enabled;
}

void TickTimer::setEnabled(bool on)
{
    m_state = tick_schedule::withEnabled(m_state, on, tick_schedule::Clock::now());
    arm();
}

void TickTimer::wake()
{
    if (m_fd >= 0) {
        // Drain the expiry count; how many periods passed is the schedule's business.
        std::uint64_t expiries = 0;
        // With TFD_NONBLOCK a wake that finds nothing to read returns at once, and the result is
        // ignored.
        [[maybe_unused]] const auto n = ::read(m_fd, &expiries, sizeof expiries);
    }
    const auto w = tick_schedule::woke(m_state, tick_schedule::Clock::now());
    m_state = w.next;
    // Armed before the step, so a handler that changes the period re-arms from here.
    arm();
    if (w.step)
        emit Timer();
}

void TickTimer::arm()
{
    if (m_fd < 0) {
        if (!m_state.deadline) {
            m_fallback.stop();
            return;
        }
        // Rounded up so the QTimer never fires before the deadline: 2.3 ms left becomes 3 ms. A
        // deadline already passed clamps to 0 and fires at once.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            *m_state.deadline - tick_schedule::Clock::now());
        m_fallback.start(std::max(left, std::chrono::milliseconds(0)));
        return;
    }
    // With no deadline an all-zero itimerspec disarms the timerfd.
    const itimerspec spec = m_state.deadline ? absoluteOnce(*m_state.deadline) : itimerspec{};
    timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr);
}
