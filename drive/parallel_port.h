#pragma once

#include <cstdint>
#include <functional>

#include "modfunciones.h"
#include "port_status.h"

class PortSystem;

// The panel's Out32: bound to the parallel port at 888 on its first call, then one
// system call per write.  Never needs root.
class ParallelPort final : public modFunciones::Out32Routine
{
public:
    ParallelPort();                              // the machine's own system calls
    explicit ParallelPort(PortSystem &system);   // a scripted stand-in in tests
    ~ParallelPort() override;

    void Out32(std::int16_t port, std::uint8_t value) override;

    const PortStatus &status() const;
    // Called once when the port is bound and once when a write first fails.
    void setStatusListener(std::function<void(const PortStatus &)> listener);
};
