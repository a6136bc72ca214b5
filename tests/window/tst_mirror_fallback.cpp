// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "frmvarelto.h"
#include "led.h"

// Counts the allocations a thread makes while it asks to be counted: a step must make
// none, whatever way it has to tell the window's thread.  Not under ThreadSanitizer,
// which then takes Qt's own frees for the test's and reports Qt's threads as racing.
namespace {
thread_local bool t_counting = false;
thread_local int t_allocations = 0;
#ifdef __SANITIZE_THREAD__
constexpr bool kAllocationsCounted = false;
#else
constexpr bool kAllocationsCounted = true;
#endif
} // namespace

#ifndef __SANITIZE_THREAD__
void *operator new(std::size_t size)
{
    if (t_counting)
        ++t_allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

class NoPort : public modFunciones::Out32Routine
{
public:
    void Out32(std::int16_t, std::uint8_t) override {}
};

// Every descriptor taken for as long as it lives, as on a machine out of them.
class OutOfDescriptors
{
public:
    OutOfDescriptors()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_was);
        int highest = 0;
        for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        rlimit low = m_was;
        low.rlim_cur = std::min<rlim_t>(m_was.rlim_cur, static_cast<rlim_t>(highest) + 32);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::dup(0)) >= 0;)
            m_taken.push_back(fd);
    }
    ~OutOfDescriptors()
    {
        for (const int fd : m_taken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_was);
    }
    OutOfDescriptors(const OutOfDescriptors &) = delete;
    OutOfDescriptors &operator=(const OutOfDescriptors &) = delete;

private:
    rlimit m_was{};
    std::vector<int> m_taken;
};

} // namespace

// Where no eventfd could be made for the mirror, a step still neither allocates nor
// takes a lock to have the indicators repainted, and they still follow the steps.
class TestMirrorFallback : public QObject
{
    Q_OBJECT

private slots:
    void aStepTellsTheWindowWithoutAllocating();
};

void TestMirrorFallback::aStepTellsTheWindowWithoutAllocating()
{
    NoPort port;
    { frmVarelto warmUp(port); } // fonts and styles looked up before the descriptors run out
    std::unique_ptr<frmVarelto> w;
    {
        OutOfDescriptors none;
        w = std::make_unique<frmVarelto>(port);
    }
    w->show(); // start-up lights the first phase
    auto *led0 = w->findChild<Led *>(QStringLiteral("Leds0"));
    QVERIFY(led0);
    const auto shown = led0->backColor();
    QVERIFY(shown && *shown != colour::kGrey);
    const ColourNumber lit = *shown;

    w->paint(0, colour::kGrey); // on the window's thread: at once
    QCOMPARE(led0->backColor(), colour::kGrey);

    int allocations = -1;
    std::thread step([&] {
        t_counting = true;
        w->paint(0, lit); // as a step on the stepping thread paints
        t_counting = false;
        allocations = t_allocations;
    });
    step.join();
    QVERIFY2(!kAllocationsCounted || allocations == 0, qPrintable(QStringLiteral("a step's paint allocated %1 times").arg(allocations)));
    QTRY_VERIFY2_WITH_TIMEOUT(led0->backColor() == lit, "the indicators never followed the step", 2000);
}

QTEST_MAIN(TestMirrorFallback)
#include "tst_mirror_fallback.moc"
