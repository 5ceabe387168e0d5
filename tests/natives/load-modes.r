Tovra [Title: "load: sources, modes and refinements"]

; ---- strings: one value, several, the header ------------------------------------
foreach [src want] [
    "a b"                       [a b]
    "  1  "                     [1]
    ""                          []
    "[1 2]"                     [1 2]
    "Tovra [] x y"              [x y]
    "junk^/Tovra [Title: {T}] z"   [z]
    "[Tovra [] embedded] after" [embedded]
] [
    r: load src
    if not block? r [r: reduce [r]]
    if r <> want [print ["load of" mold src "gave" mold r]]
]
print mold load "1"                                     ;== 1
print mold load next "xab"                              ;== ab
s: copy "abc" t: tail s clear s
print error-of [load t]                                 ;== script/past-end
print error-of [load "a ["]                             ;== syntax/missing

; /all keeps the header text as values and never unwraps one value
print [Tovra [] x] = load/all "Tovra [] x"              ;== true
print block? load/all "1"                               ;== true

; /header: the header object first; a header is required
r: load/header "Tovra [Title: {T} Version: 2.0.0] a b"
print [object? r/1 r/1/title r/1/version (next r) = [a b]]   ;== true T 2.0.0 true
print error-of [load/header "a b"]                      ;== syntax/header
print error-of [load/header ""]                         ;== syntax/header

; /next: the value and the text after it
r: load/next "1 two [3]"
print [mold first r mold second r]                      ;== 1 " two [3]"
r: load/next second r
print [mold first r mold second r]                      ;== two " [3]"
r: load/next second r
print [mold first r mold/flat second r]                 ;== [3] ""
print empty? load/next "  "                             ;== true
; /next /header: the header object and the text of the body
r: load/next/header "Tovra [Title: {H}]^/body 1"
print [r/1/title mold r/2]                              ;== H "^/body 1"

; /markup: tags and text
print mold load/markup "<a href='x'>link</a>"         ;== [<a href='x'> "link" </a>]
print mold load/markup "plain"                          ;== ["plain"]
print mold load/markup ""                               ;== []

; ---- blocks are copied deeply from their index, and bound ----------------------------
src: [x [y] (z)]
r: load next src
print mold r                                            ;== [[y] (z)]
append r/1 'w
print mold src                                          ;== [x [y] (z)]
word-in: [never-seen-before-word]
unbind word-in
r: load word-in
print same? bound? first r bound? 'print                ;== true
print mold load first [(1 + 2)]                        ;== (1 + 2)
print mold load 'a/b                                    ;== a/b

; ---- binaries --------------------------------------------------------------------------
foreach data [#{} #{00FF} #{424D} #{474946} #{FFD8} #{89504E47}] [
    if data <> load data [print ["binary changed:" mold data]]
]
print mold load skip #{0102} 1                          ;== #{02}

; ---- files: a NUL byte never cuts a path short ----------------------------------------
print error-of [load %"/etc/hostname^@.r"]              ;== access/invalid-path
print error-of [load %/nonexistent-dir/x.r]             ;== access/cannot-open
