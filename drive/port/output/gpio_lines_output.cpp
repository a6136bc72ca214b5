// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpio_lines_output.h"

#include <cerrno>
#include <cstring>

#include <linux/gpio.h>

#include "gpio_chips.h"

namespace {

// Every line of the request: bit i for offsets[i].
std::uint64_t allOf(const GpioOffsets &offsets)
{
    return (std::uint64_t{1} << offsets.size()) - 1;
}

int request(PortSystem &system, int chipFd, const GpioOffsets &offsets, std::uint64_t high)
{
    gpio_v2_line_request req{};
    for (std::size_t i = 0; i < offsets.size(); ++i)
        req.offsets[i] = offsets[i];
    req.num_lines = static_cast<std::uint32_t>(offsets.size());
    std::strncpy(req.consumer, gpio_facts::kConsumer, sizeof req.consumer - 1);
    req.config.flags = GPIO_V2_LINE_FLAG_OUTPUT;
    // The values the lines take as they become outputs: none high unless asked.
    req.config.num_attrs = 1;
    req.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
    req.config.attrs[0].attr.values = high;
    req.config.attrs[0].mask = allOf(offsets);
    if (const int rc = system.ioctl(chipFd, GPIO_V2_GET_LINE_IOCTL, &req); rc < 0)
        return rc;
    return req.fd;
}

class GpioLinesOutput final : public Output
{
public:
    GpioLinesOutput(PortSystem &system, int chipFd, const GpioOffsets &offsets, int requestFd)
        : m_system(system)
        , m_chipFd(chipFd)
        , m_offsets(offsets)
        , m_all(allOf(offsets))
        , m_requestFd(requestFd)
    {
    }
    ~GpioLinesOutput() override
    {
        if (m_requestFd >= 0)
            m_system.close(m_requestFd);
        m_system.close(m_chipFd);
    }

    // Bit i of the data register is line i of the request.  First the lines leaving, then
    // the lines arriving.
    int put(std::uint8_t bits) override
    {
        const std::uint64_t want = bits & m_all;
        if (const std::uint64_t off = m_high & ~want; off != 0) {
            if (const int rc = set(0, off); rc < 0)
                return rc;
            m_high &= ~off;
        }
        if (const std::uint64_t on = want & ~m_high; on != 0) {
            if (const int rc = set(on, on); rc < 0)
                return rc;
            m_high |= on;
        }
        return 0;
    }

    PortStatus::Access access() const override { return PortStatus::Access::Device; }

    // The chip went with its adapter: its descriptors answer ENODEV from then on.
    bool gone(int error) const override { return error == ENODEV; }

private:
    int set(std::uint64_t values, std::uint64_t mask)
    {
        const int rc = setOnce(values, mask);
        if (rc != -EPERM)
            return rc;
        // A driver may turn a line it was asked about back into an input, and then refuse
        // to set it (hid-mcp2221 in Linux 6.1): requested again, the lines are outputs.
        if (m_requestFd >= 0)
            m_system.close(m_requestFd);
        m_requestFd = request(m_system, m_chipFd, m_offsets, m_high);
        if (m_requestFd < 0)
            return m_requestFd;
        return setOnce(values, mask);
    }

    int setOnce(std::uint64_t values, std::uint64_t mask)
    {
        if (m_requestFd < 0)
            return -EPERM;
        gpio_v2_line_values lines{};
        lines.bits = values;
        lines.mask = mask;
        return m_system.ioctl(m_requestFd, GPIO_V2_LINE_SET_VALUES_IOCTL, &lines);
    }

    PortSystem &m_system;
    const int m_chipFd;
    const GpioOffsets m_offsets;
    const std::uint64_t m_all; // every line of the request
    int m_requestFd;
    std::uint64_t m_high = 0; // the lines set high, as far as the driver said
};

} // namespace

int requestGpioLines(PortSystem &system, int chipFd, const GpioOffsets &offsets)
{
    return request(system, chipFd, offsets, 0);
}

std::unique_ptr<Output> gpioLinesOutput(PortSystem &system, int chipFd, const GpioOffsets &offsets, int requestFd)
{
    return std::make_unique<GpioLinesOutput>(system, chipFd, offsets, requestFd);
}
