Tovra [Title: "Scanner and mold through load, mold and form"]

; The name, kind and near text of the syntax error a text raises.
syntax-error: func [text /local e] [
    either error? set/any 'e try [load text] [
        e: disarm :e
        reduce [error-name e e/arg1 e/arg2 e/near]
    ] ['none-raised]
]

; ---- literals read back as they were written ----------------------------
foreach text [
    "a" "a:" ":a" "'a" "/a" "a/b/c" "a/b:" "'a/b" "a/(b)"
    "123" "-2147483648" "1.5" "1E+20" "$1.50" "USD$2.00" "-$0.50"
    "1:30" "1:30:15.5" "1-Jan-2000" "1-Jan-2000/10:00+1:00"
    "1.2.3" "10x20" {#"a"} {#"^^/"} {"abc"} {"a^^/b"} "#{0A0B}" "#issue"
    "%a%20b" "http://a.com/x" "u@h.com" "<b>" "[a [b] (c)]"
] [
    v: load text
    if text <> mold :v [print ["changed:" text "->" mold :v]]
]
print "literals done"                           ;== literals done

; ---- conversions the scanner decides ------------------------------------
print mold load "+1000000000"                   ;== 1000000000
print mold load "1'000'000'000"                 ;== 1000000000
print mold load "12345678901"                   ;== 12345678901.0
print mold load "1,5"                           ;== 1.5
print mold load "$0.056"                        ;== $0.06
print mold load "1:30.5"                        ;== 0:01:30.5
print mold load "10:30PM"                       ;== 22:30
print mold load "2000-1-1"                      ;== 1-Jan-2000
print mold load "1/2/2000"                      ;== 1-Feb-2000
print mold load "1.2."                          ;== 1.2.0
print mold load {"^(esc)^(41)^(tab)"}           ;== "^[A^-"
print mold load "16#{0A 0b}"                    ;== #{0A0B}
print mold load "2#{00001111}"                  ;== #{0F}
print mold load "64#{YQ==}"                     ;== #{61}
print mold load {{a {b} c}}                     ;== "a {b} c"
print mold load "#[block! [a b c] 3]"           ;== [c]
print mold/all load "#[block! [a b c] 3]"       ;== #[block! [a b c] 3]
print mold load "#[none]"                       ;== none

; ---- syntax errors: code, kind, text and line -----------------------------
print mold syntax-error "a^/^/1%"               ;== [syntax/invalid "integer" "1%" "(line 3) 1%"]
print mold syntax-error "x^/[a"                 ;== [syntax/missing "end-of-script" "]" "(line 2) [a"]
print mold syntax-error "a ]"                   ;== [syntax/missing "end-of-block" "[" "(line 1) a ]"]
print mold syntax-error "a$b"                   ;== [syntax/invalid "money" "a$b" "(line 1) a$b"]
print mold syntax-error "a/ b"                  ;== [syntax/invalid "path" "a/" "(line 1) a/ b"]
print mold syntax-error "596523:14:08"          ;== [syntax/invalid "time" "596523:14:08" "(line 1) 596523:14:08"]
print mold syntax-error "99999999999x1"         ;== [syntax/invalid "pair" "99999999999x1" "(line 1) 99999999999x1"]
print mold syntax-error "http://x/%00"          ;== [syntax/invalid "url" "http://x/%00" "(line 1) http://x/%00"]
print mold syntax-error "a%00@b"                ;== [syntax/invalid "email" "a%00@b" "(line 1) a%00@b"]
print mold syntax-error "%a%00"                 ;== [syntax/invalid "file" "%a%00" "(line 1) %a%00"]
print mold syntax-error "#[foo]"                ;== [syntax/invalid "construct" "#[" "(line 1) #[foo]"]
print mold syntax-error "a^/b^@c"               ;== [syntax/invalid "word" "^^@" "(line 2) b"]
deep: copy "" loop 100000 [append deep "["]
print mold syntax-error deep                    ;== [script/limit-hit "nesting too deep" none {(line 1) [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[...}]

; ---- mold and form --------------------------------------------------------
print mold "a^/b"                               ;== "a^/b"
print mold "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
;== {aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa}
print mold {a{b}c}                              ;== "a{b}c"
print mold/all next "abc"                       ;== #[string! "abc" 2]
print mold to-file "a b"                        ;== %a%20b
print mold to-file ""                           ;== %""
print mold to-file "100%"                       ;== %100%25
print mold 1.0                                  ;== 1.0
print mold 1e100                                ;== 1E+100
print mold $1                                   ;== $1.00
print mold -$0.5                                ;== -$0.50
print mold 1:30:00                              ;== 1:30
print form [a "b" [c]]                          ;== a b c
print mold/only [a [b]]                         ;== a [b]
x: [a] append/only x x
print mold x                                    ;== [a [...]]
print mold [a
b]
;== [a
;==     b
;== ]
print mold/flat [[a
b]]
;== [[a
;== b
;== ]]
f: load "%a%25b%3A" print mold f                ;== %a%25b%3A
print f = load mold f                           ;== true

; ---- mold and form edge cases ----------------------------------------------------

; a block holding itself
b: [] append/only b b probe b           ;== [[...]]
b: [1] append/only b b probe b          ;== [1 [...]]
; no text reads back as a value that holds itself: mold/all refuses it,
; and a value shared without a cycle is written each time
print error-of [mold/all b]             ;== script/invalid-arg
o: make object! [me: none] o/me: o
print error-of [mold/all o]             ;== script/invalid-arg
print error-of [mold/all reduce [1 reduce [o]]]  ;== script/invalid-arg
print length? mold o                    ;== 43
c: [1] print mold/all reduce [c c]      ;== [[1] [1]]

; double quotes or braces
print mold "123456789012345678901234567890123456789012345678901" ;== {123456789012345678901234567890123456789012345678901}
print mold "12345678901234567890123456789012345678901234567890" ;== "12345678901234567890123456789012345678901234567890"
print mold {a{b}c"}                     ;== {a{b}c"}
; more closing braces than opening ones: braces, the unpartnered ones escaped
print mold "}"                          ;== {^}}
print mold "a}b{"                       ;== "a}b{"
print mold "{a}}"                       ;== {{a}^}}
print mold "{"                          ;== "{"
foreach s ["}" "}}{" "a}" "{a}}"] [if s <> load mold s [print ["no round trip" mold s]]]

; files
print mold to file! "a b"               ;== %a%20b
print mold to file! ""                  ;== %""

; numbers, money, time and dates
print mold 1-Jan-2000/10:00+1:00        ;== 1-Jan-2000/10:00+1:00

; flat mold keeps line breaks, drops indentation
print mold/flat load "[a [b^/c]^/d]"    ;== [a [b
;== c
;== ]
;== d
;== ]
print mold/flat [x [y [z]]]             ;== [x [y [z]]]


; ---- scanner edge cases ----------------------------------------------------------

fail: func [text [string!] /local e] [either error? e: try [load text] [e: disarm e reduce [error-name e e/arg1 e/arg2]] [none]]

; paths and their first elements
b: load "a/b: 'a/b :a/b a/(b)"
print [type? b/1 length? b/1]           ;== set-path 2
print [type? b/2 type? first b/2]       ;== lit-path word
print [type? b/3 type? first b/3]       ;== path get-word
print [type? b/4 type? second b/4]      ;== path paren
probe fail "a/ b"                       ;== [syntax/invalid "path" "a/"]

; dates
probe load "1/2/2000"                   ;== 1-Feb-2000
probe load "1-Jan-2000/10:00+1:00"      ;== 1-Jan-2000/10:00+1:00
probe load "2000-1-1"                   ;== 1-Jan-2000
probe load "1-Jan-2000xyz"              ;== 1-Jan-2000

; numbers
print type? load "12345678901"          ;== decimal
print [type? load "-2147483648" load "-2147483648"] ;== integer -2147483648
probe load "1'000"                      ;== 1000
probe fail "1%"                         ;== [syntax/invalid "integer" "1%"]

; money
m: load "USD$1.50"
print [type? m m/1 m/2]                 ;== money USD 1.5
probe load "$1"                         ;== $1.00
probe fail "a$b"                        ;== [syntax/invalid "money" "a$b"]

; time
probe load "1:30.5"                     ;== 0:01:30.5
probe load "10:30PM"                    ;== 22:30
probe fail "13:00PM"                    ;== [syntax/invalid "time" "13:00PM"]

; char names and their length
probe to integer! load {#"^^(esc)"}     ;== 27
probe fail {#"^^(escape)"}              ;== [syntax/invalid "char" {#"^^(escape)"}]

; strings and blocks
probe load "{a {b} c}"                  ;== "a {b} c"
probe fail {"a^/}                       ;== [syntax/invalid "string" {"a}]
probe fail "[a"                         ;== [syntax/missing "end-of-script" "]"]
e: disarm try [load "x^/[a"] print e/near ;== (line 2) [a

; words, refinements and tags
b: load "/ // /a" print [type? b/1 type? b/2 type? b/3] ;== word word refinement
b: load "< <= <> >>" print [type? b/1 type? b/2 type? b/3 type? b/4 length? b] ;== word word word word 4
print type? load "<b>"                  ;== tag
b: load "a<b>" print [length? b type? b/1 type? b/2] ;== 2 word tag

; binaries
probe load "16#{0A 0b}"                 ;== #{0A0B}
probe fail "2#{0000000}"                ;== [syntax/invalid "binary" "2#{0000000}"]
probe load "64#{YQ==}"                  ;== #{61}

; a comment running to the end of the text
print length? load "a b ; comment"      ;== 2
print length? load "; only a comment"   ;== 0
