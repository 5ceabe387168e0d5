Tovra [Title: "Set, text and series native edge cases"]

probe union [a b] [b c]                 ;== [a b c]
probe intersect "abc" "bcd"             ;== "bc"
probe exclude [1 2 3] [2]               ;== [1 3]
probe difference [1 2] [2 3]            ;== [1 3]
probe unique [1 1 2]                    ;== [1 2]
probe union/skip [a 1 b 2] [a 1 c 3] 2  ;== [a 1 b 2 c 3]
e: disarm try [union "a" [a]]
probe reduce [error-name e e/arg1 e/arg2]     ;== [script/expect-set string! block!]

s: "abc" uppercase/part s 2 probe s     ;== "ABc"

probe entab "        x"                 ;== "^-^-x"
probe detab "ab^-c"                     ;== "ab  c"

probe reverse [1 2 3]                   ;== [3 2 1]
probe reverse 1x2                       ;== 2x1
probe reverse/part [1 2 3] 2            ;== [2 1 3]

probe shift -8 1                        ;== -4
probe shift/logical -8 1                ;== 2147483644
probe shift/left 1 33                   ;== 2

probe to-hex 255                        ;== #000000FF

d: #{0102030405}
probe d = decloak encloak copy d "key" "key" ;== true
probe d = decloak encloak copy d "key" "other" ;== false
; an empty key is refused rather than falling back on a built-in key
probe error-of [encloak copy d ""]      ;== script/invalid-arg
probe error-of [decloak copy d ""]      ;== script/invalid-arg
