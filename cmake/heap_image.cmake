# The booted-heap image step, run on each executable right after it is
# linked (cmake -P): the executable boots its edition's part, writes the
# heap it built, and the image goes into that same file as a section the
# loader does not map (kernel/heap_image.h), starting on a page of the file
# so that the image's series data can be used where it lies.  A boot
# script is compiled into the executable, so changing one relinks it and
# this runs again.
#
# Usage: cmake -DTOVRA_EXE=<executable> -DTOVRA_OBJCOPY=<objcopy> -P heap_image.cmake

set(image ${TOVRA_EXE}.heap)
set(with_image ${TOVRA_EXE}.with-heap)
file(REMOVE ${image} ${with_image})
# Nothing of the host may reach the edition's part; leaks are not checked
# in a process that stops half-way on purpose.
execute_process(
  COMMAND env -u DISPLAY TOVRA_WRITE_HEAP_IMAGE=${image} ASAN_OPTIONS=detect_leaks=0 ${TOVRA_EXE}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${image})
  message(FATAL_ERROR "${TOVRA_EXE}: writing the booted-heap image failed (${rc})")
endif()
# objcopy aligns a section it adds only in a second pass.
execute_process(
  COMMAND ${TOVRA_OBJCOPY} --add-section .tovra_heap=${image}
          --set-section-flags .tovra_heap=readonly,contents ${TOVRA_EXE} ${with_image}
  RESULT_VARIABLE rc)
if(rc EQUAL 0)
  execute_process(
    COMMAND ${TOVRA_OBJCOPY} --set-section-alignment .tovra_heap=4096 ${with_image}
    RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOVRA_EXE}: adding the booted-heap image failed (${rc})")
endif()
file(RENAME ${with_image} ${TOVRA_EXE})
file(REMOVE ${image})
