// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpio_binding.h"

#include <cerrno>

#include "gpio_choice.h"
#include "gpio_lines_output.h"

namespace {

// "gpiochip0 [pinctrl-bcm2835] lines 17, 27, 22"
std::string linesWhere(const GpioChip &chip, const GpioOffsets &offsets)
{
    // Offsets keep the order the lines were given in, not sorted; the separator goes before each
    // offset but the first, so a single offset gives no comma.
    std::string where = chip.name + " [" + chip.label + "] lines ";
    for (std::size_t i = 0; i < offsets.size(); ++i)
        where += (i ? ", " : "") + std::to_string(offsets[i]);
    return where;
}

// Who uses the chosen lines, as line information names them.
std::vector<std::string> consumersOf(PortSystem &system, int chipFd, const GpioOffsets &offsets)
{
    std::vector<std::string> names;
    for (const unsigned offset : offsets) {
        GpioLine line;
        if (gpioLineInfo(system, chipFd, offset, line) == 0 && line.used) {
            std::string who = line.consumer.empty() ? "?" : line.consumer;
            who += " (line " + std::to_string(offset) + ")";
            names.push_back(std::move(who));
        }
    }
    return names;
}

// `error` is a negative errno as the open returns it, hence the negation; any error of no listed
// kind keeps its number for the status line, as a failure to open.
void openFailed(PortProblem &problem, int error)
{
    switch (-error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        problem.kind = PortProblem::Kind::NoGpioChip;
        break;
    case EACCES:
    case EPERM:
        problem.kind = PortProblem::Kind::PermissionDenied;
        break;
    case EMEDIUMTYPE:
        problem.kind = PortProblem::Kind::NotGpioChip;
        break;
    default:
        problem.kind = PortProblem::Kind::StepFailed;
        problem.step = QT_TRANSLATE_NOOP("PortStatus", "open");
        problem.error = -error;
        break;
    }
}

} // namespace

Binding bindGpioLines(PortSystem &system, const PortChoice &choice, const Wiring &wiring)
{
    // The device starts as the chosen path or label and is replaced by the chip's name and label
    // once the chip opens.
    PortProblem problem;
    problem.gpio = true;
    problem.wiring = wiring;
    problem.device = choice.device;

    GpioChip chip;
    const int chipFd = openChosenChip(system, choice, chip);
    // openChosenChip closes the chip itself when reading its information fails, so a negative
    // result leaves nothing here to close.
    if (chipFd < 0) {
        openFailed(problem, chipFd);
        return simulatedBinding(problem);
    }
    problem.device = chip.name + " [" + chip.label + "]";

    const ChosenLines lines = findLines(system, chipFd, chip, choice.lines);
    // Any line not found, by offset or by name, makes the whole choice simulated; the chip's line
    // count is kept in the problem beside the missing name.
    if (!lines.missing.empty()) {
        system.close(chipFd);
        problem.kind = PortProblem::Kind::NoGpioLine;
        problem.line = lines.missing;
        problem.chipLines = chip.lines;
        return simulatedBinding(problem);
    }
    // The kernel refuses a line asked for twice as if another had it: said here instead,
    // and for good, as no wait will change it.
    if (lines.twice) {
        system.close(chipFd);
        problem.kind = PortProblem::Kind::GpioLineTwice;
        // The indexes of `twice` point into the given lines, which line up one for one with the
        // offsets, so the problem names both spellings as written and the offset they share.
        problem.line = choice.lines[lines.twice->first];
        problem.sameLine = choice.lines[lines.twice->second];
        problem.offset = lines.offsets[lines.twice->first];
        return simulatedBinding(problem);
    }

    // On any failure of the request the chip is closed before returning; on success both
    // descriptors go to the output.
    const int requestFd = requestGpioLines(system, chipFd, lines.offsets);
    if (requestFd < 0) {
        // EBUSY means another consumer holds a line; its holders are read through the chip
        // descriptor, which is why the close comes after this branch.
        if (requestFd == -EBUSY) {
            problem.kind = PortProblem::Kind::Held;
            problem.holders = consumersOf(system, chipFd, lines.offsets);
        } else if (requestFd == -EACCES || requestFd == -EPERM) {
            problem.kind = PortProblem::Kind::PermissionDenied;
        } else {
            problem.kind = PortProblem::Kind::StepFailed;
            problem.step = QT_TRANSLATE_NOOP("PortStatus", "request the lines of");
            problem.error = -requestFd;
        }
        system.close(chipFd);
        return simulatedBinding(problem);
    }

    std::string where = linesWhere(chip, lines.offsets);
    // The where text is passed to the message first and only then moved into the binding as the
    // status's where.
    Message line(QT_TRANSLATE_NOOP("PortStatus", "Driving %1"), {Message::plain(where)});
    return drivingBinding(gpioLinesOutput(system, chipFd, lines.offsets, requestFd), std::move(where),
                          std::move(line));
}
