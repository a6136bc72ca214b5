// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "parallel_port.h"

#include <utility>

#include "port_system.h"

namespace {

// One energised phase line: D0, D1 or D2.  Zero, or two lines at once, must never reach
// the motor.
constexpr bool isPhaseByte(std::uint8_t value)
{
    return value == 1 || value == 2 || value == 4;
}

std::string chosenName(const PortChoice &choice)
{
    return choice.kind == PortChoice::Kind::Device ? choice.device : hexAddress(choice.address);
}

// Problems that pass without restarting the panel: the holder lets go, the drivers are
// loaded, the node appears or is given to group lp.  Retrying them costs a few reads of
// /proc every couple of seconds.
bool mayPass(const PortProblem &problem)
{
    switch (problem.kind) {
    case PortProblem::Kind::NoSupport:
    case PortProblem::Kind::NoDeviceNode:
    case PortProblem::Kind::NotAtAddress:
    case PortProblem::Kind::NoPorts:
    case PortProblem::Kind::PermissionDenied:
    case PortProblem::Kind::Held:
        return true;
    case PortProblem::Kind::NotPpdev:
    case PortProblem::Kind::StepFailed:
    case PortProblem::Kind::WriteFailed:
    case PortProblem::Kind::Refused:
        break;
    }
    return false;
}

} // namespace

ParallelPort::ParallelPort(PortChoice choice)
    : ParallelPort(machinePortSystem(), std::move(choice))
{
}

ParallelPort::ParallelPort(PortSystem &system, PortChoice choice)
    : m_system(system)
    , m_choice(std::move(choice))
{
    m_status.chosen = chosenName(m_choice);
}

ParallelPort::ParallelPort(std::unique_ptr<PortSystem> own, PortChoice choice)
    : m_ownSystem(std::move(own))
    , m_system(*m_ownSystem)
    , m_choice(std::move(choice))
{
    m_status.chosen = chosenName(m_choice);
}

ParallelPort::~ParallelPort() = default;

void ParallelPort::Out32(std::int16_t port, std::uint8_t value)
{
    Said said;
    {
        std::lock_guard lock(m_lock);
        // Bound here rather than at construction: by the first call the tables are filled
        // and indicator 0 is red, so whatever the port does, the panel already shows its
        // state.
        if (m_status.access == PortStatus::Access::Unbound)
            bind(said);

        // The problem is only built for the first report: a port that fails at every step
        // must still cost one system call and no allocation per write.
        if (port != modFunciones::kDataRegister || !isPhaseByte(value)) {
            if (!m_status.failed) {
                PortProblem refused;
                refused.kind = PortProblem::Kind::Refused;
                refused.port = port;
                refused.value = value;
                reportFault(refused, said);
            }
        } else {
            m_lastByte = value;
            if (const int rc = m_port.write(value); rc < 0 && !m_status.failed) {
                PortProblem failed;
                failed.kind = PortProblem::Kind::WriteFailed;
                failed.device = m_status.where;
                failed.error = -rc;
                reportFault(failed, said);
            }
        }
    }
    announce(said);
}

PortStatus ParallelPort::status() const
{
    std::lock_guard lock(m_lock);
    return m_status;
}

std::uint8_t ParallelPort::lastByte() const
{
    std::lock_guard lock(m_lock);
    return m_lastByte;
}

void ParallelPort::setStatusListener(std::function<void(const PortStatus &)> listener)
{
    std::lock_guard lock(m_lock);
    m_listener = std::move(listener);
}

void ParallelPort::setNote(std::string note)
{
    std::lock_guard lock(m_lock);
    m_status.note = std::move(note);
}

void ParallelPort::bind(Said &said)
{
    Binding binding = bindDataRegister(m_system, m_choice);
    m_port = std::move(binding.port);
    binding.status.chosen = chosenName(m_choice);
    binding.status.note = std::move(m_status.note);
    m_status = std::move(binding.status);
    m_mayRetry = m_status.access == PortStatus::Access::Simulated && mayPass(binding.problem);
    said[0] = m_status;
}

bool ParallelPort::waitingForPort() const
{
    std::lock_guard lock(m_lock);
    return m_mayRetry;
}

bool ParallelPort::retry()
{
    {
        std::lock_guard lock(m_lock);
        if (!m_mayRetry)
            return m_status.access == PortStatus::Access::Device
                || m_status.access == PortStatus::Access::DirectIo;
    }

    // Looked for without the lock: reading /proc and opening the device take far longer
    // than a step may wait.  Only this thread retries, so nothing changes meanwhile but
    // the bytes the steps write.
    Binding binding = bindDataRegister(m_system, m_choice);
    binding.status.chosen = chosenName(m_choice);

    Said said;
    bool driven = false;
    {
        std::lock_guard lock(m_lock);
        binding.status.note = m_status.note;
        if (binding.status.access == PortStatus::Access::Simulated) {
            m_mayRetry = mayPass(binding.problem);
            if (binding.status.line != m_status.line) {
                m_status = std::move(binding.status);
                said[0] = m_status;
            }
        } else {
            m_port = std::move(binding.port);
            m_status = std::move(binding.status);
            m_mayRetry = false;
            driven = true;
            // The motor takes the phase the indicators already show.
            if (isPhaseByte(m_lastByte)) {
                if (const int rc = m_port.write(m_lastByte); rc < 0) {
                    PortProblem failed;
                    failed.kind = PortProblem::Kind::WriteFailed;
                    failed.device = m_status.where;
                    failed.error = -rc;
                    m_status.failed = true;
                    m_status.line = describe(failed);
                }
            }
            said[0] = m_status;
        }
    }
    announce(said);
    return driven;
}

void ParallelPort::release()
{
    // The one byte that is not a phase: every line off.  The simulated port writes nothing
    // anyway.
    std::lock_guard lock(m_lock);
    m_port.write(0);
}

// A port that fails keeps failing at every step: say so once, and keep stepping.  The
// writes go on being tried, each one system call, so a port that recovers drives again.
void ParallelPort::reportFault(const PortProblem &problem, Said &said)
{
    m_status.failed = true;
    m_status.line = describe(problem);
    said[1] = m_status;
}

void ParallelPort::announce(const Said &said)
{
    std::function<void(const PortStatus &)> listener;
    for (const auto &status : said) {
        if (!status)
            continue;
        m_system.tellUser(status->fullLine());
        if (!listener) {
            std::lock_guard lock(m_lock);
            listener = m_listener;
        }
        if (listener)
            listener(*status);
    }
}
