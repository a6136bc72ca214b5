// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include "port_status.h"
#include "wiring.h"

// The window's caption for a port status: "Varelto" and one or two words saying whether
// the motor is really driven, only simulated, or failing, so an operator sees it at a
// glance.  Short enough to show whole in the panel's 261-pixel title bar beside the
// icon and the window manager's buttons (about twenty characters); which port, and why,
// go in the full status line.
QString captionFor(const PortStatus &status);

// The status's line in the user's language: what the port layer found and, when the port
// is not driven, what to do about it.  Safe on any thread.
QString portLine(const PortStatus &status);

// The line with how the steps are timed: the tooltip over the indicators and the line on
// standard error.
QString statusLine(const PortStatus &status);

// What the full status line adds for `wiring`: ", wiring unipolar-half"; nothing for the
// panel's own three-line wiring, whose line stays as it always was.
QString wiringNote(const Wiring &wiring);
