// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panel_start.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <clocale>

#include "bus_probe.h"
#include "command_line.h"
#include "display_check.h"
#include "exit_signals.h"
#include "fonts.h"
#include "frmvarelto.h"
#include "i18n.h"
#include "parallel_port.h"
#include "parse_port_choice.h"
#include "port_caption.h"
#include "port_notice.h"
#include "port_reports.h"
#include "port_watch.h"
#include "process_start.h"
#include "realtime.h"
#include "single_panel.h"
#include "stderr_drain.h"
#include "stop_gate.h"
#include "user_lines.h"

namespace {

// Long enough for a bus on a busy machine, short enough not to be seen at start.
constexpr std::chrono::milliseconds kBusAnswersWithin{250};
// The RealtimeKit request waits for the window's first frame.
constexpr std::chrono::milliseconds kAfterTheFirstFrame{250};

struct BusesAnswering
{
    bool session = true; // false: it did not answer and is left alone
    bus_probe::Answer system = bus_probe::Answer::Answers;
};

BusesAnswering leaveSilentBusesAlone()
{
    BusesAnswering buses;
    if (bus_probe::probe(bus_probe::sessionAddress(), kBusAnswersWithin) == bus_probe::Answer::Silent) {
        buses.session = false;
        // Qt's accessibility bridge asks the session bus as the controls get their names;
        // an address that fails at once keeps it, and anything else, from waiting.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_probe::kNoBus);
        qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    }
    buses.system = bus_probe::probe(bus_probe::systemAddress(), kBusAnswersWithin);
    if (buses.system == bus_probe::Answer::Silent)
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus_probe::kNoBus);
    return buses;
}

// Real-time priority for the stepping thread without a bus: directly, where the user may.
// Whether RealtimeKit is to be asked once the window shows.
realtime::Outcome priorityBeforeTheWindow(long stepper, bus_probe::Answer systemBus, bool &askRealtimeKit)
{
    const realtime::Outcome direct = realtime::requestDirectly(stepper);
    askRealtimeKit = false;
    if (direct.realtime)
        return direct;
    switch (systemBus) {
    case bus_probe::Answer::Silent:
        return realtime::withoutRealtimeKit(direct, realtime::systemBusSilent());
    case bus_probe::Answer::Absent:
        return realtime::withoutRealtimeKit(direct, realtime::noSystemBus());
    case bus_probe::Answer::Answers:
    case bus_probe::Answer::Unknown:
        break;
    }
    askRealtimeKit = true;
    return direct;
}

QString sessionBusNote(bool answered)
{
    if (answered)
        return {};
    return QCoreApplication::translate("main", ", the session bus did not answer: no notification, no screen reader");
}

} // namespace

namespace panel_start {

int run(int argc, char *argv[], const Probe &probe)
{
    const auto reached = [&probe](Stage stage) {
        if (probe.reached)
            probe.reached(stage);
    };
    process_start::harden(); // before anything opens a descriptor or writes
    // The user's locale for the C library, as QApplication would take it later: the
    // system's error words and the encoding of what is printed follow it from the first
    // line on.
    std::setlocale(LC_ALL, "");
    i18n::load();            // the user's language, for every line from here on
    user_lines::takeQtMessages(); // Qt's warnings never wait for standard error either

    // Read before anything else: help, the version or a wrong value never reach a display
    // or a port.  Without arguments the panel starts as it always has, on 0x378.
    command_line::Outcome command;
    {
        const auto system = machinePortSystem();
        command = command_line::parse(command_line::fromArgv(argc, argv), *system);
    }
    if (!command.run) {
        if (!command.error.isEmpty())
            user_lines::tell(command.error);
        user_lines::answer(command.out);
        return command.exitStatus;
    }
    const command_line::Options &options = command.options;
    // From here a signal stops the panel at once, and one that comes before the port is
    // bound keeps it from ever being bound.
    ExitSignals exitSignals;

    // The limits on descriptors and address space, then threads: Qt's come first; then
    // the watcher that acts on a signal without the window's thread, then the stepping
    // thread (and the font warm-up that ends before it), then the one that copies
    // standard error.
    constexpr int kOwnThreads = 3;
    if (!process_start::enoughRoom(process_start::threadsQtNeeds() + kOwnThreads))
        return 1;
    int spareThreads = 0;
    if (!process_start::enoughThreads(kOwnThreads, spareThreads))
        return 1;
    const bool watcher = spareThreads > 0 && exitSignals.startWatcher();
    const bool spareThread = spareThreads > (watcher ? 1 : 0);

    // From here no write to standard error, by the panel or any library, waits for it:
    // before Qt, and before any thread that may write it.  Without a thread to copy it,
    // the event loop copies what the real standard error takes at once.
    StderrDrain stderrDrain;
    const bool stderrThread =
        spareThreads > (watcher ? 1 : 0) + (spareThread ? 1 : 0) && stderrDrain.startThread();

    // Where the window will show, settled before Qt starts, which would abort with a core
    // dump when it finds no display.  The X server's connection made to find it stays
    // open until Qt has its own.
    display_check::KeptConnection displayFound;
    if (const QString problem = display_check::settle(options.platform, options.display, displayFound);
        !problem.isEmpty()) {
        user_lines::tell(problem);
        return display_check::kNoDisplay;
    }
    if (exitSignals.stopping())
        return 0;
    reached(Stage::DisplaySettled);

    // Which buses answer, before Qt touches one: a bus that accepts and never answers
    // holds libdbus, and the window's thread with it, for ever.  One that does not answer
    // now is left alone for this run: the accessibility bridge, the notification and the
    // RealtimeKit request go without it.
    const BusesAnswering buses = leaveSilentBusesAlone();
    if (exitSignals.stopping())
        return 0;

    process_start::refuseHostileScaleFactor();
    frmVarelto::beforeApplication();
    // Overlaps the display connection below, on a thread of its own where one is spare
    // (it ends before the stepping thread starts).
    fonts::WarmUp fontSystem(spareThread);
    QApplication app(argc, argv);
    displayFound.release(); // Qt has its own connection now
    if (!stderrThread && stderrDrain.diverted()) {
        const auto copier = new QSocketNotifier(stderrDrain.readEnd(), QSocketNotifier::Read, &app);
        QObject::connect(copier, &QSocketNotifier::activated, &app, [&stderrDrain] { stderrDrain.pumpWhatFits(); });
    }
    i18n::install();
    reached(Stage::Application);
    fontSystem.wait();
    reached(Stage::Fonts);
    QApplication::setApplicationName(QStringLiteral("Varelto"));
    QApplication::setApplicationVersion(QStringLiteral(VARELTO_VERSION));

    // The event loop ends after a signal's stop as it does after the close box.
    if (!watcher)
        exitSignals.watchFromEventLoop();
    QObject::connect(&exitSignals, &ExitSignals::requested, &app, &QCoreApplication::quit);
    if (exitSignals.stopping())
        return 0;

    // One panel per output; a probe that writes to a stand-in drives no output.
    SinglePanel single;
    if (!probe.port) {
        const auto system = machinePortSystem();
        const QString identity = QString::fromStdString(portIdentity(options.port, *system));
        if (!single.claim(identity)) {
            user_lines::tell(QCoreApplication::translate("main", "a panel for %1 is already running on "
                                                                 "this machine; brought it to the front")
                                 .arg(identity));
            return 0;
        }
    }

    ParallelPort port(options.port, options.wiring);
    StopGate gate(port, options.onExit == command_line::OnExit::Release);
    exitSignals.attach(&gate);
    int status = 0;
    {
        // Made before the window, so it outlives everything that reports to it.  Without a
        // session bus that answers there is nobody to notify.
        PortNotice notice(buses.session ? PortNotice::Show(PortNotice::toDesktop)
                                        : PortNotice::Show([](const QString &, const QString &) {}));
        // The steps run on a stepping thread of their own; the window only mirrors them.
        // Unless the process limit leaves none beside Qt's own.
        modFunciones::Out32Routine &ringPort = probe.port ? *probe.port : static_cast<modFunciones::Out32Routine &>(gate);
        frmVarelto window(ringPort, nullptr,
                          spareThread && !probe.stepsOnWindowThread ? TickTimer::Delivery::OwnThread
                                                                    : TickTimer::Delivery::EventThread,
                          options.wiring);
        reached(Stage::WindowBuilt);
        QObject::connect(&window, &frmVarelto::loaded, &window, [&reached] { reached(Stage::PortBound); });
        exitSignals.attach(&window.timer());
        const long stepper = window.timer().steppingThreadId();
        const std::string noStepper =
            spareThread ? window.timer().threadProblem()
                        : QCoreApplication::translate("main", "the process limit leaves no thread to spare")
                              .toStdString();
        bool askRealtimeKit = false;
        const realtime::Outcome direct = priorityBeforeTheWindow(stepper, buses.system, askRealtimeKit);
        // The wiring ends the line whatever the priority turns out to be.
        const std::string endNote =
            sessionBusNote(buses.session).toStdString() + wiringNote(options.wiring).toStdString();
        port.setNote((!stepper        ? QCoreApplication::translate("main", ", steps on the window's thread: %1")
                                            .arg(QString::fromStdString(noStepper))
                                            .toStdString()
                      : askRealtimeKit ? realtime::pendingNote(direct)
                                       : realtime::note(direct))
                     + endNote);

        // The port is bound by the start-up byte, as the window first shows.  What it says
        // from then on, whichever thread wrote, is put into words here on the window's
        // thread: the caption, standard error in the user's language, the notification,
        // and the retry when an output is to be waited for.
        PortWatch watch(gate);
        PortReports reports(port);
        QObject::connect(&reports, &PortReports::statusChanged, &window, &frmVarelto::showPortStatus);
        QObject::connect(&reports, &PortReports::statusChanged, &window, [&notice, &watch](const PortStatus &s) {
            notice.showPortStatus(s);
            watch.start();
        });
        // The binding's line is taken as soon as start-up has run, so the caption says it
        // as the window appears rather than a turn of the event loop later.
        QObject::connect(&window, &frmVarelto::loaded, &reports, &PortReports::collect);
        QObject::connect(&single, &SinglePanel::raiseRequested, &window, [&window] {
            window.showNormal();
            window.raise();
            window.activateWindow();
        });
        // RealtimeKit answers over the system bus, which has just answered the probe: once
        // the window shows; the note it gives reaches the caption and standard error as
        // any change of the port's line does.
        if (stepper && askRealtimeKit) {
            QTimer::singleShot(kAfterTheFirstFrame, &window, [&port, stepper, direct, endNote] {
                port.setNote(realtime::note(realtime::requestThroughRealtimeKit(stepper, direct)) + endNote);
            });
        }
        if (!exitSignals.stopping()) {
            window.show();
            reached(Stage::Shown);
            if (probe.running && !probe.running(window, port))
                status = 1;
            else
                status = app.exec();
        }
        exitSignals.attach(static_cast<TickTimer *>(nullptr));
    } // the window stops its stepping thread as it goes: no step after this
    gate.close(); // the exit byte, unless a signal's stop gave it already
    exitSignals.attach(static_cast<StopGate *>(nullptr));
    return status;
}

} // namespace panel_start
