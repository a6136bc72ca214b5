// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wiring.h"

#include "wirings.h"

// The wirings are constants: one whose facts do not hold together is not built at all.
static_assert(Wiring::three().consistent());

namespace {

constexpr bool allConsistent()
{
    for (const Wiring &wiring : wirings::kAll)
        if (!wiring.consistent())
            return false;
    return true;
}

} // namespace

static_assert(allConsistent());
