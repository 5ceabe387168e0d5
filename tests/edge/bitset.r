Tovra [Title: "Bitset edge cases"]

count-bits: func [b /local n] [n: 0 repeat i 256 [if find b to char! i - 1 [n: n + 1]] n]

probe make bitset! 8                    ;== make bitset! #{00}
probe error-of [make bitset! 12]        ;== script/invalid-arg
probe length? make bitset! 64           ;== 64

; ranges
probe count-bits make bitset! [#"a" - #"z"] ;== 26
probe error-of [make bitset! [#"z" - #"a"]] ;== script/past-end

; find with a string wants every char
b: make bitset! "abc"
probe find b "cab"                      ;== true
probe find b "abd"                      ;== none
probe find b ""                         ;== true

probe count-bits c: complement make bitset! 256 ;== 256
probe tail? c                           ;== false
probe tail? clear c                     ;== true

probe error-of [insert make bitset! 256 300] ;== script/invalid-arg
probe error-of [remove make bitset! 256] ;== script/invalid-arg
