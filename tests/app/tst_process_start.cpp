// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process_start.h"

// What the process is handed at its start: closed standard descriptors, a standard error
// nobody reads, and the scale factor in the environment.
class TestProcessStart : public QObject
{
    Q_OBJECT

private slots:
    void scaleFactors_data();
    void scaleFactors();
    void aRefusedScaleFactorIsSaidAndRemoved();
    void anAcceptedScaleFactorIsLeftAlone();
    void closedStandardDescriptorsAreOpenedOnDevNull_data();
    void closedStandardDescriptorsAreOpenedOnDevNull();
    void threadRoomUnderAProcessLimit_data();
    void threadRoomUnderAProcessLimit();
    void limitsOnDescriptorsAndAddressSpace_data();
    void limitsOnDescriptorsAndAddressSpace();
};

// Rows cover the accepted range 0.25 to 16, both ends included, and the two kinds of refusal. nan
// and inf count as "not a number", not as out of range, and trailing text such as "2x" is refused.
void TestProcessStart::scaleFactors_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("problem"); // empty: accepted

    const QString outside = "outside 0.25 to 16";
    const QString notNumber = "not a number";
    QTest::newRow("unset") << QByteArray() << "";
    QTest::newRow("1") << QByteArray("1") << "";
    QTest::newRow("2") << QByteArray("2") << "";
    QTest::newRow("1.5") << QByteArray("1.5") << "";
    QTest::newRow("the smallest, 0.25") << QByteArray("0.25") << "";
    QTest::newRow("the largest, 16") << QByteArray("16") << "";
    QTest::newRow("negative") << QByteArray("-2") << outside;
    QTest::newRow("zero") << QByteArray("0") << outside;
    QTest::newRow("tiny, 0.1") << QByteArray("0.1") << outside;
    QTest::newRow("huge, 1e6") << QByteArray("1e6") << outside;
    QTest::newRow("just above, 16.5") << QByteArray("16.5") << outside;
    QTest::newRow("garbage") << QByteArray("garbage") << notNumber;
    QTest::newRow("a number and more") << QByteArray("2x") << notNumber;
    QTest::newRow("nan") << QByteArray("nan") << notNumber;
    QTest::newRow("inf") << QByteArray("inf") << notNumber;
}

void TestProcessStart::scaleFactors()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, problem);

    const auto got = process_start::scaleFactorProblem(value);
    // An empty optional maps to an empty string, so an empty problem column means the value is
    // accepted. Any problem text is compared in full.
    QCOMPARE(got.value_or(QString()), problem);
}

namespace {

// Runs `body` with standard error going to a file; gives what reached it.
template<typename Body>
QByteArray standardErrorOf(Body body)
{
    // A temporary file stands in for standard error while body runs.
    QTemporaryFile file;
    // On failure a text no expected value equals is returned, so the test fails instead of running
    // body unredirected.
    if (!file.open())
        return "cannot make a file";
    // Anything buffered for stderr is flushed first, so earlier output does not land in the file.
    std::fflush(stderr);
    // The real standard error is saved with dup, fd 2 is pointed at the file, and after body the
    // saved descriptor is put back and closed.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    body();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // Writes through fd 2 advanced the shared file offset, so the file is rewound before reading
    // what reached it.
    file.seek(0);
    return file.readAll();
}

} // namespace

void TestProcessStart::aRefusedScaleFactorIsSaidAndRemoved()
{
    // -2 is outside the range, so the message is printed and the variable removed, letting Qt
    // start at scale 1.
    qputenv("QT_SCALE_FACTOR", "-2");
    const QByteArray said = standardErrorOf([] { process_start::refuseHostileScaleFactor(); });
    QCOMPARE(said, QByteArray("varelto: ignoring QT_SCALE_FACTOR=-2: outside 0.25 to 16; "
                              "the panel starts at scale 1\n"));
    QVERIFY(!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"));

    // A value that would break the line, or drive the terminal, is shown on the one line
    // all the same, its control characters as escapes.
    qputenv("QT_SCALE_FACTOR", "2\nx\x1b[2J");
    const QByteArray broken = standardErrorOf([] { process_start::refuseHostileScaleFactor(); });
    QCOMPARE(broken, QByteArray("varelto: ignoring QT_SCALE_FACTOR=2\\nx\\x1b[2J: not a number; "
                                "the panel starts at scale 1\n"));
}

void TestProcessStart::anAcceptedScaleFactorIsLeftAlone()
{
    // An accepted value prints nothing and stays set; it is unset at the end so later tests start
    // without it.
    qputenv("QT_SCALE_FACTOR", "2");
    const QByteArray said = standardErrorOf([] { process_start::refuseHostileScaleFactor(); });
    QCOMPARE(said, QByteArray());
    QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("2"));
    qunsetenv("QT_SCALE_FACTOR");
}

// Each row lists the standard descriptor numbers closed before harden runs.
void TestProcessStart::closedStandardDescriptorsAreOpenedOnDevNull_data()
{
    QTest::addColumn<QList<int>>("closed");

    QTest::newRow("standard error") << QList<int>{2};
    QTest::newRow("standard input") << QList<int>{0};
    QTest::newRow("standard output") << QList<int>{1};
    QTest::newRow("input and error") << QList<int>{0, 2};
    QTest::newRow("all three") << QList<int>{0, 1, 2};
}

// In a child, as the descriptors are the process's own: each closed one is /dev/null
// afterwards, the next file opened gets a number above 2, and a write to a pipe nobody
// reads fails instead of ending the process.
void TestProcessStart::closedStandardDescriptorsAreOpenedOnDevNull()
{
    QFETCH(QList<int>, closed);

    // The child reports through its exit status: 10 plus the descriptor for one not reopened on
    // /dev/null, 20 if the next open got a standard number, 21 if no pipe could be made, 22 if the
    // write did not fail with EPIPE.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        for (const int fd : closed)
            ::close(fd);
        process_start::harden();

        struct stat null{};
        ::stat("/dev/null", &null);
        // A descriptor counts as /dev/null when it is a character device with the same device
        // number as /dev/null.
        for (const int fd : closed) {
            struct stat st{};
            if (::fstat(fd, &st) != 0 || st.st_rdev != null.st_rdev || !S_ISCHR(st.st_mode))
                ::_exit(10 + fd);
        }
        // All of 0 to 2 must be occupied, so a fresh descriptor has to land above STDERR_FILENO.
        const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (next <= STDERR_FILENO)
            ::_exit(20);
        int broken[2];
        if (::pipe(broken) != 0)
            ::_exit(21);
        ::close(broken[0]);
        if (::write(broken[1], "x", 1) != -1 || errno != EPIPE)
            ::_exit(22);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // If the child was ended by a signal, such as SIGPIPE, its number is shown instead of an exit
    // status.
    QVERIFY2(WIFEXITED(status),
             qPrintable(QStringLiteral("ended by signal %1").arg(WIFSIGNALED(status) ? WTERMSIG(status) : 0)));
    QCOMPARE(WEXITSTATUS(status), 0);
}

// The expected room is spare capped at 2, the number asked of threadRoom: 0 gives 0, 1 gives 1, 8
// gives 2.
void TestProcessStart::threadRoomUnderAProcessLimit_data()
{
    QTest::addColumn<int>("spare"); // processes and threads the limit allows beyond this one
    QTest::addColumn<int>("room");

    QTest::newRow("no room") << 0 << 0;
    QTest::newRow("room for one") << 1 << 1;
    QTest::newRow("room enough") << 8 << 2;
}

// In a child given up to an unprivileged user, as the limit binds no one else, and alone
// of its user: the limit is then its own count of threads.
void TestProcessStart::threadRoomUnderAProcessLimit()
{
#ifdef __SANITIZE_THREAD__
    QSKIP("ThreadSanitizer keeps a thread of its own, which the process limit counts too");
#endif
    QFETCH(int, spare);
    QFETCH(int, room);

    // 77 marks a child that could not set up its limit, so the test is skipped rather than failed.
    constexpr int kCannotTighten = 77;
    constexpr uid_t kUnused = 54329; // a user with no other process on the machine
    if (::getuid() != 0)
        QSKIP("needs root, to run the child as a user of its own");
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::signal(SIGABRT, SIG_DFL);
        // The limit counts the child itself, so spare 8 gives a limit of 9, of which threadRoom(2)
        // can use 2.
        const auto limit = static_cast<rlim_t>(1 + spare);
        const rlimit tight{limit, limit};
        // Groups are cleared and the group ids set before the user id, since after setresuid the
        // child no longer has the privilege to change them.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kUnused, kUnused, kUnused) != 0
            || ::setresuid(kUnused, kUnused, kUnused) != 0 || ::setrlimit(RLIMIT_NPROC, &tight) != 0)
            ::_exit(kCannotTighten);
        ::_exit(process_start::threadRoom(2));
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotTighten)
        QSKIP("the process limit cannot be tightened here");
    QCOMPARE(WEXITSTATUS(status), room);
}

namespace {

// One mebibyte, 1048576 bytes, to write address-space limits in MiB.
constexpr rlim_t kMiB = 1ull << 20;
// 0 stands for "do not set", so a limit of zero itself cannot be a row.
constexpr rlim_t kKeep = 0; // leave the limit as the test runs with it

} // namespace

// Each row gives soft and hard limits for descriptors and address space, and a fragment of the
// expected problem. A soft limit below the need but a hard limit above it must be raised silently.
void TestProcessStart::limitsOnDescriptorsAndAddressSpace_data()
{
    QTest::addColumn<rlim_t>("nofileSoft");
    QTest::addColumn<rlim_t>("nofileHard");
    QTest::addColumn<rlim_t>("asSoft");
    QTest::addColumn<rlim_t>("asHard");
    QTest::addColumn<QString>("problem"); // a piece of the line; empty: the panel starts

    // enough is the address space needed with an argument of 6, the same one limitsProblem is
    // called with in the child.
    const rlim_t enough = process_start::addressSpaceNeeded(6);
    QTest::newRow("as the test runs") << kKeep << kKeep << kKeep << kKeep << "";
    QTest::newRow("13 descriptors") << rlim_t{13} << rlim_t{13} << kKeep << kKeep << "ulimit -n) is 13";
    QTest::newRow("13 descriptors, more allowed: raised")
        << rlim_t{13} << rlim_t{4096} << kKeep << kKeep << "";
    QTest::newRow("just enough descriptors") << process_start::kFewestDescriptors
                                              << process_start::kFewestDescriptors << kKeep << kKeep << "";
    QTest::newRow("95 MiB of address space") << kKeep << kKeep << 95 * kMiB << 95 * kMiB << "ulimit -v) is 95 MiB";
    QTest::newRow("95 MiB, unlimited allowed: raised") << kKeep << kKeep << 95 * kMiB << RLIM_INFINITY << "";
    QTest::newRow("just enough address space") << kKeep << kKeep << enough << enough << "";
    // One MiB under the need is already refused.
    QTest::newRow("just too little address space")
        << kKeep << kKeep << enough - kMiB << enough - kMiB << "address-space limit";
    // With both limits short, the descriptor limit is the one reported.
    QTest::newRow("both short: descriptors said") << rlim_t{13} << rlim_t{13} << 95 * kMiB << 95 * kMiB
                                                  << "descriptor limit";
}

// In a child, as a limit once lowered cannot be raised again without privilege.
void TestProcessStart::limitsOnDescriptorsAndAddressSpace()
{
    QFETCH(rlim_t, nofileSoft);
    QFETCH(rlim_t, nofileHard);
    QFETCH(rlim_t, asSoft);
    QFETCH(rlim_t, asHard);
    QFETCH(QString, problem);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (asSoft != kKeep)
        QSKIP("a sanitizer's own reservations leave no address space to limit");
#endif

    // The pipe carries the problem text from child to parent, separately from the exit status.
    int pipeEnds[2];
    QVERIFY(::pipe(pipeEnds) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::signal(SIGABRT, SIG_DFL);
        ::close(pipeEnds[0]);
        const rlimit nofile{nofileSoft, nofileHard};
        const rlimit as{asSoft, asHard};
        // Exit status 2 marks limits the child could not set, which the parent turns into a skip.
        if ((nofileSoft != kKeep && ::setrlimit(RLIMIT_NOFILE, &nofile) != 0)
            || (asSoft != kKeep && ::setrlimit(RLIMIT_AS, &as) != 0))
            ::_exit(2);
        const auto said = process_start::limitsProblem(6);
        const QByteArray line = said ? said->toUtf8() : QByteArray();
        // An accepted run writes an empty line, which the parent reads as no text.
        [[maybe_unused]] const auto n = ::write(pipeEnds[1], line.constData(), static_cast<std::size_t>(line.size()));
        // A limit raised where allowed is what the panel then runs with.
        rlimit now{};
        ::getrlimit(RLIMIT_NOFILE, &now);
        // With no problem reported, the limits must now meet the need; exit 3 or 4 shows a limit
        // left short instead of raised.
        if (!said && now.rlim_cur < process_start::kFewestDescriptors)
            ::_exit(3);
        ::getrlimit(RLIMIT_AS, &now);
        if (!said && now.rlim_cur < process_start::addressSpaceNeeded(6))
            ::_exit(4);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray said;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        QSKIP("the limits cannot be set here");
    QCOMPARE(WEXITSTATUS(status), 0);
    // An accepted run must have sent no text at all; otherwise the fragment must appear in what
    // was sent.
    if (problem.isEmpty())
        QCOMPARE(QString::fromUtf8(said), QString());
    else
        QVERIFY2(QString::fromUtf8(said).contains(problem), said.constData());
}

QTEST_GUILESS_MAIN(TestProcessStart)
#include "tst_process_start.moc"
