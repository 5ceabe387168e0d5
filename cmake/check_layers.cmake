# The layer check, run as part of the build (cmake -P): every quoted
# #include under src/ must name a file of the includer's own layer or a
# lower one.  An include that points upward fails the build here, before
# anything compiles, with the file, the line and the two layers named.
#
# Layers, lowest first (the number is the rank; equal ranks may include each
# other):
#   0 platform                        src/platform
#   1 language core                   src/kernel, src/types
#   2 natives and ports               src/natives, src/ports
#   3 subsystems                      src/net, src/db, src/crypto, src/graphics, src/packager
#   4 host                            src/host
#   5 editions                        src/editions
# Generated headers (build*/gen) belong to the core: the boot block and its
# positions, the error list, the component scripts (which include only the
# kernel).  An include is resolved as the compiler does: beside the
# includer, then src/, then src/kernel/; what is found nowhere there is a
# generated or system header.
#
# Above the core, the directories listed in core_interface.cmake as held to
# the core interface include from the core only kernel/core.h and write none
# of the memory manager's private names; the rest are listed there as not
# yet converted, and a directory in neither list fails the check.
#
# Usage: cmake -DTOVRA_SRC=<src dir> -DTOVRA_STAMP=<stamp file> -P check_layers.cmake

cmake_policy(SET CMP0057 NEW)
set(layer_platform 0)
set(layer_kernel 1)
set(layer_types 1)
set(layer_natives 2)
set(layer_ports 2)
set(layer_net 3)
set(layer_db 3)
set(layer_crypto 3)
set(layer_graphics 3)
set(layer_packager 3)
set(layer_host 4)
set(layer_editions 5)
set(layer_names platform core "natives and ports" subsystems host editions)
include(${CMAKE_CURRENT_LIST_DIR}/core_interface.cmake)
list(JOIN TOVRA_CORE_PRIVATE_NAMES "|" private_names)
set(private_names_regex "(^|[^A-Za-z0-9_])(${private_names})([^A-Za-z0-9_]|$)")
list(JOIN TOVRA_CORE_PAYLOAD_WORDS "|" payload_words)
set(payload_regex "(\\.|->)(${payload_words})([^A-Za-z0-9_]|$)")
# A write to the evaluator's state record `ev` (an assignment, ++ or --):
# above the core it changes through the routines of kernel/eval.h.
set(ev_write_regex "(^|[^A-Za-z0-9_.>])ev\\.[A-Za-z0-9_.]*[ \t]*([-+*/|&^]?=[^=]|\\+\\+|--)|(\\+\\+|--)[ \t]*ev\\.")

# The rank of a file under src/ (by its first directory), or -1.
function(layer_of path out)
  file(RELATIVE_PATH rel "${TOVRA_SRC}" "${path}")
  string(REGEX MATCH "^[^/]+" top "${rel}")
  if(rel MATCHES "^\\.\\./" OR NOT DEFINED layer_${top})
    set(${out} -1 PARENT_SCOPE)
  else()
    set(${out} ${layer_${top}} PARENT_SCOPE)
  endif()
endfunction()

# Whether the file at rel (under src/) is held to the core interface.
function(interface_held rel out)
  string(REGEX MATCH "^[^/]+" top "${rel}")
  list(FIND TOVRA_CORE_INTERFACE_DIRS "${top}" i)
  if(i LESS 0)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Adds to interface_violations each line of file f (outside a // comment)
# that matches regex, saying what it does.
function(refuse_lines f regex what)
  file(RELATIVE_PATH rel "${TOVRA_SRC}" "${f}")
  file(STRINGS "${f}" found REGEX "${regex}")
  foreach(line ${found})
    if(NOT line MATCHES "^[ \t]*//")
      string(STRIP "${line}" line)
      string(APPEND interface_violations "  src/${rel} ${what}: ${line}\n")
    endif()
  endforeach()
  set(interface_violations "${interface_violations}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files "${TOVRA_SRC}/*.cpp" "${TOVRA_SRC}/*.h" "${TOVRA_SRC}/*.def")
set(violations "")
set(interface_violations "")
file(GLOB tops LIST_DIRECTORIES true RELATIVE "${TOVRA_SRC}" "${TOVRA_SRC}/*")
foreach(top ${tops})
  if(NOT IS_DIRECTORY "${TOVRA_SRC}/${top}" OR NOT DEFINED layer_${top})
    continue()
  endif()
  if(layer_${top} LESS 2)
    continue()
  endif()
  list(FIND TOVRA_CORE_INTERFACE_DIRS "${top}" held)
  list(FIND TOVRA_CORE_INTERFACE_PENDING "${top}" pending)
  if((held LESS 0) EQUAL (pending LESS 0))
    string(APPEND interface_violations
           "  src/${top}: listed in neither or both lists of cmake/core_interface.cmake\n")
  endif()
endforeach()
foreach(f ${files})
  layer_of("${f}" from)
  if(from LESS 0)
    file(RELATIVE_PATH rel "${TOVRA_SRC}" "${f}")
    string(APPEND violations "  src/${rel}: a source file outside every layer directory\n")
    continue()
  endif()
  get_filename_component(dir "${f}" DIRECTORY)
  file(RELATIVE_PATH rel "${TOVRA_SRC}" "${f}")
  set(held FALSE)
  if(from GREATER 1)
    interface_held("${rel}" held)
  endif()
  if(held)
    refuse_lines("${f}" "${private_names_regex}" "names a name private to the core")
    refuse_lines("${f}" "${payload_regex}" "reads a payload word, not its accessor")
    refuse_lines("${f}" "${ev_write_regex}" "writes the evaluator's state")
  endif()
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
    set(found "")
    foreach(base "${dir}" "${TOVRA_SRC}" "${TOVRA_SRC}/kernel")
      if(EXISTS "${base}/${inc}")
        get_filename_component(found "${base}/${inc}" REALPATH)
        break()
      endif()
    endforeach()
    if(found STREQUAL "")
      continue()   # generated (core) or a system header
    endif()
    layer_of("${found}" to)
    file(RELATIVE_PATH rel_found "${TOVRA_SRC}" "${found}")
    if(held AND to EQUAL 1 AND NOT rel_found IN_LIST TOVRA_CORE_INTERFACE_HEADERS)
      string(APPEND interface_violations "  src/${rel} includes src/${rel_found}\n")
    endif()
    if(to GREATER from)
      file(RELATIVE_PATH rel "${TOVRA_SRC}" "${f}")
      file(RELATIVE_PATH rel_to "${TOVRA_SRC}" "${found}")
      list(GET layer_names ${from} from_name)
      list(GET layer_names ${to} to_name)
      string(APPEND violations "  src/${rel} (${from_name}) includes src/${rel_to} (${to_name})\n")
    endif()
  endforeach()
endforeach()

if(NOT violations STREQUAL "")
  message(FATAL_ERROR "Includes that point up the layers (platform, core, natives and ports, "
                      "subsystems, host, editions):\n${violations}"
                      "Move the declaration down, or reach the upper layer through the hooks "
                      "record (src/kernel/hooks.h) or a subsystem record (src/ports/subsystem.h).")
endif()
if(NOT interface_violations STREQUAL "")
  message(FATAL_ERROR "Code above the core reaching past the core interface (kernel/core.h):\n"
                      "${interface_violations}"
                      "Include kernel/core.h and use its accessors and routines, or list the "
                      "directory as not yet converted in cmake/core_interface.cmake.")
endif()
if(TOVRA_STAMP)
  file(TOUCH "${TOVRA_STAMP}")
endif()
