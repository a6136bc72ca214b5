# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The built program from a shell: options, exit statuses, signals, one panel per port.
if(TARGET varelto)
    add_test(NAME command_line
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/command_line/run.sh $<TARGET_FILE:varelto>)
    set_tests_properties(command_line PROPERTIES LABELS system TIMEOUT 180)
endif()
