// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpio_choice.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <set>
#include <system_error>

#include "wiring_words.h"

namespace {

// Prefix that turns a bare chip name into its device path, and that a resolved node must start
// with to count as a GPIO chip.
constexpr std::string_view kDevDir = "/dev/";

// Wraps the user's text in single quotes as plain text: abc becomes 'abc'.
Message quoted(std::string_view text)
{
    return Message::plain("'" + std::string(text) + "'");
}

// Names the kernel may give a chip or a line: at most 31 bytes, printable, no blanks.
bool isNameLike(std::string_view text)
{
    // Only bytes from 0x21 to 0x7e pass, so a blank, a control byte or any byte of a multibyte
    // character fails: "GPIO17" passes, "GPIO 17" does not.
    return !text.empty() && text.size() < 32 && std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f;
    });
}

// At most five characters, all decimal digits: "17" and "017" both give 17, while "17a", "-1" and
// "+1" fail, as does a value too large for unsigned.
bool isOffset(std::string_view text, unsigned &offset)
{
    if (text.empty() || text.size() > 5)
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), offset);
    return ec == std::errc() && end == text.data() + text.size();
}

Message refusal(std::string_view given, const Wiring &wiring)
{
    // The default three-line wiring gets the shorter message; any other wiring, told apart by its
    // name, is also named in the text.
    const std::size_t n = wiring.lineCount();
    if (wiring.name() != Wiring::three().name())
        //: %2 is how many lines, %3 their places (L0,L1,L2,L3), %4 the wiring's name
        //: (unipolar-half), %5 and %6 examples of as many lines.
        return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: give %2 GPIO lines as CHIP:%3 for %4 "
                                                       "(gpiochip0:%5 or cp2112_gpio:%6)"),
                       {quoted(given), wiring_words::lineCount(n), Message::plain(wiring_words::linePlaces(n)),
                        Message::plain(std::string(wiring.name())), Message::plain(wiring_words::headerLines(n)),
                        Message::plain(wiring_words::adapterLines(n))});
    //: %2 is how many lines, %3 their places (L0,L1,L2), %4 and %5 examples of as many.
    return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: give %2 GPIO lines as CHIP:%3 "
                                                   "(gpiochip0:%4 or cp2112_gpio:%5)"),
                   {quoted(given), wiring_words::lineCount(n), Message::plain(wiring_words::linePlaces(n)),
                    Message::plain(wiring_words::headerLines(n)), Message::plain(wiring_words::adapterLines(n))});
}

// One line of `chip` given twice, as `first` and as `second`.
Message namedTwice(std::string_view given, unsigned offset, std::string chip, const std::string &first,
                   const std::string &second)
{
    //: %2 is a line's offset, %3 the chip, %4 and %5 the two ways the line was given.
    return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: line %2 of %3 is named twice (%4 and %5)"),
                   {quoted(given), Message::plain(std::to_string(offset)), Message::plain(std::move(chip)),
                    Message::plain(first), Message::plain(second)});
}

// The first two of `offsets` that are one line, if any.
std::optional<ChosenLines::Twice> firstTwice(const GpioOffsets &offsets)
{
    // Pairs are checked by first index, then second, so for offsets {4,7,4,7} the result is (0,2),
    // not (1,3).
    for (std::size_t i = 0; i < offsets.size(); ++i)
        for (std::size_t j = i + 1; j < offsets.size(); ++j)
            if (offsets[i] == offsets[j])
                return ChosenLines::Twice{i, j};
    return std::nullopt;
}

} // namespace

std::variant<PortChoice, Message> parseGpioChoice(std::string_view text, std::string_view given,
                                                  PortSystem &system, const Wiring &wiring)
{
    // The last colon splits the chip from the line list, so a chip path or label may itself hold
    // colons.
    const auto colon = text.rfind(':');
    std::string chip(text.substr(0, colon));
    const std::string_view list = text.substr(colon + 1);

    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each piece is checked as it is read: a piece beyond the wiring's line count, an empty piece
    // (as in "a,,b" or after a trailing comma), or one with blanks stops the parse with the usage
    // message.
    for (;;) {
        const auto comma = list.find(',', start);
        // With no comma left, npos as the count takes the rest of the list; otherwise the piece
        // runs up to the comma.
        const std::string_view one = list.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (lines.size() == wiring.lineCount() || !isNameLike(one))
            return refusal(given, wiring);
        lines.emplace_back(one);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    // Fewer lines than the wiring needs are refused in the same words as too many.
    if (lines.size() != wiring.lineCount())
        return refusal(given, wiring);
    // Equal texts are caught here as written; "1" and "01" differ as text and are left to the
    // offset check below.
    if (std::set<std::string>(lines.begin(), lines.end()).size() != lines.size())
        return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: the %2 lines must differ"),
                       {quoted(given), wiring_words::lineCount(wiring.lineCount())});
    // One offset written two ways ("1" and "01"): no need to ask the chip.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            unsigned a = 0;
            unsigned b = 0;
            // Both must read as offsets; a name and an offset of one line, like "GPIO17" and "17",
            // can only be matched by asking the chip, in findLines.
            if (isOffset(lines[i], a) && isOffset(lines[j], b) && a == b)
                return namedTwice(given, a, chip, lines[i], lines[j]);
        }
    }

    // A bare chip name such as gpiochip0 becomes /dev/gpiochip0; anything else not starting with a
    // slash is taken as a label.
    if (isGpioChipName(chip))
        chip = std::string(kDevDir) + chip;
    if (!chip.starts_with('/')) {
        // A label: looked for when the panel binds, as an adapter may come later.
        if (!isNameLike(chip))
            return refusal(given, wiring);
        return PortChoice::gpioLines(std::move(chip), std::move(lines));
    }

    PortSystem::NodeFacts node;
    // Only paths reach here, and they are inspected now, so a wrong path is refused while parsing
    // rather than when binding.
    const int rc = system.inspect(chip, node);
    // A missing /dev/gpiochipN is accepted; any other missing path, such as /dev/foo, is refused
    // at once.
    if (rc == -ENOENT) {
        // /dev/gpiochipN appears when the adapter is plugged in; the panel waits for it.
        if (chip.starts_with(kDevDir) && isGpioChipName(chip.substr(kDevDir.size())))
            return PortChoice::gpioLines(std::move(chip), std::move(lines));
        return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: no such device"), {quoted(given)});
    }
    if (rc < 0)
        return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: %2"),
                       {quoted(given), Message::plain(std::generic_category().message(-rc))});
    // The check goes by the resolved path, so a link to a GPIO chip passes and a link elsewhere
    // does not; a node resolving to /dev/gpiochip2 gives the name gpiochip2.
    const std::string resolvedName = node.resolved.substr(node.resolved.find_last_of('/') + 1);
    if (!node.characterDevice || !node.resolved.starts_with(kDevDir) || !isGpioChipName(resolvedName))
        return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: it is not a GPIO chip "
                                                       "(/dev/gpiochipN)"),
                       {quoted(given)});
    // The choice keeps the path as the user gave it, not the resolved one.
    return PortChoice::gpioLines(std::move(chip), std::move(lines));
}

int openChosenChip(PortSystem &system, const PortChoice &choice, GpioChip &chip)
{
    // By device, the chip's device is the path as chosen and its name the path's last component;
    // by label, every chip is listed and the first with that label is opened.
    if (choice.chipByDevice()) {
        const int fd = system.openGpioChip(choice.device);
        if (fd < 0)
            return fd;
        // Information that cannot be read closes the chip again, so the caller sees only the error
        // and has nothing to close.
        if (const int rc = gpioChipInfo(system, fd, chip); rc < 0) {
            system.close(fd);
            return rc;
        }
        chip.device = choice.device;
        chip.name = choice.device.substr(choice.device.find_last_of('/') + 1);
        return fd;
    }
    std::vector<GpioChip> chips;
    int denied = 0;
    if (const int rc = gpioChips(system, chips, &denied); rc < 0)
        return rc;
    const auto it = std::find_if(chips.begin(), chips.end(),
                                 [&](const GpioChip &c) { return c.label == choice.device; });
    // Either way the caller gets a negative errno like a failed open, so bindGpioLines reports a
    // hidden label as permission denied and an absent one as no chip.
    if (it == chips.end())
        return denied > 0 ? -EACCES : -ENOENT; // a chip we may not look at may be the one
    const int fd = system.openGpioChip(it->device);
    // The chip is filled only when the open succeeds; otherwise the caller gets the open's error.
    if (fd >= 0)
        chip = *it;
    return fd;
}

ChosenLines findLines(PortSystem &system, int chipFd, const GpioChip &chip, const std::vector<std::string> &lines)
{
    ChosenLines found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Checked before each line, so the first line past the capacity is the one reported
        // missing.
        if (found.offsets.full()) { // more lines than a byte has: none of them is driven
            found.missing = lines[i];
            return found;
        }
        unsigned offset = 0;
        // A line that reads as an offset is taken without asking the chip, only checked against
        // its line count: on a chip of 54 lines, "53" passes and "54" is missing.
        if (isOffset(lines[i], offset)) {
            if (offset >= chip.lines) {
                found.missing = lines[i];
                return found;
            }
            found.offsets.push_back(offset);
            continue;
        }
        bool named = false;
        // A name is looked up from offset 0 upward, stopping at the first line whose name matches;
        // lines whose information cannot be read are passed over.
        for (unsigned o = 0; o < chip.lines && !named; ++o) {
            GpioLine line;
            if (gpioLineInfo(system, chipFd, o, line) == 0 && line.name == lines[i]) {
                found.offsets.push_back(o);
                named = true;
            }
        }
        if (!named) {
            found.missing = lines[i];
            return found;
        }
    }
    // Only once every name is an offset: "17" and "GPIO17" are one line.
    found.twice = firstTwice(found.offsets);
    return found;
}

std::optional<Message> gpioLinesNamedTwice(const PortChoice &choice, std::string_view given, PortSystem &system)
{
    // Only GPIO choices are checked, and a chip that cannot be opened or a line not found yields
    // no message here, leaving binding to report it.
    if (choice.kind != PortChoice::Kind::GpioLines)
        return std::nullopt;
    // Lines by offset alone were told apart as they were read.
    unsigned offset = 0;
    // When every line is an offset, parseGpioChoice has already refused equal texts and equal
    // values, so the chip need not be opened.
    if (std::all_of(choice.lines.begin(), choice.lines.end(),
                    [&offset](const std::string &line) { return isOffset(line, offset); }))
        return std::nullopt;
    GpioChip chip;
    const int fd = openChosenChip(system, choice, chip);
    if (fd < 0)
        return std::nullopt;
    const ChosenLines found = findLines(system, fd, chip, choice.lines);
    system.close(fd);
    if (!found.missing.empty() || !found.twice)
        return std::nullopt;
    return namedTwice(given, found.offsets[found.twice->first], chip.name + " [" + chip.label + "]",
                      choice.lines[found.twice->first], choice.lines[found.twice->second]);
}

std::string gpioIdentity(const PortChoice &choice, PortSystem &system)
{
    // Any failure to open the chip or find a line falls back to the choice as given.
    GpioChip chip;
    const int fd = openChosenChip(system, choice, chip);
    if (fd < 0)
        return nameAsGiven(choice);
    ChosenLines found = findLines(system, fd, chip, choice.lines);
    system.close(fd);
    if (!found.missing.empty())
        return nameAsGiven(choice);
    std::sort(found.offsets.begin(), found.offsets.end());
    std::string identity = chip.name + ":";
    for (std::size_t i = 0; i < found.offsets.size(); ++i)
        identity += (i ? "," : "") + std::to_string(found.offsets[i]);
    return identity;
}
