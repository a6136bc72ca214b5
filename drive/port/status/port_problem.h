// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gpio_chips.h"
#include "kernel_ports.h"
#include "message.h"
#include "wiring.h"

// Everything that can keep the panel from driving its output, or go wrong later; and,
// next to it, the one function that turns it into words.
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
        NoGpioChip,       // no GPIO chip by the chosen device or label (an adapter not plugged in)
        NotGpioChip,      // the chosen device is not (or no longer) a GPIO chip
        NoGpioLine,       // the chip has no line by the offset or name given
        GpioLineTwice,    // one line of the chip given twice, by offset and by name
    };
    // What became of the fall-back to direct port I/O, where it was allowed.
    enum class Direct { NotTried, Unprivileged, Lockdown, Failed, NotAPort };

    Kind kind = Kind::NoSupport;
    std::uint16_t address = 0x378;    // the chosen address, or the chosen device's when known
    bool addressKnown = true;         // false for a device whose port the kernel does not list
    std::string device;               // "/dev/parport0", or what was being read or written
    const char *step = "";            // for StepFailed: "open", "claim", ... (marked for lupdate)
    int error = 0;                    // errno of the failing call, positive
    std::vector<KernelPort> found;    // for NotAtAddress
    std::vector<std::string> holders; // for Held: names registered on the port
    Direct direct = Direct::NotTried;
    int directError = 0;              // for Direct::Failed
    std::int32_t port = 0;            // for Refused
    std::int32_t value = 0;           // for Refused
    bool gpio = false;                // GPIO lines were chosen: other words, other advice
    std::string line;                 // for NoGpioLine, GpioLineTwice: the line as given
    std::string sameLine;             // for GpioLineTwice: the same line as given again
    unsigned offset = 0;              // for GpioLineTwice: the line's offset
    unsigned chipLines = 0;           // for NoGpioLine: how many the chip has
    std::vector<GpioChip> chips;      // GPIO chips there are, when no parallel port is
    Wiring wiring = Wiring::three();  // for Refused and the GPIO chips' advice: what the
                                      // lines take
};

// The one line a user reads about a problem: what happened and what to do, as words for
// the window to give in the user's language.
Message describeMessage(const PortProblem &problem);

// Whether the problem may pass without restarting the panel (the holder lets go, the
// drivers are loaded, the node appears or is given to the user's group), so that binding
// is worth trying again.
bool mayPass(const PortProblem &problem);

// "/dev/parport0 (0x378)", or the device alone when the kernel does not list its port.
std::string deviceWhere(const std::string &device, std::uint16_t address, bool addressKnown);
