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
    // Bound here rather than at construction: by the first call the tables are filled and
    // indicator 0 is red, so whatever the port does, the panel already shows its state.
    if (m_status.access == PortStatus::Access::Unbound)
        bind();

    // The problem is only built for the first report: a port that fails at every step must
    // still cost one system call and no allocation per write.
    if (port != modFunciones::kDataRegister || !isPhaseByte(value)) {
        if (m_status.failed)
            return;
        PortProblem refused;
        refused.kind = PortProblem::Kind::Refused;
        refused.port = port;
        refused.value = value;
        reportFault(refused);
        return;
    }

    m_lastByte = value;
    if (const int rc = m_port.write(value); rc < 0 && !m_status.failed) {
        PortProblem failed;
        failed.kind = PortProblem::Kind::WriteFailed;
        failed.device = m_status.where;
        failed.error = -rc;
        reportFault(failed);
    }
}

const PortStatus &ParallelPort::status() const
{
    return m_status;
}

void ParallelPort::setStatusListener(std::function<void(const PortStatus &)> listener)
{
    m_listener = std::move(listener);
}

void ParallelPort::bind()
{
    Binding binding = bindDataRegister(m_system, m_choice);
    m_port = std::move(binding.port);
    m_status = std::move(binding.status);
    m_status.chosen = chosenName(m_choice);
    m_mayRetry = m_status.access == PortStatus::Access::Simulated && mayPass(binding.problem);
    announce();
}

bool ParallelPort::waitingForPort() const
{
    return m_mayRetry;
}

bool ParallelPort::retry()
{
    if (!m_mayRetry)
        return m_status.access == PortStatus::Access::Device
            || m_status.access == PortStatus::Access::DirectIo;

    Binding binding = bindDataRegister(m_system, m_choice);
    if (binding.status.access == PortStatus::Access::Simulated) {
        m_mayRetry = mayPass(binding.problem);
        if (binding.status.line != m_status.line) {
            m_status = std::move(binding.status);
            m_status.chosen = chosenName(m_choice);
            announce();
        }
        return false;
    }

    m_port = std::move(binding.port);
    m_status = std::move(binding.status);
    m_status.chosen = chosenName(m_choice);
    m_mayRetry = false;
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
    announce();
    return true;
}

void ParallelPort::release()
{
    // The one byte that is not a phase: every line off.  The simulated port writes nothing
    // anyway.
    m_port.write(0);
}

// A port that fails keeps failing at every step: say so once, and keep stepping.  The
// writes go on being tried, each one system call, so a port that recovers drives again.
void ParallelPort::reportFault(const PortProblem &problem)
{
    m_status.failed = true;
    m_status.line = describe(problem);
    announce();
}

void ParallelPort::announce()
{
    m_system.tellUser(m_status.line);
    if (m_listener)
        m_listener(m_status);
}
