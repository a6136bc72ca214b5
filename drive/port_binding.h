// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "message.h"
#include "port_choice.h"
#include "port_status.h"
#include "port_system.h"

namespace port_facts {
// Where the kernel lists its parallel ports: one parportN directory each, whose
// base-addr holds the base I/O address first, in decimal ("888\t1912").
inline constexpr const char *kParportDir = "/proc/sys/dev/parport";
// Present while parport_pc is loaded or built in: it probes the PC's own ports.
inline constexpr const char *kParportPcModule = "/sys/module/parport_pc";
// The active lockdown level is the bracketed word: "none [integrity] confidentiality".
inline constexpr const char *kLockdownFile = "/sys/kernel/security/lockdown";
} // namespace port_facts

// The port once bound.  It owns the open ppdev descriptor (closing it releases the claim
// and unregisters us) or the I/O right to the data register, and gives either back when it
// goes.  A default-constructed one is the simulated port.
class ClaimedPort
{
public:
    ClaimedPort() = default;
    static ClaimedPort device(PortSystem &system, int fd);
    static ClaimedPort directIo(PortSystem &system, std::uint16_t address);

    ClaimedPort(ClaimedPort &&other) noexcept;
    ClaimedPort &operator=(ClaimedPort &&other) noexcept;
    ClaimedPort(const ClaimedPort &) = delete;
    ClaimedPort &operator=(const ClaimedPort &) = delete;
    ~ClaimedPort();

    PortStatus::Access access() const { return m_access; }

    // One byte to the data register: at most one system call.  0, or -errno.
    int write(std::uint8_t value);

private:
    void giveBack();

    PortSystem *m_system = nullptr;
    PortStatus::Access m_access = PortStatus::Access::Simulated;
    int m_fd = -1;
    std::uint16_t m_address = 0; // for direct I/O
};

// Everything that can keep the panel from driving the data register, or go wrong later.
struct PortProblem
{
    enum class Kind {
        NoSupport,        // the kernel has no parallel-port driver loaded
        NoDeviceNode,     // the chosen port is known, or named, but its /dev/parportN is missing
        NotAtAddress,     // the kernel's ports all sit at other addresses than the chosen one
        NotPpdev,         // the chosen device is not (or no longer) a ppdev device
        NoPorts,          // parport_pc is loaded and found no port at all
        PermissionDenied, // /dev/parportN exists but this user may not open it
        Held,             // another driver or program is registered on the port
        StepFailed,       // any other error, at the step named
        WriteFailed,      // a write after binding returned an error
        Refused,          // the layer was asked for a byte or port the motor must never get
    };
    // What became of the fall-back to direct port I/O, where it was allowed.
    enum class Direct { NotTried, Unprivileged, Lockdown, Failed };

    struct FoundPort
    {
        unsigned number = 0;    // N of parportN
        unsigned long base = 0; // base I/O address
    };

    Kind kind = Kind::NoSupport;
    std::uint16_t address = 0x378;    // the chosen address, or the chosen device's when known
    bool addressKnown = true;         // false for a device whose port the kernel does not list
    std::string device;               // "/dev/parport0", or what was being read
    const char *step = "";            // for StepFailed: "open", "claim", ... (marked for lupdate)
    int error = 0;                    // errno of the failing call, positive
    std::vector<FoundPort> found;     // for NotAtAddress
    std::vector<std::string> holders; // for Held: names registered on the port
    Direct direct = Direct::NotTried;
    int directError = 0;              // for Direct::Failed
    std::int32_t port = 0;            // for Refused
    std::int32_t value = 0;           // for Refused
};

// The one line a user reads about a problem: what happened and what to do; in English.
std::string describe(const PortProblem &problem);
// The same line, for the window to give in the user's language.
Message describeMessage(const PortProblem &problem);

// How the data register the ring's 888 stands for is driven, and the line that says so.
// `problem` holds why it is simulated, when it is.
struct Binding
{
    ClaimedPort port;
    PortStatus status;
    PortProblem problem;
};

// Finds and claims the chosen port's data register.  For an address, in this order: the
// ppdev device of the kernel's port at that address, claimed exclusively; where the
// machine has no ppdev for it, direct port I/O if the process already holds that right;
// otherwise the simulated port.  For a device: that device, claimed exclusively, or the
// simulated port.
Binding bindDataRegister(PortSystem &system, const PortChoice &choice = PortChoice::defaultPort());

// A port the kernel lists whose base address could not be read.
struct UnreadablePort
{
    unsigned number = 0; // N of parportN
    std::string path;    // its base-addr file
    int error = 0;       // errno of reading it, positive; EINVAL when it held no number
};

// The kernel's parallel ports, from /proc/sys/dev/parport, in number order: 0, or -errno
// of listing the directory.  Ports whose base-addr cannot be read are left out of `ports`
// and go to `unreadable` when it is given.
int kernelPorts(PortSystem &system, std::vector<PortProblem::FoundPort> &ports,
                std::vector<UnreadablePort> *unreadable = nullptr);

// "0x378"
std::string hexAddress(unsigned long address);
