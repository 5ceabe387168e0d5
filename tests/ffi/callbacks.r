Tovra [Title: "Callbacks: script functions called from C"]

lib-file: get-env "TOVRA_FFI_TESTLIB"
if none? lib-file [print "no test library" quit/return 77]
lib: make library! to-tovra-file lib-file

; Each routine below takes one callback slot of the 16 the process has.
apply-int: make routine! [f [callback [int int return: [int]]] a [int] b [int] return: [int]] lib "apply_int"
apply-double: make routine! [f [callback [double return: [double]]] x [double] return: [double]] lib "apply_double"
apply-float: make routine! [f [callback [float return: [float]]] x [float] return: [float]] lib "apply_float"
apply-text: make routine! [f [callback [char* int return: [int]]] s [char*] n [int] return: [int]] lib "apply_text"
apply-mixed: make routine! [f [callback [char short long float return: [int]]] k [int] return: [int]] lib "apply_mixed"
apply-void: make routine! [f [callback [int]] n [int]] lib "apply_void"
return-text: make routine! [f [callback [int return: [char*]]] n [int] return: [char*]] lib "return_text"
count-until-zero: make routine! [f [callback [int return: [int]]] return: [int]] lib "count_until_zero"
struct-cb: make routine! [f [callback [struct* [a [int] b [int]] return: [int]]] a [int] b [int] return: [int]] lib "struct_cb"
call-on-thread: make routine! [f [callback [int return: [int]]] x [int] return: [int]] lib "call_on_thread"

run-table "conversions" [
    [apply-int func [a b] [a * 10 + b] 4 2] 42
    [apply-int func [a b] ["not an integer"] 4 2] 0
    [apply-int func [a b] [2.5] 4 2] 0
    [apply-int :add 4 2] 6
    [apply-double func [x] [x / 4] 10] 2.5
    [apply-double func [x] [1] 10] 0.0
    [apply-float func [x] [x * 2] 1.25] 2.5
    [apply-text func [s n] [(length? s) * 100 + n] "abc" 7] 307
    [apply-text func [s n] [either s = "" [1] [2]] none 0] 1
    [apply-mixed func [c s l f] [either all [c = #"A" s = -3 l = 5000000 f = 3.0] [1] [0]] 2] 1
    [return-text func [n] [join "n=" n] 5] "n=5"
    [return-text func [n] [n] 5] ""
    [struct-cb func [s] [s/a * 10 + s/b] 3 4] 34
    [apply-int 5 1 2] [error script/expect-set]
    [apply-int "func" 1 2] [error script/expect-set]
    [apply-int :apply-double 1 2] [error script/expect-set]
]
;== conversions 16 cases

; A callback with no result type returns nothing; C calls it many times.
seen: copy []
apply-void func [i] [append seen i] 4
show seen ;== [0 1 2 3]

; An error inside a callback: C gets zero, later calls of the callback
; during the same routine call return zero at once, and the error is
; raised once the routine returns.
calls: 0
show error-of [count-until-zero func [i] [calls: calls + 1 if i = 3 [1 / 0] 1]] ;== math/zero-divide
show calls ;== 4
; The interpreter goes on normally afterwards.
show count-until-zero func [i] [either i < 5 [1] [0]] ;== 5
; throw and break out of a callback come back after the call as well.
show catch [count-until-zero func [i] [if i = 2 [throw 'out] 1] 'missed] ;== out
show loop 3 [count-until-zero func [i] [if i = 1 [break/return 'left] 1]] ;== left

; Routine calls nest inside callbacks: an error two levels down comes out
; of the outer call, and a nested call that succeeds gives its value.
show apply-int func [a b] [a + count-until-zero func [i] [either i < 3 [1] [0]]] 10 0 ;== 13
show error-of [apply-int func [a b] [count-until-zero func [i] [1 / 0]] 1 2] ;== math/zero-divide
show apply-int func [a b] [a * b] 6 7 ;== 42

; A string a callback returns stays alive until the callback's next call,
; while C still reads it (here across a collection).
keep-text: make routine! [f [callback [int return: [char*]]] g [callback []] return: [int]] lib "keep_text"
show keep-text func [n] [head insert/dup copy "" "x" n] func [] [recycle] ;== 7120

; Another thread calling a callback gets zero and never enters the interpreter.
show call-on-thread func [x] [x + 1] 41 ;== 0
show apply-int func [a b] [a + b] 1 2 ;== 3

; The callback a routine holds is the one given most recently.
show apply-int func [a b] [a - b] 5 3 ;== 2

; Callback specifications without a conversion are refused when made.
show error-of [make routine! [f [callback [int64]]] lib "apply_void"] ;== script/invalid-arg
show error-of [make routine! [f [callback [struct*]]] lib "apply_void"] ;== script/invalid-arg

; 12 slots are taken; 4 more fit, the 17th is refused.
four: make routine! [a [callback [int]] b [callback [int]] c [callback [int]] d [callback [int]]] lib "apply_void"
show error-of [make routine! [f [callback [int]] n [int]] lib "apply_void"] ;== script/bad-bad
e: disarm try [make routine! [f [callback [int]] n [int]] lib "apply_void"]
show e/arg2 ;== "Too many callbacks"
; A routine without callbacks can still be made.
show type? make routine! [a [int] b [int] return: [int]] lib "add_ints" ;== routine!
