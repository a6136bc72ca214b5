# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Every text the panel adds has its Spanish words: lupdate reads the sources again into a
# copy of the Spanish .ts; a message it marks unfinished (new, or changed in the code) or
# vanished (gone from the code) means the .ts in the repository is behind the code.
#
#   cmake -DLUPDATE=... -DTS=.../varelto_es.ts -DSOURCES=.../translated-sources.lst
#         -DWORK=<folder> -P translations_complete.cmake
get_filename_component(name ${TS} NAME)
file(MAKE_DIRECTORY ${WORK})
configure_file(${TS} ${WORK}/${name} COPYONLY)
execute_process(
    COMMAND ${LUPDATE} -locations none -no-obsolete @${SOURCES} -ts ${WORK}/${name}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${status}): ${out}${err}")
endif()
file(READ ${WORK}/${name} updated)
file(READ ${TS} committed)
string(REGEX MATCHALL "<source>[^<]*</source>[^<]*(<[^t][^>]*>[^<]*</[^>]*>[^<]*)*<translation type=\"unfinished\"" unfinished "${updated}")
if(unfinished)
    string(REGEX REPLACE "<translation type=\"unfinished\"" "" unfinished "${unfinished}")
    string(REPLACE ";" "\n" unfinished "${unfinished}")
    message(FATAL_ERROR "texts without Spanish words in ${name} (ninja update_translations, then translate):\n${unfinished}")
endif()
if(NOT updated STREQUAL committed)
    message(FATAL_ERROR "${name} differs from what the code says: texts gone from the code, "
        "or the file not written by lupdate; run ninja update_translations")
endif()
message(STATUS "${name}: every text translated")
