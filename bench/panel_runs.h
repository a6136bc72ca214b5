// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "step_run.h"

class XServer;

// Where the whole panel is measured: its probe (varelto_bench_panel) and the bare Qt
// window it is compared with (varelto_bench_minimal) run as programs of their own.
struct PanelPlace
{
    std::string binDir;
    std::string platform;      // "xcb" or "offscreen"
    std::string display;       // for xcb
    XServer *server = nullptr; // the benchmark's own X server, when the panel runs on it
    bool leavePort = false;    // keep the probe off the parallel port (a quick run)

    std::string program(const char *name) const { return binDir + "/" + name; }
    std::vector<std::string> environment() const;
    std::vector<std::string> probeArgs(std::vector<std::string> args) const;
};

// Process start to first frame, median of `runs`, the programs alternating.
struct StartUpFigures
{
    bool ok = false;
    int runs = 0;
    double panelMs = 0;
    double minimalMs = 0; // a bare Qt window of the panel's size
    double labelMs = 0;   // the same with one text label
    // The panel's start, median ms from exec to each stage: main entered, the display
    // settled, Qt started, the fonts, the window built, the port bound as it first shows, the
    // window shown, the first frame
    // out.  The window with one label's beside it, for the stages it has.
    std::vector<std::pair<std::string, double>> timeline;
    std::vector<std::pair<std::string, double>> labelTimeline;
};
StartUpFigures measureStartUp(const PanelPlace &place, int runs);

// CPU and memory while the panel steps at 20 ms with its window shown, beside a bare
// timerfd loop at the same period (varelto_bench_bare) running at the same time: what a
// wake-up alone costs on this machine at this moment.  Every figure is read from /proc
// by the benchmark over the same stretch of time.
struct CpuShare
{
    double cpuS = 0;
    long wakeUps = 0;
};
struct CpuFigures
{
    bool ok = false;
    std::string problem;
    int periodMs = 0;
    double wallS = 0;
    CpuShare panel;                 // its process, every thread
    CpuShare stepping;              // the stepping thread
    CpuShare window;                // the window's thread (the main thread)
    CpuShare others;                // the rest: Qt's X event reader, D-Bus
    CpuShare bare;                  // the bare loop
    std::optional<double> serverS;  // its X server's, if it is ours
    std::optional<double> windowManagerS;
    long peakRssKb = 0;
    std::string priority;           // what its stepping thread was granted
};
CpuFigures measureCpu(const PanelPlace &place, double seconds);

// Two panels at 20 ms on the benchmark's X server, one making its steps on the window's
// thread as before the stepping thread, one as it runs now; the server is stopped for
// `stallS` seconds `leadS` after both began recording, and recording goes on `tailS`
// after it is continued.  Each panel's port only timestamps its writes.
struct DisplayStall
{
    bool ok = false;
    std::string problem;
    std::int64_t stopNs = 0;   // when the server was stopped
    std::int64_t resumeNs = 0; // when it was continued
    std::vector<StepRun> runs; // the window's thread (before), the stepping thread
};
DisplayStall runDisplayStall(const PanelPlace &place, XServer &server, double leadS, double stallS,
                             double tailS);

// What a panel did while its X server was stopped.
struct StallFigures
{
    std::size_t stepsWhileStopped = 0;
    std::int64_t gridSlots = 0; // grid slots in that time
    std::int64_t dropped = 0; // slots skipped by the gaps that overlap it
    double longestGapMs = 0;  // the longest of those gaps
};
StallFigures stallFiguresOf(const StepRun &run, std::int64_t stopNs, std::int64_t resumeNs);
