# Registers the tests of one GoogleTest program when CTest starts, one CTest
# test per GoogleTest test.  Unlike gtest_discover_tests, a program that is
# missing or cannot even list its tests becomes one failing test of its own
# instead of stopping the whole CTest run.
#
# Expects TOVRA_GTEST_EXE, TOVRA_GTEST_PREFIX and TOVRA_GTEST_LABEL.

set(exe "${TOVRA_GTEST_EXE}")
set(prefix "${TOVRA_GTEST_PREFIX}")

if(NOT EXISTS "${exe}")
  add_test("${prefix}not-built" "${exe}")
  set_tests_properties("${prefix}not-built" PROPERTIES LABELS "${TOVRA_GTEST_LABEL}")
  return()
endif()

execute_process(COMMAND "${exe}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  add_test("${prefix}list-tests" "${exe}" --gtest_list_tests)
  set_tests_properties("${prefix}list-tests" PROPERTIES LABELS "${TOVRA_GTEST_LABEL}")
  return()
endif()

string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(suite AND line MATCHES "^  ([^ #]+)")
    set(name "${CMAKE_MATCH_1}")
    if(suite MATCHES "(^|/)DISABLED_" OR name MATCHES "^DISABLED_")
      continue()
    endif()
    set(test "${prefix}${suite}.${name}")
    add_test("${test}" "${exe}" "--gtest_filter=${suite}.${name}")
    set_tests_properties("${test}" PROPERTIES LABELS "${TOVRA_GTEST_LABEL}" TIMEOUT 600)
  endif()
endforeach()
