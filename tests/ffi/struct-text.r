Tovra [Title: "Structs: text fields read only what was stored"]

; A char-array field holds its own buffer of the declared length: a short
; text reads back zero-padded, never what lies beyond the text in memory.
run-table "char-array fields" [
    [s: make struct! [a [char-array 8]] none s/a: "hi" to-binary s/a] #{6869000000000000}
    [s: make struct! [a [char-array 8]] none to-binary s/a] #{0000000000000000}
    [s: make struct! [a [char-array 2]] ["abcd"] s/a] "ab"
    [s: make struct! [a [char-array 100000]] none length? s/a] 100000
    [s: make struct! [a [char-array]] none s/a: "abc" s/a] "abc"
    [t: "abc" s: make struct! [a [char-array]] reduce [t] insert/dup tail t "x" 5000 recycle s/a] "abc"
    [s: make struct! [a [char-array 4] b [int]] ["xy" 7] reduce [to-binary s/a s/b]] [#{78790000} 7]
    [second make struct! [a [char-array 3]] ["abcdef"]] ["abc"]
]
;== char-array fields 8 cases

; Lengths no memory could hold are refused when the struct is made.
run-table "char-array lengths" [
    [make struct! [a [char-array -1]] none] [error script/invalid-arg]
    [make struct! [a [char-array 2147483647]] none] [error script/invalid-arg]
    [make struct! [a [char-array 100000000]] none] [error script/invalid-arg]
    [length? third make struct! [a [char-array 0]] none] 8
]
;== char-array lengths 4 cases

; A text stored in a struct over a binary stays alive and bounded: the
; binary holds only its address.
run-table "text fields over a binary" [
    [b: head insert/dup make binary! 16 #{00} 16 s: make struct! [p [char*] c [char-array 4]] b
     s/p: copy "zz" s/c: "q" recycle reduce [s/p to-binary s/c]] ["zz" #{71000000}]
    [s: make struct! [p [char*]] none s/p: #{414243} s/p] "ABC"
]
;== text fields over a binary 2 cases
