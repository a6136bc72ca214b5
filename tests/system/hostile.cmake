# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Hostile starts of the built program under a private X server: closed descriptors,
# broken pipes, a process limit, hostile Qt settings, an X server that dies or stops,
# signals.  Each run's summary lands in <build>/test-artifacts/hostile/summary.txt.
if(TARGET varelto)
    # The port the hostile starts watch: a file that plays a ppdev device and records
    # every byte written to it, loaded into the panel with LD_PRELOAD.
    add_library(recording_port MODULE hostile/recording_port.cpp)
    target_link_libraries(recording_port PRIVATE ${CMAKE_DL_LIBS})
    # Another user's moves against the one-panel-per-port socket.
    add_executable(hostile_neighbour hostile/neighbour.cpp)
    add_test(NAME hostile
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/hostile/run.sh
                $<TARGET_FILE:varelto> ${CMAKE_BINARY_DIR}/test-artifacts/hostile
                $<TARGET_FILE:recording_port> $<TARGET_FILE:hostile_neighbour>)
    # About half a minute; the timeout bounds a hung X tool.  It kills and stops its own X
    # server and watches the window, so it runs alone.
    set_tests_properties(hostile PROPERTIES LABELS system TIMEOUT 240 RUN_SERIAL TRUE)
endif()
