// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Step timing, side by side: the panel's own step timer against a QTimer (precise and
// coarse), a write-then-sleep loop and the floor of the machine (a thread sleeping to
// absolute deadlines), all at once, each driving a real phase ring through a port that
// only timestamps its writes.  Then the whole panel: CPU and memory at 20 ms with the
// window shown, and the time from process start to its first frame beside a minimal Qt
// window's.  Prints a table, writes the samples as CSV and plots them with gnuplot.
// Figures only: nothing here passes or fails.
//
//   varelto_bench [--quick] [--out DIR] [--no-window]
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "step_sources.h"

extern char **environ;

using namespace std::chrono_literals;

namespace {

// The table goes to stdout and to a file beside the CSV.
QString g_table;

void out(const char *format, ...) __attribute__((format(printf, 1, 2)));
void out(const char *format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, stdout);
    std::fflush(stdout);
    g_table += QString::fromUtf8(line);
}

std::vector<StepPlan> plansFor(bool quick)
{
    const std::vector<StepSource> sources = {StepSource::Ours, StepSource::QtPrecise,
                                             StepSource::QtCoarse, StepSource::NaiveSleep,
                                             StepSource::Floor};
    struct Shape { std::chrono::milliseconds period; std::size_t steps; bool stalled; };
    const std::vector<Shape> shapes = quick
        ? std::vector<Shape>{{20ms, 10, false}, {300ms, 3, false}, {20ms, 30, true}}
        : std::vector<Shape>{{20ms, 500, false}, {300ms, 40, false}, {20ms, 250, true}};

    // Start a little later than now, every run at its own offset: sources whose grids
    // coincide would wake together and queue for the same two cores.
    const std::int64_t base = monotonicNs() + 300'000'000;
    std::vector<StepPlan> plans;
    std::int64_t offset = 0;
    for (const auto &shape : shapes) {
        for (const auto source : sources) {
            plans.push_back({source, shape.period, shape.steps, shape.stalled, base + offset});
            offset += 1'300'000; // 1.3 ms
        }
    }
    return plans;
}

QString label(const StepRun &run)
{
    return QString::fromStdString(run.source) + (run.stalled ? QStringLiteral(", stalls") : QString());
}

void printTable(const std::vector<StepRun> &runs)
{
    out("%-28s %6s %5s %9s %9s %9s %10s %7s %7s %9s\n", "source", "period", "steps", "p50 us",
        "p99 us", "max us", "drift ms", "dropped", "bunched", "min ms");
    for (const auto &run : runs) {
        const auto f = figuresOf(run);
        out("%-28s %4lldms %5zu %9.1f %9.1f %9.1f %10.3f %7lld %7lld %9.3f\n",
            label(run).toUtf8().constData(), static_cast<long long>(run.period.count()), f.steps,
            f.p50Us, f.p99Us, f.maxUs, f.driftMs, static_cast<long long>(f.dropped),
            static_cast<long long>(f.bunched), f.minSpacingMs);
    }
}

const StepRun *find(const std::vector<StepRun> &runs, StepSource source,
                    std::chrono::milliseconds period)
{
    for (const auto &run : runs)
        if (run.source == nameOf(source) && run.period == period && !run.stalled)
            return &run;
    return nullptr;
}

void printRatios(const std::vector<StepRun> &runs)
{
    for (const auto period : {20ms, 300ms}) {
        const auto *ours = find(runs, StepSource::Ours, period);
        const auto *floor = find(runs, StepSource::Floor, period);
        const auto *precise = find(runs, StepSource::QtPrecise, period);
        if (!ours || !floor || !precise)
            continue;
        const double o = figuresOf(*ours).p50Us;
        const double f = figuresOf(*floor).p50Us;
        const double q = figuresOf(*precise).p50Us;
        out("%4lld ms: p50 ours / floor = %.2f (target <= 1.5);  QTimer precise / ours = %.1f "
            "(target >= 5)\n",
            static_cast<long long>(period.count()), f > 0 ? o / f : 0.0, o > 0 ? q / o : 0.0);
    }
}

bool writeSamples(const QString &dir, const std::vector<StepRun> &runs)
{
    QFile csv(dir + QStringLiteral("/step-timing.csv"));
    if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream s(&csv);
    s << "source,period_ms,stalls,step,time_us,interval_us,error_us\n";
    for (const auto &run : runs) {
        const auto errors = intervalErrorsUs(run);
        std::int64_t previous = run.originNs;
        for (std::size_t k = 0; k < run.stepNs.size(); ++k) {
            const auto t = run.stepNs[k];
            s << '"' << QString::fromStdString(run.source) << "\"," << run.period.count() << ','
              << (run.stalled ? 1 : 0) << ',' << (k + 1) << ','
              << QString::number(static_cast<double>(t - run.originNs) / 1e3, 'f', 1) << ','
              << QString::number(static_cast<double>(t - previous) / 1e3, 'f', 1) << ','
              << QString::number(errors[k], 'f', 1) << '\n';
            previous = t;
        }
    }

    return true;
}

const char *kPlot = R"gp(set terminal pngcairo size 1000,460 font "sans,10"
set output png
set multiplot layout 1,2 title "Share of steps (y) whose interval error |actual - period| is at most x microseconds"
set logscale x
set xrange [0.1:100000]
set ylabel "share of steps"
set yrange [0:1.02]
set grid
set key below horizontal
set title "period 20 ms"
plot for [i=0:4] 'step-timing-20ms.dat' index i using 1:2 with steps lw 2 title columnheader(1)
set title "period 300 ms"
plot for [i=0:4] 'step-timing-300ms.dat' index i using 1:2 with steps lw 2 title columnheader(1)
unset multiplot
)gp";

// For gnuplot: per period, one block per source of sorted errors and their rank.
bool writePlotData(const QString &dir, const std::vector<StepRun> &runs)
{
    for (const auto period : {20ms, 300ms}) {
        QFile dat(dir + QStringLiteral("/step-timing-%1ms.dat").arg(period.count()));
        if (!dat.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            return false;
        QTextStream d(&dat);
        for (const auto &run : runs) {
            if (run.period != period || run.stalled)
                continue;
            auto errors = intervalErrorsUs(run);
            std::sort(errors.begin(), errors.end());
            d << '"' << QString::fromStdString(run.source) << "\"\n";
            // The log axis cannot show 0.
            for (std::size_t k = 0; k < errors.size(); ++k)
                d << std::max(errors[k], 0.1) << ' '
                  << static_cast<double>(k + 1) / static_cast<double>(errors.size()) << '\n';
            d << "\n\n";
        }
    }
    QFile gp(dir + QStringLiteral("/step-timing.gp"));
    if (!gp.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    gp.write(kPlot);
    return true;
}

void plot(const QString &dir, const std::vector<StepRun> &runs)
{
    const QString gnuplot = QStandardPaths::findExecutable(QStringLiteral("gnuplot"));
    if (gnuplot.isEmpty()) {
        out("plot: gnuplot not found (Debian package gnuplot-nox); CSV written only\n");
        return;
    }
    // The plot's inputs are scratch; only the picture is kept.
    QTemporaryDir scratch;
    if (!scratch.isValid() || !writePlotData(scratch.path(), runs)) {
        out("plot: cannot write the plot's data\n");
        return;
    }
    QProcess p;
    p.setWorkingDirectory(scratch.path());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    const QString png = dir + QStringLiteral("/step-timing.png");
    p.start(gnuplot, {QStringLiteral("-e"), QStringLiteral("png='%1'").arg(png),
                      QStringLiteral("step-timing.gp")});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        out("plot: gnuplot failed\n");
}

// A child process of the benchmark: the time just before it was spawned, and the
// key=value lines it printed.
struct Child
{
    std::int64_t spawnedNs = 0;
    std::map<std::string, std::string> values;
    bool ok = false;
};

Child runChild(const std::string &path, const std::vector<std::string> &args,
               const std::string &platform)
{
    Child child;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);

    std::vector<std::string> argStore{path};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            envStore.emplace_back(*e);
    envStore.push_back("QT_QPA_PLATFORM=" + platform);
    std::vector<char *> envp;
    for (auto &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    child.spawnedNs = monotonicNs();
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return child;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    child.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const auto line = text.substr(start, end - start);
        if (const auto eq = line.find('='); eq != std::string::npos)
            child.values[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return child;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::optional<double> firstFrameMs(const std::string &program,
                                   const std::vector<std::string> &args,
                                   const std::string &platform)
{
    const Child c = runChild(program, args, platform);
    const auto it = c.values.find("first_frame_ns");
    if (!c.ok || it == c.values.end())
        return std::nullopt;
    return static_cast<double>(std::stoll(it->second) - c.spawnedNs) / 1e6;
}

void measureWindow(const QString &binDir, bool quick, const std::string &platform)
{
    const std::string panel = (binDir + QStringLiteral("/varelto_bench_panel")).toStdString();
    const std::string minimal = (binDir + QStringLiteral("/varelto_bench_minimal")).toStdString();
    if (!QFileInfo(QString::fromStdString(panel)).isExecutable()) {
        out("window: varelto_bench_panel not built (no window library yet); skipped\n");
        return;
    }
    out("\nThe whole panel (platform %s)\n", platform.c_str());

    // Start-up: alternate the two programs so both see the same machine.
    const int runs = quick ? 1 : 9;
    std::vector<double> panelMs, minimalMs, labelMs;
    // A quick run leaves the port alone: it only shows that the probes still work.
    const std::vector<std::string> portArg = quick ? std::vector<std::string>{"--no-port"}
                                                   : std::vector<std::string>{};
    auto panelArgs = [&](std::vector<std::string> args) {
        args.insert(args.end(), portArg.begin(), portArg.end());
        return args;
    };
    for (int i = 0; i < runs; ++i) {
        if (const auto ms = firstFrameMs(panel, panelArgs({"--first-frame"}), platform))
            panelMs.push_back(*ms);
        if (const auto ms = firstFrameMs(minimal, {"--first-frame"}, platform))
            minimalMs.push_back(*ms);
        if (const auto ms = firstFrameMs(minimal, {"--first-frame", "--label"}, platform))
            labelMs.push_back(*ms);
    }
    if (!panelMs.empty() && !minimalMs.empty() && !labelMs.empty()) {
        const double p = median(panelMs), m = median(minimalMs), l = median(labelMs);
        out("start-up to first frame, median of %d: panel %.1f ms, minimal Qt window %.1f ms, "
            "ratio %.2f (target <= 1.2)\n",
            runs, p, m, m > 0 ? p / m : 0.0);
        out("  (the minimal window with one text label: %.1f ms, panel / that = %.2f)\n", l,
            l > 0 ? p / l : 0.0);
    } else {
        out("start-up to first frame: a probe failed\n");
    }

    // CPU and memory while stepping at 20 ms with the window shown.
    const double seconds = quick ? 1 : 30;
    const Child c = runChild(panel, panelArgs({"--cpu", std::to_string(seconds)}), platform);
    if (!c.ok || !c.values.count("cpu_s")) {
        out("CPU at 20 ms: the probe failed\n");
        return;
    }
    const double cpu = std::stod(c.values.at("cpu_s"));
    const double wall = std::stod(c.values.at("wall_s"));
    out("CPU at %s ms with the window shown: %.3f s per minute = %.2f %% of one core "
        "(target < 1 %%; %s steps in %.1f s)\n",
        c.values.at("period_ms").c_str(), cpu / wall * 60, cpu / wall * 100,
        c.values.at("steps").c_str(), wall);
    out("peak resident memory of the panel: %.1f MiB\n",
        std::stod(c.values.at("peak_rss_kb")) / 1024);
}

void printMachine()
{
    utsname u{};
    uname(&u);
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    QString model;
    if (cpuinfo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const auto &line : QString::fromUtf8(cpuinfo.readAll()).split(u'\n'))
            if (line.startsWith(QStringLiteral("model name"))) {
                model = line.section(u':', 1).trimmed();
                break;
            }
    }
    out("machine: %s, %ld cores online, Linux %s, Qt %s\n", model.toUtf8().constData(),
        sysconf(_SC_NPROCESSORS_ONLN), u.release, qVersion());
}

} // namespace

int main(int argc, char *argv[])
{
    // The step timing runs in the toolkit's event loop, off any screen; the window probes
    // get the display the benchmark was started on, if any.
    const std::string windowPlatform = std::getenv("DISPLAY") && *std::getenv("DISPLAY")
        ? "xcb" : "offscreen";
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
    options.addOptions({quickOption, outOption, noWindowOption});
    options.process(app);
    const bool quick = options.isSet(quickOption);
    const QString dir = QDir(options.value(outOption)).absolutePath();
    QDir().mkpath(dir);

    printMachine();
    const auto plans = plansFor(quick);
    out("Step timing: %zu runs at the same time, about %lld s\n\n", plans.size(),
        static_cast<long long>(quick ? 2 : 13));
    const auto runs = runSideBySide(plans);
    printTable(runs);
    out("\n");
    printRatios(runs);
    out("(interval error = |time between two steps - period|; drift = last step - its grid "
        "time;\n dropped = grid slots skipped; bunched = steps under half a period after the one "
        "before; min = closest two steps)\n");

    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    out("peak resident memory of this benchmark: %.1f MiB\n", static_cast<double>(u.ru_maxrss) / 1024);

    if (!options.isSet(noWindowOption))
        measureWindow(QCoreApplication::applicationDirPath(), quick, windowPlatform);

    if (!writeSamples(dir, runs)) {
        std::fprintf(stderr, "varelto_bench: cannot write into %s\n", qPrintable(dir));
        return 1;
    }
    QFile table(dir + QStringLiteral("/step-timing.txt"));
    if (table.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        table.write(g_table.toUtf8());
    table.close();
    plot(dir, runs);
    std::printf("\nwritten: %s/step-timing.{csv,txt,png}\n", qPrintable(dir));
    return 0;
}
