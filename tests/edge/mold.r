Tovra [Title: "Mold and form edge cases"]

; a block holding itself
b: [] append/only b b probe b           ;== [[...]]
b: [1] append/only b b probe b          ;== [1 [...]]

; double quotes or braces
print mold "a^/b"                       ;== "a^/b"
print mold "123456789012345678901234567890123456789012345678901" ;== {123456789012345678901234567890123456789012345678901}
print mold "12345678901234567890123456789012345678901234567890" ;== "12345678901234567890123456789012345678901234567890"
print mold {a{b}c}                      ;== "a{b}c"
print mold {a{b}c"}                     ;== {a{b}c"}
; a lone closing brace: the brace rules apply to braced strings only
print mold "}"                          ;== "}"

print mold/all next "abc"               ;== #[string! "abc" 2]

; files
print mold to file! "a b"               ;== %a%20b
print mold to file! ""                  ;== %""

; numbers, money, time and dates
print mold 1.0                          ;== 1.0
print mold 1e100                        ;== 1E+100
print mold $1                           ;== $1.00
print mold -$0.5                        ;== -$0.50
print mold 1:30:00                      ;== 1:30
print mold 1-Jan-2000/10:00+1:00        ;== 1-Jan-2000/10:00+1:00

; flat mold keeps line breaks, drops indentation
print mold/flat load "[a [b^/c]^/d]"    ;== [a [b
;== c
;== ]
;== d
;== ]
print mold/flat [x [y [z]]]             ;== [x [y [z]]]

print form [a "b" [c]]                  ;== a b c
