// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <set>
#include <string>

#include "port_status.h"

// Which of the port's statuses the person at the terminal hears, so that a port failing at
// every step fills no screen: each kind of failure once, however often it comes back; a
// recovery when the last line they heard was a failure; any other status whose line is
// new.  The window's caption follows every status regardless.
class StatusLog
{
public:
    bool shouldTell(const PortStatus &status);

private:
    std::set<int> m_toldFailures; // errno of each failed write told; -1 for a refused one
    std::string m_lastLine;
    bool m_lastWasFailure = false;
};
