# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Run by cpack on each package it made, before copying it out (CPACK_POST_BUILD_SCRIPTS).
# A .deb is an ar archive of debian-binary, control.tar.* and data.tar.*.  CPack gives
# each member the mode of its temporary file, which follows the builder's umask;
# dpkg-deb writes 100644 for every member, and so does this, so that the package does
# not depend on who built it.
# An ar member header is 60 bytes: name 16, date 12, owner 6, group 6, mode 8 (octal,
# space-padded), size 10 (decimal), then "`\n"; members start at even offsets.
set(mode_field "100644  ")
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT deb MATCHES "\\.deb$")
        continue()
    endif()
    file(READ "${deb}" magic LIMIT 8)
    if(NOT magic STREQUAL "!<arch>\n")
        message(FATAL_ERROR "cpack_packed: ${deb} is not an ar archive")
    endif()
    file(SIZE "${deb}" total)
    set(offset 8)
    while(offset LESS total)
        file(READ "${deb}" header OFFSET ${offset} LIMIT 60)
        string(SUBSTRING "${header}" 40 8 mode)
        string(SUBSTRING "${header}" 48 10 size)
        string(SUBSTRING "${header}" 58 2 end)
        string(STRIP "${size}" size)
        if(NOT end STREQUAL "`\n" OR NOT size MATCHES "^[0-9]+$")
            message(FATAL_ERROR "cpack_packed: no ar member header at byte ${offset} of ${deb}")
        endif()
        if(NOT mode STREQUAL mode_field)
            math(EXPR at "${offset} + 40")
            execute_process(
                COMMAND sh -c [[printf '%s' "$1" | dd of="$2" bs=1 seek="$3" conv=notrunc status=none]]
                        sh "${mode_field}" "${deb}" ${at}
                COMMAND_ERROR_IS_FATAL ANY)
        endif()
        math(EXPR offset "${offset} + 60 + ${size} + ${size} % 2")
    endwhile()
endforeach()
