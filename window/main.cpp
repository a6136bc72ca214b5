// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QApplication>

#include "command_line.h"
#include "display_check.h"
#include "exit_signals.h"
#include "fonts.h"
#include "frmvarelto.h"
#include "i18n.h"
#include "parallel_port.h"
#include "port_caption.h"
#include "port_notice.h"
#include "port_reports.h"
#include "port_watch.h"
#include "process_start.h"
#include "realtime.h"
#include "single_panel.h"
#include "user_lines.h"

int main(int argc, char *argv[])
{
    process_start::harden(); // before anything opens a descriptor or writes
    i18n::load();            // the user's language, for every line from here on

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
    // Where the window will show, settled before Qt starts, which would abort with a core
    // dump when it finds no display.  The X server's connection made to find it stays
    // open until Qt has its own.
    display_check::KeptConnection displayFound;
    if (const QString problem = display_check::settle(options.platform, options.display, displayFound);
        !problem.isEmpty()) {
        user_lines::tell(problem);
        return display_check::kNoDisplay;
    }

    process_start::refuseHostileScaleFactor();
    bool spareThread = false;
    if (!process_start::enoughThreads(spareThread))
        return 1;
    frmVarelto::beforeApplication();
    // Overlaps the display connection below, on a thread of its own where one is spare
    // (it ends before the stepping thread starts).
    fonts::WarmUp fontSystem(spareThread);
    QApplication app(argc, argv);
    displayFound.release(); // Qt has its own connection now
    i18n::install();
    fontSystem.wait();
    QApplication::setApplicationName(QStringLiteral("Varelto"));
    QApplication::setApplicationVersion(QStringLiteral(VARELTO_VERSION));

    // A signal from here on ends the panel as its close box does.
    ExitSignals exitSignals;
    QObject::connect(&exitSignals, &ExitSignals::requested, &app, &QCoreApplication::quit);

    SinglePanel single;
    {
        const auto system = machinePortSystem();
        const QString identity = QString::fromStdString(portIdentity(options.port, *system));
        if (!single.claim(identity)) {
            user_lines::tell(QCoreApplication::translate("main", "a panel for %1 is already running on "
                                                                 "this machine; brought it to the front")
                                 .arg(identity));
            return 0;
        }
    }

    ParallelPort port(options.port);
    int status = 0;
    {
        // Made before the window, so it outlives everything that reports to it.
        PortNotice notice;
        // The steps run on a stepping thread of their own; the window only mirrors them.
        // Unless the process limit leaves none beside Qt's own.
        frmVarelto window(port, nullptr,
                          spareThread ? TickTimer::Delivery::OwnThread : TickTimer::Delivery::EventThread);
        const long stepper = window.timer().steppingThreadId();
        const std::string noStepper =
            spareThread ? window.timer().threadProblem()
                        : QCoreApplication::translate("main", "the process limit leaves no thread to spare")
                              .toStdString();
        port.setNote(stepper ? realtime::note(realtime::request(stepper))
                             : QCoreApplication::translate("main", ", steps on the window's thread: %1")
                                   .arg(QString::fromStdString(noStepper))
                                   .toStdString());

        // The port was bound at the start-up byte, as the window loaded.  What it says
        // from now on, whichever thread wrote, is put into words here on the window's
        // thread: the caption, standard error in the user's language, the notification,
        // and the retry when an output is to be waited for.
        PortWatch watch(port);
        PortReports reports(port);
        QObject::connect(&reports, &PortReports::statusChanged, &window, &frmVarelto::showPortStatus);
        QObject::connect(&reports, &PortReports::statusChanged, &window, [&notice, &watch](const PortStatus &s) {
            notice.showPortStatus(s);
            watch.start();
        });
        reports.collect();
        QObject::connect(&single, &SinglePanel::raiseRequested, &window, [&window] {
            window.showNormal();
            window.raise();
            window.activateWindow();
        });
        window.show();

        status = app.exec();
    } // the window stops its stepping thread as it goes: no step after this
    if (options.onExit == command_line::OnExit::Release)
        port.release();
    return status;
}
