// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "frmvarelto.h"
#include "led.h"
#include "led_fixture.h"
#include "parallel_port.h"
#include "port_reports.h"
#include "scripted_port_system.h"
#include "stderr_capture.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A port that takes writes from the stepping thread, keeps each with its time, and can
// hold the stepping thread inside a write: the step is then half done, its byte on the
// port, while the test looks at the window.  A hold ends with its scope, and the stepping
// thread gives up waiting after a while anyway: a failed check must end the test, not
// leave the window's destructor joining a thread that waits for ever.
class SharedRecordingPort : public modFunciones::Out32Routine
{
public:
    struct Write
    {
        Clock::time_point at;
        std::uint8_t byte;
        std::int16_t port;
    };

    void Out32(std::int16_t port, std::uint8_t value) override
    {
        if (const auto delay = m_delay.load(); delay > 0ms)
            std::this_thread::sleep_for(delay);
        std::unique_lock lock(m_lock);
        m_writes.push_back({Clock::now(), value, port});
        if (m_holding) {
            m_held = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, kLongestHold, [this] { return !m_holding; });
            m_held = false;
            m_holding = false;
        }
    }

    // Each write takes this long before it reaches the port.
    void slowWrites(std::chrono::milliseconds delay) { m_delay = delay; }

    std::vector<Write> writes() const
    {
        std::lock_guard lock(m_lock);
        return m_writes;
    }

    // The next write, held until this goes out of scope; true once the stepping thread
    // is waiting in it.
    class Hold
    {
    public:
        explicit Hold(SharedRecordingPort &port)
            : m_port(port)
        {
            std::unique_lock lock(m_port.m_lock);
            m_port.m_holding = true;
            // Steps come every 100 ms at most here: two seconds is a stalled stepping thread.
            m_taken = m_port.m_changed.wait_for(lock, 2s, [this] { return m_port.m_held; });
        }
        ~Hold()
        {
            std::lock_guard lock(m_port.m_lock);
            m_port.m_holding = false;
            m_port.m_changed.notify_all();
        }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        explicit operator bool() const { return m_taken; }

    private:
        SharedRecordingPort &m_port;
        bool m_taken = false;
    };

private:
    static constexpr auto kLongestHold = 10s;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Write> m_writes;
    bool m_holding = false;
    bool m_held = false;
    std::atomic<std::chrono::milliseconds> m_delay{std::chrono::milliseconds(0)};
};

// While standard error is a full pipe nobody reads: watches, from a thread of its own,
// that the window's thread goes on handling events and, once steps are due, that they
// keep coming.  One that stands still for kStill is taken to be held in a write to that
// pipe: from then on the watch reads the pipe empty for as long as it lives, so the write
// returns and the test fails with a message instead of hanging (the window's destructor
// joins the stepping thread).  Made before the window, so it outlives it.
class StuckWatch
{
public:
    static constexpr auto kStill = 5s;

    StuckWatch(StderrCapture &standardError, const std::atomic<int> &steps)
        : m_standardError(standardError)
        , m_steps(steps)
    {
        m_beat.callOnTimeout([this] { m_windowBeat.store(Clock::now()); });
        m_beat.start(20);
        m_thread = std::thread([this] { watch(); });
    }
    ~StuckWatch()
    {
        {
            std::lock_guard lock(m_lock);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    StuckWatch(const StuckWatch &) = delete;
    StuckWatch &operator=(const StuckWatch &) = delete;

    // Steps are due from now on (or no longer).
    void expectSteps(bool due)
    {
        std::lock_guard lock(m_lock);
        m_stepsDue = due;
        m_lastStep = Clock::now();
    }

    // Empty, or which thread stood still.
    QString stuck() const
    {
        std::lock_guard lock(m_lock);
        return m_stuck;
    }

private:
    void watch()
    {
        int seen = m_steps.load();
        std::unique_lock lock(m_lock);
        while (!m_wake.wait_for(lock, 10ms, [this] { return m_done; })) {
            if (!m_stuck.isEmpty()) {
                m_standardError.text(); // thrown away: only room matters
                continue;
            }
            const auto now = Clock::now();
            if (const int steps = m_steps.load(); steps != seen) {
                seen = steps;
                m_lastStep = now;
            }
            if (now - m_windowBeat.load() > kStill)
                m_stuck = QStringLiteral("the window's thread handled no event for 5 s with standard error "
                                         "full: it waits in a write there, where a line with no room must be "
                                         "dropped, never waited for");
            else if (m_stepsDue && now - m_lastStep > kStill)
                m_stuck = QStringLiteral("no step for 5 s with standard error full: the stepping thread waits "
                                         "in a write there, where no step may ever wait");
        }
    }

    StderrCapture &m_standardError;
    const std::atomic<int> &m_steps;
    QTimer m_beat; // on the window's thread
    std::atomic<Clock::time_point> m_windowBeat{Clock::now()};
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_stepsDue = false;
    Clock::time_point m_lastStep = Clock::now();
    QString m_stuck;
    std::thread m_thread;
};

int indexOf(std::uint8_t byte)
{
    return byte == 1 ? 0 : byte == 2 ? 1 : byte == 4 ? 2 : -1;
}

// Clicks `+` until the steps come every 20 ms, the shortest period, whatever the start.
void fastest(frmVarelto &w)
{
    auto *cmdMas = w.findChild<QPushButton *>(QStringLiteral("cmdMas"));
    for (int i = 0; i < 250 && w.timer().Interval() > 20; ++i)
        QTest::mouseClick(cmdMas, Qt::LeftButton);
}

struct SenseClick
{
    Clock::time_point before, after;
    std::int16_t sense;
};

// Each write from `from` on: a phase byte to 888, one place round the ring from the one
// before, in a sense that was in force at some moment while the step was made (the last
// one clicked before the previous write, and any clicked since).  Empty if all are.
QString wrongStep(const std::vector<SharedRecordingPort::Write> &writes,
                  const std::vector<SenseClick> &senses, std::size_t from)
{
    for (std::size_t k = std::max<std::size_t>(from, 1); k < writes.size(); ++k) {
        const int was = indexOf(writes[k - 1].byte);
        const int to = indexOf(writes[k].byte);
        if (to < 0)
            return QStringLiteral("step %1 wrote %2: only 1, 2 or 4 reach the port").arg(k).arg(writes[k].byte);
        if (writes[k].port != 888)
            return QStringLiteral("step %1 wrote to port %2").arg(k).arg(writes[k].port);
        const std::int16_t sense = to == (was + 1) % 3 ? 1 : to == (was + 2) % 3 ? 2 : 0;
        if (sense == 0)
            return QStringLiteral("step %1 is no step round the ring").arg(k);
        std::set<std::int16_t> allowed;
        for (const auto &click : senses) {
            if (click.after <= writes[k - 1].at)
                allowed = {click.sense};
            else if (click.before <= writes[k].at)
                allowed.insert(click.sense);
        }
        if (!allowed.contains(sense))
            return QStringLiteral("step %1 went in sense %2").arg(k).arg(sense);
    }
    return {};
}

} // namespace

// The running panel: steps made on the stepping thread, clicks and repaints on the
// window's thread.  Timing bounds are loose; what is checked is who does what, in which
// order, and that both threads agree.
class TestStepThread : public QObject
{
    Q_OBJECT

private slots:
    void stepsRunOnTheirOwnThread();
    void noStepBeforeStartUpHasFinished();
    void bothThreadsAgreeThroughALongRunOfClicks_data();
    void bothThreadsAgreeThroughALongRunOfClicks();
    void stepsGoOnWhileTheWindowsThreadIsBlocked();
    void noStepAfterTheTimerStops();
    void aStandardErrorNobodyReadsHoldsUpNothing();
};

void TestStepThread::stepsRunOnTheirOwnThread()
{
    SharedRecordingPort port;
    frmVarelto w(port, nullptr, TickTimer::Delivery::OwnThread);
    QCOMPARE(w.timer().delivery(), TickTimer::Delivery::OwnThread);
    QVERIFY(w.timer().steppingThreadId() > 0);

    std::atomic<bool> onWindowThread{false};
    std::atomic<int> ticks{0};
    const QThread *windowThread = w.thread();
    connect(&w.timer(), &TickTimer::Timer, &w, [&] {
        if (QThread::currentThread() == windowThread)
            onWindowThread = true;
        ++ticks;
    }, Qt::DirectConnection);

    w.show();
    // Start-up still runs on the window's thread, before the first show: one byte, 1.
    QCOMPARE(port.writes().size(), std::size_t(1));
    QCOMPARE(port.writes().front().byte, std::uint8_t(1));
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 5000);
    QVERIFY(!onWindowThread);
}

// A slow start: the window was made long before it is shown, so the period set at
// start-up is already overdue when set, and the start-up write itself takes a while.  The
// first step still waits for start-up to end and comes a period after it.
void TestStepThread::noStepBeforeStartUpHasFinished()
{
    SharedRecordingPort port;
    frmVarelto w(port, nullptr, TickTimer::Delivery::OwnThread);
    QTest::qWait(400); // longer than the start period since the timer was made
    port.slowWrites(100ms);
    w.show();
    QCOMPARE(port.writes().size(), std::size_t(1));
    port.slowWrites(0ms);
    QTest::qWait(150);
    QCOMPARE(port.writes().size(), std::size_t(1)); // the first step is 300 ms after start-up
    QTRY_VERIFY_WITH_TIMEOUT(port.writes().size() >= 2, 5000);
}

void TestStepThread::bothThreadsAgreeThroughALongRunOfClicks_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2024") << 2024u;
    QTest::newRow("seed 77") << 77u;
}

// A seeded run of sense and speed clicks at random moments while the stepping thread steps
// at 20 to 100 ms.  Every byte is a phase byte, each step one place round the ring in a
// sense that was in force while it was made, one byte per step; and whenever the window
// has caught up, the lit indicator is the last byte written.
void TestStepThread::bothThreadsAgreeThroughALongRunOfClicks()
{
    QFETCH(unsigned, seed);

    SharedRecordingPort port;
    frmVarelto w(port, nullptr, TickTimer::Delivery::OwnThread);
    std::atomic<int> steps{0};
    connect(&w.timer(), &TickTimer::Timer, &w, [&] { ++steps; }, Qt::DirectConnection);
    auto *cmdIzq = w.findChild<QPushButton *>(QStringLiteral("cmdIzq"));
    auto *cmdDer = w.findChild<QPushButton *>(QStringLiteral("cmdDer"));
    auto *cmdMas = w.findChild<QPushButton *>(QStringLiteral("cmdMas"));
    auto *cmdMen = w.findChild<QPushButton *>(QStringLiteral("cmdMen"));
    std::array<Led *, 3> leds{};
    for (int i = 0; i < 3; ++i)
        leds[static_cast<std::size_t>(i)] = w.findChild<Led *>(QStringLiteral("Leds%1").arg(i));

    const auto startUp = Clock::now();
    w.show();
    std::vector<SenseClick> senses{{startUp, startUp, 1}};
    fastest(w);
    QCOMPARE(w.timer().Interval(), 20);

    std::mt19937 rng(seed);
    int period = 20;
    std::size_t checked = 0; // writes checked so far
    for (int action = 0; action < 400; ++action) {
        switch (rng() % 6) {
        case 0:
        case 1: {
            const bool left = rng() % 2;
            SenseClick click{Clock::now(), {}, std::int16_t(left ? 2 : 1)};
            QTest::mouseClick(left ? cmdIzq : cmdDer, Qt::LeftButton);
            click.after = Clock::now();
            senses.push_back(click);
            break;
        }
        case 2:
            if (period < 100) { // keep the run short
                QTest::mouseClick(cmdMen, Qt::LeftButton);
                period += 20;
            }
            break;
        case 3:
            QTest::mouseClick(cmdMas, Qt::LeftButton);
            period = std::max(20, period - 20);
            break;
        case 4: {
            // Caught mid-step, its byte on the port: once the window has handled what is
            // pending, it shows that byte's phase.  The steps so far are checked here too,
            // so a wrong step fails the run where it happens.
            const SharedRecordingPort::Hold held(port);
            QVERIFY2(held, "no step came for two seconds");
            QCoreApplication::processEvents();
            QTest::qWait(5);
            const auto writes = port.writes();
            const QString wrong = wrongStep(writes, senses, checked);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            checked = writes.size();
            const int lit = indexOf(writes.back().byte);
            QCOMPARE(int(w.ring().Posicion.load()), lit);
            for (int i = 0; i < 3; ++i) {
                const auto want = i == lit ? colourFromText(w.ring().Colores[static_cast<std::size_t>(i)])
                                           : colour::kGrey;
                QCOMPARE(leds[static_cast<std::size_t>(i)]->backColor().value_or(0), want);
                // What a screen reader says follows the colour on this path too.
                QCOMPARE(describedAs(leds[static_cast<std::size_t>(i)]),
                         frmVarelto::stateWords(want));
            }
            break;
        }
        default:
            QTest::qWait(int(rng() % 40));
            break;
        }
        QCOMPARE(w.timer().Interval(), period);
        QTest::qWait(int(rng() % 10));
    }
    QTest::qWait(100);
    w.timer().stop();

    const auto writes = port.writes();
    QVERIFY2(writes.size() > 40, qPrintable(QString("%1 steps: too few to say anything").arg(writes.size())));
    QCOMPARE(int(writes.size()) - 1, steps.load()); // one byte per step, after start-up's
    QCOMPARE(writes.front().byte, std::uint8_t(1));
    const QString wrong = wrongStep(writes, senses, checked);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// The window's thread stops handling events for half a second (a display that does not
// read, a long repaint): the motor keeps its steps; the indicators catch up afterwards.
void TestStepThread::stepsGoOnWhileTheWindowsThreadIsBlocked()
{
    SharedRecordingPort port;
    frmVarelto w(port, nullptr, TickTimer::Delivery::OwnThread);
    w.show();
    fastest(w);
    QTest::qWait(100);

    const auto before = port.writes().size();
    std::this_thread::sleep_for(500ms); // no event loop: in the window's thread, nothing runs
    const auto during = port.writes().size() - before;
    QVERIFY2(during >= 10, qPrintable(QString("%1 steps in 500 ms at 20 ms").arg(during)));

    // Back in the event loop, the window catches up with the steps made meanwhile.
    w.timer().stop();
    const int lit = indexOf(port.writes().back().byte);
    QCOMPARE(int(w.ring().Posicion.load()), lit);
    QTRY_COMPARE(w.findChild<Led *>(QStringLiteral("Leds%1").arg(lit))->backColor().value_or(0),
                 colourFromText(w.ring().Colores[static_cast<std::size_t>(lit)]));
}

void TestStepThread::noStepAfterTheTimerStops()
{
    SharedRecordingPort port;
    frmVarelto w(port, nullptr, TickTimer::Delivery::OwnThread);
    w.show();
    fastest(w);
    QTRY_VERIFY_WITH_TIMEOUT(port.writes().size() >= 3, 5000);
    w.timer().stop();
    const auto stopped = port.writes().size();
    QTest::qWait(150);
    QCOMPARE(port.writes().size(), stopped);
}

// Standard error is a pipe nobody reads, already full, and the port fails in a new way
// at every other step, so there is always a line waiting to be told.  The steps keep
// their period, the buttons answer, and the timer stops at once: the lines are lost, not
// the panel.  A thread held in a write there is named by the watch, which then lets it go.
void TestStepThread::aStandardErrorNobodyReadsHoldsUpNothing()
{
    StderrCapture standardError(StderrCapture::Reader::Stopped);
    QVERIFY(standardError.ok());
    ScriptedPortSystem sys;
    sys.loadParportPc();
    sys.addPort(0, 888);
    for (int i = 1; i < 4000; i += 2)
        sys.writeErrorsAt[i] = -(1 + (i / 2) % 120); // errno 1 to 120, each a new failure at first

    ParallelPort port(sys);
    std::atomic<int> steps{0};
    StuckWatch watch(standardError, steps);
    frmVarelto w(port, nullptr, TickTimer::Delivery::OwnThread);
    PortReports reports(port);
    connect(&reports, &PortReports::statusChanged, &w, &frmVarelto::showPortStatus);
    reports.collect();
    connect(&w.timer(), &TickTimer::Timer, &w, [&] { ++steps; }, Qt::DirectConnection);
    w.show();
    fastest(w);
    watch.expectSteps(true);

    const int before = steps;
    QTest::qWait(1000); // the window's thread takes the changes and tries to tell them
    QVERIFY2(watch.stuck().isEmpty(), qPrintable(watch.stuck()));
    const int during = steps - before;
    if (during < 15) { // too few: give the watch the time to say whether a write holds them up
        const int longest = int(std::chrono::milliseconds(StuckWatch::kStill + 1s).count());
        [[maybe_unused]] const bool named = QTest::qWaitFor([&] { return !watch.stuck().isEmpty(); }, longest);
    }
    QVERIFY2(during >= 15, qPrintable(QString("%1 steps in 1 s at 20 ms%2")
                                          .arg(during)
                                          .arg(watch.stuck().isEmpty() ? QString() : QStringLiteral(": ") + watch.stuck())));
    QVERIFY(w.windowTitle().contains(QLatin1String("port error")) || w.windowTitle().contains(QLatin1String("driving")));

    auto *cmdMen = w.findChild<QPushButton *>(QStringLiteral("cmdMen"));
    QTest::mouseClick(cmdMen, Qt::LeftButton);
    QCOMPARE(w.timer().Interval(), 40);
    const int later = steps;
    QTRY_VERIFY_WITH_TIMEOUT(steps >= later + 5, 5000);
    QVERIFY2(watch.stuck().isEmpty(), qPrintable(watch.stuck()));

    w.timer().stop();
    watch.expectSteps(false);
    QVERIFY(!sys.dataRegister.empty());
}

QTEST_MAIN(TestStepThread)
#include "tst_step_thread.moc"
