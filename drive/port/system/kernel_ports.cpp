// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kernel_ports.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

namespace {

constexpr std::string_view kParportPrefix = "parport";

// "parport12" -> 12; anything else (the "default" directory) is not a port.
bool portNumber(std::string_view name, unsigned &number)
{
    // Besides the prefix there must be at least one character, and from_chars must consume all of
    // it. So "parport" and "parport1x" are rejected, an out-of-range number fails, and "default"
    // fails the prefix test.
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
    // Skips leading blanks, then reads the first decimal number and ignores what follows. For
    // "888\t1912" this gives base 888. All-blank text is false.
    const auto start = text.find_first_not_of(" \t\n");
    if (start == std::string_view::npos)
        return false;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), base);
    (void)end;
    return ec == std::errc();
}

std::string portDir(unsigned number)
{
    return std::string(port_facts::kParportDir) + "/parport" + std::to_string(number);
}

} // namespace

int kernelPortBase(PortSystem &system, unsigned number, unsigned long &base)
{
    std::string text;
    if (const int rc = system.readText(portDir(number) + "/base-addr", text); rc < 0)
        return rc;
    // A readable file that does not start with a number gives -EINVAL, which kernelPorts records
    // as EINVAL.
    return baseAddress(text, base) ? 0 : -EINVAL;
}

int kernelPorts(PortSystem &system, std::vector<KernelPort> &ports,
                std::vector<UnreadablePort> *unreadable)
{
    ports.clear();
    if (unreadable)
        unreadable->clear();
    std::vector<std::string> names;
    if (const int listed = system.listDirectory(port_facts::kParportDir, names); listed < 0)
        return listed;
    for (const auto &name : names) {
        KernelPort port;
        if (!portNumber(name, port.number))
            continue;
        // A failed read of the base goes to unreadable with its errno made positive, so -EACCES is
        // stored as EACCES; without unreadable the port simply vanishes.
        if (const int rc = kernelPortBase(system, port.number, port.base); rc == 0)
            ports.push_back(port);
        else if (unreadable)
            unreadable->push_back({port.number, portDir(port.number) + "/base-addr", -rc});
    }
    // The directory listing has no set order; both lists are sorted by number so parport2 precedes
    // parport10.
    const auto byNumber = [](const auto &a, const auto &b) { return a.number < b.number; };
    std::sort(ports.begin(), ports.end(), byNumber);
    if (unreadable)
        std::sort(unreadable->begin(), unreadable->end(), byNumber);
    return 0;
}

std::vector<std::string> portHolders(PortSystem &system, unsigned number)
{
    const std::string dir = portDir(number) + "/devices";
    std::vector<std::string> names;
    // An unlistable devices directory counts as empty, so the active file alone may still name the
    // holder.
    if (system.listDirectory(dir, names) < 0)
        names.clear();
    // The active file shows up in the listing but names no holder itself; its content is added
    // below instead.
    std::erase(names, "active");
    std::string active;
    if (system.readText(dir + "/active", active) == 0) {
        // Cuts trailing blanks and the newline. On all-blank text find_last_not_of gives npos, and
        // npos + 1 wraps to 0, which erases everything.
        active.erase(active.find_last_not_of(" \t\n") + 1);
        if (!active.empty() && active != "none")
            names.push_back(active);
    }
    std::sort(names.begin(), names.end());
    // Sorting then removing duplicates drops the active holder when it also has a directory, so
    // each name appears once.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

namespace {

constexpr std::uint16_t kLegacyAddresses[] = {0x378, 0x278, 0x3bc};
// Parallel-port controllers: PCI base class 0x07 (communication), subclass 0x01.
constexpr std::string_view kParallelClass = "0x0701";
constexpr unsigned long kIoResource = 0x100; // IORESOURCE_IO in a region's flags

bool hexNumber(std::string_view text, unsigned long &value)
{
    // Takes an optional 0x, then requires hex digits to the end: "0x0378" and "378" both give 888,
    // while "" and "37z" fail.
    if (text.starts_with("0x"))
        text.remove_prefix(2);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t at = 0;
    // Splits on spaces and tabs, skipping runs of them: "  0378-037a : parport0" gives
    // "0378-037a", ":" and "parport0".
    while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
        const auto end = line.find_first_of(" \t", at);
        out.push_back(line.substr(at, end == std::string_view::npos ? end : end - at));
        at = end;
    }
    return out;
}

// Calls `each` with every line of `text`.
template<typename Each>
void forEachLine(std::string_view text, Each each)
{
    // A final newline ends the loop without an empty last call, and empty text calls nothing.
    while (!text.empty()) {
        const auto end = text.find('\n');
        each(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

bool namedParallelInIoPorts(PortSystem &system, std::uint16_t address)
{
    std::string text;
    if (system.readText(port_facts::kIoPortsFile, text) < 0)
        return false;
    bool found = false;
    forEachLine(text, [&](std::string_view line) {
        const auto colon = line.find(" : ");
        const auto dash = line.find('-');
        // A line counts only when a dash comes before " : ". The text before the dash must be a
        // single hex word, though indentation is allowed, and the text between dash and colon must
        // be hex.
        if (colon == std::string_view::npos || dash == std::string_view::npos || dash > colon)
            return;
        unsigned long first = 0, last = 0;
        const auto from = words(line.substr(0, dash));
        if (from.size() != 1 || !hexNumber(from[0], first) || !hexNumber(line.substr(dash + 1, colon - dash - 1), last))
            return;
        // For "  0378-037a : parport0" and address 0x379, first is 0x378 and last is 0x37a, so it
        // matches. The name must begin with "parport", and every line is still scanned.
        if (address >= first && address <= last && line.substr(colon + 3).starts_with("parport"))
            found = true;
    });
    return found;
}

bool onParallelCard(PortSystem &system, std::uint16_t address)
{
    std::vector<std::string> devices;
    if (system.listDirectory(port_facts::kPciDevicesDir, devices) < 0)
        return false;
    for (const auto &device : devices) {
        const std::string dir = std::string(port_facts::kPciDevicesDir) + "/" + device;
        std::string text;
        // The prefix test accepts any programming interface after the class, so "0x070100"
        // matches. A device whose files cannot be read is skipped.
        if (system.readText(dir + "/class", text) < 0 || !text.starts_with(kParallelClass))
            continue;
        if (system.readText(dir + "/resource", text) < 0)
            continue;
        bool found = false;
        forEachLine(text, [&](std::string_view line) {
            const auto region = words(line);
            unsigned long first = 0, last = 0, flags = 0;
            // Each resource line is start, end and flags in hex. Only regions with the I/O bit are
            // compared, so a memory region, or an empty all-zero line, never matches.
            if (region.size() == 3 && hexNumber(region[0], first) && hexNumber(region[1], last)
                && hexNumber(region[2], flags) && (flags & kIoResource) && address >= first && address <= last)
                found = true;
        });
        if (found)
            return true;
    }
    return false;
}

} // namespace

bool isParallelPortAddress(PortSystem &system, std::uint16_t address)
{
    // Legacy addresses match without reading any file; the other two checks run only for other
    // addresses, and an unreadable file counts as no.
    for (const auto legacy : kLegacyAddresses) {
        if (address == legacy)
            return true;
    }
    return namedParallelInIoPorts(system, address) || onParallelCard(system, address);
}

bool lockedDown(PortSystem &system)
{
    std::string text;
    if (system.readText(port_facts::kLockdownFile, text) < 0)
        return false;
    // Only a bracketed level other than [none] counts. "none [integrity] confidentiality" is true,
    // "[none] integrity" is false, and an unreadable file or one without brackets is false.
    return text.find('[') != std::string::npos && text.find("[none]") == std::string::npos;
}

bool parportPcLoaded(PortSystem &system)
{
    std::vector<std::string> names;
    // A successful listing means loaded; any error, a missing directory included, reads as not
    // loaded.
    return system.listDirectory(port_facts::kParportPcModule, names) == 0;
}

std::string hexAddress(unsigned long address)
{
    // Two hex digits per byte is the most an unsigned long needs, so the buffer always has room.
    // No leading zeros are written: 888 gives "0x378".
    char digits[2 * sizeof address + 1];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, address, 16);
    (void)ec;
    return "0x" + std::string(digits, end);
}
