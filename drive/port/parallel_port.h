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
#include "port_choice.h"
#include "port_problem.h"
#include "port_status.h"
#include "port_system.h"
#include "wiring.h"

struct Binding;

// The panel's Out32: on its first call the ring's 888 is bound to the chosen output (the
// data register at 0x378 unless chosen otherwise), then each byte goes to it through the
// output's own system call.  Never needs root.
//
// Steps write from the stepping thread while the window's thread retries the binding and
// reads what happened.  Under the one lock a write only writes and records: the errno it
// got, and that something changed.  Telling anyone (the caption, standard error, the
// desktop) is the window's business: it is woken through changeFd() and takes the changes
// with takeChanges().  So a step never waits on a terminal, a bus or a translation.
//
// Nothing slow happens under the lock either: a binding (which may wait seconds for a USB
// adapter) runs outside it, and the lines are put into words after the plain values are
// copied out.  The lock is a plain mutex, not a priority-inheriting one: inheritance would
// only hurry the window's thread through work the step still waited for; kept short,
// nothing is left worth hurrying.  So a stop, from any thread, closes the port at once.
class ParallelPort final : public modFunciones::Out32Routine
{
public:
    // How a problem is put into words: describeMessage, or a tests' stand-in.
    using Describe = Message (*)(const PortProblem &);

    // The machine's own system calls.  `wiring` says which bytes may reach the lines.
    explicit ParallelPort(PortChoice choice = PortChoice::defaultPort(), const Wiring &wiring = Wiring::three());
    // A scripted stand-in in tests.
    explicit ParallelPort(PortSystem &system, PortChoice choice = PortChoice::defaultPort(),
                          const Wiring &wiring = Wiring::three(), Describe describe = describeMessage);
    ~ParallelPort() override;

    ParallelPort(const ParallelPort &) = delete;
    ParallelPort &operator=(const ParallelPort &) = delete;

    // Writes only the wiring's states to 888; anything else is refused and recorded, never
    // written.  Nothing at all once closed.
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
    // or it went away mid-run (an adapter pulled out).  Never before the first call, nor
    // once closed.
    bool waitingForPort() const;
    // Tries to bind again while waitingForPort(); once the output is driven, the current
    // phase's byte goes to it, once (not a step).  Returns whether it is driven.
    bool retry();

    // What the lines are left with as the panel ends.
    enum class OnExit {
        Hold,    // the last state stays energised
        Release, // the wiring's release value (0), de-energising every line: never a state
    };
    // Gives the output its exit state and closes the port for good: nothing is written
    // after it.  Waits only for a write in progress, never for a binding: one that ends
    // later gives its new output the exit state instead of the phase.  Nothing on a
    // simulated output, nor on a port never bound, which never will be.  Later calls do
    // nothing.
    void close(OnExit onExit);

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
    // Takes the first binding's outcome, which was looked for without the lock; whether
    // the output stays bound (false once closed: it got the exit state instead).
    bool takeFirstBinding(Binding binding);
    // A binding that ended after the close: the new output gets the exit state and
    // nothing else.
    void exitStateForLateBinding(std::unique_ptr<Output> output);
    // After a write: records what the output answered; whether anything changed.
    bool recordWrite(int rc);
    bool recordFault(const Fault &fault);
    // A status from values copied out under the lock; put into words without it.
    PortStatus statusOf(PortStatus bound, const Fault &fault) const;
    // Marks a change for the window; whether it is the first since the last take.
    bool markChanged();

    std::unique_ptr<PortSystem> m_ownSystem; // only when the machine's own calls are used
    PortSystem &m_system;
    const PortChoice m_choice;
    const Wiring m_wiring;
    const Describe m_describe = describeMessage;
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
    bool m_binding = false;            // the first binding is being looked for, unlocked
    bool m_closed = false;
    OnExit m_onExit = OnExit::Hold;    // once closed
    std::uint8_t m_lastByte = 0;
};
