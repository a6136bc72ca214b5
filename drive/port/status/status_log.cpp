// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "status_log.h"

// A failure is told only when its kind is new; any other status is told when it follows a told
// failure or its English line differs from the last one told.
bool StatusLog::shouldTell(const PortStatus &status)
{
    const std::string line = status.englishLine();
    bool tell = false;
    // Failures are keyed by errno, with a refused write (error 0) keyed as -1, so each kind is
    // told once for the life of the log.
    if (status.failed)
        tell = m_toldFailures.insert(status.error != 0 ? status.error : -1).second;
    else
        tell = m_lastWasFailure || line != m_lastLine;
    // Only a told status updates the last line, so untold repeated failures never hide a later
    // change.
    if (tell) {
        m_lastLine = line;
        m_lastWasFailure = status.failed;
    }
    return tell;
}
