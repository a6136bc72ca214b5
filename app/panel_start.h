// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>

#include "modfunciones.h"

class frmVarelto;
class ParallelPort;

// The panel's whole run, from argv to the end of its event loop, in the one order it has:
// the command line, the limits, the display, the buses, Qt, the fonts, one panel per
// output, the window, its start-up byte as it first shows, the status and the priority, the event loop,
// the exit byte.  main() is this; so is the benchmark's probe, which watches it through
// a Probe, so that what it measures is the program as it ships.
namespace panel_start {

// Where a start stands, each said once, in this order.
enum class Stage {
    DisplaySettled, // the display to use is known, Qt not started yet
    Application,    // QApplication made and the user's language installed
    Fonts,          // the font system warmed up
    WindowBuilt,    // the window made, nothing written yet
    PortBound,      // the first show ran start-up: the port is bound and its byte is out
    Shown,          // show() returned; the first frame follows from the event loop
};

struct Probe
{
    std::function<void(Stage)> reached;
    // The ring writes here instead of to the chosen output, which is then left alone: a
    // benchmark's stand-in that notes when each byte went out, or writes nothing.
    modFunciones::Out32Routine *port = nullptr;
    // Steps on the window's thread even where a stepping thread could run.
    bool stepsOnWindowThread = false;
    // Once the window is shown, before the event loop: false ends the run with status 1.
    std::function<bool(frmVarelto &, ParallelPort &)> running;
};

// The exit status.
int run(int argc, char *argv[], const Probe &probe = {});

} // namespace panel_start
