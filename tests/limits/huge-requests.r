Tovra [Title: "Requests past what memory can hold end in the no-memory error"]
;; error: script/no-memory

; Sizes asked for outright.
print error-of [make string! 2147483647]                   ;== script/no-memory
print error-of [make string! 2000000000]                   ;== script/no-memory
print error-of [make binary! 2147483647]                   ;== script/no-memory
print error-of [make block! 2147483647]                    ;== script/no-memory
print error-of [make hash! 2147483647]                     ;== script/no-memory
print error-of [make list! 2147483647]                     ;== script/no-memory
print error-of [make image! 100000x100000]                 ;== script/no-memory
print error-of [make image! 2147483647x2]                  ;== script/no-memory
print error-of [array 2000000000]                          ;== script/no-memory
print error-of [array/initial 2000000000 0]                ;== script/no-memory
print error-of [make bitset! 2147483647]                   ;== script/invalid-arg

; Sizes reached by repetition: the product is checked before anything grows.
print error-of [insert/dup copy "" "abc" 2000000000]       ;== script/no-memory
print error-of [insert/dup copy "" "abc" 2147483647]       ;== script/no-memory
print error-of [insert/dup copy "" #"a" 2147483647]        ;== script/no-memory
print error-of [insert/dup copy #{} #{0102} 1073741824]    ;== script/no-memory
print error-of [insert/dup copy [] [a b c] 2000000000]     ;== script/no-memory
print error-of [change/dup copy "" "abc" 2000000000]       ;== script/no-memory
print error-of [change/dup copy [] [a] 2000000000]         ;== script/no-memory

; Counts and positions at the ends of the integer range are no trouble.
print error-of [head insert/dup copy "" "a" -5]            ;== none
print error-of [skip "abc" 2147483647]                     ;== none
print error-of [at "abc" -2147483648]                      ;== none
print error-of [copy/part "abc" -2147483648]               ;== none
print error-of [copy/part "abc" 2147483647]                ;== none
print error-of [pick "abc" -2147483648]                    ;== none
print error-of [poke copy "abc" 2147483647 #"a"]           ;== script/out-of-range

; The series that failed to grow are unchanged and usable.
s: copy "abc"
print error-of [insert/dup tail s "xyz" 2000000000]        ;== script/no-memory
print s                                                   ;== abc
print length? head insert/dup tail s "x" 3                ;== 6

; Uncaught, the error ends the script with its report.
make string! 2147483647
;== ** Script Error: Not enough memory
;== ** Near: make string! 2147483647
