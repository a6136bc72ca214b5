# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The built program from a shell: options, exit statuses, signals, one panel per port.
if(TARGET varelto)
    # The signal rows run on the recording port (hostile.cmake builds it).
    add_test(NAME command_line
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/command_line/run.sh $<TARGET_FILE:varelto>
                $<TARGET_FILE:recording_port>)
    # Some ten seconds with no display and no real port: the unit run takes it too, as it
    # alone sees, without a display, a signal left unhandled, the exit asked for not left
    # on the port, or the one-panel check skipped.  Not in the sanitizer builds, whose
    # reports on standard error the script would take for the program's.
    if(VARELTO_SANITIZE OR VARELTO_TSAN)
        set(command_line_labels system)
    else()
        set(command_line_labels "system;unit")
        add_dependencies(unit_tests varelto recording_port)
    endif()
    set_tests_properties(command_line PROPERTIES LABELS "${command_line_labels}" TIMEOUT 180)
endif()
