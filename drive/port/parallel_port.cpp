// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "parallel_port.h"

#include <utility>

#include "bind_output.h"
#include "port_problem.h"

ParallelPort::ParallelPort(PortChoice choice, const Wiring &wiring)
    : ParallelPort(machinePortSystem(), std::move(choice), wiring)
{
}

ParallelPort::ParallelPort(PortSystem &system, PortChoice choice, const Wiring &wiring, Describe describe)
    : m_system(system)
    , m_choice(std::move(choice))
    , m_wiring(wiring)
    , m_describe(describe)
{
}

ParallelPort::ParallelPort(std::unique_ptr<PortSystem> own, PortChoice choice, const Wiring &wiring)
    : m_ownSystem(std::move(own))
    , m_system(*m_ownSystem)
    , m_choice(std::move(choice))
    , m_wiring(wiring)
{
}

ParallelPort::~ParallelPort() = default;

void ParallelPort::Out32(std::int16_t port, std::uint8_t value)
{
    bool wake = false;
    {
        std::unique_lock lock(m_lock);
        if (m_closed)
            return; // the exit state stays the last thing the output got
        // Bound here rather than at construction: by the first call the tables are filled
        // and indicator 0 is red, so whatever the port does, the panel already shows its
        // state.  Looked for without the lock, as a retry does: a stop must not wait for
        // a device that takes seconds to open.  The start-up byte binds, before any step;
        // a byte that came meanwhile from elsewhere would be dropped.
        if (m_bound.access == PortStatus::Access::Unbound) {
            if (std::exchange(m_binding, true))
                return;
            lock.unlock();
            Binding binding = bindOutput(m_system, m_choice, m_wiring);
            lock.lock();
            m_binding = false;
            wake = markChanged();
            if (!takeFirstBinding(std::move(binding))) {
                lock.unlock();
                m_changed.notify();
                return;
            }
        }
        // Only a state of the wiring: nothing else may reach the motor.
        if (port != modFunciones::kDataRegister || !m_wiring.isState(value)) {
            Fault refused;
            refused.kind = Fault::Kind::Refused;
            refused.port = port;
            refused.value = value;
            wake = recordFault(refused) || wake;
        } else {
            m_lastByte = value;
            if (m_output)
                wake = recordWrite(m_output->put(value)) || wake;
            else if (m_bound.access == PortStatus::Access::Simulated)
                wake = recordFault({}) || wake; // kept in memory, as a simulated byte is
            // else the output went away: the fault that said so stands until it is back.
        }
    }
    if (wake)
        m_changed.notify();
}

bool ParallelPort::recordWrite(int rc)
{
    Fault fault;
    if (rc < 0) {
        fault.kind = Fault::Kind::WriteFailed;
        fault.error = -rc;
        // Hardware that went away is given back off the step and looked for again.
        if (m_output && m_output->gone(fault.error)) {
            m_gone = std::move(m_output);
            m_mayRetry = true;
        }
    }
    return recordFault(fault);
}

bool ParallelPort::recordFault(const Fault &fault)
{
    if (fault == m_fault)
        return false; // as the write before: nothing to record, nothing allocated
    m_fault = fault;
    if (fault.kind != Fault::Kind::None && m_missed.kind == Fault::Kind::None)
        m_missed = fault;
    return markChanged();
}

bool ParallelPort::markChanged()
{
    return !std::exchange(m_pending, true);
}

PortStatus ParallelPort::statusOf(PortStatus status, const Fault &fault) const
{
    if (fault.kind == Fault::Kind::None)
        return status;
    PortProblem problem;
    if (fault.kind == Fault::Kind::Refused) {
        problem.kind = PortProblem::Kind::Refused;
        problem.port = fault.port;
        problem.value = fault.value;
        problem.wiring = m_wiring;
    } else {
        problem.kind = PortProblem::Kind::WriteFailed;
        problem.device = status.where;
        problem.error = fault.error;
        status.error = fault.error;
    }
    status.failed = true;
    status.line = m_describe(problem);
    return status;
}

PortStatus ParallelPort::status() const
{
    PortStatus bound;
    Fault fault;
    {
        std::lock_guard lock(m_lock);
        bound = m_bound;
        fault = m_fault;
    }
    return statusOf(std::move(bound), fault);
}

std::vector<PortStatus> ParallelPort::takeChanges()
{
    m_changed.drain();
    std::unique_ptr<Output> gone;
    // Copied under the lock, put into words after it: the steps never wait on the words.
    PortStatus bound;
    Fault faults[3];
    std::size_t count = 0;
    {
        std::lock_guard lock(m_lock);
        gone = std::move(m_gone); // closed below, outside the lock
        if (!std::exchange(m_pending, false))
            return {};
        bound = m_bound;
        // A binding is said even when a write failed right after it: it says where.
        if (std::exchange(m_boundUnseen, false) && m_fault.kind != Fault::Kind::None)
            faults[count++] = {};
        if (m_missed.kind != Fault::Kind::None && m_missed != m_fault)
            faults[count++] = m_missed;
        m_missed = {};
        faults[count++] = m_fault;
    }
    std::vector<PortStatus> changes;
    changes.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        changes.push_back(statusOf(bound, faults[i]));
    return changes;
}

void ParallelPort::setNote(std::string note)
{
    bool wake = false;
    {
        std::lock_guard lock(m_lock);
        m_bound.note = std::move(note);
        if (m_bound.access != PortStatus::Access::Unbound)
            wake = markChanged();
    }
    if (wake)
        m_changed.notify();
}

bool ParallelPort::takeFirstBinding(Binding binding)
{
    binding.status.note = std::move(m_bound.note);
    m_bound = std::move(binding.status);
    m_boundUnseen = true;
    if (m_closed) {
        exitStateForLateBinding(std::move(binding.output));
        return false;
    }
    m_output = std::move(binding.output);
    m_mayRetry = !m_output && mayPass(binding.problem);
    return true;
}

void ParallelPort::exitStateForLateBinding(std::unique_ptr<Output> output)
{
    m_output = std::move(output);
    m_mayRetry = false;
    if (m_output && m_onExit == OnExit::Release)
        m_output->put(Wiring::kRelease);
}

bool ParallelPort::waitingForPort() const
{
    std::lock_guard lock(m_lock);
    return m_mayRetry && !m_closed;
}

bool ParallelPort::retry()
{
    std::unique_ptr<Output> gone;
    Message wasLine;
    {
        std::lock_guard lock(m_lock);
        gone = std::move(m_gone);
        if (m_closed)
            return false;
        if (!m_mayRetry)
            return m_output != nullptr;
        wasLine = m_bound.line;
    }
    gone.reset(); // what went away is given back before it is looked for again

    // Looked for without the lock: reading /proc and opening a device take far longer
    // than a step may wait.  Only this thread binds again, so nothing changes meanwhile
    // but the bytes the steps write, and perhaps a stop.
    Binding binding = bindOutput(m_system, m_choice, m_wiring);
    // In words before the lock is taken again.
    const bool sameLine = binding.status.line.english() == wasLine.english();

    bool wake = false;
    bool driven = false;
    {
        std::lock_guard lock(m_lock);
        if (m_closed) {
            // The stop came while this looked: the new output gets the exit state, not
            // the phase.
            exitStateForLateBinding(std::move(binding.output));
            return false;
        }
        binding.status.note = m_bound.note;
        if (!binding.output) {
            // Hardware that went away is waited for whatever the search says now; the
            // caption keeps saying why the motor stopped.
            const bool wentAway = m_bound.access != PortStatus::Access::Simulated;
            if (!wentAway) {
                m_mayRetry = mayPass(binding.problem);
                if (!sameLine) {
                    m_bound = std::move(binding.status);
                    wake = markChanged();
                }
            }
        } else {
            m_output = std::move(binding.output);
            m_bound = std::move(binding.status);
            m_mayRetry = false;
            m_fault = {};
            m_missed = {};
            m_boundUnseen = true;
            wake = markChanged();
            // The motor takes the phase the indicators already show.
            if (m_wiring.isState(m_lastByte))
                recordWrite(m_output->put(m_lastByte));
            driven = m_output != nullptr;
        }
    }
    if (wake)
        m_changed.notify();
    return driven;
}

void ParallelPort::close(OnExit onExit)
{
    std::lock_guard lock(m_lock);
    if (std::exchange(m_closed, true))
        return;
    m_onExit = onExit;
    m_mayRetry = false;
    if (m_output && onExit == OnExit::Release)
        m_output->put(Wiring::kRelease);
}
