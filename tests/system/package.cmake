# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The Debian package, end to end: CPack builds it, desktop-file-validate and appstreamcli
# accept its files, apt installs it, the installed program shows its window on a private
# X server and closes, apt removes it and nothing of it is left.  It installs a package on
# this machine, so it runs as root only (skipped otherwise) and always removes it again.
# Its work files (the .deb, the logs) stay in package-test/ of this build directory.
add_test(NAME package_install
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package/package_test.sh
            ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/package-test)
# TIMEOUT stays above the script's own bounds (lock 200 s, cpack 180 s, apt 2 x 240 s,
# program 40 s), so the script always gets to purge before CTest would kill it.
set_tests_properties(package_install PROPERTIES
    LABELS system
    TIMEOUT 1200
    SKIP_RETURN_CODE 77
    RESOURCE_LOCK varelto_installed_package)

# The package is reproducible: the last commit, built here and again from a checkout in
# another place (only what the package holds), gives the same .deb byte for byte.  Half
# a minute on two cores; its trees stay in package-reproducible/.
if(CMAKE_BUILD_TYPE)
    set(reproducible_build_type ${CMAKE_BUILD_TYPE})
else()
    set(reproducible_build_type RelWithDebInfo)
endif()
add_test(NAME package_reproducible
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package/reproducible_test.sh
            ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/package-reproducible
            ${reproducible_build_type} ${CMAKE_BINARY_DIR})
set_tests_properties(package_reproducible PROPERTIES
    LABELS system
    TIMEOUT 900
    SKIP_RETURN_CODE 77)

# Every file of the sources says who holds its copyright and under which licence, in
# its own SPDX header or in .reuse/dep5, and LICENSES/ holds each licence named
# (REUSE, as Debian's reuse tool checks it).
add_test(NAME reuse_lint
    COMMAND sh -c [[command -v reuse >/dev/null ||
                   { echo "reuse is missing: run scripts/setup scripts/packages-test/package.txt"; exit 1; }
                   exec reuse --root "$1" lint]] sh ${PROJECT_SOURCE_DIR})
# A few seconds; the time-out bounds a hung tool.
set_tests_properties(reuse_lint PROPERTIES LABELS system TIMEOUT 120)
