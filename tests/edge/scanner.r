Tovra [Title: "Scanner edge cases"]

fail: func [text [string!] /local e] [either error? e: try [load text] [e: disarm e reduce [e/code e/arg1 e/arg2]] [none]]

; paths and their first elements
b: load "a/b: 'a/b :a/b a/(b)"
print [type? b/1 length? b/1]           ;== set-path 2
print [type? b/2 type? first b/2]       ;== lit-path word
print [type? b/3 type? first b/3]       ;== path get-word
print [type? b/4 type? second b/4]      ;== path paren
probe fail "a/ b"                       ;== [200 "path" "a/"]

; dates
probe load "1/2/2000"                   ;== 1-Feb-2000
probe load "1-Jan-2000/10:00+1:00"      ;== 1-Jan-2000/10:00+1:00
probe load "2000-1-1"                   ;== 1-Jan-2000
probe load "1-Jan-2000xyz"              ;== 1-Jan-2000

; numbers
print type? load "12345678901"          ;== decimal
print [type? load "-2147483648" load "-2147483648"] ;== integer -2147483648
probe load "1'000"                      ;== 1000
probe fail "1%"                         ;== [200 "integer" "1%"]

; money
m: load "USD$1.50"
print [type? m m/1 m/2]                 ;== money USD 1.5
probe load "$1"                         ;== $1.00
probe fail "a$b"                        ;== [200 "money" "a$b"]

; time
probe load "1:30.5"                     ;== 0:01:30.5
probe load "10:30PM"                    ;== 22:30
probe fail "13:00PM"                    ;== [200 "time" "13:00PM"]

; char names and their length
probe to integer! load {#"^^(esc)"}     ;== 27
probe fail {#"^^(escape)"}              ;== [200 "char" {#"^^(escape)"}]

; strings and blocks
probe load "{a {b} c}"                  ;== "a {b} c"
probe fail {"a^/}                       ;== [200 "string" {"a}]
probe fail "[a"                         ;== [201 "end-of-script" "]"]
e: disarm try [load "x^/[a"] print e/near ;== (line 2) [a

; words, refinements and tags
b: load "/ // /a" print [type? b/1 type? b/2 type? b/3] ;== word word refinement
b: load "< <= <> >>" print [type? b/1 type? b/2 type? b/3 type? b/4 length? b] ;== word word word word 4
print type? load "<b>"                  ;== tag
b: load "a<b>" print [length? b type? b/1 type? b/2] ;== 2 word tag

; binaries
probe load "16#{0A 0b}"                 ;== #{0A0B}
probe fail "2#{0000000}"                ;== [200 "binary" "2#{0000000}"]
probe load "64#{YQ==}"                  ;== #{61}

; a comment running to the end of the text
print length? load "a b ; comment"      ;== 2
print length? load "; only a comment"   ;== 0
