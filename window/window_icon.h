// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>

namespace window_icon {

// The panel's icon, 32 x 32 and 16 x 16.
QIcon make();

} // namespace window_icon
