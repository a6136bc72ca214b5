// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "process_start.h"
#include "stderr_drain.h"
#include "user_lines.h"

namespace {

using namespace std::chrono_literals;

// Standard error a pipe filled to the brim, whose reader reads only when told: a terminal
// paused with Ctrl+S, or a pipe nobody reads.
class FullStderr
{
public:
    FullStderr()
    {
        QVERIFY(::pipe2(m_pipe, O_CLOEXEC) == 0);
        ::fcntl(m_pipe[1], F_SETFL, O_NONBLOCK);
        const QByteArray filler(4096, '.');
        while (::write(m_pipe[1], filler.constData(), static_cast<std::size_t>(filler.size())) > 0) {
        }
        ::fcntl(m_pipe[1], F_SETFL, 0); // handed over blocking, as a terminal is
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_pipe[1], STDERR_FILENO);
    }
    ~FullStderr()
    {
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        // Frees any writer still held by the pipe.
        ::fcntl(m_pipe[0], F_SETFL, O_NONBLOCK);
        char sink[4096];
        while (::read(m_pipe[0], sink, sizeof sink) > 0) {
        }
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }

    bool blocking() const { return (::fcntl(m_pipe[1], F_GETFL) & O_NONBLOCK) == 0; }

    // What reaches the reader within `within`, once it reads, until it holds `wanted`.
    QByteArray readUntil(const QByteArray &wanted, std::chrono::milliseconds within)
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        char buffer[4096];
        while (!m_read.contains(wanted) && std::chrono::steady_clock::now() < deadline) {
            pollfd data{m_pipe[0], POLLIN, 0};
            if (::poll(&data, 1, 20) > 0) {
                const ssize_t n = ::read(m_pipe[0], buffer, sizeof buffer);
                if (n > 0)
                    m_read.append(buffer, n);
            }
        }
        return m_read;
    }

private:
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
    QByteArray m_read;
};

// Whether `call` returns within `within`.  One that does not is left to finish once its
// pipe is read.
bool returnsWithin(std::function<void()> call, std::chrono::milliseconds within)
{
    auto returned = std::make_shared<std::promise<void>>();
    std::future<void> done = returned->get_future();
    std::thread([call = std::move(call), returned] {
        call();
        returned->set_value();
    }).detach();
    return done.wait_for(within) == std::future_status::ready;
}

// Qt's messages go to the panel's writer while a test runs, and back to QtTest's after.
class QtMessagesTaken
{
public:
    QtMessagesTaken() : m_before(user_lines::takeQtMessages()) {}
    ~QtMessagesTaken() { qInstallMessageHandler(m_before); }

private:
    QtMessageHandler m_before;
};

// The drain under test, whose end never holds the test: one that has not ended within
// 5 s is left to the process's end (theEndDoesNotWaitForAStderrThatTakesNothing says so).
class Drain
{
public:
    StderrDrain *operator->() const { return m_drain.get(); }
    StderrDrain &operator*() const { return *m_drain; }
    ~Drain()
    {
        if (m_drain)
            endsWithin(StderrDrain::kAtTheEnd);
    }

    bool endsWithin(std::chrono::milliseconds bound)
    {
        if (returnsWithin([held = m_drain.get(), bound] { held->finish(bound); }, 5s))
            return true;
        m_drain.release();
        return false;
    }

private:
    std::unique_ptr<StderrDrain> m_drain = std::make_unique<StderrDrain>();
};

enum class Copier { Thread, EventLoop };

void copyWith(StderrDrain &drain, Copier copier)
{
    if (copier == Copier::Thread)
        QVERIFY2(drain.startThread(), "no thread to copy standard error");
}

// Where no thread copies, the event loop pumps when the pipe has something to read.
void pumpIfNoThread(StderrDrain &drain, Copier copier)
{
    if (copier == Copier::EventLoop)
        drain.pumpWhatFits();
}

void addCopiers()
{
    QTest::addColumn<Copier>("copier");
    QTest::newRow("a thread copies") << Copier::Thread;
    QTest::newRow("the event loop copies") << Copier::EventLoop;
}

} // namespace

Q_DECLARE_METATYPE(Copier)

// A standard error that takes nothing (a full pipe, a paused terminal) never holds a
// writer once the drain has it; what the real standard error takes still reaches it.
class TestStderrDrain : public QObject
{
    Q_OBJECT

private slots:
    // As the panel starts: a reader gone is EPIPE, not the end of the process.
    void initTestCase() { process_start::harden(); }
    void writersNeverWait_data();
    void writersNeverWait();
    void qtWarningsNeverWaitWithoutTheDrain();
    void linesReachTheRealStderrInOrder_data() { addCopiers(); }
    void linesReachTheRealStderrInOrder();
    void theEndDoesNotWaitForAStderrThatTakesNothing_data() { addCopiers(); }
    void theEndDoesNotWaitForAStderrThatTakesNothing();
    void aLastLineBeforeExitGetsOut();
};

void TestStderrDrain::writersNeverWait_data()
{
    // Far more than the real pipe and the drain's together hold.
    QTest::addColumn<std::function<void()>>("write");
    QTest::newRow("a library writes descriptor 2") << std::function<void()>([] {
        const QByteArray line(1000, 'x');
        for (int i = 0; i < 1000; ++i)
            [[maybe_unused]] const auto n = ::write(STDERR_FILENO, line.constData(), static_cast<std::size_t>(line.size()));
    });
    QTest::newRow("Qt warns") << std::function<void()>([] {
        for (int i = 0; i < 1000; ++i)
            qWarning("QStandardPaths: wrong permissions on runtime directory /run/user/0, 0755 instead of 0700 (%d)", i);
    });
    QTest::newRow("the panel tells") << std::function<void()>([] {
        for (int i = 0; i < 1000; ++i)
            user_lines::tell(QStringLiteral("port 0x378: a line of the panel's own, number %1").arg(i));
    });
}

void TestStderrDrain::writersNeverWait()
{
    QFETCH(std::function<void()>, write);
    FullStderr real;
    QtMessagesTaken qtMessages;
    Drain drain;
    QVERIFY(drain->diverted());
    QVERIFY(drain->startThread());
    QVERIFY2(real.blocking(), "the drain changed the flags of the standard error it was handed");
    QVERIFY2(returnsWithin(write, 5s), "a write to standard error was held 5 s by a full standard error");
}

void TestStderrDrain::qtWarningsNeverWaitWithoutTheDrain()
{
    // Where the pipe could not be made, Qt's messages still go through the writer that
    // never waits.
    FullStderr real;
    QtMessagesTaken qtMessages;
    QVERIFY2(returnsWithin([] {
        for (int i = 0; i < 1000; ++i)
            qWarning("QStandardPaths: wrong permissions on runtime directory (%d)", i);
    }, 5s), "Qt's warnings were held 5 s by a full standard error");
}

void TestStderrDrain::linesReachTheRealStderrInOrder()
{
    QFETCH(Copier, copier);
    FullStderr real;
    QtMessagesTaken qtMessages;
    Drain drain;
    copyWith(*drain, copier);
    user_lines::tell(QStringLiteral("first, the panel"));
    qWarning("second, Qt");
    [[maybe_unused]] const auto n = ::write(STDERR_FILENO, "third, a library\n", 17);
    // The reader reads again (the terminal goes on with Ctrl+Q).
    real.readUntil("\x01", 200ms);
    pumpIfNoThread(*drain, copier);
    const QByteArray wanted = "varelto: first, the panel\nsecond, Qt\nthird, a library\n";
    QByteArray got = real.readUntil(wanted, 5s);
    QVERIFY2(got.contains(wanted), qPrintable("the real standard error got: " + got.right(200)));

    // At the end standard error is the real one again.
    QVERIFY2(drain.endsWithin(StderrDrain::kAtTheEnd), "the end waited 5 s");
    [[maybe_unused]] const auto m = ::write(STDERR_FILENO, "after the end\n", 14);
    got = real.readUntil("after the end\n", 5s);
    QVERIFY2(got.endsWith(wanted + "after the end\n"), qPrintable("the real standard error got: " + got.right(200)));
}

void TestStderrDrain::theEndDoesNotWaitForAStderrThatTakesNothing()
{
    QFETCH(Copier, copier);
    FullStderr real;
    Drain drain;
    copyWith(*drain, copier);
    user_lines::tell(QStringLiteral("a line nobody reads"));
    QVERIFY2(drain.endsWithin(100ms), "the end waited 5 s for a standard error that takes nothing");
    // Nor does anything written after the end.
    QVERIFY2(returnsWithin([] { user_lines::tell(QStringLiteral("said after the end")); }, 5s),
             "a line after the end was held 5 s");
    QVERIFY2(returnsWithin([] { qWarning("Qt warns after the end"); }, 5s), "Qt's warning after the end was held 5 s");
}

void TestStderrDrain::aLastLineBeforeExitGetsOut()
{
    // A process that ends through exit() without leaving its start (Qt does when the X
    // connection breaks) still says its last line.
    QProcess child;
    child.start(QStringLiteral(STDERR_DRAIN_EXIT), {});
    QVERIFY2(child.waitForFinished(5000), "the process did not end within 5 s");
    const QByteArray got = child.readAllStandardError();
    // A sanitizer's leak report, for what the process never freed, may follow.
    QVERIFY2(got.startsWith("the X11 connection broke\n"), qPrintable("its standard error got: " + got.left(200)));
}

QTEST_GUILESS_MAIN(TestStderrDrain)
#include "tst_stderr_drain.moc"
