// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include "port_choice.h"
#include "port_system.h"
#include "wiring.h"

// What the panel was asked to do from its command line.  Read before anything else: a
// request for help, the version or a value that is wrong never reaches a display or a
// port.  Qt's own options (-platform, -display, -style ...) are let through for
// QApplication.
namespace command_line {

enum class OnExit {
    Hold,    // the port keeps the last byte, one winding energised
    Release, // 0 goes to the data register as the panel ends
};

struct Options
{
    // How the motor is wired to the lines: what --port's GPIO lines are, what the ring
    // writes and the window shows.
    Wiring wiring = Wiring::three();
    PortChoice port = PortChoice::defaultPort();
    OnExit onExit = OnExit::Hold;
    // Qt's -platform and -display where given, empty otherwise: the start-up looks for the
    // display where Qt will.
    QString platform;
    QString display;
};

struct Outcome
{
    bool run = false;   // start the panel with `options`
    int exitStatus = 0; // otherwise: end at once with this status...
    QString out;        // ...after printing this on standard output
    QString error;      // ...or this one line on standard error (the program's name is put
                        // in front of it as it is printed)
    Options options;
};

// Exit status of a usage error, as for any command-line program.
constexpr int kUsageError = 2;

// `arguments` as in argv, the program's name first.  Device values are looked at through
// `system`, never opened.
Outcome parse(const QStringList &arguments, PortSystem &system);

// argv as text, before any QCoreApplication exists.
QStringList fromArgv(int argc, char **argv);

} // namespace command_line
