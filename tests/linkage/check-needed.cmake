# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the probe program PROBE needs a shared library whose name contains one of
# FORBIDDEN (names separated by commas), or when its needs cannot be read at all, so a
# broken check never passes.
execute_process(COMMAND ${OBJDUMP} -p ${PROBE}
                OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read the needed libraries of ${PROBE}")
endif()
string(REGEX MATCHALL "NEEDED[ \t]+[^\n]+" needed "${headers}")
if(NOT needed MATCHES "Qt6Core")
  message(FATAL_ERROR "${PROBE} does not even need Qt Core; the check reads the wrong thing:\n${needed}")
endif()
string(REPLACE "," ";" forbidden "${FORBIDDEN}")
foreach(library ${forbidden})
  if(needed MATCHES "lib${library}")
    message(FATAL_ERROR "${PROBE} needs lib${library}:\n${needed}")
  endif()
endforeach()
message(STATUS "${PROBE} needs:\n${needed}")
