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
