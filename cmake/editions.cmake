# Reads the editions table (src/editions/editions.cmake) and writes each
# row's record, build*/gen/editions/NAME.cpp, which defines `tovra_edition`
# (platform/process.h) for that executable.
#
# After the include:
#   TOVRA_EDITIONS, TOVRA_STUBS, TOVRA_PACKAGERS   the rows by kind, in table order
#   TOVRA_GRAPHICAL_EDITIONS                      rows with the GRAPHICAL flag
#   TOVRA_DRAW_EDITIONS, TOVRA_CODEC_EDITIONS     rows listing draw, codecs
#   TOVRA_CARRIES_<packager>                      the stub a packager carries
#   TOVRA_SUBSYSTEMS_<name>                       a row's subsystems, in order
#   tovra_edition_record(NAME OUT)                the path of a row's record
#   tovra_row_subsystems(OUT NAME [WITHOUT s...])  a row's subsystems, less some

set(TOVRA_EDITION_GEN_DIR ${CMAKE_BINARY_DIR}/gen/editions)
set(TOVRA_EDITIONS "")
set(TOVRA_STUBS "")
set(TOVRA_PACKAGERS "")
set(TOVRA_GRAPHICAL_EDITIONS "")
set(TOVRA_DRAW_EDITIONS "")
set(TOVRA_CODEC_EDITIONS "")

# One row of the table: checks it, writes its record, files it in the lists.
macro(tovra_edition_row name product)
  cmake_parse_arguments(row "" "CARRIES" "FLAGS;SUBSYSTEMS" ${ARGN})
  if(row_UNPARSED_ARGUMENTS OR NOT row_SUBSYSTEMS)
    message(FATAL_ERROR "editions table, ${name}: expected FLAGS, CARRIES and SUBSYSTEMS, "
                        "got ${row_UNPARSED_ARGUMENTS}")
  endif()
  set(row_flag_bits "")
  foreach(flag ${row_FLAGS})
    if(NOT flag MATCHES "^(GRAPHICAL|QUIET_PRESET|BOOT_DOCS|PACKAGER|STUB)$")
      message(FATAL_ERROR "editions table, ${name}: unknown flag ${flag}")
    endif()
    list(APPEND row_flag_bits EDITION_${flag})
  endforeach()
  if(row_flag_bits)
    list(JOIN row_flag_bits " | " row_flag_text)
  else()
    set(row_flag_text 0)
  endif()
  tovra_write_edition_record(${name} ${product} "${row_flag_text}" ${row_SUBSYSTEMS})
  set(TOVRA_SUBSYSTEMS_${name} ${row_SUBSYSTEMS})

  if("PACKAGER" IN_LIST row_FLAGS)
    if(NOT row_CARRIES)
      message(FATAL_ERROR "editions table, ${name}: a packager names the stub it CARRIES")
    endif()
    list(APPEND TOVRA_PACKAGERS ${name})
    set(TOVRA_CARRIES_${name} ${row_CARRIES})
  elseif("STUB" IN_LIST row_FLAGS)
    list(APPEND TOVRA_STUBS ${name})
  else()
    list(APPEND TOVRA_EDITIONS ${name})
  endif()
  if("GRAPHICAL" IN_LIST row_FLAGS)
    list(APPEND TOVRA_GRAPHICAL_EDITIONS ${name})
  endif()
  if("draw" IN_LIST row_SUBSYSTEMS)
    list(APPEND TOVRA_DRAW_EDITIONS ${name})
  endif()
  if("codecs" IN_LIST row_SUBSYSTEMS)
    list(APPEND TOVRA_CODEC_EDITIONS ${name})
  endif()
endmacro()

# The record: the subsystem table and the EditionRecord, and the records
# of the script-only components it lists (SCRIPT_ONLY_COMPONENTS).  Written only when
# its text changes, so a reconfigure rebuilds nothing that did not change.
function(tovra_write_edition_record name product flags)
  set(declare "")
  set(entries "")
  set(include "")
  foreach(s ${ARGN})
    if(s IN_LIST SCRIPT_ONLY_COMPONENTS)
      string(APPEND include "#include \"comp_${s}.h\"\n")
      string(APPEND declare
        "static const Subsystem ${s}_subsystem = {.name = \"${s}\", .component = &comp_${s}_component};\n")
    else()
      string(APPEND declare "extern const Subsystem ${s}_subsystem;\n")
    endif()
    string(APPEND entries "    &${s}_subsystem,\n")
  endforeach()
  file(CONFIGURE OUTPUT ${TOVRA_EDITION_GEN_DIR}/${name}.cpp CONTENT
"// The record of ${name}, written by the build from its row of the
// editions table (src/editions/editions.cmake).
#include \"platform/process.h\"
#include \"ports/subsystem.h\"
${include}
${declare}
static const Subsystem* const subsystems[] = {
${entries}    nullptr,
};

const EditionRecord tovra_edition = {
    \"${name}\",
    \"${product}\",
    ${flags},
    subsystems,
};
" @ONLY)
endfunction()

# The subsystems of an earlier row, in its order, without those named after
# WITHOUT (each must be in the row): a row made from another names only
# what differs.
function(tovra_row_subsystems out name)
  if(NOT DEFINED TOVRA_SUBSYSTEMS_${name})
    message(FATAL_ERROR "editions table: no row ${name} before this one")
  endif()
  cmake_parse_arguments(from "" "" "WITHOUT" ${ARGN})
  set(list ${TOVRA_SUBSYSTEMS_${name}})
  foreach(s ${from_WITHOUT})
    if(NOT s IN_LIST list)
      message(FATAL_ERROR "editions table: ${name} has no subsystem ${s} to leave out")
    endif()
    list(REMOVE_ITEM list ${s})
  endforeach()
  set(${out} ${list} PARENT_SCOPE)
endfunction()

function(tovra_edition_record name out)
  set(${out} ${TOVRA_EDITION_GEN_DIR}/${name}.cpp PARENT_SCOPE)
endfunction()

include(${CMAKE_SOURCE_DIR}/src/editions/editions.cmake)
