// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "modfunciones.h"
#include "port_binding.h"
#include "port_status.h"

// The panel's Out32: on its first call the ring's 888 is bound to the chosen port's data
// register (0x378 unless chosen otherwise), then one system call per write.  Never needs
// root.
//
// Steps write from the stepping thread while the window's thread retries the binding and
// reads the status: every member below is guarded by one lock, taken for a write's one
// system call.  The listener and standard error are told after the lock is let go.
class ParallelPort final : public modFunciones::Out32Routine
{
public:
    // errno values stay below this (the kernel's MAX_ERRNO is 4095).
    static constexpr std::size_t kErrnoLimit = 4096;

    // The machine's own system calls.
    explicit ParallelPort(PortChoice choice = PortChoice::defaultPort());
    // A scripted stand-in in tests.
    explicit ParallelPort(PortSystem &system, PortChoice choice = PortChoice::defaultPort());
    ~ParallelPort() override;

    ParallelPort(const ParallelPort &) = delete;
    ParallelPort &operator=(const ParallelPort &) = delete;

    // Writes only 1, 2 or 4 to 888; anything else is refused and reported, never written.
    void Out32(std::int16_t port, std::uint8_t value) override;

    PortStatus status() const;
    // Called once when the port is bound, when a write fails (again, or otherwise than the
    // write before), when a write succeeds after one that failed, and whenever a new
    // attempt to bind changes what the status says; on the thread that wrote or retried.
    // Set it before the first write.  Standard error hears of each kind of failure once,
    // and of a recovery when the last it heard was a failure.
    void setStatusListener(std::function<void(const PortStatus &)> listener);
    // Added to every status line from now on: how the steps are made.
    void setNote(std::string note);
    // The words standard error is told a status in; its full line in English unless set.
    // Called on the thread that wrote or retried.  Set it before the first write.
    void setStatusWords(std::function<std::string(const PortStatus &)> words);

    // Whether the port is simulated for a reason that may pass: held by another program
    // or driver, drivers not loaded yet, no permission yet.  Never before the first call.
    bool waitingForPort() const;
    // Tries to bind again while waitingForPort(); once the port is driven, the current
    // phase's byte goes to it, once (not a step).  Returns whether the port is driven.
    // Silent unless what the status says changes.
    bool retry();

    // Writes 0 to the data register, de-energising every line, as the panel ends; does
    // nothing on a simulated port.  Later calls of Out32 still write.
    void release();

    // The last byte that went to the data register, or would have on the simulated port
    // (0 before the first write).
    std::uint8_t lastByte() const;

private:
    // A status for the listener, and whether standard error hears its line too.
    struct Saying
    {
        PortStatus status;
        bool tell = true;
    };
    // What is to be told once the lock is let go: at most a binding and a fault.
    using Said = std::array<std::optional<Saying>, 2>;

    ParallelPort(std::unique_ptr<PortSystem> own, PortChoice choice);
    void bind(Said &said);
    void takeStatus(PortStatus status);
    // After a write: the status follows what the port did.
    void wrote(int rc, Said &said);
    // Puts a failed write's line in the status; whether standard error is to hear it.
    bool writeFailed(int error);
    void reportFault(const PortProblem &problem, Said &said);
    void say(Said &said, std::size_t slot, bool tell);
    void announce(const Said &said);

    std::unique_ptr<PortSystem> m_ownSystem; // only when the machine's own calls are used
    PortSystem &m_system;
    const PortChoice m_choice;
    mutable std::mutex m_lock;
    ClaimedPort m_port; // declared after the system it gives the port back through
    PortStatus m_status;
    std::function<void(const PortStatus &)> m_listener;
    std::function<std::string(const PortStatus &)> m_words;
    std::uint8_t m_lastByte = 0;
    bool m_mayRetry = false;
    // The write side, kept so that a write like the one before costs no allocation.
    Message m_drivingLine; // the status line while writes go through
    int m_writeError = 0;      // errno of the last write, 0 when it went through
    bool m_failureSaidLast = false; // standard error's last line about the port is a failure
    std::bitset<kErrnoLimit> m_toldErrors; // write errors standard error has heard of
};
