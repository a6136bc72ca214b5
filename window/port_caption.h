// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include "port_status.h"

// The window's caption for a port status: "Varelto", then in a few words which port is
// driven, or that it is only simulated, so an operator sees at a glance whether the
// device really moves.  The status's full line goes in the tooltip.
QString captionFor(const PortStatus &status);
