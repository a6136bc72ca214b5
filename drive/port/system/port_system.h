// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The few calls into the operating system that finding, claiming and writing an
// output needs.  The port layer talks only to this; tests hand it a scripted
// machine.  Every call reports failure as a negative errno, never through errno itself,
// so nothing between the failing call and the message can lose it.
class PortSystem
{
public:
    virtual ~PortSystem() = default;

    // Names in a directory, without "." and "..": 0, or -errno.
    virtual int listDirectory(const std::string &path, std::vector<std::string> &names) = 0;
    // A whole small text file (the /proc and /sys files are a few bytes): 0, or -errno.
    virtual int readText(const std::string &path, std::string &text) = 0;

    // What `path` names once symbolic links are resolved: 0, or -errno.  Opens nothing.
    struct NodeFacts
    {
        bool characterDevice = false;
        unsigned major = 0;
        unsigned minor = 0;
        std::string resolved; // the path with every symbolic link resolved
    };
    virtual int inspect(const std::string &path, NodeFacts &facts) = 0;

    // Opens a ppdev device for reading and writing (O_CLOEXEC): a descriptor, or -errno.
    // Whatever the path resolves to is checked first without opening it for I/O; anything
    // but a ppdev character device is never opened for writing: -EMEDIUMTYPE.
    virtual int open(const std::string &path) = 0;
    // Opens a GPIO chip's character device for reading (O_CLOEXEC): a descriptor, or
    // -errno.  As for ppdev, anything that is not a GPIO chip once resolved is looked at
    // and never opened: -EMEDIUMTYPE.
    virtual int openGpioChip(const std::string &path) = 0;
    // ioctl(fd, request, arg): 0, or -errno.
    virtual int ioctl(int fd, unsigned long request, void *arg) = 0;
    virtual void close(int fd) = 0;

    // ioperm(port, 1, on): 0, or -errno.  Uses a right the process already holds; it
    // grants nothing new.
    virtual int ioperm(std::uint16_t port, bool on) = 0;
    // One byte to an I/O port: 0, or -errno when this thread could not take the right
    // the process holds (a failed ioperm), in which case nothing was written.
    virtual int outb(std::uint8_t value, std::uint16_t port) = 0;
};

// The running machine's own calls.
std::unique_ptr<PortSystem> machinePortSystem();
