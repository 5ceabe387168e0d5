Tovra [Title: "Requests past what memory can hold end in the no-memory error"]
;; error: 316

outcome: func [blk [block!] /local e] [
    either error? set/any 'e try blk [e: disarm :e mold reduce [e/code e/id]] ["none-raised"]
]

; Sizes asked for outright.
print outcome [make string! 2147483647]                   ;== [316 no-memory]
print outcome [make string! 2000000000]                   ;== [316 no-memory]
print outcome [make binary! 2147483647]                   ;== [316 no-memory]
print outcome [make block! 2147483647]                    ;== [316 no-memory]
print outcome [make hash! 2147483647]                     ;== [316 no-memory]
print outcome [make list! 2147483647]                     ;== [316 no-memory]
print outcome [make image! 100000x100000]                 ;== [316 no-memory]
print outcome [make image! 2147483647x2]                  ;== [316 no-memory]
print outcome [array 2000000000]                          ;== [316 no-memory]
print outcome [array/initial 2000000000 0]                ;== [316 no-memory]
print outcome [make bitset! 2147483647]                   ;== [305 invalid-arg]

; Sizes reached by repetition: the product is checked before anything grows.
print outcome [insert/dup copy "" "abc" 2000000000]       ;== [316 no-memory]
print outcome [insert/dup copy "" "abc" 2147483647]       ;== [316 no-memory]
print outcome [insert/dup copy "" #"a" 2147483647]        ;== [316 no-memory]
print outcome [insert/dup copy #{} #{0102} 1073741824]    ;== [316 no-memory]
print outcome [insert/dup copy [] [a b c] 2000000000]     ;== [316 no-memory]
print outcome [change/dup copy "" "abc" 2000000000]       ;== [316 no-memory]
print outcome [change/dup copy [] [a] 2000000000]         ;== [316 no-memory]

; Counts and positions at the ends of the integer range are no trouble.
print outcome [head insert/dup copy "" "a" -5]            ;== none-raised
print outcome [skip "abc" 2147483647]                     ;== none-raised
print outcome [at "abc" -2147483648]                      ;== none-raised
print outcome [copy/part "abc" -2147483648]               ;== none-raised
print outcome [copy/part "abc" 2147483647]                ;== none-raised
print outcome [pick "abc" -2147483648]                    ;== none-raised
print outcome [poke copy "abc" 2147483647 #"a"]           ;== [314 out-of-range]

; The series that failed to grow are unchanged and usable.
s: copy "abc"
print outcome [insert/dup tail s "xyz" 2000000000]        ;== [316 no-memory]
print s                                                   ;== abc
print length? head insert/dup tail s "x" 3                ;== 6

; Uncaught, the error ends the script with its report.
make string! 2147483647
;== ** Script Error: Not enough memory
;== ** Near: make string! 2147483647
