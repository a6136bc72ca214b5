// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

#include <chrono>

// Whether a D-Bus bus answers, found out before Qt touches it.  libdbus waits for a
// bus's answers with no time-out while it connects, and Qt connects on the window's
// thread (the accessibility bridge, as the window's controls get their names; the
// RealtimeKit request): a bus that accepts and never answers would hold the panel up
// for ever, with no window.  The probe connects with plain sockets, authenticates and
// says Hello as libdbus would, within a deadline.
namespace bus_probe {

enum class Answer {
    Answers,   // it authenticated us and answered Hello
    Silent,    // it accepted the connection, or did not refuse it, but did not answer in time
    Absent,    // nothing listens there (or no address is known): libdbus fails at once too
    Unknown,   // an address the probe cannot try (tcp:, launchd: ...): left to libdbus
};

// A D-Bus address as libdbus takes it ("unix:path=/run/user/1000/bus;unix:abstract=..."):
// its first address that can be reached decides.
Answer probe(const QByteArray &address, std::chrono::milliseconds within);

// The session bus's address as libdbus finds it: DBUS_SESSION_BUS_ADDRESS, else
// XDG_RUNTIME_DIR/bus; empty when neither is there.
QByteArray sessionAddress();
// The system bus's: DBUS_SYSTEM_BUS_ADDRESS, else the well-known socket.
QByteArray systemAddress();

// An address libdbus fails to connect to at once, for a bus left alone this run.
constexpr char kNoBus[] = "unix:path=/dev/null";

} // namespace bus_probe
