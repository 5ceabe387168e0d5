Tovra [Title: "External libraries: libc and libm"]

libc: make library! %libc.so.6
libm: make library! %libm.so.6
show type? libc ;== library!
show first libc ;== %libc.so.6
show libc = libc ;== true
show same? libc libm ;== false

strlen: make routine! [s [char*] return: [int]] libc "strlen"
abs: make routine! [n [int] return: [int]] libc "abs"
labs: make routine! [n [long] return: [long]] libc "labs"
sqrt: make routine! [x [double] return: [double]] libm "sqrt"
sqrtf: make routine! [x [float] return: [float]] libm "sqrtf"
pow: make routine! [x [double] y [double] return: [double]] libm "pow"
toupper: make routine! [c [int] return: [int]] libc "toupper"
strchr: make routine! [s [char*] c [int] return: [char*]] libc "strchr"
getenv: make routine! [name [string!] return: [char*]] libc "getenv"

; A string argument passes its text from the head, whatever its position;
; an integer for a double becomes a decimal, a decimal for an int is cut.
run-table "calls" [
    [strlen "hello"] 5
    [strlen skip "hello" 2] 5
    [strlen ""] 0
    [strlen #{616263}] 3
    [strlen %a/b] 3
    [abs -42] 42
    [abs 2.9] 2
    [abs -2.9] 2
    [abs 3000000000.0] [error math/overflow]
    [labs -7] 7
    [sqrt 16] 4.0
    [sqrt 2.25] 1.5
    [sqrtf 6.25] 2.5
    [pow 2 10] 1024.0
    [toupper 97] 65
    [strchr "key=value" 61] "=value"
    [strchr "key" 61] ""
    [getenv "TOVRA_NO_SUCH_VARIABLE"] ""
    [strlen 5] [error script/expect-set]
    [abs "x"] [error script/expect-set]
    [sqrt 'x] [error script/expect-set]
]
;== calls 21 cases

; snprintf writes into a buffer the script made: an out-parameter.
snprintf: make routine! [
    buf [char*] size [int] fmt [char*] a [int] b [char*] return: [int]
] libc "snprintf"
buf: head insert/dup make string! 32 "." 31
show snprintf buf 32 "%d-%s!" 42 "abc" ;== 7
show copy/part buf 8 ;== "42-abc!^@"
; The size is respected: nothing is written past it.
buf: head insert/dup make string! 16 "." 15
show snprintf buf 4 "%d" 123456 "" ;== 6
show buf ;== "123^@..........."

; qsort with a comparator callback: the elements come in as structs.
cmp: func [a b] [a/v - b/v]
qsort: make routine! [
    base [binary!] n [int] size [int]
    compare [callback [struct! [v [int]] struct! [v [int]] return: [int]]]
] libc "qsort"
data: #{05000000FEFFFFFF0300000002000000}
qsort data 4 4 :cmp
show data ;== #{FEFFFFFF020000000300000005000000}
; The comparator can be a different function at each call.
qsort data 4 4 func [a b] [b/v - a/v]
show data ;== #{050000000300000002000000FEFFFFFF}

; Errors of making and calling.
long-name: head insert/dup copy %no-such- "x" 100
e: disarm try [make library! long-name]
show e/id ;== cannot-open
show e/arg1 = join copy/part to string! long-name 89 " as library" ;== true
show error-of [make routine! [return: [int]] libc "no_such_function_here"] ;== access/cannot-open
show error-of [make routine! [return: [int]] 5 "abs"] ;== script/invalid-arg
show error-of [make routine! [a [int64]] libc "abs"] ;== script/invalid-arg
show error-of [make routine! [a [int] return: [int]] libc 'abs] ;== script/invalid-arg
show error-of [make library! 5] ;== script/expect-set
show error-of [second libc] ;== script/cannot-use

; After free, the library and its routines are refused.
keep-abs: :abs
free libc
show error-of [abs -1] ;== access/not-open-lib
show error-of [keep-abs -1] ;== access/not-open-lib
show error-of [first libc] ;== access/not-open-lib
show error-of [make routine! [return: [int]] libc "abs"] ;== access/not-open
; Freeing twice is harmless; the other library still works.
free libc
show sqrt 9 ;== 3.0
show type? load/library %libm.so.6 ;== library!
