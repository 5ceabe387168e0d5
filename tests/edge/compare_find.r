Tovra [Title: "Comparison and find edge cases"]

; numbers, money and other datatypes
probe 1 = 1.0                           ;== true
probe sort reduce [$1 1.0 $0.5 0.5]     ;== [0.5 1.0 $0.50 $1.00]
probe sort reduce ["a" 5 "b" 1]         ;== [1 5 "a" "b"]

; strings and blocks
probe "abc" = "ABC"                     ;== true
probe "abc" == "ABC"                    ;== false
probe "ab" < "abc"                      ;== true
probe [1 2] < [1 2 3]                   ;== true

; decimals that differ in the last bits are equal
probe 0.3 = (0.1 + 0.2)                 ;== true
probe 1.0 = (1.0 + 1e-16)               ;== true
probe 1.0 = 1.0000001                   ;== false

; wildcards
probe find/any/tail "aXbXc" "*X"        ;== "c"
probe find/any "axc" "a?c"              ;== "axc"
probe find/any "abc" "a?d"              ;== none
probe find/any/with/tail "aXbXc" "?+X" "?+" ;== "c"
probe find/any/with/tail "aXbXc" "+X" "?+" ;== "c"
probe find/any/with "a*c" "a*c" "?+"    ;== "a*c"
probe find/any/with "abc" "a*c" "?+"    ;== none

; /skip tries only every n-th position
probe find/skip "xbxxxx" "b" 3          ;== none
probe find/skip "xbxbxx" "b" 3          ;== "bxx"
probe find/skip [x b x x x x] 'b 3      ;== none
probe find/skip [x b x b x x] 'b 3      ;== [b x x]

; a pattern longer than the range
probe find "ab" "abc"                   ;== none
probe find/last "ab" "abc"              ;== none
probe find/reverse tail "ab" "abc"      ;== none
probe find/part "abcdef" "cd" 3         ;== none
probe find/part "abcdef" "cd" 4         ;== "cdef"
