# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The panel in a Wayland session (Weston headless, with XWayland) and with no display at
# all.  The helper watches the X display for what a window asks before it is mapped.
if(TARGET varelto)
    add_executable(x_map_watch display/x_map_watch.cpp)
    target_link_libraries(x_map_watch PRIVATE ${XCB_LIBRARY})
    target_include_directories(x_map_watch PRIVATE ${XCB_INCLUDE_DIR})
    set_target_properties(x_map_watch PROPERTIES AUTOMOC OFF)
    add_test(NAME display
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/display/run.sh
                $<TARGET_FILE:varelto> $<TARGET_FILE:x_map_watch>)
    set_tests_properties(display PROPERTIES LABELS system TIMEOUT 180)
endif()
