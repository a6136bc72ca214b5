// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Step timing, side by side: the panel's own step timer (on its stepping thread, as the
// panel runs it) against a QTimer (precise and coarse), a write-then-sleep loop and the
// floor of the machine (a thread sleeping to absolute deadlines), each driving a real
// phase ring through a port that only timestamps its writes; on an idle machine, with
// the thread that steps held up, and with every core busy, with and without real-time
// priority.  Then the whole panel on a private X server: stepping while that server is
// stopped, before and after the stepping thread; its CPU and memory at 20 ms with the
// window shown, its X server's share included; and the time from process start to its
// first frame beside a bare Qt window's.  Its CPU is given as a multiple of a bare
// timerfd loop's at the same period, measured at the same time.  Prints a table, writes the samples as CSV and
// plots them with gnuplot.  Figures only: nothing here passes or fails.
//
//   varelto_bench [--quick] [--out DIR] [--no-window] [--cpu-only | --start-up-only]
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "busy_cores.h"
#include "panel_runs.h"
#include "step_sources.h"
#include "x_server.h"

using namespace std::chrono_literals;

namespace {

// The table goes to stdout and to a file beside the CSV.
QString g_table;

// The attribute has the compiler check every call's arguments against its format string, as it
// does for printf.
void out(const char *format, ...) __attribute__((format(printf, 1, 2)));
void out(const char *format, ...)
{
    // Longer output is cut to 511 bytes by vsnprintf; a cut line loses its newline, so the next
    // call carries on in the same line, in stdout and in the saved table alike.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, stdout);
    // Flushed on every call, so each line shows while the long runs go on even when stdout is a
    // file or a pipe and would otherwise be held in a buffer.
    std::fflush(stdout);
    g_table += QString::fromUtf8(line);
}

// How long each part runs.
struct Lengths
{
    // Step counts of one run each: idle at 20 ms, idle at 300 ms, held up, and with every core
    // busy.
    std::size_t idle20, idle300, heldUp, busy; // steps
    // Seconds before, during and after the stop of the panel's X server.
    double stallLeadS, stallS, stallTailS;     // the display stall
    int startUpRuns;
    double cpuS;
};

// Field order is that of Lengths.  The full set runs 500 steps at 20 ms (10 s), 40 at 300 ms (12
// s), nine start-ups and 30 s of CPU.  The quick set runs 10 steps at 20 ms (0.2 s) and one
// start-up, enough to show that each part runs.
Lengths lengthsFor(bool quick)
{
    if (quick)
        return {10, 3, 30, 20, 0.3, 0.5, 0.5, 1, 1};
    return {500, 40, 250, 500, 2.0, 5.0, 3.0, 9, 30};
}

// Every run starts at its own offset: runs whose grids coincide would wake together and
// queue for the same cores.
constexpr std::int64_t kOffsetNs = 1'300'000;
// Every plan's start lies at least this far after monotonicNs() at planning time, which leaves the
// runs that long to be set up before the first of them is due.
constexpr std::int64_t kLeadNs = 300'000'000;

// Three shapes times five sources make the 15 quiet runs.  Shapes form the outer loop, so the runs
// of one condition stay next to each other, which printTable's headings rely on.  Each start is
// 1.3 ms after the one before, so the last starts 18.2 ms after the first.
std::vector<StepPlan> quietPlans(const Lengths &n)
{
    const std::vector<StepSource> sources = {StepSource::Ours, StepSource::QtPrecise,
                                             StepSource::QtCoarse, StepSource::NaiveSleep,
                                             StepSource::Floor};
    struct Shape { std::chrono::milliseconds period; std::size_t steps; Condition condition; };
    const std::vector<Shape> shapes = {{20ms, n.idle20, Condition::Idle},
                                       {300ms, n.idle300, Condition::Idle},
                                       {20ms, n.heldUp, Condition::HeldUp}};
    std::vector<StepPlan> plans;
    std::int64_t start = monotonicNs() + kLeadNs;
    for (const auto &shape : shapes)
        for (const auto source : sources) {
            // The false is the real-time flag, in the slot busyPlans fills from kind.realtime.
            plans.push_back({source, shape.period, shape.steps, shape.condition, false, start});
            start += kOffsetNs;
        }
    return plans;
}

// Five runs at 20 ms with every core busy: ours and the floor each with and without real-time
// priority, QTimer precise without.  Their starts are counted from a fresh monotonicNs(), because
// the quiet runs have finished by the time this is called.
std::vector<StepPlan> busyPlans(const Lengths &n)
{
    struct Kind { StepSource source; bool realtime; };
    const std::vector<Kind> kinds = {{StepSource::Ours, true}, {StepSource::Ours, false},
                                     {StepSource::QtPrecise, false}, {StepSource::Floor, false},
                                     {StepSource::Floor, true}};
    std::vector<StepPlan> plans;
    std::int64_t start = monotonicNs() + kLeadNs;
    for (const auto &kind : kinds) {
        plans.push_back({kind.source, 20ms, n.busy, Condition::Busy, kind.realtime, start});
        start += kOffsetNs;
    }
    return plans;
}

// The first run matching all three keys, or nullptr.  The pointer points into `runs`, so it holds
// only while that vector is not changed.
const StepRun *find(const std::vector<StepRun> &runs, const std::string &source,
                    const std::string &condition, std::chrono::milliseconds period)
{
    for (const auto &run : runs)
        if (run.source == source && run.condition == condition && run.period == period)
            return &run;
    return nullptr;
}

// A heading is printed each time the condition differs from the run before.  The headings are used
// in turn, and once they run out the condition's own name is printed.  A condition that came back
// after another would get a heading of its own a second time.
void printTable(const std::vector<StepRun> &runs, const std::vector<std::string> &headings)
{
    out("%-34s %6s %5s %9s %9s %9s %10s %7s %7s %9s\n", "source", "period", "steps", "p50 us",
        "p99 us", "max us", "drift ms", "dropped", "bunched", "min ms");
    std::string condition;
    std::size_t heading = 0;
    for (const auto &run : runs) {
        if (run.condition != condition) {
            condition = run.condition;
            out("-- %s\n", heading < headings.size() ? headings[heading++].c_str() : condition.c_str());
        }
        const auto f = figuresOf(run);
        // The period is printed in a four-wide field followed by "ms", lining up under the
        // six-wide "period" heading.
        out("%-34s %4lldms %5zu %9.1f %9.1f %9.1f %10.3f %7lld %7lld %9.3f\n", run.source.c_str(),
            static_cast<long long>(run.period.count()), f.steps, f.p50Us, f.p99Us, f.maxUs,
            f.driftMs, static_cast<long long>(f.dropped), static_cast<long long>(f.bunched),
            f.minSpacingMs);
    }
}

// For each period, the ratio of ours to the floor and of QTimer precise to ours, at the median.  A
// period where any of the three runs is missing is left out.  A zero divisor prints 0.  Example:
// ours at 60 us and the floor at 50 us gives 1.20.
void printIdleRatios(const std::vector<StepRun> &runs)
{
    const std::string ours = nameOf(StepSource::Ours, false);
    for (const auto period : {20ms, 300ms}) {
        const auto *o = find(runs, ours, "idle", period);
        const auto *f = find(runs, nameOf(StepSource::Floor, false), "idle", period);
        const auto *q = find(runs, nameOf(StepSource::QtPrecise, false), "idle", period);
        if (!o || !f || !q)
            continue;
        const auto fo = figuresOf(*o);
        const double fl = figuresOf(*f).p50Us;
        const double qp = figuresOf(*q).p50Us;
        out("idle %3lld ms: p50 ours / floor = %.2f (target <= 1.5); QTimer precise / ours = %.1f "
            "(target >= 5)",
            static_cast<long long>(period.count()), fl > 0 ? fo.p50Us / fl : 0.0,
            fo.p50Us > 0 ? qp / fo.p50Us : 0.0);
        // Drift is reported at 20 ms only.
        if (period == 20ms)
            out("; drift at step %zu %.3f ms (target < 1)", fo.steps, fo.driftMs);
        out("\n");
    }
}

void printBusySummary(const std::vector<StepRun> &runs)
{
    const StepRun *withRt = nullptr;
    // The run without real-time priority is found by its exact name.  The one with it is matched
    // on the start of its name, since that name may go on past what nameOf gives.  The loop keeps
    // the last match.
    const StepRun *without = find(runs, nameOf(StepSource::Ours, false), "machine busy", 20ms);
    const StepRun *floorOther = find(runs, nameOf(StepSource::Floor, false), "machine busy", 20ms);
    for (const auto &run : runs)
        if (run.condition == "machine busy" && run.source.rfind(nameOf(StepSource::Ours, true), 0) == 0)
            withRt = &run;
    // All three runs are needed; otherwise nothing is printed.
    if (!withRt || !without || !floorOther)
        return;
    const auto w = figuresOf(*withRt);
    const auto o = figuresOf(*without);
    const auto f = figuresOf(*floorOther);
    // Figures are converted from microseconds to milliseconds, except the closest spacing, which
    // is already in milliseconds.
    out("machine busy: ours with real-time priority p99 %.3f ms (target <= 0.1), closest %.3f ms "
        "(target >= 10);\n"
        "              ours without p99 %.3f ms, max %.3f ms; floor SCHED_OTHER p99 %.3f ms, "
        "max %.3f ms (target: no worse)\n",
        w.p99Us / 1e3, w.minSpacingMs, o.p99Us / 1e3, o.maxUs / 1e3, f.p99Us / 1e3, f.maxUs / 1e3);
}

// What each thread that asked for real-time priority got (the benchmark asks as the
// panel does, realtime::request, and holds no privilege of its own beyond the user's).
void printPriorities(const std::vector<StepRun> &runs)
{
    // Only runs with a note are listed: the first after a space, the rest after "; ".  With no
    // notes, the line ends bare.
    out("real-time priority asked for:");
    const char *separator = " ";
    for (const auto &run : runs)
        if (!run.note.empty()) {
            out("%s%s: %s", separator, run.source.c_str(), run.note.c_str());
            separator = "; ";
        }
    out("\n");
}

void printStallSummary(const DisplayStall &stall)
{
    // The stop lasted from stopNs to resumeNs, in nanoseconds.
    const double seconds = static_cast<double>(stall.resumeNs - stall.stopNs) / 1e9;
    out("display stopped %.2f s: %-31s %9s %6s %8s %15s\n", seconds, "", "steps in it", "slots",
        "dropped", "longest gap ms");
    for (const auto &run : stall.runs) {
        // Each run's figures are counted only within the window between the stop and the resume.
        const auto f = stallFiguresOf(run, stall.stopNs, stall.resumeNs);
        out("  %-50s %9zu %6lld %8lld %15.3f\n", run.source.c_str(), f.stepsWhileStopped,
            static_cast<long long>(f.gridSlots), static_cast<long long>(f.dropped), f.longestGapMs);
    }
    out("  (target for the stepping thread: 0 dropped, longest gap within 1 ms of the period)\n");
}

// The panel's CPU as a multiple of a bare timerfd loop's, measured at the same time: a
// wake-up's cost differs several times over from one machine, and one moment, to the
// next; the ratio much less.
void printCpu(const CpuFigures &cpu)
{
    // Steps are derived from wall time and period.  Example: 30 s at 20 ms is 1500 steps.  A share
    // of one core is CPU seconds over wall seconds: 0.3 s in 30 s is 1 %.  The ratio to the bare
    // loop prints 0 when the bare loop measured nothing.
    const double bare = cpu.bare.cpuS;
    const double steps = cpu.wallS * 1000 / cpu.periodMs;
    const auto percent = [&](double s) { return s / cpu.wallS * 100; };
    const auto ratio = [&](double s) { return bare > 0 ? s / bare : 0.0; };
    out("CPU at %d ms with the window shown, %.1f s (%.0f steps) beside a bare timerfd loop at "
        "the same period:\n",
        cpu.periodMs, cpu.wallS, steps);
    // CPU seconds per wall second times 60 gives the seconds spent per minute.
    out("  panel / bare loop = %.2f (target <= 2.0); the panel %.3f %% of one core (%.3f s per "
        "minute), the bare loop %.3f %%\n",
        ratio(cpu.panel.cpuS), percent(cpu.panel.cpuS), cpu.panel.cpuS / cpu.wallS * 60, percent(bare));
    out("  %-26s %9s %11s %16s\n", "", "% of core", "/ bare loop", "wake-ups a step");
    // Wake-ups per step are a share's wake-ups over the derived step count.  Example: 3000
    // wake-ups in 1500 steps is 2.00.
    const auto row = [&](const char *name, const CpuShare &s, bool wakes) {
        out("  %-26s %9.3f %11.2f", name, percent(s.cpuS), ratio(s.cpuS));
        if (wakes)
            out(" %16.2f", static_cast<double>(s.wakeUps) / steps);
        out("\n");
    };
    row("stepping thread", cpu.stepping, true);
    row("window's thread", cpu.window, true);
    row("the panel's other threads", cpu.others, true);
    row("bare loop", cpu.bare, true);
    // The X server's share exists only when it was measured; the window manager's is shown only
    // beside it.
    if (cpu.serverS) {
        // Rows for other processes carry no wake-up count, so that column is left out for them.
        row("X server (Xvfb)", {*cpu.serverS, 0}, false);
        if (cpu.windowManagerS)
            row("window manager (Openbox)", {*cpu.windowManagerS, 0}, false);
        out("  the panel with its X server / bare loop = %.2f (%.3f %% of one core)\n",
            ratio(cpu.panel.cpuS + *cpu.serverS), percent(cpu.panel.cpuS + *cpu.serverS));
    }
    out("  (target for the stepping thread alone: <= 1.2 x the bare loop)\n");
    if (!cpu.priority.empty())
        out("  its stepping thread: %s\n", cpu.priority.c_str());
}

// Declared ahead because printPanel, defined first, calls it.
void printStartUp(const StartUpFigures &start);

// The start-up figures are printed even when the CPU measurement failed.  A failed CPU measurement
// also skips the memory line, which comes from the same measurement.
void printPanel(const PanelPlace &place, const StartUpFigures &start, const CpuFigures &cpu)
{
    out("\nThe whole panel (platform %s%s)\n", place.platform.c_str(),
        place.server ? (place.server->windowManagerPid() > 0 ? ", on the benchmark's own X server under Openbox"
                                                              : ", on the benchmark's own X server")
                     : "");
    printStartUp(start);
    if (!cpu.ok) {
        out("CPU at 20 ms: not measured (%s)\n", cpu.problem.c_str());
        return;
    }
    printCpu(cpu);
    out("peak resident memory of the panel: %.1f MiB\n", static_cast<double>(cpu.peakRssKb) / 1024);
}

void printStartUp(const StartUpFigures &start)
{
    // Ratios print 0 when the minimal window's time is zero.
    if (start.ok) {
        out("start-up to first frame, median of %d: panel %.1f ms, minimal Qt window %.1f ms, "
            "ratio %.2f (target <= 1.2)\n",
            start.runs, start.panelMs, start.minimalMs,
            start.minimalMs > 0 ? start.panelMs / start.minimalMs : 0.0);
        out("  (the minimal window with one text label: %.1f ms, panel / that = %.2f, target <= 1.1)\n",
            start.labelMs, start.labelMs > 0 ? start.panelMs / start.labelMs : 0.0);
        // Where each start-up goes: median ms from exec to each stage.
        const std::pair<const char *, const char *> names[] = {
            {"stage_main_ns", "main"},
            {"stage_display_ns", "display settled"}, {"stage_application_ns", "QApplication"},
            {"stage_fonts_ns", "fonts"},             {"stage_window_ns", "window built"},
            {"stage_port_ns", "port bound"},
            {"stage_shown_ns", "window shown"},      {"first_frame_ns", "first frame"}};
        // Stages are printed in the order of `stages`, each under its name from `names`.  Keys
        // with no name are skipped, so a stage added to the measurement shows only once it is
        // added to `names`.
        const auto timeline = [&names](const char *who, const auto &stages) {
            out("  %s from exec:", who);
            for (const auto &[key, ms] : stages) {
                for (const auto &[wanted, name] : names) {
                    if (key == wanted)
                        out(" %s %.1f ms;", name, ms);
                }
            }
            out("\n");
        };
        timeline("panel", start.timeline);
        timeline("window with one label", start.labelTimeline);
    } else {
        out("start-up to first frame: a probe failed\n");
    }
}

// One CSV row per step.  Time counts from the run's origin, and each interval from the step
// before, with the first step's interval counted from the origin.  Values are in microseconds with
// one decimal.  The source is quoted so that a comma in its name stays in its field; the condition
// is written bare.  False only when the file cannot be opened.
bool writeSamples(const QString &dir, const std::vector<StepRun> &runs)
{
    QFile csv(dir + QStringLiteral("/step-timing.csv"));
    if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream s(&csv);
    s << "source,condition,period_ms,step,time_us,interval_us,error_us\n";
    for (const auto &run : runs) {
        const auto errors = intervalErrorsUs(run);
        std::int64_t previous = run.originNs;
        for (std::size_t k = 0; k < run.stepNs.size(); ++k) {
            const auto t = run.stepNs[k];
            s << '"' << QString::fromStdString(run.source) << "\","
              << QString::fromStdString(run.condition) << ',' << run.period.count() << ','
              << (k + 1) << ',' << QString::number(static_cast<double>(t - run.originNs) / 1e3, 'f', 1)
              << ',' << QString::number(static_cast<double>(t - previous) / 1e3, 'f', 1) << ','
              << QString::number(errors[k], 'f', 1) << '\n';
            previous = t;
        }
    }
    return true;
}

// The gnuplot script draws four plots in a 2 by 2 grid.  The output path, the block counts n1 to
// n4 and the stall length come in through -e, and the .dat files are read from the working
// directory.  Each `index i` is one block ended by two blank lines, titled by its quoted first
// line.
const char *kPlot = R"gp(set terminal pngcairo size 1100,880 font "sans,10"
set output png
set termoption noenhanced
set multiplot layout 2,2 title "Steps at 20 and 300 ms: share of steps whose interval error |actual - period| is at most x microseconds;\nand the whole panel while its X server is stopped"
set logscale x
set xrange [0.1:100000]
set xlabel "interval error, us"
set ylabel "share of steps"
set yrange [0:1.02]
set grid
set key bottom right font ",9"
set title "idle, period 20 ms"
plot for [i=0:n1-1] 'idle-20ms.dat' index i using 1:2 with steps lw 2 title columnheader(1)
set title "idle, period 300 ms"
plot for [i=0:n2-1] 'idle-300ms.dat' index i using 1:2 with steps lw 2 title columnheader(1)
set title "machine busy: a CPU-bound process on every core, 20 ms"
plot for [i=0:n3-1] 'busy-20ms.dat' index i using 1:2 with steps lw 2 title columnheader(1)
unset logscale x
set logscale y
set xrange [*:*]
set yrange [5:40000]
set xlabel "seconds since the X server was stopped"
set ylabel "ms since the step before"
set key top right font ",9"
set title sprintf("the whole panel at 20 ms, its X server stopped for %.1f s", stall)
set arrow 1 from 0, graph 0 to 0, graph 1 nohead dt 2
set arrow 2 from stall, graph 0 to stall, graph 1 nohead dt 2
if (n4 > 0) {
    plot for [i=0:n4-1] 'stall.dat' index i using 1:2 with fsteps lw 2 title columnheader(1)
}
unset multiplot
)gp";

// A block per run of its sorted errors and their rank, for the curves of the first three.
void writeShares(QTextStream &d, const StepRun &run)
{
    // Sorted errors against their rank over the count give the share of steps at or under each
    // error.  Example: four errors get the shares 0.25, 0.5, 0.75 and 1.  A run with no errors
    // writes only its name.
    auto errors = intervalErrorsUs(run);
    std::sort(errors.begin(), errors.end());
    d << '"' << QString::fromStdString(run.source) << "\"\n";
    // The log axis cannot show 0.
    for (std::size_t k = 0; k < errors.size(); ++k)
        d << std::max(errors[k], 0.1) << ' '
          << static_cast<double>(k + 1) / static_cast<double>(errors.size()) << '\n';
    // Two blank lines end a block, which is what gnuplot's `index` counts by.
    d << "\n\n";
}

void plot(const QString &dir, const std::vector<StepRun> &runs, const DisplayStall *stall)
{
    const QString gnuplot = QStandardPaths::findExecutable(QStringLiteral("gnuplot"));
    if (gnuplot.isEmpty()) {
        out("plot: gnuplot not found (Debian package gnuplot-nox); CSV written only\n");
        return;
    }
    // The plot's inputs are scratch; only the picture is kept.
    QTemporaryDir scratch;
    // `blocks` counts the runs written into each file, which become n1 to n3 for the script's
    // loops.
    struct Panel { const char *file; const char *condition; std::chrono::milliseconds period; int blocks = 0; };
    std::vector<Panel> panels = {{"idle-20ms.dat", "idle", 20ms}, {"idle-300ms.dat", "idle", 300ms},
                                 {"busy-20ms.dat", "machine busy", 20ms}};
    // Once a file fails to open, `written` stays false and the later files are not even opened;
    // their streams then write nothing.
    bool written = scratch.isValid();
    for (auto &panel : panels) {
        QFile f(scratch.filePath(QString::fromLatin1(panel.file)));
        written = written && f.open(QIODevice::WriteOnly | QIODevice::Text);
        QTextStream d(&f);
        for (const auto &run : runs)
            if (run.condition == panel.condition && run.period == panel.period) {
                writeShares(d, run);
                ++panel.blocks;
            }
    }
    int stallBlocks = 0;
    double stallS = 0;
    {
        QFile f(scratch.filePath(QStringLiteral("stall.dat")));
        written = written && f.open(QIODevice::WriteOnly | QIODevice::Text);
        QTextStream d(&f);
        // stall.dat is always made, even empty.  n4 then stays 0 and the script's `if (n4 > 0)`
        // skips the fourth plot.
        if (stall && stall->ok) {
            stallS = static_cast<double>(stall->resumeNs - stall->stopNs) / 1e9;
            for (const auto &run : stall->runs) {
                d << '"' << QString::fromStdString(run.source) << "\"\n";
                std::int64_t previous = run.originNs;
                // x is the time since the stop, negative for steps before it; y is the
                // milliseconds since the step before, with the first counted from the run's
                // origin.
                for (const auto t : run.stepNs) {
                    d << static_cast<double>(t - stall->stopNs) / 1e9 << ' '
                      << static_cast<double>(t - previous) / 1e6 << '\n';
                    previous = t;
                }
                d << "\n\n";
                ++stallBlocks;
            }
        }
    }
    QFile gp(scratch.filePath(QStringLiteral("step-timing.gp")));
    // An empty or failed write of the script counts as not written.
    written = written && gp.open(QIODevice::WriteOnly | QIODevice::Text) && gp.write(kPlot) > 0;
    gp.close();
    if (!written) {
        out("plot: cannot write the plot's data\n");
        return;
    }
    QProcess p;
    p.setWorkingDirectory(scratch.path());
    // gnuplot's messages and errors go straight to the benchmark's own output.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    // The PNG path is absolute, so gnuplot, running inside the scratch folder, writes outside it.
    // The stall length is given with three decimals.
    const QString vars = QStringLiteral("png='%1'; n1=%2; n2=%3; n3=%4; n4=%5; stall=%6")
                             .arg(dir + QStringLiteral("/step-timing.png"))
                             .arg(panels[0].blocks).arg(panels[1].blocks).arg(panels[2].blocks)
                             .arg(stallBlocks).arg(stallS, 0, 'f', 3);
    p.start(gnuplot, {QStringLiteral("-e"), vars, QStringLiteral("step-timing.gp")});
    // A gnuplot that runs past 60 s, crashes or exits non-zero is reported.  Only that message
    // follows; the CSV and table are already written.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        out("plot: gnuplot failed\n");
}

void printMachine()
{
    // If uname fails, u stays zeroed and the release prints empty.
    utsname u{};
    uname(&u);
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    QString model;
    // The first "model name" line gives the model; with none, or no readable /proc/cpuinfo, it
    // prints empty.
    if (cpuinfo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const auto &line : QString::fromUtf8(cpuinfo.readAll()).split(u'\n'))
            if (line.startsWith(QStringLiteral("model name"))) {
                model = line.section(u':', 1).trimmed();
                break;
            }
    }
    double load[3] = {0, 0, 0};
    // A failing getloadavg leaves the zeros.
    getloadavg(load, 3);
    out("machine: %s, %ld cores online, Linux %s, Qt %s; load average before the run %.2f %.2f "
        "%.2f\n",
        model.toUtf8().constData(), sysconf(_SC_NPROCESSORS_ONLN), u.release, qVersion(), load[0],
        load[1], load[2]);
}

// Starts the benchmark's own X server, with Openbox where it can, and places the panel
// there.  False, with the place untouched, when the server does not start.
bool placeOnOwnServer(XServer &server, PanelPlace &place)
{
    // Nothing in `place` is set before the server is known to run, which keeps the promise of
    // leaving it untouched.
    if (!server.start())
        return false;
    place.platform = "xcb";
    place.display = server.display();
    place.server = &server;
    // The lack of a window manager is only noted; the panel still runs on the bare server.
    if (!server.startWindowManager())
        out("window manager: none on the benchmark's X server (Debian package openbox)\n");
    return true;
}

// One row of the whole panel's figures alone, on an X server of the benchmark's own.
enum class PanelRow { Cpu, StartUp };
// Runs only the CPU row or only the start-up row; true when that row was measured.  No files are
// written and no step timing is run.
bool panelRowOnly(PanelRow row, const Lengths &n)
{
    XServer server;
    PanelPlace place;
    // The panel's programs are looked for from the benchmark's own folder.
    place.binDir = QCoreApplication::applicationDirPath().toStdString();
    if (!placeOnOwnServer(server, place)) {
        out("not measured (%s)\n", server.problem().c_str());
        return false;
    }
    if (row == PanelRow::StartUp) {
        const auto start = measureStartUp(place, n.startUpRuns);
        printStartUp(start);
        return start.ok;
    }
    const auto cpu = measureCpu(place, n.cpuS);
    if (!cpu.ok) {
        out("CPU: not measured (%s)\n", cpu.problem.c_str());
        return false;
    }
    printCpu(cpu);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The step timing runs off any screen; the panel gets an X server of its own.
    const char *display = std::getenv("DISPLAY");
    // DISPLAY is copied before anything else runs, for the fallback further on, where the panel
    // runs on the user's display when the benchmark's own X server does not start.
    const std::string userDisplay = display ? display : "";
    // Set before QGuiApplication is made, which reads it then; the benchmark itself never opens a
    // window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Step-timing benchmark of the panel"));
    options.addHelpOption();
    const QCommandLineOption quickOption(QStringLiteral("quick"),
        QStringLiteral("A few steps of each kind, only to show that it runs."));
    const QCommandLineOption outOption(QStringLiteral("out"),
        QStringLiteral("Folder for the CSV, the table and the plot."), QStringLiteral("dir"),
        QStringLiteral("bench-results"));
    const QCommandLineOption noWindowOption(QStringLiteral("no-window"),
        QStringLiteral("Skip the figures of the whole panel."));
    const QCommandLineOption cpuOnlyOption(QStringLiteral("cpu-only"),
        QStringLiteral("Only the panel's CPU beside a bare timerfd loop (about 35 s), "
                       "for trying a change; writes no files."));
    const QCommandLineOption startUpOnlyOption(QStringLiteral("start-up-only"),
        QStringLiteral("Only the panel's start-up beside a bare Qt window's, side by side "
                       "(median of 9), for trying a change; writes no files."));
    options.addOptions({quickOption, outOption, noWindowOption, cpuOnlyOption, startUpOnlyOption});
    options.process(app);
    const bool quick = options.isSet(quickOption);
    // Made absolute so that gnuplot, running in a scratch folder, writes into this folder.
    const QString dir = QDir(options.value(outOption)).absolutePath();
    const Lengths n = lengthsFor(quick);

    printMachine();
    // Both single-row modes return before the folder is made, so they write no files.
    if (options.isSet(cpuOnlyOption))
        return panelRowOnly(PanelRow::Cpu, n) ? 0 : 1;
    if (options.isSet(startUpOnlyOption))
        return panelRowOnly(PanelRow::StartUp, n) ? 0 : 1;
    QDir().mkpath(dir);
    out("Step timing: 15 runs at the same time, then 5 more with every core busy\n\n");
    // The quiet runs come first, on a machine the benchmark leaves idle.
    std::vector<StepRun> runs = runSideBySide(quietPlans(n));
    {
        // The busy cores exist only inside this block, so they are gone before the panel's own
        // figures are taken.
        BusyCores busy;
        std::this_thread::sleep_for(300ms); // under way before the first step
        const auto busyRuns = runSideBySide(busyPlans(n));
        runs.insert(runs.end(), busyRuns.begin(), busyRuns.end());
    }
    // One heading per condition, in the order the runs hold them; the stall adds a fourth only
    // when it was measured.
    std::vector<std::string> headings = {
        "idle",
        "held up: the thread that steps blocked for 3.75 periods every 50 steps",
        "machine busy: a CPU-bound process on each core; SCHED_OTHER unless said",
    };

    // The whole panel: on an X server of our own, which can be stopped; else where the
    // benchmark was started, without the stall.
    XServer server;
    PanelPlace place;
    place.binDir = QCoreApplication::applicationDirPath().toStdString();
    place.leavePort = quick;
    std::string serverProblem;
    // The figures of the whole panel need its benchmark build to be present and executable.
    const bool withWindow = !options.isSet(noWindowOption)
        && QFileInfo(QString::fromStdString(place.program("varelto_bench_panel"))).isExecutable();
    DisplayStall stall;
    if (withWindow) {
        if (placeOnOwnServer(server, place)) {
            // The stall's runs are added to the table and the CSV only when it succeeded.
            stall = runDisplayStall(place, server, n.stallLeadS, n.stallS, n.stallTailS);
            if (stall.ok) {
                runs.insert(runs.end(), stall.runs.begin(), stall.runs.end());
                headings.push_back("display stopped: the whole panel, its X server stopped "
                                   "(SIGSTOP) for a while");
            }
        } else {
            // Kept to report why the stall was not measured, ahead of the stall's own problem.
            serverProblem = server.problem();
            // The fallback is the user's X display, or offscreen where there was none.
            place.platform = userDisplay.empty() ? "offscreen" : "xcb";
            place.display = userDisplay;
        }
    }

    printTable(runs, headings);
    out("\n");
    printIdleRatios(runs);
    printBusySummary(runs);
    printPriorities(runs);
    if (stall.ok)
        printStallSummary(stall);
    else if (withWindow)
        out("display stopped: not measured (%s)\n",
            serverProblem.empty() ? stall.problem.c_str() : serverProblem.c_str());
    out("(interval error = |time between two steps - period|; drift = last step - its grid "
        "time;\n dropped = grid slots skipped; bunched = steps under half a period after the one "
        "before; min = closest two steps)\n");

    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // On Linux ru_maxrss is in KiB, so /1024 gives MiB.
    out("peak resident memory of this benchmark: %.1f MiB\n", static_cast<double>(u.ru_maxrss) / 1024);

    // Start-up and CPU are measured after every step run has ended.
    if (withWindow) {
        // Alone on the machine, as far as the benchmark goes.
        const auto start = measureStartUp(place, n.startUpRuns);
        const auto cpu = measureCpu(place, n.cpuS);
        printPanel(place, start, cpu);
    } else if (!options.isSet(noWindowOption)) {
        // Printed only when the window was not skipped by option and the panel program is not
        // there.
        out("window: varelto_bench_panel not built (no window library yet); skipped\n");
    }

    // A CSV that cannot be written ends the run with 1 before the table and plot.
    if (!writeSamples(dir, runs)) {
        std::fprintf(stderr, "varelto_bench: cannot write into %s\n", qPrintable(dir));
        return 1;
    }
    QFile table(dir + QStringLiteral("/step-timing.txt"));
    if (table.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        table.write(g_table.toUtf8());
    table.close();
    // The stall plot gets data only when the stall was measured.
    plot(dir, runs, stall.ok ? &stall : nullptr);
    std::printf("\nwritten: %s/step-timing.{csv,txt,png}\n", qPrintable(dir));
    return 0;
}
