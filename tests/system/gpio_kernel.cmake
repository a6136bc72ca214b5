# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The proof on the kernel's own GPIO drivers: the kernel-port proof's emulated PC, with a
# CP2112 USB GPIO adapter modelled on the host and handed over usbredir, bound there by
# hid-cp2112; the panel run by an unprivileged user in the devices' group, judged from
# the adapter's own record of its lines.
set(GPIO_KERNEL_DIR ${CMAKE_CURRENT_SOURCE_DIR}/gpio_kernel)

find_package(PkgConfig)
if(PkgConfig_FOUND)
    pkg_check_modules(USBREDIRPARSER IMPORTED_TARGET libusbredirparser-0.5)
endif()
if(NOT USBREDIRPARSER_FOUND)
    message(STATUS "gpio_kernel: libusbredirparser-dev not found (scripts/packages-test/gpio-kernel.txt); test not built")
    return()
endif()

# On the host: the adapter.  In the guest, from the host's build tree shared read-only:
# the stand-in for the panel.
add_executable(gpio_kernel_adapter ${GPIO_KERNEL_DIR}/adapter.cpp)
target_link_libraries(gpio_kernel_adapter PRIVATE PkgConfig::USBREDIRPARSER)
add_executable(gpio_kernel_stepper ${GPIO_KERNEL_DIR}/stepper.cpp)
foreach(helper gpio_kernel_adapter gpio_kernel_stepper)
    set_target_properties(${helper} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endforeach()

add_test(NAME gpio_kernel
    COMMAND bash ${GPIO_KERNEL_DIR}/run.sh
        --work ${CMAKE_CURRENT_BINARY_DIR}/gpio_kernel
        --adapter $<TARGET_FILE:gpio_kernel_adapter>
        --stepper $<TARGET_FILE:gpio_kernel_stepper>
        --program $<TARGET_FILE:varelto>)
# The guest itself is cut off well before this (run.sh); this catches the rest.  The
# panel drives GPIO lines, so its cases may not be skipped.
set_tests_properties(gpio_kernel PROPERTIES LABELS system TIMEOUT 480
    ENVIRONMENT GPIO_KERNEL_REQUIRE_PANEL=1)

# Figures only (cmake --build build --target gpio_kernel_bench): the stand-in's steps
# through the emulated adapter, timed; about a minute.
add_custom_target(gpio_kernel_bench
    COMMAND bash ${GPIO_KERNEL_DIR}/run.sh --bench
        --work ${CMAKE_CURRENT_BINARY_DIR}/gpio_kernel_bench
        --adapter $<TARGET_FILE:gpio_kernel_adapter>
        --stepper $<TARGET_FILE:gpio_kernel_stepper>
    DEPENDS gpio_kernel_adapter gpio_kernel_stepper
    USES_TERMINAL)
