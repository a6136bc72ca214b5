// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "parallel_port.h"

#include <cerrno>
#include <utility>

#include "port_system.h"

namespace {

// One energised phase line: D0, D1 or D2.  Zero, or two lines at once, must never reach
// the motor.
constexpr bool isPhaseByte(std::uint8_t value)
{
    return value == 1 || value == 2 || value == 4;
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
    case PortProblem::Kind::StepFailed:
        // A signal that came in the middle of a step says nothing about the port.
        return problem.error == EINTR;
    case PortProblem::Kind::NotPpdev:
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
    m_status.chosen = nameAsGiven(m_choice);
}

ParallelPort::ParallelPort(std::unique_ptr<PortSystem> own, PortChoice choice)
    : m_ownSystem(std::move(own))
    , m_system(*m_ownSystem)
    , m_choice(std::move(choice))
{
    m_status.chosen = nameAsGiven(m_choice);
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
            wrote(m_port.write(value), said);
        }
    }
    announce(said);
}

void ParallelPort::wrote(int rc, Said &said)
{
    if (rc == -m_writeError)
        return; // as the write before: nothing to say, nothing allocated
    if (rc < 0) {
        say(said, 1, writeFailed(-rc));
        return;
    }
    // The port takes bytes again: the caption and the line say it is driven.
    m_writeError = 0;
    m_status.failed = false;
    m_status.say(m_drivingLine);
    say(said, 1, m_failureSaidLast);
}

bool ParallelPort::writeFailed(int error)
{
    m_writeError = error;
    PortProblem failed;
    failed.kind = PortProblem::Kind::WriteFailed;
    failed.device = m_status.where;
    failed.error = error;
    m_status.failed = true;
    m_status.say(describeMessage(failed));
    // Each kind of failure reaches standard error once, however often the port fails and
    // recovers; the caption follows every change.
    const auto kind = static_cast<std::size_t>(error);
    const bool fresh = kind >= m_toldErrors.size() || !m_toldErrors.test(kind);
    if (kind < m_toldErrors.size())
        m_toldErrors.set(kind);
    return fresh;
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

void ParallelPort::setStatusWords(std::function<std::string(const PortStatus &)> words)
{
    std::lock_guard lock(m_lock);
    m_words = std::move(words);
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
    takeStatus(std::move(binding.status));
    m_mayRetry = m_status.access == PortStatus::Access::Simulated && mayPass(binding.problem);
    say(said, 0, true);
}

void ParallelPort::takeStatus(PortStatus status)
{
    status.note = std::move(m_status.note);
    m_status = std::move(status);
    m_drivingLine = m_status.message;
    m_writeError = 0;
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

    Said said;
    bool driven = false;
    {
        std::lock_guard lock(m_lock);
        binding.status.note = m_status.note;
        if (binding.status.access == PortStatus::Access::Simulated) {
            m_mayRetry = mayPass(binding.problem);
            if (binding.status.line != m_status.line) {
                m_status = std::move(binding.status);
                say(said, 0, true);
            }
        } else {
            m_port = std::move(binding.port);
            takeStatus(std::move(binding.status));
            m_mayRetry = false;
            driven = true;
            // The motor takes the phase the indicators already show.
            if (isPhaseByte(m_lastByte)) {
                if (const int rc = m_port.write(m_lastByte); rc < 0)
                    writeFailed(-rc);
            }
            say(said, 0, true);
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

// A byte the motor must never get: said once, and the ring keeps stepping.
void ParallelPort::reportFault(const PortProblem &problem, Said &said)
{
    m_status.failed = true;
    m_status.say(describeMessage(problem));
    say(said, 1, true);
}

// Under the lock: the status as it now stands, for telling once the lock is let go.
void ParallelPort::say(Said &said, std::size_t slot, bool tell)
{
    said[slot] = Saying{m_status, tell};
    if (tell)
        m_failureSaidLast = m_status.failed;
}

void ParallelPort::announce(const Said &said)
{
    std::function<void(const PortStatus &)> listener;
    for (const auto &saying : said) {
        if (!saying)
            continue;
        if (saying->tell)
            m_system.tellUser(m_words ? m_words(saying->status) : saying->status.fullLine());
        if (!listener) {
            std::lock_guard lock(m_lock);
            listener = m_listener;
        }
        if (listener)
            listener(saying->status);
    }
}
