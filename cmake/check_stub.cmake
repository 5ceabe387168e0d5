# The stub check, run on each stub before a packager takes it in (cmake -P):
# the packager patches the first "$$ENCAP$$" it finds, so a stub must hold
# exactly one, the header record's; a second copy (a literal in the code,
# a duplicated record) would leave the header unpatched.
#
# Usage: cmake -DTOVRA_STUB=<stub file> -P check_stub.cmake

file(STRINGS "${TOVRA_STUB}" found REGEX "\\$\\$ENCAP\\$\\$")
set(count 0)
foreach(s ${found})
  string(REGEX MATCHALL "\\$\\$ENCAP\\$\\$" hits "${s}")
  list(LENGTH hits n)
  math(EXPR count "${count} + ${n}")
endforeach()
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${TOVRA_STUB}: the encap marker is there ${count} times, not once")
endif()
