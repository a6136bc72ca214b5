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

ParallelPort::ParallelPort(PortSystem &system, PortChoice choice, const Wiring &wiring)
    : m_system(system)
    , m_choice(std::move(choice))
    , m_wiring(wiring)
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
        std::lock_guard lock(m_lock);
        // Bound here rather than at construction: by the first call the tables are filled
        // and indicator 0 is red, so whatever the port does, the panel already shows its
        // state.
        if (m_bound.access == PortStatus::Access::Unbound) {
            bindLocked();
            wake = markChanged();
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

PortStatus ParallelPort::statusLocked(const Fault &fault) const
{
    PortStatus status = m_bound;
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
        problem.device = m_bound.where;
        problem.error = fault.error;
        status.error = fault.error;
    }
    status.failed = true;
    status.line = describeMessage(problem);
    return status;
}

PortStatus ParallelPort::status() const
{
    std::lock_guard lock(m_lock);
    return statusLocked(m_fault);
}

std::vector<PortStatus> ParallelPort::takeChanges()
{
    m_changed.drain();
    std::vector<PortStatus> changes;
    std::unique_ptr<Output> gone;
    {
        std::lock_guard lock(m_lock);
        gone = std::move(m_gone); // closed below, outside the lock
        if (!std::exchange(m_pending, false))
            return changes;
        // A binding is said even when a write failed right after it: it says where.
        if (std::exchange(m_boundUnseen, false) && m_fault.kind != Fault::Kind::None)
            changes.push_back(statusLocked({}));
        if (m_missed.kind != Fault::Kind::None && m_missed != m_fault)
            changes.push_back(statusLocked(m_missed));
        m_missed = {};
        changes.push_back(statusLocked(m_fault));
    }
    return changes;
}

std::uint8_t ParallelPort::lastByte() const
{
    std::lock_guard lock(m_lock);
    return m_lastByte;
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

void ParallelPort::bindLocked()
{
    Binding binding = bindOutput(m_system, m_choice, m_wiring);
    m_output = std::move(binding.output);
    binding.status.note = std::move(m_bound.note);
    m_bound = std::move(binding.status);
    m_mayRetry = !m_output && mayPass(binding.problem);
    m_boundUnseen = true;
}

bool ParallelPort::waitingForPort() const
{
    std::lock_guard lock(m_lock);
    return m_mayRetry;
}

bool ParallelPort::retry()
{
    std::unique_ptr<Output> gone;
    {
        std::lock_guard lock(m_lock);
        gone = std::move(m_gone);
        if (!m_mayRetry)
            return m_output != nullptr;
    }
    gone.reset(); // what went away is given back before it is looked for again

    // Looked for without the lock: reading /proc and opening a device take far longer
    // than a step may wait.  Only this thread binds again, so nothing changes meanwhile
    // but the bytes the steps write.
    Binding binding = bindOutput(m_system, m_choice, m_wiring);

    bool wake = false;
    bool driven = false;
    {
        std::lock_guard lock(m_lock);
        binding.status.note = m_bound.note;
        if (!binding.output) {
            // Hardware that went away is waited for whatever the search says now; the
            // caption keeps saying why the motor stopped.
            const bool wentAway = m_bound.access != PortStatus::Access::Simulated;
            if (!wentAway) {
                m_mayRetry = mayPass(binding.problem);
                if (binding.status.line.english() != m_bound.line.english()) {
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

void ParallelPort::release()
{
    std::lock_guard lock(m_lock);
    if (m_output)
        m_output->put(Wiring::kRelease);
}
