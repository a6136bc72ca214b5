# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The built panel in a real X window (Xvfb under Openbox), driven with keys and clicks and
# judged from outside by window properties and screenshots.  Each run keeps its
# screenshots and logs in <build>/test-artifacts/window/<run>/ (and .../latest).
if(TARGET varelto)
    # The desktop's notification service, stood in for on a private session bus.
    add_executable(notification_recorder window_acceptance/notification_recorder.cpp)
    target_link_libraries(notification_recorder PRIVATE Qt6::DBus)
    add_test(NAME window_acceptance
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window_acceptance/run.sh
                $<TARGET_FILE:varelto> ${CMAKE_BINARY_DIR}/test-artifacts/window
                $<TARGET_FILE:notification_recorder>)
    # The step counts compare equal watches; other tests running beside it would only
    # add noise, so it runs alone.  About a minute; the timeout bounds a hung X tool.
    set_tests_properties(window_acceptance PROPERTIES
        LABELS system
        TIMEOUT 300
        RUN_SERIAL TRUE)
endif()
