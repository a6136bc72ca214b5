// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_binding.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <system_error>
#include <utility>

#include <sys/ioctl.h>
#include <linux/ppdev.h> // needs the _IO macros of <sys/ioctl.h> first

#include "modfunciones.h"

namespace {

constexpr std::string_view kParportPrefix = "parport";

std::string errorText(int error)
{
    return std::generic_category().message(error);
}

// "parport12" -> 12; anything else (the "default" directory) is not a port.
bool portNumber(std::string_view name, unsigned &number)
{
    if (name.size() <= kParportPrefix.size() || name.substr(0, kParportPrefix.size()) != kParportPrefix)
        return false;
    const char *first = name.data() + kParportPrefix.size();
    const char *last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, number);
    return ec == std::errc() && end == last;
}

// The first number of base-addr, in decimal; the second (the ECP registers) is not ours.
bool baseAddress(std::string_view text, unsigned long &base)
{
    const auto start = text.find_first_not_of(" \t\n");
    if (start == std::string_view::npos)
        return false;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), base);
    (void)end;
    return ec == std::errc();
}

std::string baseAddrFile(unsigned number)
{
    return std::string(port_facts::kParportDir) + "/parport" + std::to_string(number) + "/base-addr";
}

// The listed ports whose base-addr reads, in `ports`; the others, with why, in
// `unreadable`.  Either in number order.
void portsIn(PortSystem &system, const std::vector<std::string> &names,
             std::vector<PortProblem::FoundPort> &ports, std::vector<UnreadablePort> &unreadable)
{
    std::string text;
    for (const auto &name : names) {
        PortProblem::FoundPort port;
        if (!portNumber(name, port.number))
            continue;
        const std::string file = baseAddrFile(port.number);
        if (const int rc = system.readText(file, text); rc < 0)
            unreadable.push_back({port.number, file, -rc});
        else if (!baseAddress(text, port.base))
            unreadable.push_back({port.number, file, EINVAL});
        else
            ports.push_back(port);
    }
    const auto byNumber = [](const auto &a, const auto &b) { return a.number < b.number; };
    std::sort(ports.begin(), ports.end(), byNumber);
    std::sort(unreadable.begin(), unreadable.end(), byNumber);
}

// Who is on a port.  The kernel gives the first driver or program registered on it a
// directory under devices/, and devices/active names whoever has it claimed right now
// ("none" when nobody has); between them they usually name the holder.
std::vector<std::string> holdersOf(PortSystem &system, unsigned number)
{
    const std::string dir =
        std::string(port_facts::kParportDir) + "/parport" + std::to_string(number) + "/devices";
    std::vector<std::string> names;
    if (system.listDirectory(dir, names) < 0)
        names.clear();
    std::erase(names, "active");
    std::string active;
    if (system.readText(dir + "/active", active) == 0) {
        active.erase(active.find_last_not_of(" \t\n") + 1);
        if (!active.empty() && active != "none")
            names.push_back(active);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool lockedDown(PortSystem &system)
{
    std::string text;
    if (system.readText(port_facts::kLockdownFile, text) < 0)
        return false;
    return text.find('[') != std::string::npos && text.find("[none]") == std::string::npos;
}

bool parportPcLoaded(PortSystem &system)
{
    std::vector<std::string> names;
    return system.listDirectory(port_facts::kParportPcModule, names) == 0;
}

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

Message plain(std::string text)
{
    return Message::plain(std::move(text));
}

Message systemsWords(int error)
{
    return plain(errorText(error));
}

Message joinFound(const std::vector<PortProblem::FoundPort> &found)
{
    Message out;
    for (const auto &port : found) {
        Message one(QT_TRANSLATE_NOOP("PortStatus", "parport%1 at %2"),
                    {plain(std::to_string(port.number)), plain(hexAddress(port.base))});
        out = out.empty() ? std::move(one)
                          : Message(QT_TRANSLATE_NOOP("PortStatus", "%1, %2"), {std::move(out), std::move(one)});
    }
    return out;
}

// The exact command for each port found, so the user has only to copy one.
Message startWith(const std::vector<PortProblem::FoundPort> &found)
{
    Message out;
    for (const auto &port : found) {
        out = out.empty()
            ? Message(QT_TRANSLATE_NOOP("PortStatus", "start with varelto --port %1"), {plain(hexAddress(port.base))})
            : Message(QT_TRANSLATE_NOOP("PortStatus", "%1 or varelto --port %2"),
                      {std::move(out), plain(hexAddress(port.base))});
    }
    return out;
}

Message holderWords(const std::vector<std::string> &holders)
{
    if (std::find(holders.begin(), holders.end(), "lp") != holders.end())
        return Message(QT_TRANSLATE_NOOP("PortStatus", "the printer driver lp; free it with sudo modprobe -r lp"));
    for (const auto &name : holders) {
        if (name.starts_with("ppdev"))
            return Message(QT_TRANSLATE_NOOP("PortStatus", "another program (a second copy of this panel?); close it"));
    }
    if (holders.empty())
        return Message(QT_TRANSLATE_NOOP("PortStatus", "another driver or program"));
    std::string names;
    for (const auto &name : holders)
        names += (names.empty() ? "" : ", ") + name;
    return Message(QT_TRANSLATE_NOOP("PortStatus", "another driver (%1)"), {plain(names)});
}

// "/dev/parport0 (0x378)", or the device alone when the kernel does not list its port.
std::string deviceWhere(const std::string &device, std::uint16_t address, bool addressKnown)
{
    return addressKnown ? device + " (" + hexAddress(address) + ")" : device;
}

} // namespace

std::string hexAddress(unsigned long address)
{
    char digits[2 * sizeof address + 1];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, address, 16);
    (void)ec;
    return "0x" + std::string(digits, end);
}

Message describeMessage(const PortProblem &p)
{
    const Message at = plain(hexAddress(p.address));
    const Message device = plain(p.device);
    Message line;
    switch (p.kind) {
    case PortProblem::Kind::NoSupport:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: no parallel-port support loaded; "
                                                       "load it with sudo modprobe -a parport_pc ppdev"));
        break;
    case PortProblem::Kind::NoDeviceNode:
        line = p.addressKnown
            ? Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: the port at %1 has no %2; "
                                                      "load ppdev with sudo modprobe ppdev"), {at, device})
            : Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: there is no %1; "
                                                      "load ppdev with sudo modprobe ppdev"), {device});
        break;
    case PortProblem::Kind::NotAtAddress:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: no parallel port at %1; found %2: %3"),
                       {at, joinFound(p.found), startWith(p.found)});
        break;
    case PortProblem::Kind::NotPpdev:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: %1 is not a parallel-port device (ppdev); "
                                                       "nothing was written to it"), {device});
        break;
    case PortProblem::Kind::NoPorts:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: no parallel port found "
                                                       "(a USB printer adapter has no data register to drive)"));
        break;
    case PortProblem::Kind::PermissionDenied:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: permission denied on %1; "
                                                       "join group lp (sudo adduser $USER lp), then log in again"),
                       {device});
        break;
    case PortProblem::Kind::Held:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: %1 is held by %2"),
                       {plain(deviceWhere(p.device, p.address, p.addressKnown)), holderWords(p.holders)});
        break;
    case PortProblem::Kind::StepFailed:
        //: %1 is what was being done: open, claim, list ...; %2 the device, %3 the system's error.
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: cannot %1 %2: %3"),
                       {Message(p.step), device, systemsWords(p.error)});
        break;
    case PortProblem::Kind::WriteFailed:
        return Message(QT_TRANSLATE_NOOP("PortStatus", "Writing to %1 failed: %2; the indicators go on, "
                                                       "the motor may not"), {device, systemsWords(p.error)});
    case PortProblem::Kind::Refused:
        if (p.port != modFunciones::kDataRegister)
            return Message(QT_TRANSLATE_NOOP("PortStatus", "Refused a write to port %1: the ring drives %2 only"),
                           {plain(hexAddress(static_cast<std::uint16_t>(p.port))),
                            plain(hexAddress(static_cast<std::uint16_t>(modFunciones::kDataRegister)))});
        return Message(QT_TRANSLATE_NOOP("PortStatus", "Refused to write %1 to the data register: "
                                                       "only 1, 2 or 4 may go to the motor"),
                       {plain(std::to_string(p.value))});
    }
    switch (p.direct) {
    case PortProblem::Direct::NotTried:
    case PortProblem::Direct::Unprivileged: // the fix is ppdev, never running as root
        break;
    case PortProblem::Direct::Lockdown:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "%1 (kernel lockdown forbids direct port access, even to root)"),
                       {std::move(line)});
        break;
    case PortProblem::Direct::Failed:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "%1 (direct access to %2 failed: %3)"),
                       {std::move(line), at, systemsWords(p.directError)});
        break;
    }
    return line;
}

std::string describe(const PortProblem &p)
{
    return describeMessage(p).english();
}

ClaimedPort ClaimedPort::device(PortSystem &system, int fd)
{
    ClaimedPort port;
    port.m_system = &system;
    port.m_access = PortStatus::Access::Device;
    port.m_fd = fd;
    return port;
}

ClaimedPort ClaimedPort::directIo(PortSystem &system, std::uint16_t address)
{
    ClaimedPort port;
    port.m_system = &system;
    port.m_access = PortStatus::Access::DirectIo;
    port.m_address = address;
    return port;
}

ClaimedPort::ClaimedPort(ClaimedPort &&other) noexcept
    : m_system(std::exchange(other.m_system, nullptr))
    , m_access(std::exchange(other.m_access, PortStatus::Access::Simulated))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_address(std::exchange(other.m_address, 0))
{
}

ClaimedPort &ClaimedPort::operator=(ClaimedPort &&other) noexcept
{
    if (this != &other) {
        giveBack();
        m_system = std::exchange(other.m_system, nullptr);
        m_access = std::exchange(other.m_access, PortStatus::Access::Simulated);
        m_fd = std::exchange(other.m_fd, -1);
        m_address = std::exchange(other.m_address, 0);
    }
    return *this;
}

ClaimedPort::~ClaimedPort()
{
    giveBack();
}

// Nothing is written on the way out: the port keeps the last byte.
void ClaimedPort::giveBack()
{
    if (m_access == PortStatus::Access::Device && m_fd >= 0)
        m_system->close(m_fd);
    else if (m_access == PortStatus::Access::DirectIo)
        m_system->ioperm(m_address, false);
    m_system = nullptr;
    m_access = PortStatus::Access::Simulated;
    m_fd = -1;
}

int ClaimedPort::write(std::uint8_t value)
{
    switch (m_access) {
    case PortStatus::Access::Device:
        return m_system->ioctl(m_fd, PPWDATA, &value);
    case PortStatus::Access::DirectIo:
        m_system->outb(value, m_address);
        return 0;
    case PortStatus::Access::Unbound:
    case PortStatus::Access::Simulated:
        break;
    }
    return 0;
}

namespace {

Binding driving(ClaimedPort port, std::string where, Message line)
{
    PortStatus status;
    status.access = port.access();
    status.where = std::move(where);
    status.say(std::move(line));
    return {std::move(port), std::move(status), {}};
}

Binding simulated(const PortProblem &problem)
{
    Binding binding = driving(ClaimedPort(), {}, describeMessage(problem));
    binding.problem = problem;
    return binding;
}

// The ppdev device of a port, claimed for us alone.  `problem` names the device, and the
// port's address where it is known.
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

    ClaimedPort opened = ClaimedPort::device(system, fd); // closed again on every way out
    const char *step = nullptr;
    const int claimed = claimExclusively(system, fd, step);
    if (claimed == 0) {
        std::string where = deviceWhere(problem.device, problem.address, problem.addressKnown);
        Message line(QT_TRANSLATE_NOOP("PortStatus", "Driving %1"), {plain(where)});
        return driving(std::move(opened), std::move(where), std::move(line));
    }
    if (step == kClaimStep && claimed == -ENXIO) {
        problem.kind = PortProblem::Kind::Held;
        problem.holders = holdersOf(system, number);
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
    const int rc = system.ioperm(problem.address, true);
    if (rc == 0) {
        std::string where = "I/O port " + hexAddress(problem.address);
        Message line(QT_TRANSLATE_NOOP("PortStatus", "Driving I/O port %1 directly"),
                     {plain(hexAddress(problem.address))});
        return driving(ClaimedPort::directIo(system, problem.address), std::move(where),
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

Binding bindAddress(PortSystem &system, std::uint16_t address)
{
    PortProblem problem;
    problem.address = address;
    bool mayGoDirect = false;

    std::vector<PortProblem::FoundPort> ports;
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
                if (auto holders = holdersOf(system, ours->number); !holders.empty()) {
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
    return simulated(problem);
}

// A device is driven through ppdev only: it names a port of the kernel's.
Binding bindDevice(PortSystem &system, const std::string &device)
{
    PortProblem problem;
    problem.device = device;
    problem.addressKnown = false;

    PortSystem::NodeFacts node;
    if (const int rc = system.inspect(device, node); rc == -ENOENT) {
        problem.kind = PortProblem::Kind::NoDeviceNode;
        return simulated(problem);
    } else if (rc < 0) {
        problem.kind = PortProblem::Kind::StepFailed;
        problem.step = QT_TRANSLATE_NOOP("PortStatus", "look at");
        problem.error = -rc;
        return simulated(problem);
    }
    if (!node.characterDevice || node.major != kPpdevMajor) {
        problem.kind = PortProblem::Kind::NotPpdev;
        return simulated(problem);
    }

    // ppdev's minor number is the port's number.
    std::string text;
    unsigned long base = 0;
    if (system.readText(baseAddrFile(node.minor), text) == 0 && baseAddress(text, base)
        && base > 0 && base <= 0xffff) {
        problem.address = static_cast<std::uint16_t>(base);
        problem.addressKnown = true;
    }
    bool mayGoDirect = false;
    if (auto bound = claimDevice(system, node.minor, problem, mayGoDirect))
        return std::move(*bound);
    return simulated(problem);
}

} // namespace

int kernelPorts(PortSystem &system, std::vector<PortProblem::FoundPort> &ports,
                std::vector<UnreadablePort> *unreadable)
{
    ports.clear();
    std::vector<UnreadablePort> notRead;
    std::vector<std::string> names;
    if (const int listed = system.listDirectory(port_facts::kParportDir, names); listed < 0)
        return listed;
    portsIn(system, names, ports, notRead);
    if (unreadable)
        *unreadable = std::move(notRead);
    return 0;
}

Binding bindDataRegister(PortSystem &system, const PortChoice &choice)
{
    Binding binding = choice.kind == PortChoice::Kind::Device ? bindDevice(system, choice.device)
                                                              : bindAddress(system, choice.address);
    binding.status.chosen = nameAsGiven(choice);
    return binding;
}
