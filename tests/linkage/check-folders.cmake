# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the folder tree and the targets disagree: a source of a logic library lies in a
# widgets/ folder, a source of a widget target lies outside its subsystem's widgets/ folder,
# or a file in a widgets/ folder of SRC belongs to no widget target. LOGIC and WIDGETS are
# source paths separated by "|"; sources outside SRC (what the build generates) are not
# looked at. A list left empty fails too, so a check that reads nothing never passes.
cmake_minimum_required(VERSION 3.16)

# The paths of `list` inside SRC, relative to it.
function(relative_to_src out list)
  set(result "")
  foreach(path ${list})
    string(FIND "${path}" "${SRC}/" at)
    if(at EQUAL 0)
      string(LENGTH "${SRC}/" prefix)
      string(SUBSTRING "${path}" ${prefix} -1 relative)
      list(APPEND result "${relative}")
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" logic "${LOGIC}")
string(REPLACE "|" ";" widgets "${WIDGETS}")
relative_to_src(logic "${logic}")
relative_to_src(widgets "${widgets}")
if(NOT logic OR NOT widgets)
  message(FATAL_ERROR "no sources under ${SRC} to check; the check reads the wrong thing")
endif()

set(misplaced "")
foreach(source ${logic})
  if(source MATCHES "(^|/)widgets/")
    list(APPEND misplaced "logic library source in a widgets folder: ${source}")
  endif()
endforeach()
foreach(source ${widgets})
  if(NOT source MATCHES "^[^/]+/widgets/[^/]+$")
    list(APPEND misplaced "widget source outside its subsystem's widgets folder: ${source}")
  endif()
endforeach()
file(GLOB_RECURSE in_widget_folders RELATIVE "${SRC}" "${SRC}/*/widgets/*")
foreach(file ${in_widget_folders})
  if(NOT file IN_LIST widgets)
    list(APPEND misplaced "file in a widgets folder but in no widget target: ${file}")
  endif()
endforeach()

if(misplaced)
  string(REPLACE ";" "\n" misplaced "${misplaced}")
  message(FATAL_ERROR "${misplaced}")
endif()
list(LENGTH logic logic_count)
list(LENGTH widgets widget_count)
message(STATUS "${logic_count} logic sources outside widgets folders, ${widget_count} widget sources inside")
