Tovra [Title: "Series navigation and element access"]

; ---- navigation on string, binary and block -------------------------------
foreach s reduce ["abcde" #{0102030405} [1 2 3 4 5]] [
    print [
        index? head skip s 3  index? tail s  index? next tail s  index? back head s
        index? skip s 99  index? skip s -99  index? at s 0  index? at s 1  index? at s 3
        index? at skip s 2 -1  index? skip s true  index? skip s false  index? skip s 2.9
        length? s  length? skip s 2  length? tail s
    ]
]
;== 1 6 6 1 6 1 1 1 3 2 1 2 3 5 3 0
;== 1 6 6 1 6 1 1 1 3 2 1 2 3 5 3 0
;== 1 6 6 1 6 1 1 1 3 2 1 2 3 5 3 0
print [head? "abc" head? next "abc" tail? "" tail? next "a" tail? "a"]
;== true false true true false

; an index left past the tail by a shrinking series counts as the tail
s: "abcdef" t: skip s 4 clear skip s 2
print [index? t length? t tail? t mold back t mold pick t -1]
;== 3 0 true "b" #"b"
append s "XYZW"
print mold t                                    ;== "ZW"

; ---- pick, first..last, poke ----------------------------------------------
s: "abcd"
print mold reduce [pick s 1 pick s 4 pick s 5 pick s 0 pick skip s 2 -1 pick s true pick s false]
;== [#"a" #"d" none none #"b" #"a" #"b"]
print mold reduce [first s second s fourth s last s]
;== [#"a" #"b" #"d" #"d"]
print mold reduce [first #{80} last #{0102} pick [a [b] c] 2]
;== [128 2 [b]]
print error-of [first ""]                       ;== script/past-end
print error-of [last []]                        ;== script/past-end
print error-of [second "a"]                     ;== script/past-end
print mold poke s 2 #"X"                        ;== #"X"
print s                                         ;== aXcd
b: [1 2 3] poke b 3 [x] print mold b            ;== [1 2 [x]]
print error-of [poke s 5 #"x"]                  ;== script/out-of-range
print error-of [poke s 1 65]                    ;== script/invalid-arg

; ---- paths ----------------------------------------------------------------
b: [a 1 b 2 "k" 3]
print [b/b b/B b/2]                             ;== 2 2 1
b/a: 9 print mold b                             ;== [a 9 b 2 "k" 3]
print error-of [b/zz]                           ;== script/invalid-path
print error-of [b/3]                            ;== none
f: %dir print mold f/x                          ;== %dir/x
e: joe@example.com
print [e/user e/host]                           ;== joe example.com
e/user: "ann" print e                           ;== ann@example.com

; ---- comparison actions -----------------------------------------------------
print ["abc" = "ABC" "abc" == "ABC" "abc" <> "ABD" "ab" < "abc" [1 3] > [1 2 3] "a" = %a]
;== true false true true true false
print error-of ["a" < [a]]                      ;== script/expect-set
s: "abc" print [same? s s same? s next s same? s copy s]
;== true false false
print [mold minimum "b" "a" mold maximum [1] [1 0]]   ;== "a" [1 0]
print mold #{F00FFF} and #{3C3C}                ;== #{300CFF}
print mold complement #{00F0}                   ;== #{FF0F}
print error-of [trim [1]]                       ;== script/cannot-use

; ---- series action edge cases ----------------------------------------------------

; moving stops at the ends
s: [1 2 3]
probe index? next tail s                ;== 4
probe index? back s                     ;== 1
probe index? at next s 0                ;== 2
probe index? at next s 1                ;== 2
probe index? skip s 100                 ;== 4
probe index? skip tail s -100           ;== 1
probe index? at tail "abc" -100         ;== 1

; element access
probe pick s 0                          ;== none
probe error-of [first tail s]           ;== script/past-end
probe pick #{0A0B} 2                    ;== 11
probe type? pick "ab" 2                 ;== char!

; to and make
probe to string! [a b]                  ;== "ab"
probe to file! [a b]                    ;== %a/b
probe to url! [http www.x.com path]     ;== http://www.x.com/path
probe error-of [to email! [a]]          ;== script/invalid-arg
probe make string! 10                   ;== ""
probe make block! 2.9                   ;== []
probe error-of [make string! 1.2.3]     ;== script/invalid-arg

; a negative part copies what lies before the position
probe copy/part tail "abcde" -2         ;== "de"
probe copy/part at [1 2 3 4] 3 -1       ;== [2]

; random keeps the datatype and the bytes, and makes a new series
s: "abcab" r: random s
print [type? r sort copy r same? r s]   ;== string aabbc false
print type? random to file! "abc"       ;== file
r: random 'a/b/c
print [type? r sort r]                  ;== block a b c
