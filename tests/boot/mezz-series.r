Tovra [Title: "Base code: series helpers"]

print mold append [1 2] 3                           ;== [1 2 3]
print mold append [1] [2 3]                         ;== [1 2 3]
print mold append/only [1] [2 3]                    ;== [1 [2 3]]
print mold append "ab" 'cd                          ;== "abcd"
b: next [1 2]
print mold append b 3                               ;== [1 2 3]
print mold repend [1] [1 + 1 2 + 2]                 ;== [1 2 4]
print mold join "a" ["b" 1 + 1]                     ;== "ab2"
print mold join 'a "b"                              ;== "ab"
print mold join [1] 2                               ;== [1 2]
s: "x"
join s "y"
print s                                             ;== x
print mold rejoin []                                ;== []
print mold rejoin ["a" 1 + 1 'c]                    ;== "a2c"
print mold rejoin ['a "b"]                          ;== "ab"
print mold rejoin [[1] 2]                           ;== [1 2]
print mold ajoin [1 "b" 'c]                         ;== "1bc"
print mold reform [1 + 1 "x"]                       ;== "2 x"
print mold remold [1 + 1 "x"]                       ;== {[2 "x"]}
print offset? b: [1 2 3] next next b                ;== 2
print found? find [1 2] 2                           ;== true
print found? find [1 2] 3                           ;== false

; ---- array ------------------------------------------------------------------
print mold array 3                                  ;== [none none none]
print mold array [2 3]                              ;== [[none none none] [none none none]]
print mold array/initial 2 0                        ;== [0 0]
a: array/initial 2 "x"
append first a "y"
print mold a                                        ;== ["xy" "x"]
print error-of [array [2 x]]                        ;== script/expect-arg

; ---- replace ----------------------------------------------------------------
print replace "a-b-c" "-" "+"                       ;== a+b-c
print replace/all "a-b-c" "-" "+"                   ;== a+b+c
print replace/all "one two one" 'one "1"            ;== 1 two 1
print mold replace/all [1 2 1 2] 1 'x               ;== [x 2 x 2]
print mold replace [1 2 3 4] [2 3] 'x               ;== [1 x 4]
print mold replace/tail "abcabc" "b" "B"            ;== "cabc"
print replace/case/all "aAa" "a" "-"                ;== -A-

; ---- move, swap, extract, alter ------------------------------------------------
print mold move [1 2 3 4] 2                         ;== [4]
b: [1 2 3 4]
move b 2
print mold b                                        ;== [2 3 1 4]
b: [1 2 3 4]
move/part b 1 2
print mold b                                        ;== [3 1 2 4]
b: [a b c d]
move/to b 4
print mold b                                        ;== [b c d a]
print mold swap [1 2] [3 4]                         ;== [3 2]
print mold extract [a 1 b 2 c 3] 2                  ;== [a b c]
print mold extract/index [a 1 b 2 c 3] 2 2          ;== [1 2 3]
print mold extract/index [a 1 b] 2 2                ;== [1 none]
print mold extract [1 2 3] 0                        ;== []
b: [1 2]
print alter b 3                                     ;== true
print alter b 1                                     ;== false
print mold b                                        ;== [2 3]

; ---- first+, last?, take ----------------------------------------------------------
s: [1 2 3]
print first+ s                                      ;== 1
print mold s                                        ;== [2 3]
print last? [1]                                     ;== true
print last? [1 2]                                   ;== false
b: [1 2 3 4]
print take b                                        ;== 1
print take/last b                                   ;== 4
print mold b                                        ;== [2 3]
b: [1 2 3 4]
print mold take/part b 2                            ;== [1 2]
print mold take/part/last b 1                       ;== [4]
print mold b                                        ;== [3]
print mold take none                                ;== none
print mold take []                                  ;== none
b: [1 2 3]
print error-of [take/part b [9]]                    ;== script/invalid-part

; ---- map-each, collect, collect-words ----------------------------------------------
print mold map-each x [1 2 3] [x * 10]              ;== [10 20 30]
print mold map-each [a b] [1 2 3 4] [a + b]         ;== [3 7]
print mold map-each x [1 2 3] [if odd? x [x]]       ;== [1 none 3]
print mold map-each x [1 2 3] [either odd? x [x] [()]]
;== [1 3]
print value? 'x                                     ;== false
print error-of [map-each [] [1] [1]]                ;== script/invalid-arg
print mold map-each x [1 2 3] [if x = 2 [break] x]  ;== [1]
print mold collect [keep 1 keep [2 3]]              ;== [1 2 3]
print mold collect [keep/only [2 3]]                ;== [[2 3]]
print mold collect-words [a b: c a]                 ;== [a b c]
print mold collect-words/set [a b: c d:]            ;== [b d]
print mold collect-words/deep [a [b]]               ;== [a b]
print mold collect-words/ignore [a b c] [b]         ;== [a c]

; ---- ++ --, suffix? ---------------------------------------------------------------
n: 1
print ++ n                                          ;== 1
print n                                             ;== 2
print -- n                                          ;== 2
print n                                             ;== 1
s: [a b]
++ s
print mold s                                        ;== [b]
print error-of [x: "a" x: 'w ++ x]                  ;== script/expect-arg
print suffix? %file.txt                             ;== .txt
print mold suffix? %dir.d/file                      ;== none
print mold suffix? %file                            ;== none
