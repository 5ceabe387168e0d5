# The core boot block: src/boot/*.r turned into generated C++ by bootgen.
#
# bootgen is a host tool built first; it checks the boot sources (actions
# against actions.def, operators, natives, words and texts, the error
# catalogue against errors.def) and fails the build on a malformed block.
# Its outputs land in build*/gen/, which tovra_core (and every layer above
# it) has on its include path.  The native table joins the natives layer,
# whose routines it lists.

add_executable(bootgen ${CMAKE_SOURCE_DIR}/tools/bootgen/bootgen.cpp)
target_link_libraries(bootgen PRIVATE ZLIB::ZLIB)
target_include_directories(bootgen PRIVATE ${CMAKE_SOURCE_DIR}/tools)

set(TOVRA_GEN_DIR ${CMAKE_BINARY_DIR}/gen)
set(BOOT_DIR ${CMAKE_SOURCE_DIR}/src/boot)

# Sections of the core boot block, in order; a section may span files.
set(BOOT_SECTION_0 ${BOOT_DIR}/actions.r)
set(BOOT_SECTION_1 ${BOOT_DIR}/natives.r)
set(BOOT_SECTION_2 ${BOOT_DIR}/base-core.r ${BOOT_DIR}/base-series.r ${BOOT_DIR}/base-files.r)
set(BOOT_SECTION_3 ${BOOT_DIR}/system.r)
set(BOOT_SECTION_4 ${BOOT_DIR}/words.r)
set(BOOT_SECTION_5 ${BOOT_DIR}/texts.r)
set(BOOT_SECTION_6 ${BOOT_DIR}/init.r)
set(BOOT_SECTION_7 ${BOOT_DIR}/start.r)

set(BOOT_ARGS)
set(BOOT_INPUTS)
foreach(n RANGE 7)
  list(APPEND BOOT_ARGS --section ${n} ${BOOT_SECTION_${n}})
  list(APPEND BOOT_INPUTS ${BOOT_SECTION_${n}})
endforeach()

set(BOOT_OUTPUTS
  ${TOVRA_GEN_DIR}/boot_block.h
  ${TOVRA_GEN_DIR}/boot_consts.h
  ${TOVRA_GEN_DIR}/boot_args.h
  ${TOVRA_GEN_DIR}/boot_errors.def
  ${TOVRA_GEN_DIR}/native_table.cpp)

add_custom_command(
  OUTPUT ${BOOT_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOVRA_GEN_DIR}
  COMMAND bootgen --out ${TOVRA_GEN_DIR}
          --actions-def ${CMAKE_SOURCE_DIR}/src/kernel/actions.def
          --errors-def ${CMAKE_SOURCE_DIR}/src/kernel/errors.def
          ${BOOT_ARGS}
  DEPENDS bootgen ${BOOT_INPUTS}
          ${CMAKE_SOURCE_DIR}/src/kernel/actions.def
          ${CMAKE_SOURCE_DIR}/src/kernel/errors.def
  COMMENT "Generating the core boot block"
  VERBATIM)

# Component scripts (src/boot/comp-NAME.r): each becomes gen/comp_NAME.h,
# included by the edition records that load it.  A component may span files:
# COMPONENT_FILES_NAME lists them in order (the first carries the header, the
# rest go on from it; the script is their text joined in that order).
# The header also holds the component's record (comp_NAME_component);
# COMPONENT_INIT_NAME names its init routine, if it has one.
set(BOOT_COMPONENTS mezz registry getprefs protocols shell graphics draw view viewtop crypt bignum dhdsa rsa fastcgi crypt2 ssl encap decap sound sysport install mysql odbc oracle)
set(COMPONENT_FILES_protocols
  ${BOOT_DIR}/comp-protocols/net-utils.r
  ${BOOT_DIR}/comp-protocols/finger.r
  ${BOOT_DIR}/comp-protocols/http.r
  ${BOOT_DIR}/comp-protocols/mail.r
  ${BOOT_DIR}/comp-protocols/ftp.r
  ${BOOT_DIR}/comp-protocols/imap-nntp.r
  ${BOOT_DIR}/comp-protocols/send.r)
set(COMPONENT_FILES_viewtop
  ${BOOT_DIR}/comp-viewtop/faces.r
  ${BOOT_DIR}/comp-viewtop/cache.r
  ${BOOT_DIR}/comp-viewtop/layout.r
  ${BOOT_DIR}/comp-viewtop/editing.r
  ${BOOT_DIR}/comp-viewtop/feels.r
  ${BOOT_DIR}/comp-viewtop/styles.r
  ${BOOT_DIR}/comp-viewtop/requesters.r
  ${BOOT_DIR}/comp-viewtop/desktop.r)
# Components that are a script only: their subsystem record is their name
# and their component, and each edition's record that lists them holds it
# (cmake/editions.cmake).
set(SCRIPT_ONLY_COMPONENTS mezz getprefs install protocols graphics viewtop)
set(COMPONENT_INIT_shell shell_component_init)
set(COMPONENT_INIT_crypt crypt_component_init)
set(COMPONENT_INIT_dhdsa dhdsa_component_init)
set(COMPONENT_INIT_rsa rsa_component_init)
set(COMPONENT_INIT_fastcgi fastcgi_component_init)
set(COMPONENT_INIT_ssl ssl_component_init)
set(COMPONENT_INIT_sysport sysport_component_init)
set(COMPONENT_INIT_mysql mysql_component_init)
set(COMPONENT_INIT_odbc db_component_init)
set(COMPONENT_INIT_oracle db_component_init)
foreach(comp ${BOOT_COMPONENTS})
  set(comp_init)
  if(DEFINED COMPONENT_INIT_${comp})
    set(comp_init --init ${COMPONENT_INIT_${comp}})
  endif()
  if(NOT DEFINED COMPONENT_FILES_${comp})
    set(COMPONENT_FILES_${comp} ${BOOT_DIR}/comp-${comp}.r)
  endif()
  set(comp_out ${TOVRA_GEN_DIR}/comp_${comp}.h)
  add_custom_command(
    OUTPUT ${comp_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TOVRA_GEN_DIR}
    COMMAND bootgen --component ${comp} ${comp_init} --out ${TOVRA_GEN_DIR} ${COMPONENT_FILES_${comp}}
    DEPENDS bootgen ${COMPONENT_FILES_${comp}}
    COMMENT "Generating the ${comp} component"
    VERBATIM)
  list(APPEND BOOT_OUTPUTS ${comp_out})
endforeach()

add_custom_target(boot_block DEPENDS ${BOOT_OUTPUTS})

target_sources(tovra_natives PRIVATE ${TOVRA_GEN_DIR}/native_table.cpp)
add_dependencies(tovra_core boot_block)
add_dependencies(tovra_graphics boot_block boot_images)

# The boot block and the component scripts as value images: scanned once
# here, by a tool built from the language core itself, so that no start has
# to inflate and scan them.  The images are a library of the natives layer
# (start-up and the component records hand them to the kernel), so every
# program that boots has them.
add_executable(bootimage ${CMAKE_SOURCE_DIR}/tools/bootimage/bootimage.cpp)
target_link_libraries(bootimage PRIVATE tovra_core)
target_include_directories(bootimage PRIVATE ${CMAKE_SOURCE_DIR}/tools)
add_dependencies(bootimage boot_block)
set(BOOT_IMAGE_ARGS)
set(BOOT_IMAGE_INPUTS)
foreach(comp ${BOOT_COMPONENTS})
  list(APPEND BOOT_IMAGE_ARGS --component ${comp} ${COMPONENT_FILES_${comp}})
  list(APPEND BOOT_IMAGE_INPUTS ${COMPONENT_FILES_${comp}})
endforeach()
add_custom_command(
  OUTPUT ${TOVRA_GEN_DIR}/boot_images.cpp ${TOVRA_GEN_DIR}/boot_images.h
  # The tool ends without freeing what it scanned; a sanitizer build must
  # not count that as a leak.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:bootimage> --out ${TOVRA_GEN_DIR} ${BOOT_IMAGE_ARGS}
  DEPENDS bootimage ${BOOT_IMAGE_INPUTS}
  COMMENT "Scanning the boot block and components into images"
  VERBATIM)
add_custom_target(boot_images DEPENDS ${TOVRA_GEN_DIR}/boot_images.cpp ${TOVRA_GEN_DIR}/boot_images.h)
add_library(tovra_boot_images STATIC ${TOVRA_GEN_DIR}/boot_images.cpp)
target_include_directories(tovra_boot_images PRIVATE ${TOVRA_GEN_DIR})
add_dependencies(tovra_boot_images boot_images)
target_link_libraries(tovra_natives PUBLIC tovra_boot_images)
add_dependencies(tovra_natives boot_images)
add_dependencies(tovra_host boot_images)

# The prompt loop needs a real terminal: it is driven through a pty.
find_program(TOVRA_BOOT_PYTHON NAMES python3 REQUIRED)
add_test(NAME boot/prompt_pty
  COMMAND ${TOVRA_BOOT_PYTHON} ${CMAKE_SOURCE_DIR}/tests/boot/prompt_pty.py
          ${CMAKE_BINARY_DIR}/tovra-command)
set_tests_properties(boot/prompt_pty PROPERTIES LABELS script TIMEOUT 120)

# The generator must refuse malformed boot sources.
add_test(NAME boot/bootgen_check
  COMMAND ${TOVRA_BOOT_PYTHON} ${CMAKE_SOURCE_DIR}/tests/boot/bootgen_check.py
          $<TARGET_FILE:bootgen> ${CMAKE_SOURCE_DIR})
set_tests_properties(boot/bootgen_check PROPERTIES LABELS unit TIMEOUT 120)

# Component scripts go in whole (as the image bootimage makes), with the
# routine table their natives name.
add_test(NAME boot/bootgen_component_check
  COMMAND ${TOVRA_BOOT_PYTHON} ${CMAKE_SOURCE_DIR}/tests/boot/bootgen_component_check.py
          $<TARGET_FILE:bootgen> $<TARGET_FILE:bootimage> ${CMAKE_SOURCE_DIR})
set_tests_properties(boot/bootgen_component_check PROPERTIES LABELS unit TIMEOUT 120)
