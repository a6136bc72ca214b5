// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <atomic>
#include <cstring>
#include <future>
#include <optional>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "bus_probe.h"

using namespace std::chrono_literals;
using bus_probe::Answer;

namespace {

// How a stand-in bus treats a client.
enum class Bus {
    NeverAccepts,   // a daemon stopped (SIGSTOP): the kernel queues the connection
    AcceptsSilent,  // accepts, then says nothing
    AuthOnly,       // authenticates, then never answers Hello
    Answers,        // authenticates and answers Hello, as dbus-daemon does
    HangsUp,        // accepts and closes: a bus refusing this user
};

// A bus on an abstract socket of its own, served from a thread.
class StandIn
{
public:
    StandIn(Bus how, bool abstract)
        : m_how(how)
    {
        m_name = QStringLiteral("varelto-test-bus-%1-%2").arg(::getpid()).arg(++s_count).toUtf8();
        if (!abstract)
            m_name = QDir::tempPath().toUtf8() + '/' + m_name;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), m_name.constData(), static_cast<std::size_t>(m_name.size()));
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0)
                                                 + static_cast<std::size_t>(m_name.size()) + (abstract ? 0 : 1));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), size) != 0 || ::listen(m_fd, 4) != 0)
            qFatal("cannot make the stand-in bus");
        m_address = (abstract ? "unix:abstract=" : "unix:path=") + m_name + ",guid=0123456789abcdef0123456789abcdef";
        if (how != Bus::NeverAccepts)
            m_thread = std::thread([this] { serve(); });
    }
    ~StandIn()
    {
        m_done.store(true);
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
        if (m_name.startsWith('/'))
            ::unlink(m_name.constData());
    }
    QByteArray address() const { return m_address; }

private:
    void serve()
    {
        const int peer = ::accept(m_fd, nullptr, nullptr);
        if (peer < 0)
            return;
        char buffer[512];
        if (m_how == Bus::HangsUp) {
            ::close(peer);
            return;
        }
        if (m_how != Bus::AcceptsSilent && ::read(peer, buffer, sizeof buffer) > 0) {
            constexpr char kOk[] = "OK 0123456789abcdef0123456789abcdef\r\n";
            [[maybe_unused]] const auto n = ::write(peer, kOk, sizeof kOk - 1);
            if (m_how == Bus::Answers && ::read(peer, buffer, sizeof buffer) > 0) {
                // A method return's fixed header; what follows does not matter here.
                const char reply[16] = {'l', 2, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
                [[maybe_unused]] const auto m = ::write(peer, reply, sizeof reply);
            }
        }
        while (!m_done.load()) {
            pollfd p{m_fd, POLLIN, 0};
            ::poll(&p, 1, 20);
        }
        ::close(peer);
    }

    static inline int s_count = 0;
    Bus m_how;
    QByteArray m_name;
    QByteArray m_address;
    int m_fd = -1;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Past this, a probe asked for 200 ms is taken to wait for ever.  Far beyond a loaded
// machine's or a sanitizer's slowness, far below the test's time-out.
constexpr auto kHung = 5s;

// probe(address, within), run on a thread of its own, or nothing if it has not returned
// after kHung.  A probe that hangs is then ended by `hangUp` (the stand-in bus closing
// its end, which wakes any wait on the socket), so the test fails instead of waiting too.
template <typename HangUp>
std::optional<Answer> probeBounded(const QByteArray &address, std::chrono::milliseconds within, HangUp hangUp)
{
    std::packaged_task<Answer()> task([&] { return bus_probe::probe(address, within); });
    std::future<Answer> answer = task.get_future();
    std::thread worker(std::move(task));
    const bool returned = answer.wait_for(kHung) == std::future_status::ready;
    if (!returned)
        hangUp();
    worker.join();
    if (!returned)
        return std::nullopt;
    return answer.get();
}

} // namespace

Q_DECLARE_METATYPE(Bus)

// Whether a bus answers, found before Qt would wait on it for ever.
class TestBusProbe : public QObject
{
    Q_OBJECT

private slots:
    void standInBuses_data();
    void standInBuses();
    void addressesWithoutABus_data();
    void addressesWithoutABus();
};

void TestBusProbe::standInBuses_data()
{
    QTest::addColumn<Bus>("bus");
    QTest::addColumn<bool>("abstract");
    QTest::addColumn<Answer>("answer");

    QTest::newRow("a stopped daemon") << Bus::NeverAccepts << true << Answer::Silent;
    QTest::newRow("accepts, says nothing") << Bus::AcceptsSilent << true << Answer::Silent;
    QTest::newRow("authenticates, no Hello") << Bus::AuthOnly << false << Answer::Silent;
    QTest::newRow("a bus that answers, abstract") << Bus::Answers << true << Answer::Answers;
    QTest::newRow("a bus that answers, on a path") << Bus::Answers << false << Answer::Answers;
    QTest::newRow("hangs up: libdbus fails at once too") << Bus::HangsUp << true << Answer::Answers;
}

void TestBusProbe::standInBuses()
{
    QFETCH(Bus, bus);
    QFETCH(bool, abstract);
    QFETCH(Answer, answer);

    std::optional<StandIn> standIn(std::in_place, bus, abstract);
    const std::optional<Answer> got = probeBounded(standIn->address(), 200ms, [&] { standIn.reset(); });
    QVERIFY2(got, "the probe, given 200 ms, had not returned after 5 s: "
                  "it waits on a bus that does not answer with no deadline");
    QCOMPARE(*got, answer);
}

void TestBusProbe::addressesWithoutABus_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<Answer>("answer");

    QTest::newRow("none") << QByteArray() << Answer::Absent;
    QTest::newRow("a path with nothing there") << QByteArray("unix:path=/nonexistent/bus") << Answer::Absent;
    QTest::newRow("the address of a bus left alone") << QByteArray(bus_probe::kNoBus) << Answer::Absent;
    QTest::newRow("escaped, nothing there") << QByteArray("unix:path=%2fnonexistent%2fbus") << Answer::Absent;
    QTest::newRow("over TCP: left to libdbus") << QByteArray("tcp:host=localhost,port=1") << Answer::Unknown;
}

void TestBusProbe::addressesWithoutABus()
{
    QFETCH(QByteArray, address);
    QFETCH(Answer, answer);
    // Nothing here is connected to, so nothing can wait: called directly.
    QCOMPARE(bus_probe::probe(address, 200ms), answer);
}

QTEST_GUILESS_MAIN(TestBusProbe)
#include "tst_bus_probe.moc"
