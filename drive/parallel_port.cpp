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

} // namespace

ParallelPort::ParallelPort()
    : m_ownSystem(machinePortSystem())
    , m_system(*m_ownSystem)
{
}

ParallelPort::ParallelPort(PortSystem &system)
    : m_system(system)
{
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
    Binding binding = bindDataRegister(m_system);
    m_port = std::move(binding.port);
    m_status = std::move(binding.status);
    announce();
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
