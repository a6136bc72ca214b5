// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A machine for the port layer to bind to, described in a few lines: which parallel ports
// the kernel lists and where, which device nodes open and how claims answer, whether the
// process may do port I/O.  It records every call, keeps the bytes that reached the data
// register, and holds the kernel's rules that matter here: writes only on a claimed
// descriptor, exclusivity asked before the claim.

#include <sys/ioctl.h>
#include <linux/gpio.h>
#include <linux/ppdev.h>

#include <bit>
#include <cstring>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "port_system.h"

class ScriptedPortSystem : public PortSystem
{
public:
    static constexpr const char *kParportDir = "/proc/sys/dev/parport";

    // --- describing the machine -------------------------------------------------------

    // Loads the parport core: /proc/sys/dev/parport appears, with its "default" entry.
    void loadParportCore() { dirs[kParportDir].insert("default"); }
    void loadParportPc() { dirs["/sys/module/parport_pc"].insert("parameters"); }

    // parportN at the given base address, with its device node /dev/parportN when ppdev
    // is loaded.
    void addPort(unsigned number, unsigned long base, bool withNode = true)
    {
        loadParportCore();
        const std::string name = "parport" + std::to_string(number);
        dirs[kParportDir].insert(name);
        const std::string dir = std::string(kParportDir) + "/" + name;
        dirs[dir] = {"base-addr", "devices", "irq", "dma", "modes", "spintime"};
        files[dir + "/base-addr"] = std::to_string(base) + "\t" + std::to_string(base + 0x400) + "\n";
        dirs[dir + "/devices"] = {"active"};
        files[dir + "/devices/active"] = "none\n";
        if (withNode)
            nodes.insert("/dev/" + name);
    }

    // A driver or program registered on parportN: the kernel refuses an exclusive claim.
    // Only the first one registered gets a directory under devices/; devices/active names
    // the one that has the port claimed.
    void addHolder(unsigned number, const std::string &name, bool first = true, bool claiming = false)
    {
        const std::string devices = std::string(kParportDir) + "/parport" + std::to_string(number) + "/devices";
        if (first)
            dirs[devices].insert(name);
        if (claiming)
            files[devices + "/active"] = name + "\n";
        claimError = -ENXIO;
    }

    // gpiochipN with its label and line count, the node in /dev; lines named as given.
    void addChip(unsigned number, const std::string &label, unsigned lines,
                 std::vector<std::string> names = {})
    {
        const std::string name = "gpiochip" + std::to_string(number);
        dirs["/dev"].insert(name);
        names.resize(lines);
        chips["/dev/" + name] = {label, std::move(names), {}, false};
    }
    // Another program has requested a line.
    void useLine(const std::string &chip, unsigned offset, const std::string &consumer)
    {
        chips[chip].consumers[offset] = consumer;
    }
    // The adapter pulled out: its node goes, its descriptors answer ENODEV.  And back in.
    void unplug(const std::string &chip)
    {
        chips[chip].gone = true;
        dirs["/dev"].erase(chip.substr(5));
    }
    void plugBackIn(const std::string &chip)
    {
        auto &c = chips[chip];
        c.gone = false;
        c.consumers.clear();
        dirs["/dev"].insert(chip.substr(5));
    }

    void setLockdown(const std::string &text) { files["/sys/kernel/security/lockdown"] = text; }

    // Another kind of node: /dev/null (character 1:3), a tty, a regular file...
    void addOtherNode(const std::string &path, bool characterDevice, unsigned major, unsigned minor)
    {
        otherNodes[path] = {characterDevice, major, minor, path};
    }
    void addSymlink(const std::string &path, const std::string &target) { symlinks[path] = target; }

    // A desktop with ports at 0x378 and 0x278, two GPIO chips, and the nodes people name by
    // mistake or on purpose: /dev/null, a terminal, the printer node, a file, a directory,
    // and links.
    void describeTwoPortDesktop()
    {
        loadParportPc();
        addPort(0, 0x378);
        addPort(1, 0x278);
        addOtherNode("/dev/null", true, 1, 3);
        addOtherNode("/dev/tty1", true, 4, 1);
        addOtherNode("/dev/lp0", true, 6, 0); // the printer driver's node, not ppdev
        addOtherNode("/etc/passwd", false, 0, 0);
        addOtherNode("/dev", false, 0, 0);
        addSymlink("/dev/motor", "/dev/parport1");
        addSymlink("/tmp/sneaky", "/etc/passwd");
        addSymlink("/dev/parport9", "/dev/null");
        // A USB GPIO adapter, and a Raspberry Pi's header with the lines named as its
        // kernel names them.
        addChip(0, "cp2112_gpio", 8);
        std::vector<std::string> header;
        for (int i = 0; i < 54; ++i)
            header.push_back("GPIO" + std::to_string(i));
        addChip(1, "pinctrl-bcm2835", 54, header);
    }

    std::map<std::string, std::set<std::string>> dirs;
    std::map<std::string, std::string> files;
    std::set<std::string> nodes;                 // ppdev nodes, /dev/parportN
    std::map<std::string, NodeFacts> otherNodes; // anything else
    std::map<std::string, std::string> symlinks; // path -> target
    std::map<std::string, int> openErrors; // path -> -errno
    std::map<std::string, int> listErrors; // path -> -errno
    std::map<std::string, int> readErrors; // path -> -errno
    // A call cut short by a signal: "open", "PPEXCL", "PPCLAIM" or "PPWDATA" -> how many
    // times it answers EINTR before it goes through.
    std::map<std::string, int> interruptions;
    int exclError = 0;
    int claimError = 0;
    int iopermResult = 0;
    int outbError = 0;          // what every direct write returns: a thread refused the right
    int writeError = 0;         // what a failing data write returns
    int failWritesFrom = -1;    // 0-based index of the first data write that fails; -1 never
    std::map<int, int> writeErrorsAt; // 0-based data-write index -> -errno it answers

    struct Chip
    {
        std::string label;
        std::vector<std::string> names;
        std::map<unsigned, std::string> consumers; // requested lines
        bool gone = false;
    };
    std::map<std::string, Chip> chips;    // "/dev/gpiochip0" -> the chip
    std::map<std::string, int> chipOpenErrors; // path -> -errno
    int lineRequestError = 0;
    std::map<int, int> lineSetErrorsAt;   // 0-based set-values index -> -errno

    // A device that takes its time: from stallOpens() on, each open of a device or GPIO
    // chip waits, on whichever thread binds, until letOpensGo() (or ten seconds, so a
    // failed check cannot leave a test waiting for ever).
    void stallOpens()
    {
        std::lock_guard lock(m_stallLock);
        m_stalling = true;
    }
    // Whether an open is waiting, within `within`.
    bool openStalled(std::chrono::milliseconds within)
    {
        std::unique_lock lock(m_stallLock);
        return m_stallChanged.wait_for(lock, within, [this] { return m_stalled > 0; });
    }
    void letOpensGo()
    {
        std::lock_guard lock(m_stallLock);
        m_stalling = false;
        m_stallChanged.notify_all();
    }

    // --- what happened ----------------------------------------------------------------

    std::vector<std::string> calls; // one entry per call, e.g. "open /dev/parport0", "PPWDATA 2"
    std::vector<std::uint8_t> dataRegister; // bytes that reached the port's data lines
    std::set<int> openFds;
    // GPIO: each set-values call ("set 001/011": values/mask, request line 0 rightmost),
    // and the requested lines' levels after it, bit i for request line i.
    std::vector<std::string> lineSets;
    std::vector<std::uint8_t> lineLevels;
    // Each set-values call as the driver got it: the levels before, and the values and
    // mask asked for, bit i for request line i.
    struct LineWrite
    {
        std::uint8_t before = 0;
        std::uint64_t values = 0;
        std::uint64_t mask = 0;
    };
    std::vector<LineWrite> lineWrites;
    std::vector<std::string> lineRequests; // "request 17,27,22 as varelto"
    int sharedClaims = 0; // claims made without asking for exclusive use first
    bool portIoHeld = false;
    std::uint16_t portIoAddress = 0; // where the I/O right is held

    // --- PortSystem ---------------------------------------------------------------------

    int listDirectory(const std::string &path, std::vector<std::string> &names) override
    {
        calls.push_back("list " + path);
        names.clear();
        if (const auto e = listErrors.find(path); e != listErrors.end())
            return e->second;
        const auto it = dirs.find(path);
        if (it == dirs.end())
            return -ENOENT;
        names.assign(it->second.begin(), it->second.end());
        return 0;
    }

    int readText(const std::string &path, std::string &text) override
    {
        calls.push_back("read " + path);
        text.clear();
        if (const auto e = readErrors.find(path); e != readErrors.end())
            return e->second;
        const auto it = files.find(path);
        if (it == files.end())
            return -ENOENT;
        text = it->second;
        return 0;
    }

    int inspect(const std::string &path, NodeFacts &facts) override
    {
        calls.push_back("inspect " + path);
        facts = {};
        const std::string target = resolve(path);
        if (nodes.contains(target)) {
            unsigned minor = 0;
            const std::string name = target.substr(target.find_last_of('/') + 1);
            if (name.starts_with("parport"))
                minor = static_cast<unsigned>(std::stoul(name.substr(7)));
            facts = {true, 99, minor, target};
            return 0;
        }
        if (const auto it = otherNodes.find(target); it != otherNodes.end()) {
            facts = it->second;
            return 0;
        }
        if (const auto it = chips.find(target); it != chips.end() && !it->second.gone) {
            facts = {true, 254, static_cast<unsigned>(std::stoul(target.substr(13))), target};
            return 0;
        }
        return -ENOENT;
    }

    int openGpioChip(const std::string &path) override
    {
        calls.push_back("open chip " + path);
        stall();
        if (const auto it = chipOpenErrors.find(path); it != chipOpenErrors.end())
            return it->second;
        const std::string target = resolve(path);
        if (otherNodes.contains(target) || nodes.contains(target))
            return -EMEDIUMTYPE;
        const auto it = chips.find(target);
        if (it == chips.end() || it->second.gone)
            return -ENOENT;
        const int fd = m_nextFd++;
        openFds.insert(fd);
        m_chipOf[fd] = target;
        return fd;
    }

    int open(const std::string &path) override
    {
        calls.push_back("open " + path);
        stall();
        if (interrupted("open"))
            return -EINTR;
        if (const auto it = openErrors.find(path); it != openErrors.end())
            return it->second;
        const std::string target = resolve(path);
        if (otherNodes.contains(target))
            return -EMEDIUMTYPE; // looked at, never opened for writing
        if (!nodes.contains(target))
            return -ENOENT;
        const int fd = m_nextFd++;
        openFds.insert(fd);
        return fd;
    }

    int ioctl(int fd, unsigned long request, void *arg) override
    {
        if (!openFds.contains(fd)) {
            calls.push_back("ioctl on a closed descriptor");
            return -EBADF;
        }
        if (const auto chip = m_chipOf.find(fd); chip != m_chipOf.end())
            return gpioIoctl(fd, chips[chip->second], request, arg);
        switch (request) {
        case PPEXCL:
            calls.push_back("PPEXCL");
            if (interrupted("PPEXCL"))
                return -EINTR;
            if (exclError == 0)
                m_exclusive.insert(fd);
            return exclError;
        case PPCLAIM:
            calls.push_back("PPCLAIM");
            if (interrupted("PPCLAIM"))
                return -EINTR;
            if (!m_exclusive.contains(fd))
                ++sharedClaims;
            if (claimError == 0)
                m_claimed.insert(fd);
            return claimError;
        case PPWDATA: {
            const auto value = *static_cast<unsigned char *>(arg);
            calls.push_back("PPWDATA " + std::to_string(value));
            if (interrupted("PPWDATA"))
                return -EINTR;
            const int index = m_writes++;
            if (failWritesFrom >= 0 && index >= failWritesFrom)
                return writeError;
            if (const auto e = writeErrorsAt.find(index); e != writeErrorsAt.end())
                return e->second;
            if (!m_claimed.contains(fd))
                return -EINVAL; // as ppdev: claim the port first
            dataRegister.push_back(value);
            return 0;
        }
        default:
            calls.push_back("ioctl " + std::to_string(request));
            return -ENOTTY;
        }
    }

    void close(int fd) override
    {
        calls.push_back("close");
        if (const auto it = m_requested.find(fd); it != m_requested.end()) {
            for (const unsigned offset : it->second)
                chips[m_chipOf[fd]].consumers.erase(offset);
            m_requested.erase(it);
        }
        m_chipOf.erase(fd);
        openFds.erase(fd);
        m_exclusive.erase(fd);
        m_claimed.erase(fd);
    }

    int ioperm(std::uint16_t port, bool on) override
    {
        calls.push_back(std::string("ioperm ") + std::to_string(port) + (on ? " on" : " off"));
        if (!on) {
            portIoHeld = false;
            return 0;
        }
        if (iopermResult == 0) {
            portIoHeld = true;
            portIoAddress = port;
        }
        return iopermResult;
    }

    int outb(std::uint8_t value, std::uint16_t port) override
    {
        calls.push_back("outb " + std::to_string(value));
        // The right the stepping thread takes for itself on its first write.
        if (outbError != 0)
            return outbError;
        if (portIoHeld && port == portIoAddress)
            dataRegister.push_back(value);
        return 0;
    }

private:
    int gpioIoctl(int fd, Chip &chip, unsigned long request, void *arg)
    {
        if (chip.gone)
            return -ENODEV;
        switch (request) {
        case GPIO_GET_CHIPINFO_IOCTL: {
            auto *info = static_cast<gpiochip_info *>(arg);
            const std::string &path = m_chipOf[fd];
            std::strncpy(info->name, path.substr(5).c_str(), sizeof info->name - 1);
            std::strncpy(info->label, chip.label.c_str(), sizeof info->label - 1);
            info->lines = static_cast<std::uint32_t>(chip.names.size());
            return 0;
        }
        case GPIO_V2_GET_LINEINFO_IOCTL: {
            auto *info = static_cast<gpio_v2_line_info *>(arg);
            if (info->offset >= chip.names.size())
                return -EINVAL;
            std::strncpy(info->name, chip.names[info->offset].c_str(), sizeof info->name - 1);
            if (const auto user = chip.consumers.find(info->offset); user != chip.consumers.end()) {
                std::strncpy(info->consumer, user->second.c_str(), sizeof info->consumer - 1);
                info->flags |= GPIO_V2_LINE_FLAG_USED;
            }
            return 0;
        }
        case GPIO_V2_GET_LINE_IOCTL: {
            auto *req = static_cast<gpio_v2_line_request *>(arg);
            std::string offsets;
            for (std::uint32_t i = 0; i < req->num_lines; ++i)
                offsets += (i ? "," : "") + std::to_string(req->offsets[i]);
            lineRequests.push_back("request " + offsets + " as " + req->consumer);
            if (lineRequestError != 0)
                return lineRequestError;
            std::vector<unsigned> lines(req->offsets, req->offsets + req->num_lines);
            std::set<unsigned> asked;
            for (const unsigned offset : lines) {
                if (offset >= chip.names.size())
                    return -EINVAL;
                // As the kernel: a line asked for twice in one request is one already taken.
                if (chip.consumers.contains(offset) || !asked.insert(offset).second)
                    return -EBUSY;
            }
            if (!(req->config.flags & GPIO_V2_LINE_FLAG_OUTPUT))
                return -EINVAL;
            for (const unsigned offset : lines)
                chip.consumers[offset] = req->consumer;
            req->fd = m_nextFd++;
            openFds.insert(req->fd);
            m_chipOf[req->fd] = m_chipOf[fd];
            m_requested[req->fd] = lines;
            const auto &attr = req->config.attrs[0];
            m_levels = req->config.num_attrs > 0 && attr.attr.id == GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES
                ? static_cast<std::uint8_t>(attr.attr.values & attr.mask)
                : 0;
            lineLevels.push_back(m_levels);
            return 0;
        }
        case GPIO_V2_LINE_SET_VALUES_IOCTL: {
            if (!m_requested.contains(fd))
                return -EINVAL;
            const auto *values = static_cast<const gpio_v2_line_values *>(arg);
            lineSets.push_back("set " + bits(values->bits) + "/" + bits(values->mask));
            lineWrites.push_back({m_levels, values->bits, values->mask});
            if (const auto e = lineSetErrorsAt.find(m_sets++); e != lineSetErrorsAt.end())
                return e->second;
            m_levels = static_cast<std::uint8_t>((m_levels & ~values->mask) | (values->bits & values->mask));
            lineLevels.push_back(m_levels);
            return 0;
        }
        default:
            return -ENOTTY;
        }
    }

    static std::string bits(std::uint64_t v)
    {
        return {char('0' + ((v >> 2) & 1)), char('0' + ((v >> 1) & 1)), char('0' + (v & 1))};
    }

    void stall()
    {
        std::unique_lock lock(m_stallLock);
        if (!m_stalling)
            return;
        ++m_stalled;
        m_stallChanged.notify_all();
        m_stallChanged.wait_for(lock, std::chrono::seconds(10), [this] { return !m_stalling; });
        --m_stalled;
    }

    bool interrupted(const std::string &call)
    {
        const auto it = interruptions.find(call);
        if (it == interruptions.end() || it->second <= 0)
            return false;
        --it->second;
        return true;
    }

    std::string resolve(std::string path) const
    {
        for (int hops = 0; hops < 8; ++hops) {
            const auto it = symlinks.find(path);
            if (it == symlinks.end())
                break;
            path = it->second;
        }
        return path;
    }

    int m_nextFd = 3;
    int m_writes = 0;
    std::set<int> m_exclusive;
    std::set<int> m_claimed;
    std::map<int, std::string> m_chipOf; // GPIO descriptor -> its chip
    std::map<int, std::vector<unsigned>> m_requested; // line request -> offsets
    std::uint8_t m_levels = 0;
    int m_sets = 0;
    std::mutex m_stallLock;
    std::condition_variable m_stallChanged;
    bool m_stalling = false;
    int m_stalled = 0;
};
