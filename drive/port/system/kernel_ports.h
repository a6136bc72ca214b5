// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port_system.h"

// What the kernel says about the machine's parallel ports: where they sit, who holds
// them, whether its drivers are there.  Read-only; nothing here opens a port.
namespace port_facts {
// Where the kernel lists its parallel ports: one parportN directory each, whose
// base-addr holds the base I/O address first, in decimal ("888\t1912").
inline constexpr const char *kParportDir = "/proc/sys/dev/parport";
// Present while parport_pc is loaded or built in: it probes the PC's own ports.
inline constexpr const char *kParportPcModule = "/sys/module/parport_pc";
// The active lockdown level is the bracketed word: "none [integrity] confidentiality".
inline constexpr const char *kLockdownFile = "/sys/kernel/security/lockdown";
// "  0378-037a : parport0": the I/O ranges drivers have taken, with their names.
inline constexpr const char *kIoPortsFile = "/proc/ioports";
// One directory per PCI device, with its class ("0x070100") and its regions ("resource").
inline constexpr const char *kPciDevicesDir = "/sys/bus/pci/devices";
} // namespace port_facts

// The ppdev driver's character-device major number (Documentation/admin-guide/devices.txt).
inline constexpr unsigned kPpdevMajor = 99;

// A port the kernel lists.
struct KernelPort
{
    unsigned number = 0;    // N of parportN, also the minor number of /dev/parportN
    unsigned long base = 0; // base I/O address
};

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
int kernelPorts(PortSystem &system, std::vector<KernelPort> &ports,
                std::vector<UnreadablePort> *unreadable = nullptr);

// The base address of parportN: 0, or -errno (-EINVAL when its file holds no number).
int kernelPortBase(PortSystem &system, unsigned number, unsigned long &base);

// Who is on parportN.  The kernel gives the first driver or program registered on it a
// directory under devices/, and devices/active names whoever has it claimed right now
// ("none" when nobody has); between them they usually name the holder.
std::vector<std::string> portHolders(PortSystem &system, unsigned number);

// Whether `address` is a parallel port's data register as far as the machine says: one
// of the PC's three legacy addresses (0x378, 0x278, 0x3bc), a range /proc/ioports gives
// to a parallel port, or the I/O region of a PCI parallel-port card (class 0x0701).
// Direct port I/O goes nowhere else: 0xcf9, say, resets the machine.
bool isParallelPortAddress(PortSystem &system, std::uint16_t address);

// Whether kernel lockdown forbids direct port access, even to root.
bool lockedDown(PortSystem &system);
// Whether parport_pc, which probes the PC's own ports, is loaded or built in.
bool parportPcLoaded(PortSystem &system);

// "0x378"
std::string hexAddress(unsigned long address);
