Tovra [Title: "Callbacks: quit inside a callback ends the script once C returns"]
;; exit: 3

lib-file: get-env "TOVRA_FFI_TESTLIB"
if none? lib-file [print "no test library" quit/return 77]
lib: make library! to-tovra-file lib-file
count-until-zero: make routine! [f [callback [int return: [int]]] return: [int]] lib "count_until_zero"
calls: 0
count-until-zero func [i] [calls: calls + 1 print ["call" i] if i = 2 [quit/return 3] 1]
print "not reached"
;== call 0
;== call 1
;== call 2
