// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data_register_outputs.h"

#include <sys/ioctl.h>
#include <linux/ppdev.h> // needs the _IO macros of <sys/ioctl.h> first

namespace {

// It owns `fd` from construction and closes it in the destructor. Each put is one PPWDATA ioctl,
// whose result is returned as is.
class PpdevOutput final : public Output
{
public:
    PpdevOutput(PortSystem &system, int fd)
        : m_system(system)
        , m_fd(fd)
    {
    }
    ~PpdevOutput() override { m_system.close(m_fd); }

    // The byte goes to the ioctl by address, so it must be a local that lives through the call.
    int put(std::uint8_t bits) override { return m_system.ioctl(m_fd, PPWDATA, &bits); }
    PortStatus::Access access() const override { return PortStatus::Access::Device; }

private:
    PortSystem &m_system;
    const int m_fd;
};

// It does not gain I/O permission itself: it expects the permission for `address` already held,
// and gives it up when destroyed.
class DirectIoOutput final : public Output
{
public:
    DirectIoOutput(PortSystem &system, std::uint16_t address)
        : m_system(system)
        , m_address(address)
    {
    }
    ~DirectIoOutput() override { m_system.ioperm(m_address, false); }

    // Here the value comes first and the port second, as with outb.
    int put(std::uint8_t bits) override { return m_system.outb(bits, m_address); }
    PortStatus::Access access() const override { return PortStatus::Access::DirectIo; }

private:
    PortSystem &m_system;
    const std::uint16_t m_address;
};

} // namespace

std::unique_ptr<Output> ppdevOutput(PortSystem &system, int fd)
{
    return std::make_unique<PpdevOutput>(system, fd);
}

std::unique_ptr<Output> directIoOutput(PortSystem &system, std::uint16_t address)
{
    return std::make_unique<DirectIoOutput>(system, address);
}
