# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Read by cpack as it starts (CPACK_PROJECT_CONFIG_FILE).  CPack dates every file and
# archive member of the package at SOURCE_DATE_EPOCH.  Unless the caller set it, that is
# the time of the last commit, or, outside a git checkout (a source archive), the date
# of the newest changelog entry, as dpkg-parsechangelog gives it.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git -C "${CPACK_VARELTO_SOURCE_DIR}" log -1 --format=%ct
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
        file(STRINGS "${CPACK_VARELTO_CHANGELOG}" trailer REGEX "^ -- " LIMIT_COUNT 1)
        string(REGEX REPLACE "^.*>  " "" date "${trailer}")
        execute_process(COMMAND date -u -d "${date}" +%s
            OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
