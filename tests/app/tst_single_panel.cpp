// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <csignal>
#include <cstring>
#include <functional>
#include <utility>

#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "single_panel.h"

namespace {

constexpr uid_t kOtherUser = 54331; // a user with no other process on the machine
constexpr int kCannotBecomeOther = 77;

// What a neighbour does with the name of a port's panel.
enum class Neighbour {
    ListensNeverAccepts,  // binds the name first and lets connections pile up
    AnswersRaised,        // binds it and answers every request as a panel would
    SendsRaise,           // asks the running panel to come to the front
    SendsGarbage,         // a request that is not one
    Floods,               // holds many connections open, then asks to raise
};

// The abstract address of `name`.
socklen_t addressOf(const QByteArray &name, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(name.size()));
}

int connectTo(const QByteArray &name)
{
    sockaddr_un address;
    const socklen_t size = addressOf(name, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), size) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

void ask(const QByteArray &name, const char *request)
{
    const int fd = connectTo(name);
    if (fd < 0)
        ::_exit(2);
    [[maybe_unused]] const auto n = ::write(fd, request, std::strlen(request));
    char answer[16];
    [[maybe_unused]] const auto m = ::read(fd, answer, sizeof answer); // until the panel closes
    ::close(fd);
}

// Plays the neighbour in a child process, as `uid`; `ready` is written once it is placed.
[[noreturn]] void play(Neighbour what, const QByteArray &name, uid_t uid, int ready)
{
    ::signal(SIGABRT, SIG_DFL);
    if (uid != ::geteuid()
        && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0))
        ::_exit(kCannotBecomeOther);
    switch (what) {
    case Neighbour::ListensNeverAccepts:
    case Neighbour::AnswersRaised: {
        sockaddr_un address;
        const socklen_t size = addressOf(name, address);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), size) != 0 || ::listen(fd, 1) != 0)
            ::_exit(3);
        [[maybe_unused]] const auto n = ::write(ready, "r", 1);
        for (;;) {
            if (what == Neighbour::ListensNeverAccepts) {
                ::pause();
                continue;
            }
            const int peer = ::accept(fd, nullptr, nullptr);
            char request[16];
            [[maybe_unused]] const auto r = ::read(peer, request, sizeof request);
            [[maybe_unused]] const auto w = ::write(peer, "raised\n", 7);
            ::close(peer);
        }
    }
    case Neighbour::SendsRaise:
        ask(name, "raise\n");
        break;
    case Neighbour::SendsGarbage:
        ask(name, "raise\nraise\nraise\n\n\n\n\n\n");
        break;
    case Neighbour::Floods:
        for (int i = 0; i < 300; ++i)
            connectTo(name); // held open until the child ends
        ask(name, "raise\n");
        break;
    }
    ::_exit(0);
}

// A neighbour's process; one still running when a check fails is ended with the test.
struct Child
{
    pid_t pid = -1;
    int ready = -1; // readable once the neighbour is placed

    Child() = default;
    Child(Child &&other) noexcept : pid(std::exchange(other.pid, -1)), ready(std::exchange(other.ready, -1)) {}
    Child &operator=(Child &&) = delete;
    ~Child()
    {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (ready >= 0)
            ::close(ready);
    }
};

Child spawn(const std::function<void(int ready)> &body)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        body(pipeEnds[1]);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    Child child;
    child.pid = pid;
    child.ready = pipeEnds[0];
    return child;
}

// Runs the event loop until the child ends; its exit status, or -1.
int finish(pid_t pid)
{
    int status = 0;
    pid_t done = 0;
    [[maybe_unused]] const bool ended = QTest::qWaitFor([&] { return (done = ::waitpid(pid, &status, WNOHANG)) != 0; }, 20000);
    if (done != pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QString uniqueIdentity()
{
    return QStringLiteral("test-%1-%2").arg(::getpid()).arg(QRandomGenerator::global()->generate());
}

} // namespace

Q_DECLARE_METATYPE(Neighbour)

// One panel per port and user, and what another user can do to it: nothing.
class TestSinglePanel : public QObject
{
    Q_OBJECT

private slots:
    void aSecondPanelOfOursGivesWay();
    void startsWhateverHoldsTheName_data();
    void startsWhateverHoldsTheName();
    void raisesOnlyForItsOwnUser_data();
    void raisesOnlyForItsOwnUser();
};

void TestSinglePanel::aSecondPanelOfOursGivesWay()
{
    const QString identity = uniqueIdentity();
    SinglePanel first;
    QVERIFY(first.claim(identity));
    QVERIFY(first.listening());
    QSignalSpy raised(&first, &SinglePanel::raiseRequested);

    // The second start blocks while it asks, so it runs in a process of its own.
    const Child second = spawn([&](int) {
        SinglePanel panel;
        ::_exit(panel.claim(identity) ? 1 : 0);
    });
    QCOMPARE(finish(second.pid), 0);
    QCOMPARE(raised.count(), 1);
}

void TestSinglePanel::startsWhateverHoldsTheName_data()
{
    QTest::addColumn<Neighbour>("neighbour");
    QTest::addColumn<bool>("sameUser");
    QTest::addColumn<bool>("starts");

    QTest::newRow("another user listens and never accepts") << Neighbour::ListensNeverAccepts << false << true;
    QTest::newRow("another user answers as a panel would") << Neighbour::AnswersRaised << false << true;
    QTest::newRow("our own user answers as a panel") << Neighbour::AnswersRaised << true << false;
}

// The name of our panel's lock, bound first by someone else.
void TestSinglePanel::startsWhateverHoldsTheName()
{
    QFETCH(Neighbour, neighbour);
    QFETCH(bool, sameUser);
    QFETCH(bool, starts);
    if (!sameUser && ::geteuid() != 0)
        QSKIP("needs root, to play another user");

    const QString identity = uniqueIdentity();
    const QByteArray name = SinglePanel::socketName(identity, ::geteuid()).toUtf8();
    const uid_t uid = sameUser ? ::geteuid() : kOtherUser;
    const Child squatter = spawn([&](int ready) { play(neighbour, name, uid, ready); });
    char placed = 0;
    if (::read(squatter.ready, &placed, 1) != 1) {
        const int status = finish(squatter.pid);
        if (status == kCannotBecomeOther)
            QSKIP("cannot become another user here");
        QFAIL(qPrintable(QStringLiteral("the neighbour could not take the name (status %1)").arg(status)));
    }

    SinglePanel panel;
    QCOMPARE(panel.claim(identity), starts);
}

void TestSinglePanel::raisesOnlyForItsOwnUser_data()
{
    QTest::addColumn<Neighbour>("neighbour");
    QTest::addColumn<bool>("sameUser");
    QTest::addColumn<int>("raises");

    QTest::newRow("our own user asks") << Neighbour::SendsRaise << true << 1;
    QTest::newRow("another user asks") << Neighbour::SendsRaise << false << 0;
    QTest::newRow("our own user sends a stream of requests") << Neighbour::SendsGarbage << true << 0;
    QTest::newRow("another user floods, then asks") << Neighbour::Floods << false << 0;
}

void TestSinglePanel::raisesOnlyForItsOwnUser()
{
    QFETCH(Neighbour, neighbour);
    QFETCH(bool, sameUser);
    QFETCH(int, raises);
    if (!sameUser && ::geteuid() != 0)
        QSKIP("needs root, to play another user");

    const QString identity = uniqueIdentity();
    SinglePanel panel;
    QVERIFY(panel.claim(identity));
    QSignalSpy raised(&panel, &SinglePanel::raiseRequested);
    const QByteArray name = SinglePanel::socketName(identity, ::geteuid()).toUtf8();
    const uid_t uid = sameUser ? ::geteuid() : kOtherUser;
    const Child neighbourProcess = spawn([&](int ready) { play(neighbour, name, uid, ready); });
    const int status = finish(neighbourProcess.pid);
    if (status == kCannotBecomeOther)
        QSKIP("cannot become another user here");
    QCOMPARE(status, 0);
    QCOMPARE(raised.count(), raises);

    // Whatever came before, a later start of ours still finds the panel and is answered.
    const Child second = spawn([&](int) {
        SinglePanel again;
        ::_exit(again.claim(identity) ? 1 : 0);
    });
    QCOMPARE(finish(second.pid), 0);
    QCOMPARE(raised.count(), raises + 1);
}

QTEST_GUILESS_MAIN(TestSinglePanel)
#include "tst_single_panel.moc"
