// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "change_signal.h"
#include "modfunciones.h"
#include "output.h"
#include "parse_port_choice.h"
#include "port_status.h"
#include "port_system.h"
#include "wiring.h"

// The panel's Out32: on its first call the ring's 888 is bound to the chosen output (the
// data register at 0x378 unless chosen otherwise), then each byte goes to it through the
// output's own system call.  Never needs root.
//
// Steps write from the stepping thread while the window's thread retries the binding and
// reads what happened.  Under the one lock a write only writes and records: the errno it
// got, and that something changed.  Telling anyone (the caption, standard error, the
// desktop) is the window's business: it is woken through changeFd() and takes the changes
// with takeChanges().  So a step never waits on a terminal, a bus or a translation.
class ParallelPort final : public modFunciones::Out32Routine
{
public:
    // The machine's own system calls.  `wiring` says which bytes may reach the lines.
    explicit ParallelPort(PortChoice choice = PortChoice::defaultPort(), const Wiring &wiring = Wiring::three());
    // A scripted stand-in in tests.
    explicit ParallelPort(PortSystem &system, PortChoice choice = PortChoice::defaultPort(),
                          const Wiring &wiring = Wiring::three());
    ~ParallelPort() override;

    ParallelPort(const ParallelPort &) = delete;
    ParallelPort &operator=(const ParallelPort &) = delete;

    // Writes only the wiring's states to 888; anything else is refused and recorded, never
    // written.
    void Out32(std::int16_t port, std::uint8_t value) override;

    PortStatus status() const;
    // Readable when takeChanges() has something.  -1 when no descriptor could be made:
    // then call takeChanges() from time to time.
    int changeFd() const { return m_changed.fd(); }
    // What the status went through since the last call, oldest first: a failure that has
    // since passed comes before the status that followed it, so none goes unseen.  Empty
    // when nothing changed.
    std::vector<PortStatus> takeChanges();

    // Added to every status line from now on: how the steps are made.
    void setNote(std::string note);

    // Whether binding is worth trying again: the output is simulated for a reason that may
    // pass (held by another program or driver, drivers not loaded yet, no permission yet),
    // or it went away mid-run (an adapter pulled out).  Never before the first call.
    bool waitingForPort() const;
    // Tries to bind again while waitingForPort(); once the output is driven, the current
    // phase's byte goes to it, once (not a step).  Returns whether it is driven.
    bool retry();

    // Writes the wiring's release value (0) to the data register, de-energising every
    // line, as the panel ends; does nothing on a simulated output.  The one byte that is
    // not a state.
    void release();

    // The last phase byte that went to the data register, or would have on the simulated
    // output (0 before the first write).
    std::uint8_t lastByte() const;

private:
    // What went wrong with a write, kept as plain values so recording it allocates nothing.
    struct Fault
    {
        enum class Kind { None, WriteFailed, Refused };
        Kind kind = Kind::None;
        int error = 0;          // WriteFailed: errno
        std::int32_t port = 0;  // Refused
        std::int32_t value = 0; // Refused
        bool operator==(const Fault &) const = default;
    };

    ParallelPort(std::unique_ptr<PortSystem> own, PortChoice choice, const Wiring &wiring);
    void bindLocked();
    // After a write: records what the output answered; whether anything changed.
    bool recordWrite(int rc);
    bool recordFault(const Fault &fault);
    PortStatus statusLocked(const Fault &fault) const;
    // Marks a change for the window; whether it is the first since the last take.
    bool markChanged();

    std::unique_ptr<PortSystem> m_ownSystem; // only when the machine's own calls are used
    PortSystem &m_system;
    const PortChoice m_choice;
    const Wiring m_wiring;
    ChangeSignal m_changed;

    mutable std::mutex m_lock;
    std::unique_ptr<Output> m_output;  // null while simulated
    std::unique_ptr<Output> m_gone;    // an output that went away, given back off the step
    PortStatus m_bound;                // what the binding said
    Fault m_fault;                     // the last write's fault, if any
    Fault m_missed;                    // the first fault since the last take
    bool m_pending = false;            // a change the window has not taken yet
    bool m_boundUnseen = false;        // a binding the window has not taken yet
    bool m_mayRetry = false;
    std::uint8_t m_lastByte = 0;
};
