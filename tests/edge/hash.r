Tovra [Title: "Hash edge cases"]

; the bucket counts themselves are checked by the unit tests

; strings are found ignoring case, unless /case
h: make hash! ["Abc" 1 "x" 2]
probe find h "abc"                      ;== make hash! ["Abc" 1 "x" 2]
probe find/case h "abc"                 ;== none
probe find/case h "Abc"                 ;== make hash! ["Abc" 1 "x" 2]

; integer and decimal keys are different keys
h: make hash! [1.0 a]
probe find h 1                          ;== none
probe find h 1.0                        ;== make hash! [1.0 a]
h: make hash! [1.0 a 1 b]
probe select h 1                        ;== b

; removing the head keeps later lookups right
h: make hash! [a b c d]
remove h
probe select h 'b                       ;== c
probe select h 'a                       ;== none

; a copy has its own index
h2: copy h
append h2 [x y]
probe select h2 'x                      ;== y
probe select h 'x                       ;== none
print type? h2                          ;== hash

; sort gives a hash whose lookups still work
s: sort make hash! [c 3 a 1 b 2]
print type? s                           ;== hash
probe select s 'a                       ;== b
probe find s 3                          ;== make hash! [3]

; growing past the first table sizes
h: make hash! [] repeat i 2100 [append h i]
probe select h 2000                     ;== 2001
probe index? find h 2100                ;== 2100
probe index? find h 1                   ;== 1
