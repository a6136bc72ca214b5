// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panel_runs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include <csignal>
#include <map>

#include "child_process.h"
#include "proc_times.h"
#include "x_server.h"

namespace {

// Sorts its own copy and takes the element at size / 2, so an even count gives the upper of the
// two middle values: {3, 1, 4, 2} sorts to {1, 2, 3, 4} and gives 3. An empty list gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds from the start to each key the probe said (first_frame_ns, stage_*_ns),
// or nothing when the first frame was not seen.
std::optional<std::map<std::string, double>> startUpRun(const PanelPlace &place, const char *program,
                                                        std::vector<std::string> args)
{
    // One child per call. The probe prints CLOCK_MONOTONIC stamps, and spawnedNs is taken on the
    // same clock just before the start, so each difference is time since exec. For example,
    // spawned at 1,000,000,000 and first_frame_ns=1,250,000,000 gives 250 ms.
    const auto results = runChildren({{place.program(program), std::move(args), place.environment()}});
    const auto &c = results.front();
    // A run that failed or never printed its first frame gives no timeline at all, even if it
    // printed some stages.
    if (!c.ok || !c.values.contains("first_frame_ns"))
        return std::nullopt;
    std::map<std::string, double> ms;
    for (const auto &[key, value] : c.values) {
        // Keeps only the timeline keys; the probe's other lines, such as pid, priority and
        // stepper_tid, are dropped.
        if (key == "first_frame_ns" || key.starts_with("stage_"))
            ms[key] = static_cast<double>(std::stoll(value) - c.spawnedNs) / 1e6;
    }
    return ms;
}

std::optional<double> firstFrameMs(const PanelPlace &place, const char *program,
                                   std::vector<std::string> args)
{
    // at() cannot miss here, because startUpRun returns a map only when it holds first_frame_ns.
    if (const auto run = startUpRun(place, program, std::move(args)))
        return run->at("first_frame_ns");
    return std::nullopt;
}

std::vector<std::int64_t> numbers(const std::string &list)
{
    std::vector<std::int64_t> out;
    std::istringstream in(list);
    // Splits on commas and skips empty items, so an empty list (no steps written) gives an empty
    // vector. std::stoll throws on an item that is not a number.
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            out.push_back(std::stoll(item));
    return out;
}

// The steps a stall probe recorded, counted from the last step before it began recording.
StepRun recordedRun(const ChildResult &c, const std::string &source)
{
    StepRun run;
    run.source = source;
    run.condition = "display stopped";
    run.period = std::chrono::milliseconds(std::stoi(c.values.at("period_ms")));
    if (const auto it = c.values.find("priority"); it != c.values.end())
        run.note = it->second;
    // The probe prints recording_ns from the window's thread, but it writes stamps for every step
    // since it started. Stamps up to that moment are not counted as steps. The last of them in the
    // list becomes the origin, so the first recorded step's gap is measured from a real step. For
    // example, stamps 100, 120 and 140 with from = 130 give origin 120 and steps {140}. With no
    // earlier stamp, the origin stays at recording_ns.
    const auto from = std::stoll(c.values.at("recording_ns"));
    const auto stamps = numbers(c.values.at("steps_ns"));
    run.originNs = from;
    for (const auto t : stamps) {
        if (t <= from)
            run.originNs = t;
        else
            run.stepNs.push_back(t);
    }
    return run;
}

void sleepFor(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

} // namespace

std::vector<std::string> PanelPlace::environment() const
{
    // QT_QPA_PLATFORM is always set. DISPLAY is set only when one is given, as the offscreen
    // platform needs none.
    std::vector<std::string> env{"QT_QPA_PLATFORM=" + platform};
    if (!display.empty())
        env.push_back("DISPLAY=" + display);
    return env;
}

std::vector<std::string> PanelPlace::probeArgs(std::vector<std::string> args) const
{
    // Appended last, because the probe looks for --no-port only in its final argument.
    if (leavePort)
        args.emplace_back("--no-port");
    return args;
}

StartUpFigures measureStartUp(const PanelPlace &place, int runs)
{
    StartUpFigures f;
    f.runs = runs;
    // Each start's milliseconds to each stage, the first frame among them.
    using Stages = std::map<std::string, std::vector<double>>;
    Stages panel, label;
    std::vector<double> minimal;
    // Failed starts add nothing, so each stage's list can be shorter than `runs`, and stages
    // differ in count between programs.
    const auto record = [](Stages &into, const auto &run) {
        if (run) {
            for (const auto &[key, ms] : *run)
                into[key].push_back(ms);
        }
    };
    // Alternating, so that all three see the same machine.
    for (int i = 0; i < runs; ++i) {
        // Each pass starts the three programs one after another, so a slow stretch on the machine
        // falls on all of them rather than on one.
        record(panel, startUpRun(place, "varelto_bench_panel", place.probeArgs({"--first-frame"})));
        if (const auto ms = firstFrameMs(place, "varelto_bench_minimal", {"--first-frame"}))
            minimal.push_back(*ms);
        record(label, startUpRun(place, "varelto_bench_minimal", {"--first-frame", "--label"}));
    }
    // The figures count as valid when each program showed its first frame at least once.
    // operator[] below inserts an empty list for a missing key, which median turns into 0.
    f.ok = panel.contains("first_frame_ns") && !minimal.empty() && label.contains("first_frame_ns");
    f.panelMs = median(panel["first_frame_ns"]);
    f.minimalMs = median(minimal);
    f.labelMs = median(label["first_frame_ns"]);
    // Both starts, stage by stage, in the order the stages come.
    for (const char *key : {"stage_main_ns", "stage_display_ns", "stage_application_ns", "stage_fonts_ns",
                            "stage_window_ns", "stage_port_ns", "stage_shown_ns", "first_frame_ns"}) {
        // The key list fixes the order. The bare window has no display, fonts, window or port
        // stages, so its timeline lists only the stages it printed.
        if (const auto it = panel.find(key); it != panel.end())
            f.timeline.emplace_back(key, median(it->second));
        if (const auto it = label.find(key); it != label.end())
            f.labelTimeline.emplace_back(key, median(it->second));
    }
    return f;
}

CpuFigures measureCpu(const PanelPlace &place, double seconds)
{
    CpuFigures f;
    // The probe steps on for a while after the stretch measured, the bare loop until it
    // is ended then, or for as long as the panel may take to start and settle if the
    // panel fails: both run all through it.
    constexpr double kMarginS = 1.5;
    constexpr double kStartS = 15;
    const std::string period = "20";
    // The panel is given seconds + 1.5 s after it settles. The bare loop is given 15 s more, so
    // that it outlives the panel's start. Normally it is ended early by SIGTERM once the second
    // reading is taken. Its environment is left empty.
    const std::vector<ChildSpec> specs{
        {place.program("varelto_bench_panel"), place.probeArgs({"--cpu", std::to_string(seconds + kMarginS)}),
         place.environment()},
        {place.program("varelto_bench_bare"), {period, std::to_string(seconds + kMarginS + kStartS)}, {}},
    };
    pid_t panelPid = 0, barePid = 0;
    long stepperTid = 0;
    std::thread reader;
    std::map<pid_t, ThreadTimes> panelFrom, panelTo;
    ThreadTimes bareFrom, bareTo;
    double serverFrom = 0, serverTo = 0, wmFrom = 0, wmTo = 0;
    std::int64_t fromNs = 0, toNs = 0;
    const auto serverSeconds = [&](pid_t pid) {
        return pid > 0 ? static_cast<double>(processTimesOf(pid).cpuNs) / 1e9 : 0.0;
    };
    runChildren(specs, [&](std::size_t which, const std::string &key, const std::string &value) {
        // `which` follows the order of `specs`: 0 is the panel probe and 1 is the bare loop.
        if (key == "pid")
            (which == 0 ? panelPid : barePid) = static_cast<pid_t>(std::stol(value));
        else if (key == "stepper_tid")
            stepperTid = std::stol(value);
        else if (key == "period_ms")
            f.periodMs = std::stoi(value);
        else if (key == "peak_rss_kb")
            f.peakRssKb = std::stol(value);
        else if (key == "priority")
            f.priority = value;
        // The panel has settled: every process is read now and `seconds` later.
        if (key != "measuring_ns" || panelPid <= 0 || barePid <= 0)
            return;
        // The readings run on a thread of their own, so that this callback returns and output
        // keeps being read during the sleep. The thread captures these locals by reference, so it
        // must be joined before they are used or go out of scope.
        reader = std::thread([&, seconds] {
            const pid_t server = place.server ? place.server->pid() : 0;
            const pid_t wm = place.server ? place.server->windowManagerPid() : 0;
            fromNs = monotonicNs();
            panelFrom = threadTimesOf(panelPid);
            bareFrom = processTimesOf(barePid);
            serverFrom = serverSeconds(server);
            wmFrom = serverSeconds(wm);
            sleepFor(seconds);
            toNs = monotonicNs();
            panelTo = threadTimesOf(panelPid);
            bareTo = processTimesOf(barePid);
            serverTo = serverSeconds(server);
            wmTo = serverSeconds(wm);
            kill(barePid, SIGTERM);
        });
    });
    if (reader.joinable())
        reader.join();
    else if (barePid > 0)
        kill(barePid, SIGTERM);

    // threadTimesOf finds nothing for a process that has gone, which leaves the second panel
    // reading empty or the bare sum at zero.
    if (panelTo.empty() || bareTo.cpuNs == 0) {
        f.problem = panelPid <= 0 ? "the panel probe did not start"
                  : barePid <= 0  ? "the bare loop did not start"
                                  : "a process ended before the measurement did";
        return f;
    }
    const auto share = [](const ThreadTimes &from, const ThreadTimes &to) {
        return CpuShare{static_cast<double>(to.cpuNs - from.cpuNs) / 1e9, to.wakeUps - from.wakeUps};
    };
    // A thread missing from the first reading is counted from zero. A thread that ended before the
    // second reading is left out. Each thread is sorted by its id: the stepper's id, the process
    // id (the main thread), or any other id. When no stepper_tid was printed, stepperTid stays 0
    // and matches no thread.
    for (const auto &[tid, to] : panelTo) {
        const auto it = panelFrom.find(tid);
        const CpuShare s = share(it != panelFrom.end() ? it->second : ThreadTimes{}, to);
        CpuShare &into = tid == stepperTid ? f.stepping : tid == panelPid ? f.window : f.others;
        into.cpuS += s.cpuS;
        into.wakeUps += s.wakeUps;
        f.panel.cpuS += s.cpuS;
        f.panel.wakeUps += s.wakeUps;
    }
    f.bare = share(bareFrom, bareTo);
    f.wallS = static_cast<double>(toNs - fromNs) / 1e9;
    if (place.server) {
        f.serverS = serverTo - serverFrom;
        if (place.server->windowManagerPid() > 0)
            f.windowManagerS = wmTo - wmFrom;
    }
    // The probe prints period_ms only at the end of its run, so its absence means the probe
    // stopped short.
    f.ok = f.periodMs > 0;
    if (!f.ok)
        f.problem = "the panel probe failed";
    return f;
}

DisplayStall runDisplayStall(const PanelPlace &place, XServer &server, double leadS, double stallS,
                             double tailS)
{
    DisplayStall d;
    const std::string seconds = std::to_string(leadS + stallS + tailS);
    // Both probes get the same stall-run length after their own recording begins. The one with
    // --event-thread comes first, and results follow this order, which the labels below rely on.
    const std::vector<ChildSpec> specs{
        {place.program("varelto_bench_panel"), {"--stall-run", seconds, "--event-thread"}, place.environment()},
        {place.program("varelto_bench_panel"), {"--stall-run", seconds}, place.environment()},
    };

    std::thread stopper;
    std::size_t recording = 0;
    const auto results = runChildren(specs, [&](std::size_t, const std::string &key, const std::string &) {
        // Once both panels record: a while of steady steps, then the stall.
        if (key != "recording_ns" || ++recording != specs.size())
            return;
        stopper = std::thread([&] {
            sleepFor(leadS);
            // stopNs is taken before the stop call and resumeNs after the resume call, so the
            // window spans both calls.
            d.stopNs = monotonicNs();
            server.stop();
            sleepFor(stallS);
            server.resume();
            d.resumeNs = monotonicNs();
        });
    });
    if (stopper.joinable())
        stopper.join();

    for (const auto &c : results) {
        if (!c.ok || !c.values.count("steps_ns") || !c.values.count("recording_ns")) {
            d.problem = "a panel probe failed";
            return d;
        }
    }
    // A stopNs of zero means the stopper thread never ran.
    if (d.stopNs == 0) {
        d.problem = "the panels never began recording";
        return d;
    }
    d.runs.push_back(recordedRun(results[0], "panel, window's thread (before)"));
    d.runs.push_back(recordedRun(results[1], "panel, stepping thread"));
    d.ok = true;
    return d;
}

StallFigures stallFiguresOf(const StepRun &run, std::int64_t stopNs, std::int64_t resumeNs)
{
    StallFigures f;
    const auto periodNs = std::chrono::nanoseconds(run.period).count();
    // Whole periods in the stop, rounded down: a 3 s stop at 20 ms gives 150.
    f.gridSlots = (resumeNs - stopNs) / periodNs;
    std::int64_t previous = run.originNs;
    for (const auto t : run.stepNs) {
        if (t > stopNs && t <= resumeNs)
            ++f.stepsWhileStopped;
        // A gap that overlaps the stop.
        if (previous < resumeNs && t > stopNs) {
            const auto gap = t - previous;
            // The gap is rounded to the nearest number of periods. A 61 ms gap at 20 ms rounds to
            // 3, giving 2 dropped slots. A 29 ms gap rounds to 1 and drops none. `previous` starts
            // at the origin, so the first recorded step's gap is measured too.
            const auto periods = std::llround(static_cast<double>(gap) / static_cast<double>(periodNs));
            if (periods >= 2)
                f.dropped += periods - 1;
            f.longestGapMs = std::max(f.longestGapMs, static_cast<double>(gap) / 1e6);
        }
        previous = t;
    }
    return f;
}
