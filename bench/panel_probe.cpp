// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The panel started by the very function its main() is (steps on a stepping thread of
// their own, real-time priority where granted), watched through a probe.  Run by
// varelto_bench; prints key=value lines, among them when each stage of the start was
// reached (stage_*_ns) and the first frame was out (first_frame_ns).
//
//   --first-frame              the time its first frame is out, then ends
//   --cpu SECONDS              steps at 20 ms with the window shown for SECONDS after
//                              it has settled, for the benchmark to read its threads'
//                              CPU from /proc meanwhile; then its peak memory
//   --stall-run SECONDS        steps at 20 ms through a port that only timestamps its
//                              writes, for the benchmark to stop the X server meanwhile;
//                              with --event-thread the steps run on the window's thread,
//                              as they did before the stepping thread
//   --no-port                  (last) leaves the parallel port alone
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "first_frame.h"
#include "frmvarelto.h"
#include "panel_start.h"
#include "parallel_port.h"
#include "step_run.h"

namespace {

class NoPort final : public modFunciones::Out32Routine
{
public:
    void Out32(std::int16_t, std::uint8_t) override {}
};

// Notes when each byte went out, from whichever thread wrote it.
class StampingPort final : public modFunciones::Out32Routine
{
public:
    StampingPort() { m_stamps.reserve(4096); }
    void Out32(std::int16_t, std::uint8_t) override
    {
        const auto now = monotonicNs();
        std::lock_guard lock(m_lock);
        m_stamps.push_back(now);
    }
    std::vector<std::int64_t> stamps() const
    {
        std::lock_guard lock(m_lock);
        return m_stamps;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::int64_t> m_stamps;
};

long peakResidentKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void say(const std::string &key, const std::string &value)
{
    std::printf("%s=%s\n", key.c_str(), value.c_str());
    std::fflush(stdout);
}

// From 300 ms to 20 ms, as an operator would: fourteen clicks on `+`.
bool clickToFastest(frmVarelto &window)
{
    auto *faster = window.findChild<QPushButton *>(QStringLiteral("cmdMas"));
    if (!faster) {
        std::fprintf(stderr, "panel_probe: no cmdMas\n");
        return false;
    }
    for (int i = 0; i < 14; ++i)
        faster->click();
    return true;
}

// After start-up's work has settled.
constexpr int kSettleMs = 1000;

} // namespace

// Each stage of the start, as a key the benchmark reads for its timeline.
const char *stageKey(panel_start::Stage stage)
{
    switch (stage) {
    case panel_start::Stage::DisplaySettled:
        return "stage_display_ns";
    case panel_start::Stage::Application:
        return "stage_application_ns";
    case panel_start::Stage::Fonts:
        return "stage_fonts_ns";
    case panel_start::Stage::WindowBuilt:
        return "stage_window_ns";
    case panel_start::Stage::PortBound:
        return "stage_port_ns";
    case panel_start::Stage::Shown:
        return "stage_shown_ns";
    }
    return "stage_ns";
}

int main(int argc, char *argv[])
{
    printStage("stage_main_ns");
    const std::string mode = argc > 1 ? argv[1] : "";
    const double seconds = argc > 2 && mode != "--first-frame" ? std::stod(argv[2]) : 0;
    const bool firstFrame = mode == "--first-frame";
    const bool cpu = mode == "--cpu" && seconds > 0;
    const bool stallRun = mode == "--stall-run" && seconds > 0;
    if (!firstFrame && !cpu && !stallRun) {
        std::fprintf(stderr, "usage: %s --first-frame | --cpu SECONDS | --stall-run SECONDS "
                             "[--event-thread]  [--no-port]\n", argv[0]);
        return 2;
    }
    const bool eventThread = stallRun && argc > 3 && std::strcmp(argv[3], "--event-thread") == 0;
    // Keeps a smoke run from moving a motor that happens to hang on the port.
    const bool noPort = std::strcmp(argv[argc - 1], "--no-port") == 0;

    NoPort noPortAtAll;
    StampingPort stamping;
    std::optional<FirstFrameProbe> frame;

    // The panel's own start, with the probe's options taken off its command line.
    panel_start::Probe probe;
    probe.port = stallRun ? static_cast<modFunciones::Out32Routine *>(&stamping)
               : noPort   ? static_cast<modFunciones::Out32Routine *>(&noPortAtAll)
                          : nullptr;
    probe.stepsOnWindowThread = eventThread;
    probe.reached = [&](panel_start::Stage stage) {
        say(stageKey(stage), std::to_string(monotonicNs()));
        if (stage == panel_start::Stage::Application)
            frame.emplace(firstFrame);
    };
    probe.running = [&](frmVarelto &window, ParallelPort &port) {
        say("pid", std::to_string(getpid()));
        if (const long stepper = window.timer().steppingThreadId()) {
            const std::string note = port.status().note;
            say("priority", note.size() > 2 ? note.substr(2) : note); // without the leading ", "
            say("stepper_tid", std::to_string(stepper));
        }
        // Two panels stepping at once on one X server: side by side, not one over the other.
        if (eventThread)
            window.move(window.pos() + QPoint(300, 0));
        if (firstFrame)
            return true;
        if (!clickToFastest(window))
            return false;
        if (stallRun) {
            QTimer::singleShot(kSettleMs, &window, [&window, &stamping, seconds] {
                say("recording_ns", std::to_string(monotonicNs()));
                QTimer::singleShot(static_cast<int>(seconds * 1000), &window, [&window, &stamping] {
                    window.timer().stop();
                    std::string list;
                    for (const auto t : stamping.stamps())
                        list += (list.empty() ? "" : ",") + std::to_string(t);
                    say("period_ms", std::to_string(window.timer().Interval()));
                    say("steps_ns", list);
                    QCoreApplication::exit(0);
                });
            });
            return true;
        }
        // Nothing of the probe's own runs on the steps: the benchmark counts them from /proc.
        QTimer::singleShot(kSettleMs, &window, [&window, seconds] {
            say("measuring_ns", std::to_string(monotonicNs()));
            QTimer::singleShot(static_cast<int>(seconds * 1000), &window, [&window] {
                say("period_ms", std::to_string(window.timer().Interval()));
                say("peak_rss_kb", std::to_string(peakResidentKb()));
                QCoreApplication::exit(0);
            });
        });
        return true;
    };
    (void)cpu;
    char *panelArgv[] = {argv[0], nullptr};
    return panel_start::run(1, panelArgv, probe);
}
