// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>

#include "fonts.h"

#include <csignal>
#include <grp.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The panel's typefaces on a machine that may lack them: stand-ins loaded from the
// fonts-wine folder, a close sans-serif otherwise, and captions shrunk rather than cut.
class TestFonts : public QObject
{
    Q_OBJECT

private slots:
    void aMissingFolderLoadsNothing();
    void standInsComeFromTheWineFolder();
    void panelFontDrawsAtTheAskedSize_data();
    void panelFontDrawsAtTheAskedSize();
    void fittedShrinksOnlyWhatDoesNotFit_data();
    void fittedShrinksOnlyWhatDoesNotFit();
    void warmUpWithNoRoomForAThread();
};

namespace {

bool wineFontsPresent()
{
    for (const auto &s : fonts::standIns())
        for (const QString &f : s.files)
            if (!QFileInfo::exists(QDir(fonts::kWineFontDir).filePath(f)))
                return false;
    return true;
}

} // namespace

// Runs first, before anything has loaded the stand-ins into this process.
void TestFonts::aMissingFolderLoadsNothing()
{
    const bool hadTahoma = QFontDatabase::hasFamily(QStringLiteral("Tahoma"));
    QCOMPARE(fonts::ensurePanelFamilies(QStringLiteral("/nonexistent/fonts")), QStringList());
    QCOMPARE(QFontDatabase::hasFamily(QStringLiteral("Tahoma")), hadTahoma);
}

void TestFonts::standInsComeFromTheWineFolder()
{
    if (!wineFontsPresent())
        QSKIP("fonts-wine is not installed");
    const QStringList loaded = fonts::ensurePanelFamilies();
    for (const auto &s : fonts::standIns())
        QVERIFY2(QFontDatabase::hasFamily(s.family), qPrintable(s.family));
    // Families already there are not loaded twice.
    QCOMPARE(fonts::ensurePanelFamilies(), QStringList());
    Q_UNUSED(loaded);
}

void TestFonts::panelFontDrawsAtTheAskedSize_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("namedWithWineFonts"); // drawn by the named family when fonts-wine is there

    QTest::newRow("Tahoma 9.75 bold") << "Tahoma" << 9.75 << true << true;
    QTest::newRow("Tahoma 9.75") << "Tahoma" << 9.75 << false << true;
    // fonts-wine's MS Sans Serif is a 13-pixel bitmap: right at 9.75 pt, no good at 18.
    QTest::newRow("MS Sans Serif 9.75") << "MS Sans Serif" << 9.75 << false << true;
    QTest::newRow("MS Sans Serif 18") << "MS Sans Serif" << 18.0 << false << false;
    QTest::newRow("missing family 12 bold") << "No Such Family" << 12.0 << true << false;
}

void TestFonts::panelFontDrawsAtTheAskedSize()
{
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(bool, namedWithWineFonts);

    fonts::ensurePanelFamilies();
    const QFont f = fonts::panelFont(family, points, bold);
    const QFontInfo drawn(f);
    QVERIFY2(qAbs(drawn.pointSizeF() - points) < 0.5,
             qPrintable(drawn.family() + QLatin1Char(' ') + QString::number(drawn.pointSizeF())));
    QCOMPARE(drawn.bold(), bold);
    QVERIFY(drawn.family() != QLatin1String("No Such Family"));
    if (namedWithWineFonts && wineFontsPresent())
        QCOMPARE(drawn.family(), family);
}

void TestFonts::fittedShrinksOnlyWhatDoesNotFit_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("box");

    QTest::newRow("Label1 in the panel's font") << "Tahoma" << 9.75 << true << "Sentido de giro" << QSize(106, 16);
    QTest::newRow("Label2 in the panel's font") << "Tahoma" << 9.75 << true << "Velocidad" << QSize(64, 22);
    QTest::newRow("Label1 in a wide sans") << "DejaVu Sans" << 9.75 << true << "Sentido de giro" << QSize(106, 16);
    QTest::newRow("+ in a large font") << "DejaVu Sans" << 18.0 << false << "+" << QSize(33, 31);
    QTest::newRow("<< in a huge desktop font") << "DejaVu Sans" << 30.0 << false << "<<" << QSize(33, 21);
    QTest::newRow("a box too small for anything") << "DejaVu Sans" << 9.75 << false << "Sentido de giro" << QSize(5, 3);
}

void TestFonts::fittedShrinksOnlyWhatDoesNotFit()
{
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(QString, text);
    QFETCH(QSize, box);

    fonts::ensurePanelFamilies();
    const QFont asked = fonts::panelFont(family, points, bold);
    const QFont got = fonts::fitted(asked, text, box);

    QCOMPARE(got.families(), asked.families());
    QCOMPARE(got.bold(), asked.bold());
    if (fonts::fits(asked, text, box)) {
        QCOMPARE(got.pointSizeF(), asked.pointSizeF());
    } else if (box.height() < 5) {
        QCOMPARE(got.pointSizeF(), 4.0); // gives up at the smallest size, no endless loop
    } else {
        QVERIFY(got.pointSizeF() < asked.pointSizeF());
        QVERIFY(fonts::fits(got, text, box));
        // and no smaller than it had to be
        QFont bigger = got;
        bigger.setPointSizeF(got.pointSizeF() + 0.25);
        QVERIFY(!fonts::fits(bigger, text, box));
    }
}

// A process limit that leaves no room for another thread (a tight `ulimit -u`, a
// container's pids limit): the warm-up happens all the same, on the starting thread.
void TestFonts::warmUpWithNoRoomForAThread()
{
#ifdef __SANITIZE_THREAD__
    QSKIP("ThreadSanitizer keeps a thread of its own, which the process limit counts too");
#endif
    constexpr int kCannotTighten = 77;
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // An abort ends the child at once: the test's own crash handler is no place to be
        // after a fork.
        ::signal(SIGABRT, SIG_DFL);
        // The limit binds only an unprivileged user: root gives up its rights first.
        if (::getuid() == 0) {
            constexpr uid_t kNobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0
                || ::setresuid(kNobody, kNobody, kNobody) != 0)
                ::_exit(kCannotTighten);
        }
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0)
            ::_exit(kCannotTighten);
        pthread_t probe;
        if (::pthread_create(&probe, nullptr, [](void *) -> void * { return nullptr; }, nullptr) == 0) {
            ::pthread_join(probe, nullptr);
            ::_exit(kCannotTighten);
        }
        // As in main(), nothing catches what escapes: it would end the panel.
        [] () noexcept {
            fonts::WarmUp warmUp;
            warmUp.wait();
        }();
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotTighten)
        QSKIP("the process limit cannot be tightened here");
    QVERIFY2(WIFEXITED(status), WIFSIGNALED(status)
                 ? qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(status)))
                 : "did not end");
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
