#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "modfunciones.h"
#include "port_binding.h"
#include "port_status.h"

// The panel's Out32: bound to the parallel port at 888 on its first call, then one
// system call per write.  Never needs root.
class ParallelPort final : public modFunciones::Out32Routine
{
public:
    ParallelPort();                              // the machine's own system calls
    explicit ParallelPort(PortSystem &system);   // a scripted stand-in in tests
    ~ParallelPort() override;

    ParallelPort(const ParallelPort &) = delete;
    ParallelPort &operator=(const ParallelPort &) = delete;

    // Writes only 1, 2 or 4 to 888; anything else is refused and reported, never written.
    void Out32(std::int16_t port, std::uint8_t value) override;

    const PortStatus &status() const;
    // Called once when the port is bound and once when a write first fails.
    void setStatusListener(std::function<void(const PortStatus &)> listener);

    // The last byte that went to the data register, or would have on the simulated port
    // (0 before the first write).
    std::uint8_t lastByte() const { return m_lastByte; }

private:
    void bind();
    void reportFault(const PortProblem &problem);
    void announce();

    std::unique_ptr<PortSystem> m_ownSystem; // only when the machine's own calls are used
    PortSystem &m_system;
    ClaimedPort m_port; // declared after the system it gives the port back through
    PortStatus m_status;
    std::function<void(const PortStatus &)> m_listener;
    std::uint8_t m_lastByte = 0;
};
