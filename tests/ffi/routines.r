Tovra [Title: "Routines of a test library: every C type, strings, structs"]

lib-file: get-env "TOVRA_FFI_TESTLIB"
if none? lib-file [print "no test library" quit/return 77]
lib: make library! to-tovra-file lib-file

add-ints: make routine! [a [int] b [int] return: [int]] lib "add_ints"
first-of-two: make routine! [a [int] b [double] return: [int]] lib "first_of_two"
scale: make routine! [x [double] k [int] return: [double]] lib "scale"
halve: make routine! [x [float] return: [float]] lib "halve"
widen: make routine! [x [long] return: [long]] lib "widen"
huge-long: make routine! [return: [long]] lib "huge_long"
next-char: make routine! [c [char] return: [char]] lib "next_char"
neg-short: make routine! [s [short] return: [short]] lib "neg_short"
pass-short: make routine! [s [short] return: [short]] lib "pass_short"
mix: make routine! [c [char] s [short] i [int] l [long] f [float] d [double] return: [double]] lib "mix"
greet: make routine! [name [char*] return: [char*]] lib "greet"
null-string: make routine! [return: [char*]] lib "null_string"
is-null: make routine! [p [char*] return: [int]] lib "is_null"
fill-text: make routine! [out [string!] n [int]] lib "fill_text"
datatypes-spec: make routine! [x [decimal!] k [integer!] return: [decimal!]] lib "scale"

run-table "scalars" [
    [add-ints 2 3] 5
    [add-ints -2147483647 -1] -2147483648
    [add-ints 2.9 0] 2
    [first-of-two 1 2] 21
    [first-of-two 1 2.5] 26
    [scale 1.5 4] 6.0
    [scale 3 2] 6.0
    [datatypes-spec 0.5 3] 1.5
    [halve 3] 1.5
    [halve 0.25] 0.125
    [widen -5] -15
    [widen 1000000000] [error math/overflow]
    [huge-long] [error math/overflow]
    [next-char #"a"] #"b"
    [next-char #"^(FF)"] #"^@"
    [neg-short 5] 65531
    [pass-short 65535] 65535
    [pass-short 70000] 4464
    [mix #"^A" 2 3 4 0.5 0.25] 10.75
    [next-char 97] [error script/expect-set]
    [neg-short 1.5] [error script/expect-set]
    [add-ints none none] 0
    [scale none 2] 0.0
]
;== scalars 23 cases

run-table "strings" [
    [greet "you"] "hello, you"
    [greet none] "hello, (null)"
    [greet skip "world" 3] "hello, world"
    [greet <tag>] "hello, tag"
    [greet #issue] "hello, issue"
    [null-string] ""
    [is-null none] 1
    [is-null ""] 0
    [greet 'word] [error script/expect-set]
    [greet me@example.com] [error script/expect-set]
]
;== strings 10 cases

; An out-parameter: C writes into the script's string.
buf: head insert/dup make string! 8 "." 8
fill-text buf 6
show buf ;== "abcde^@.."

; Structs passed, filled and returned by pointer.
mixed-spec: [c [char] d [double] s [short] i [int] f [float] p [char*] l [long]]
sum-mixed: make routine! compose/deep [m [struct! [(mixed-spec)]] return: [int]] lib "sum_mixed"
fill-mixed: make routine! [m [struct*]] lib "fill_mixed"
get-mixed: make routine! compose/deep [return: [struct! [(mixed-spec)]]] lib "get_mixed"
null-mixed: make routine! compose/deep [return: [struct! [(mixed-spec)]]] lib "null_mixed"
m: make struct! mixed-spec [#"^A" 2.0 3 4 5.0 "abc" 6]
show sum-mixed m ;== 24
fill-mixed m
show second m ;== [#"Z" 2.5 65534 123456 0.25 "filled" -7]
r: get-mixed
show r/i ;== 99
show r/p ;== "filled"
; Memory the library owns: C sees what the script changes there.
r/i: 5
show sum-mixed r ;== 94
r2: get-mixed
show r/i ;== 99
show first r ;== [c [char] d [double] s [short] i [int] f [float] p [char*] l [long]]
; A NULL struct pointer gives none.
show null-mixed ;== none
show sum-mixed none ;== -1
show error-of [sum-mixed 5] ;== script/expect-set
show error-of [sum-mixed "text"] ;== script/expect-set
show error-of [fill-mixed [1 2]] ;== script/expect-set

; Nested structs and pointers inside structs reach C.
outer-sum: make routine! [o [struct*] return: [int]] lib "outer_sum"
o: make struct! [tag [int] in [struct* [a [int] b [int]]] c [char]] [1 2 3 #"^A"]
show outer-sum o ;== 322
o/in: none
show outer-sum o ;== -998

; Routine values: what the reflective actions give.
show second greet-r: :greet ;== "routine"
show third :greet ;== [name [char*] return: [char*]]
show second first :add-ints ;== [0 0]
show equal? :greet :greet ;== none
show error-of [fourth :greet] ;== script/cannot-use
show type? :greet ;== routine!

; A missing argument is an error, not a call with garbage.
show error-of [do [add-ints 1]] ;== script/expect-set

; A char-array argument hands C at least the declared length, zero-padded.
sum-bytes: make routine! [p [char-array 64] n [int] return: [int]] lib "sum_bytes"
run-table "char-array arguments" [
    [sum-bytes "ab" 64] 195
    [sum-bytes "" 64] 0
    [make routine! [p [char-array -3] return: [int]] lib "sum_bytes"] [error script/invalid-arg]
]
;== char-array arguments 3 cases
