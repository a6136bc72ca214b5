# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The proof on a real kernel parallel-port driver: Debian's kernel in an emulated PC
# (no KVM needed), its parport_pc and ppdev drivers, the panel run by an unprivileged
# user in group lp, and a root sampler reading the data registers of its three ports back.
set(KERNEL_PORT_DIR ${CMAKE_CURRENT_SOURCE_DIR}/kernel_port)

# Helpers that run inside the guest, from the host's build tree shared read-only.
foreach(helper sampler writer)
    add_executable(kernel_port_${helper} ${KERNEL_PORT_DIR}/${helper}.cpp)
    set_target_properties(kernel_port_${helper} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endforeach()

add_test(NAME kernel_port
    COMMAND bash ${KERNEL_PORT_DIR}/run.sh
        --work ${CMAKE_CURRENT_BINARY_DIR}/kernel_port
        --sampler $<TARGET_FILE:kernel_port_sampler>
        --writer $<TARGET_FILE:kernel_port_writer>
        --program $<TARGET_FILE:varelto>)
# The guest itself is cut off well before this (run.sh); this catches the rest.
set_tests_properties(kernel_port PROPERTIES LABELS system TIMEOUT 600)
