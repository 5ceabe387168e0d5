Tovra [Title: "Bitset datatype"]

; the members of a bitset among the codes 0-255, as text
members: func [b /local out] [
    out: copy ""
    repeat i min 256 length? b [if find b i - 1 [append out to char! i - 1]]
    mold out
]

; ---- make and to --------------------------------------------------------------
print [length? make bitset! 8 length? make bitset! 64 length? make bitset! 0 mold make bitset! 8]
;== 8 64 0 make bitset! #{00}
print [error-of [make bitset! 12] error-of [make bitset! -8] error-of [make bitset! 1.5] error-of [make bitset! %file]]
;== script/invalid-arg script/invalid-arg script/invalid-arg script/invalid-arg
print [length? charset "abc" members charset "cab" members make bitset! #"x" length? make bitset! #"x"]
;== 256 "abc" "x" 256
print [members make bitset! [#"a" - #"e" #"x" "01"] length? make bitset! [#"a" - #"z"]]
;== "01abcdex" 256
b: make bitset! [#"a" - #"z"]
n: 0 repeat i 256 [if find b i - 1 [n: n + 1]]
print n                                               ;== 26
print [error-of [make bitset! [#"z" - #"a"]] error-of [make bitset! [#"a" - 5]] error-of [make bitset! [#"a" -]]]
;== script/past-end script/past-end script/past-end
print [error-of [make bitset! [1 2]] error-of [make bitset! [a]]] ;== script/invalid-arg script/invalid-arg
; a binary spec gives its bytes (from its index) as the bits
print [length? make bitset! #{0102} members make bitset! #{0001} mold make bitset! next #{FF80}]
;== 16 "^H" make bitset! #{80}
print [members to bitset! "hi" mold copy/part to binary! charset "^@^(09)" 3]   ;== "hi" #{010200}

; ---- find ------------------------------------------------------------------------
b: charset "abc"
print [find b #"a" find b #"d" find b 98 find b 100 find b "cab" find b "abd" find b ""]
;== true none true none true none true
print [find b next "xab" find b <ab> find b #{6162}]   ;== true true true
print [error-of [find b 256] error-of [find b -1] error-of [find b 1.5] error-of [find make bitset! 0 "a"]]
;== script/invalid-arg script/invalid-arg script/invalid-arg script/out-of-range
; a character set holds exactly the codes given: no case folding
print [find b #"A" find charset "A" #"a" find/case b "A"]   ;== none none none

; ---- insert, remove, clear, copy -----------------------------------------------------
b: make bitset! 16
insert b 3
insert b #"^A"
print [members b error-of [insert b 16] error-of [insert b #"a"] error-of [insert b "z"] error-of [insert b 1.0]]
;== "^A^C" script/invalid-arg script/invalid-arg script/invalid-arg script/invalid-arg
b: charset "abcdef"
remove/part b "bd"
remove/part b #"f"
remove/part b 97
print [members b error-of [remove b] error-of [remove/part b 300]] ;== "ce" script/invalid-arg script/invalid-arg
c: copy b
insert c "z"
print [members b members c]                          ;== "ce" "cez"
print [tail? b tail? clear b tail? make bitset! 0 members b]   ;== false true true ""

; ---- comparison, complement and the set natives -----------------------------------
print [equal? charset "ab" charset "ba" same? charset "ab" charset "ab" equal? charset "a" charset "b"]
;== true true false
print [equal? charset "a" "a" not-equal? charset "a" "a" error-of [lesser? charset "a" "a"]]
;== false true script/expect-set
print [lesser? charset "a" charset "b" greater? make bitset! 16 make bitset! 8]   ;== true true
c: complement make bitset! 256
n: 0 repeat i 256 [if find c i - 1 [n: n + 1]]
x: negate charset [#"^@" - #"^(FD)"]
print [n tail? c length? c find x 253 find x 254 find x 255]   ;== 256 false 256 none true true
print [members union charset "ab" charset "bc" members intersect charset "ab" charset "bc"]   ;== "abc" "b"
print [members difference charset "ab" charset "bc" members exclude charset "ab" charset "bc"]   ;== "ac" "a"
print length? union make bitset! 8 make bitset! 16   ;== 16
print [error-of [next charset "a"] error-of [pick charset "a" 1] error-of [charset "a" + 1]] ;== script/expect-arg script/expect-arg script/cannot-use

; ---- use in find on strings and in parse -----------------------------------------------
digits: charset "0123456789"
print [index? find "ab12" digits parse "2026" [some digits] parse "20x6" [some digits]]   ;== 3 true false
print [equal? charset "a" load mold/all charset "a" equal? charset "a" load mold charset "a"]   ;== true false

; ---- bitset edge cases -----------------------------------------------------------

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
