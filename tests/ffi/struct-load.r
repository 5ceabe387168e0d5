Tovra [Title: "Structs from loaded text never follow an address the text holds"]

; A struct built by construction syntax over a binary gets every pointer
; field cleared: the bytes came from a file or a peer, and an address in
; them would let printing the value read any memory.  Each text is loaded,
; molded (plain and /all), formed and saved; each row gives mold/all, form,
; and whether the saved file holds the mold.
saved: join dirize to-tovra-file get-env "HOME" %hostile.r
hostile: func [text /local v] [
    v: load text
    save saved v
    reduce [mold/all v  form v  (read saved) = mold v]
]

run-table "hostile construction texts" [
    [hostile {#[struct! [p [char*]] #{0100000000000000}]}]
        [{#[struct! [p [char*]] [#[none]]]} "make struct! p char* none" true]
    [hostile {#[struct! [p [char-array 16]] #{4141414141414141}]}]
        [{#[struct! [p [char-array 16]] [#[none]]]} "make struct! p char-array 16 none" true]
    [hostile {#[struct! [p [struct* [a [int] b [int]]]] #{0100000000000000}]}]
        [{#[struct! [p [struct* [a [int] b [int]]]] [#[none]]]} "make struct! p struct* a int b int none" true]
    [hostile {#[struct! [a [int] p [char*]] #{0700000000000000EFBEADDEEFBEADDE}]}]
        [{#[struct! [a [int] p [char*]] [7 #[none]]]} "make struct! a int p char* 7 none" true]
    [hostile {#[struct! [x [struct* [p [char*]]]] [#[struct! [p [char*]] #{0100000000000000}]]]}]
        [{#[struct! [x [struct* [p [char*]]]] [#[none]]]} "make struct! x struct* p char* none" true]
    [hostile {#[struct! [p [char*]] #[binary! #{00000000000000000100000000000000} 9]]}]
        [{#[struct! [p [char*]] [#[none]]]} "make struct! p char* none" true]
    ; A pointer cut by the end of the binary is neither read nor cleared.
    [hostile {#[struct! [a [char] p [char*]] #{41020304}]}]
        [{#[struct! [a [char] p [char*]] [#"A" #[none]]]} "make struct! a char p char* A none" true]
    ; Values given as values are the loaded values themselves.
    [hostile {#[struct! [a [int] p [char*]] [5 "text"]]}]
        [{#[struct! [a [int] p [char*]] [5 "text"]]} "make struct! a int p char* 5 text" true]
]
;== hostile construction texts 8 cases

; The fields read as null, and writing the raw bytes afterwards makes no
; address mold follows: mold shows only what the interpreter vouches for.
v: load {#[struct! [p [char*] q [struct* [a [int]]]] #{01000000000000000200000000000000}]}
show reduce [v/p v/q] ;== [none none]
change third v #{0300000000000000}
show v ;== make struct! [p [char*] q [struct* [a [int]]]] [none none]

; A callback field reads as its specification, and mold/all writes that:
; loaded back, the field is empty again and the struct molds the same.
v: make struct! [a [int] cb [callback [int return: [int]]]] [5]
v/cb: func [x] [x]
text: mold/all v
w: load text
show reduce [w/a  (mold/all w) = text  second w] ;== [5 true [5 [int return: [int]]]]
