// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "parallel_binding.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include <sys/ioctl.h>
#include <linux/ppdev.h> // needs the _IO macros of <sys/ioctl.h> first

#include "data_register_outputs.h"
#include "gpio_chips.h"
#include "kernel_ports.h"

namespace {

constexpr const char *kExclusiveStep = QT_TRANSLATE_NOOP("PortStatus", "get exclusive use of");
constexpr const char *kClaimStep = QT_TRANSLATE_NOOP("PortStatus", "claim");

// Exclusive first: registered that way, the kernel refuses at once (ENXIO) while any other
// driver or program is registered on the port, so the claim that follows cannot block.
// Once claimed, the port is in compatibility mode with its data lines driven forward.
// 0, or -errno with the step that failed.
int claimExclusively(PortSystem &system, int fd, const char *&step)
{
    step = kExclusiveStep;
    if (const int rc = system.ioctl(fd, PPEXCL, nullptr); rc < 0)
        return rc;
    step = kClaimStep;
    return system.ioctl(fd, PPCLAIM, nullptr);
}

bool noDriverBehind(int openError)
{
    // No node (ppdev not loaded, or no udev), or a node left over with no driver behind it.
    return openError == -ENOENT || openError == -ENXIO || openError == -ENODEV;
}

// The ppdev device of a port, claimed for us alone.  `problem` names the device, and the
// port's address where it is known; on failure it says why, and `mayGoDirect` whether
// the machine simply has no ppdev behind the node.
std::optional<Binding> claimDevice(PortSystem &system, unsigned number, PortProblem &problem,
                                   bool &mayGoDirect)
{
    const int fd = system.open(problem.device);
    if (fd < 0) {
        if (noDriverBehind(fd)) {
            problem.kind = PortProblem::Kind::NoDeviceNode;
            mayGoDirect = true;
        } else if (fd == -EACCES || fd == -EPERM) {
            problem.kind = PortProblem::Kind::PermissionDenied;
        } else if (fd == -EMEDIUMTYPE) {
            problem.kind = PortProblem::Kind::NotPpdev;
        } else {
            problem.kind = PortProblem::Kind::StepFailed;
            problem.step = QT_TRANSLATE_NOOP("PortStatus", "open");
            problem.error = -fd;
        }
        return std::nullopt;
    }

    auto opened = ppdevOutput(system, fd); // closed again on every way out
    const char *step = nullptr;
    const int claimed = claimExclusively(system, fd, step);
    if (claimed == 0) {
        std::string where = deviceWhere(problem.device, problem.address, problem.addressKnown);
        Message line(QT_TRANSLATE_NOOP("PortStatus", "Driving %1"), {Message::plain(where)});
        return drivingBinding(std::move(opened), std::move(where), std::move(line));
    }
    if (step == kClaimStep && claimed == -ENXIO) {
        problem.kind = PortProblem::Kind::Held;
        problem.holders = portHolders(system, number);
    } else {
        problem.kind = PortProblem::Kind::StepFailed;
        problem.step = step;
        problem.error = -claimed;
    }
    return std::nullopt;
}

// Only where the machine has no ppdev for a port at the address: direct port I/O, if the
// process already holds that right.
std::optional<Binding> takeDirectIo(PortSystem &system, PortProblem &problem)
{
    // Root may write to any I/O port; the panel writes only where a parallel port is.
    if (!isParallelPortAddress(system, problem.address)) {
        problem.direct = PortProblem::Direct::NotAPort;
        return std::nullopt;
    }
    const int rc = system.ioperm(problem.address, true);
    if (rc == 0) {
        const std::string address = hexAddress(problem.address);
        Message line(QT_TRANSLATE_NOOP("PortStatus", "Driving I/O port %1 directly"),
                     {Message::plain(address)});
        return drivingBinding(directIoOutput(system, problem.address), "I/O port " + address,
                              std::move(line));
    }
    if (rc == -EPERM) {
        problem.direct = lockedDown(system) ? PortProblem::Direct::Lockdown
                                            : PortProblem::Direct::Unprivileged;
    } else {
        problem.direct = PortProblem::Direct::Failed;
        problem.directError = -rc;
    }
    return std::nullopt;
}

} // namespace

Binding bindParallelAddress(PortSystem &system, std::uint16_t address, const Wiring &wiring)
{
    PortProblem problem;
    problem.address = address;
    problem.wiring = wiring;
    bool mayGoDirect = false;

    std::vector<KernelPort> ports;
    std::vector<UnreadablePort> unreadable;
    const int listed = kernelPorts(system, ports, &unreadable);
    if (listed == -ENOENT) {
        problem.kind = PortProblem::Kind::NoSupport;
        mayGoDirect = true;
    } else if (listed < 0) {
        problem.kind = PortProblem::Kind::StepFailed;
        problem.step = QT_TRANSLATE_NOOP("PortStatus", "list");
        problem.device = port_facts::kParportDir;
        problem.error = -listed;
    } else {
        const auto ours = std::find_if(ports.begin(), ports.end(),
                                       [&](const auto &p) { return p.base == address; });
        if (ours != ports.end()) {
            problem.device = "/dev/parport" + std::to_string(ours->number);
            if (auto bound = claimDevice(system, ours->number, problem, mayGoDirect))
                return std::move(*bound);
            // Without ppdev nothing stops a direct write from landing under the driver that
            // has the port (lp printing a page); the kernel still lists who that is.
            if (mayGoDirect) {
                if (auto holders = portHolders(system, ours->number); !holders.empty()) {
                    problem.kind = PortProblem::Kind::Held;
                    problem.device = "parport" + std::to_string(ours->number);
                    problem.holders = std::move(holders);
                    mayGoDirect = false;
                }
            }
        } else if (!unreadable.empty()) {
            // A port the kernel lists, at an address that could not be read: it may be the
            // chosen one, so neither "no port here" nor a direct write would be true.
            problem.kind = PortProblem::Kind::StepFailed;
            problem.step = QT_TRANSLATE_NOOP("PortStatus", "read");
            problem.device = unreadable.front().path;
            problem.error = unreadable.front().error;
        } else if (!ports.empty()) {
            // With ports listed and none at the address, the kernel's drivers found nothing
            // answering there; writing to the address blindly would help no one.
            problem.kind = PortProblem::Kind::NotAtAddress;
            problem.found = ports;
        } else if (parportPcLoaded(system)) {
            problem.kind = PortProblem::Kind::NoPorts;
        } else {
            problem.kind = PortProblem::Kind::NoSupport;
            mayGoDirect = true;
        }
    }

    if (mayGoDirect) {
        if (auto bound = takeDirectIo(system, problem))
            return std::move(*bound);
    }
    // A machine with no parallel port may well have GPIO lines to drive instead.
    if (problem.kind == PortProblem::Kind::NoSupport || problem.kind == PortProblem::Kind::NoPorts)
        gpioChips(system, problem.chips);
    return simulatedBinding(problem);
}

// A device is driven through ppdev only: it names a port of the kernel's.
Binding bindParallelDevice(PortSystem &system, const std::string &device)
{
    PortProblem problem;
    problem.device = device;
    problem.addressKnown = false;

    PortSystem::NodeFacts node;
    if (const int rc = system.inspect(device, node); rc == -ENOENT) {
        problem.kind = PortProblem::Kind::NoDeviceNode;
        return simulatedBinding(problem);
    } else if (rc < 0) {
        problem.kind = PortProblem::Kind::StepFailed;
        problem.step = QT_TRANSLATE_NOOP("PortStatus", "look at");
        problem.error = -rc;
        return simulatedBinding(problem);
    }
    if (!node.characterDevice || node.major != kPpdevMajor) {
        problem.kind = PortProblem::Kind::NotPpdev;
        return simulatedBinding(problem);
    }

    // ppdev's minor number is the port's number.
    unsigned long base = 0;
    if (kernelPortBase(system, node.minor, base) == 0 && base > 0 && base <= 0xffff) {
        problem.address = static_cast<std::uint16_t>(base);
        problem.addressKnown = true;
    }
    bool mayGoDirect = false;
    if (auto bound = claimDevice(system, node.minor, problem, mayGoDirect))
        return std::move(*bound);
    return simulatedBinding(problem);
}
