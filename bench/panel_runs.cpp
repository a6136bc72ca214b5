// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panel_runs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "x_server.h"

namespace {

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::optional<double> firstFrameMs(const PanelPlace &place, const char *program,
                                   std::vector<std::string> args)
{
    const auto results = runChildren({{place.program(program), std::move(args), place.environment()}});
    const auto &c = results.front();
    const auto it = c.values.find("first_frame_ns");
    if (!c.ok || it == c.values.end())
        return std::nullopt;
    return static_cast<double>(std::stoll(it->second) - c.spawnedNs) / 1e6;
}

std::vector<std::int64_t> numbers(const std::string &list)
{
    std::vector<std::int64_t> out;
    std::istringstream in(list);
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
    std::vector<std::string> env{"QT_QPA_PLATFORM=" + platform};
    if (!display.empty())
        env.push_back("DISPLAY=" + display);
    return env;
}

std::vector<std::string> PanelPlace::probeArgs(std::vector<std::string> args) const
{
    if (leavePort)
        args.emplace_back("--no-port");
    return args;
}

StartUpFigures measureStartUp(const PanelPlace &place, int runs)
{
    StartUpFigures f;
    f.runs = runs;
    std::vector<double> panel, minimal, label;
    // Alternating, so that all three see the same machine.
    for (int i = 0; i < runs; ++i) {
        if (const auto ms = firstFrameMs(place, "varelto_bench_panel", place.probeArgs({"--first-frame"})))
            panel.push_back(*ms);
        if (const auto ms = firstFrameMs(place, "varelto_bench_minimal", {"--first-frame"}))
            minimal.push_back(*ms);
        if (const auto ms = firstFrameMs(place, "varelto_bench_minimal", {"--first-frame", "--label"}))
            label.push_back(*ms);
    }
    f.ok = !panel.empty() && !minimal.empty() && !label.empty();
    f.panelMs = median(panel);
    f.minimalMs = median(minimal);
    f.labelMs = median(label);
    return f;
}

CpuFigures measureCpu(const PanelPlace &place, double seconds)
{
    CpuFigures f;
    double serverFrom = 0, serverTo = 0;
    const auto results = runChildren(
        {{place.program("varelto_bench_panel"), place.probeArgs({"--cpu", std::to_string(seconds)}),
          place.environment()}},
        [&](std::size_t, const std::string &key, const std::string &) {
            // The probe says when it starts and ends measuring itself: the server is
            // read over the same time.
            if (!place.server)
                return;
            if (key == "measuring_ns")
                serverFrom = place.server->cpuSeconds();
            else if (key == "wall_s")
                serverTo = place.server->cpuSeconds();
        });
    const auto &c = results.front();
    if (!c.ok || !c.values.count("cpu_s"))
        return f;
    f.ok = true;
    f.periodMs = std::stoi(c.values.at("period_ms"));
    f.wallS = std::stod(c.values.at("wall_s"));
    f.cpuS = std::stod(c.values.at("cpu_s"));
    f.steps = std::stol(c.values.at("steps"));
    f.peakRssKb = std::stol(c.values.at("peak_rss_kb"));
    if (const auto it = c.values.find("priority"); it != c.values.end())
        f.priority = it->second;
    if (place.server)
        f.serverS = serverTo - serverFrom;
    return f;
}

DisplayStall runDisplayStall(const PanelPlace &place, XServer &server, double leadS, double stallS,
                             double tailS)
{
    DisplayStall d;
    const std::string seconds = std::to_string(leadS + stallS + tailS);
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
    f.gridSlots = (resumeNs - stopNs) / periodNs;
    std::int64_t previous = run.originNs;
    for (const auto t : run.stepNs) {
        if (t > stopNs && t <= resumeNs)
            ++f.stepsWhileStopped;
        // A gap that overlaps the stop.
        if (previous < resumeNs && t > stopNs) {
            const auto gap = t - previous;
            const auto periods = std::llround(static_cast<double>(gap) / static_cast<double>(periodNs));
            if (periods >= 2)
                f.dropped += periods - 1;
            f.longestGapMs = std::max(f.longestGapMs, static_cast<double>(gap) / 1e6);
        }
        previous = t;
    }
    return f;
}
