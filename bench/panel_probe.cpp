// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The panel as its main() starts it, with a probe: either the time of its first frame
// (--first-frame), or its CPU use and peak memory while it steps at 20 ms with the
// window shown (--cpu SECONDS).  Run by varelto_bench; prints key=value lines.
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "first_frame.h"
#include "fonts.h"
#include "frmvarelto.h"
#include "parallel_port.h"
#include "step_run.h"

namespace {

class NoPort final : public modFunciones::Out32Routine
{
public:
    void Out32(std::int16_t, std::uint8_t) override {}
};

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto s = [](const timeval &tv) {
        return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
    };
    return s(u.ru_utime) + s(u.ru_stime);
}

long peakResidentKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool firstFrame = argc > 1 && std::strcmp(argv[1], "--first-frame") == 0;
    const double cpuFor = argc > 2 && std::strcmp(argv[1], "--cpu") == 0 ? std::stod(argv[2]) : 0;
    if (!firstFrame && cpuFor <= 0) {
        std::fprintf(stderr, "usage: %s --first-frame | --cpu SECONDS  [--no-port]\n", argv[0]);
        return 2;
    }
    // Keeps a smoke run from moving a motor that happens to hang on the port.
    const bool noPort = std::strcmp(argv[argc - 1], "--no-port") == 0;

    frmVarelto::beforeApplication(); // as main() does it
    fonts::WarmUp fontSystem;
    QApplication app(argc, argv);
    fontSystem.wait();
    FirstFrameProbe probe(firstFrame);

    // As main() does it.
    QApplication::setApplicationName(QStringLiteral("Varelto"));
    ParallelPort parallelPort;
    NoPort noPortAtAll;
    modFunciones::Out32Routine &port = noPort ? static_cast<modFunciones::Out32Routine &>(noPortAtAll)
                                              : parallelPort;
    frmVarelto window(port);
    if (!noPort) {
        parallelPort.setStatusListener(
            [&window](const PortStatus &status) { window.showPortStatus(status); });
        window.showPortStatus(parallelPort.status());
    }
    window.show();
    if (firstFrame)
        return app.exec();

    long steps = 0;
    QObject::connect(&window.timer(), &TickTimer::Timer, [&steps] { ++steps; });
    // From 300 ms to 20 ms, as an operator would: fourteen clicks on `+`.
    auto *faster = window.findChild<QPushButton *>(QStringLiteral("cmdMas"));
    if (!faster) {
        std::fprintf(stderr, "panel_probe: no cmdMas\n");
        return 1;
    }
    for (int i = 0; i < 14; ++i)
        faster->click();

    double cpuStart = 0;
    std::int64_t wallStart = 0;
    long stepsStart = 0;
    // Let start-up's work settle, then measure.
    QTimer::singleShot(1000, [&] {
        cpuStart = cpuSeconds();
        wallStart = monotonicNs();
        stepsStart = steps;
        QTimer::singleShot(static_cast<int>(cpuFor * 1000), [&] {
            const double wall = static_cast<double>(monotonicNs() - wallStart) / 1e9;
            std::printf("period_ms=%d\nwall_s=%.3f\ncpu_s=%.4f\nsteps=%ld\npeak_rss_kb=%ld\n",
                        window.timer().Interval(), wall, cpuSeconds() - cpuStart,
                        steps - stepsStart, peakResidentKb());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
    return app.exec();
}
