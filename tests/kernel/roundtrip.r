Tovra [Title: "What mold and save write, load reads back"]

; The mold/all text of a value and whether load/all of it gives the value
; back (the same datatype, strictly equal, and writing the same text again).
rt: func [v /local m b] [
    if error? set/any 'm try [mold/all :v] [m: disarm :m return reform ["refused" m/code m/id]]
    if error? set/any 'b try [load/all m] [b: disarm :b return reform [m "unreadable" b/code b/id]]
    b: first b
    reduce [m all [equal? type? :v type? :b strict-equal? :v :b m == mold/all :b]]
]
; save then load through a binary, as a file would be written and read.
save-load: func [v /all /local bin] [
    bin: copy #{}
    either all [save/all bin :v] [save bin :v]
    load to string! bin
]
molded-outcome: func [blk [block!] /local e] [
    either error? set/any 'e try blk [e: disarm :e mold reduce [e/code e/id]] [mold/all :e]
]
nest: func [n /local b] [b: copy [] loop n [b: reduce [b]] b]
; A loaded block molded on one line.
flat: func [b] [mold/all new-line/all copy b false]

; Nesting: mold writes no deeper than the scanner reads, and reads all it writes.
print length? mold nest 2998                             ;== 5998
print molded-outcome [length? load mold nest 2998]       ;== 1
print molded-outcome [mold nest 2999]                    ;== [902 stack-overflow]
print molded-outcome [save copy #{} nest 2999]           ;== [902 stack-overflow]
print molded-outcome [length? save-load next reduce [1 nest 2997]] ;== 1
print molded-outcome [length? load/all mold/all next reduce [1 next reduce [2 nest 2994]]] ;== 1
print molded-outcome [mold/all next reduce [1 next reduce [2 nest 2995]]] ;== [902 stack-overflow]

; Decimals: mold/all and save/all write the shortest text that reads back
; as the same double (17 digits at most); plain mold, form and save write
; 15 digits, the largest doubles excepted.
print rt 1.7976931348623157e308                          ;== 1.7976931348623157E+308 true
print rt -1.7976931348623157e308                         ;== -1.7976931348623157E+308 true
print rt 1.79769313486231e308                            ;== 1.79769313486231E+308 true
print rt 0.1                                             ;== 0.1 true
print rt 1e100                                           ;== 1E+100 true
print rt 1.0 / 3                                         ;== 0.3333333333333333 true
print rt 4.9e-324                                        ;== 5E-324 true
print flat save-load reduce [1.7976931348623157e308 2]  ;== [1.7976931348623157E+308 2]
; The text, and what reading it back is off by (nothing).
exact: func [d /local t] [t: mold/all d  reform [t mold (load t) - d]]
print exact 0.1 + 0.2                                    ;== 0.30000000000000004 0.0
print exact -0.1 - 0.2                                   ;== -0.30000000000000004 0.0
print exact 2.0 / 3                                      ;== 0.6666666666666666 0.0
print exact 100.0                                        ;== 100.0 0.0
print exact 1e15                                         ;== 1E+15 0.0
print exact 123456789012345.6                            ;== 123456789012345.6 0.0
print exact 1234567890123456.7                           ;== 1234567890123456.8 0.0
print exact 12345678901234567890.0                       ;== 1.2345678901234567E+19 0.0
print exact 0.00012345678901234567                       ;== 0.00012345678901234567 0.0
print exact 1.0 / 3e10                                   ;== 3.3333333333333335E-11 0.0
print exact 2.2250738585072014e-308                      ;== 2.2250738585072014E-308 0.0
print flat save-load/all reduce [0.1 + 0.2 1.0 / 3]     ;== [0.30000000000000004 0.3333333333333333]
print mold (first save-load/all reduce [0.1 + 0.2]) - (0.1 + 0.2)  ;== 0.0
print flat save-load reduce [0.1 + 0.2 1.0 / 3]         ;== [0.3 0.333333333333333]
print [mold 0.1 + 0.2 form 0.1 + 0.2 mold 1.0 / 3]       ;== 0.3 0.3 0.333333333333333

; Times: every time the datatype holds reads back.
print rt to-time 2147483647                              ;== 596523:14:07 true
print rt to-time -2147483648                             ;== -596523:14:08 true
print rt to-time 2147483647.5                            ;== 596523:14:07.5 true
print rt to-time -2147483648.25                          ;== -596523:14:08.25 true
print rt -0:00:00.5                                      ;== -0:00:00.5 true
print rt make time! [1 0 -0.5]                           ;== 0:59:59.5 true
print molded-outcome [load "596523:14:08"]               ;== [200 invalid]
print molded-outcome [load "-596523:14:09"]              ;== [200 invalid]

; Money: an amount mold cannot write (1E+15 and above) is never made.
print molded-outcome [to-money 1e300]                    ;== [401 overflow]
print molded-outcome [make money! 1e15]                  ;== [401 overflow]
print molded-outcome [make money! -1e15]                 ;== [401 overflow]
print molded-outcome [$999999999999999 + $1]             ;== [401 overflow]
print molded-outcome [$1 * 1e200]                        ;== [401 overflow]
print molded-outcome [$1 / 1e-300]                       ;== [401 overflow]
print molded-outcome [m: $1 m/2: 1e15 m]                 ;== [401 overflow]
print molded-outcome [load "$1000000000000000"]          ;== [401 overflow]
print molded-outcome [make money! [usd 999999999999999 99]] ;== [401 overflow]
print rt $999999999999999.87                             ;== $999999999999999.88 true
print rt -$999999999999999.87                            ;== -$999999999999999.88 true
print rt 1e15 - $1                                       ;== $999999999999999.00 true
print rt make money! [USD 12 34]                         ;== USD$12.34 true
m: make money! [usd 12 34]
print [mold m  equal? m load mold m]                     ;== usd$12.34 true
print molded-outcome [m: $1 m/1: "eur" m]                ;== eur$1.00
print molded-outcome [m: $1 m/1: "$$" m]                 ;== [305 invalid-arg]
print molded-outcome [make money! [a-b 1]]               ;== [305 invalid-arg]

; Dates: all the years a date holds, and a zone kept without a time of day.
print rt make date! [1 1 0]                              ;== 1-Jan-0000 true
; Date text reads back below year 16384: mold/all refuses a later date that
; arithmetic made, plain mold writes it.
print rt make date! [31 12 16383]                        ;== 31-Dec-16383 true
print rt 31-Dec-16383/23:59:59.999999999-32:00           ;== 31-Dec-16383/23:59:59.999999999-32:00 true
print rt make date! [31 12 65535]                        ;== refused 305 invalid-arg
print mold make date! [31 12 65535]                      ;== 31-Dec-65535
print molded-outcome [load "1-Jan-16384"]                ;== [200 invalid]
print molded-outcome [load "1-Jan-65536"]                ;== [200 invalid]
d: 1-Jan-2000 d/zone: 1:00
print rt d                                               ;== 1-Jan-2000+1:00 true
print molded-outcome [d/zone: -5:30 d: load mold d d/zone] ;== -5:30
print molded-outcome [load "1-Jan-2000+100"]             ;== 1-Jan-2000

; Tags, urls and emails whose text would not read back: construction syntax.
print rt <a href="x>y">                                  ;== <a href="x>y"> true
print rt to-tag "a>b"                                    ;== #[tag! "a>b"] true
print rt to-tag {a"b}                                    ;== #[tag! "a^"b"] true
print rt to-tag ""                                       ;== #[tag! ""] true
print rt to-tag " a"                                     ;== #[tag! " a"] true
print rt to-tag "=a"                                     ;== #[tag! "=a"] true
print rt to-tag "a^@b"                                   ;== #[tag! "a^@b"] true
print mold to-tag "a>b"                                  ;== #[tag! "a>b"]
print form to-tag "a>b"                                  ;== <a>b>
print rt http://a.b/c%20d                                ;== http://a.b/c%20d true
print rt to-url ""                                       ;== #[url! ""] true
print rt to-url "abc"                                    ;== #[url! "abc"] true
print rt to-url "a:b^@"                                  ;== #[url! "a:b^@"] true
print rt to-url "1:2"                                    ;== #[url! "1:2"] true
print rt a@b.c                                           ;== a@b.c true
print rt to-email "@"                                    ;== #[email! "@"] true
print rt to-email "a"                                    ;== #[email! "a"] true
print rt to-email "a@b@c"                                ;== a@b%40c true

; Issues: plain mold leaves delimiters out, mold/all keeps them.
print mold to-issue "a b"                                ;== #ab
print rt to-issue "a b"                                  ;== #[issue! "a b"] true
print rt to-issue "a@b"                                  ;== #[issue! "a@b"] true
print mold to-issue "a@b"                                ;== #[issue! "a@b"]
print rt #abc-1.2                                        ;== #abc-1.2 true

; Paths that would read back as something else: construction syntax.
mkp: func [type blk /local p] [p: to type [x] clear :p append :p blk :p]
print rt 'a/b/1/(c)                                      ;== a/b/1/(c) true
print rt to-lit-path 'a/b/1/(c)                          ;== 'a/b/1/(c) true
print rt mkp path! [a]                                   ;== #[path! [a]] true
print rt mkp path! []                                    ;== #[path! []] true
print rt mkp path! [a [b]]                               ;== #[path! [a [b]]] true
print rt mkp path! ["a" b]                               ;== #[path! ["a" b]] true
print rt mkp path! reduce ['a to-word "b c"]             ;== refused 305 invalid-arg
print mold mkp set-path! [a [b]]                         ;== #[set-path! [a [b]]]
print rt mkp path! reduce ['a 'b "c"]                    ;== #[path! [a b "c"]] true
p: mkp lit-path! reduce ['a1 to-set-word "==" 0:00:05]
print rt :p                                              ;== #[lit-path! [a1 ==: 0:00:05]] true
print rt mkp path! reduce ['a to-set-word "b" 'c]        ;== #[path! [a b: c]] true
print rt mkp set-path! [a b]                             ;== a/b: true

; Plain mold of paths holding values whose plain text is another value's
; (none, logic, unset and datatypes write words, an issue leaves out its
; delimiters, a native writes its datatype's name): the path text, which
; loads back holding those words, as a block would; molded again, the same.
; Where the path text would not read back, construction syntax.
again: func [p /local m] [m: mold :p reduce [m m == mold load m]]
print again mkp path! reduce ['a none 'b]                ;== a/none/b true
print again load "#[path! [a #[none] b]]"                ;== a/none/b true
print mold type? second load mold mkp path! reduce ['a none 'b] ;== word!
print again mkp path! reduce [none 'b]                   ;== none/b true
print again mkp set-path! reduce ['a true 'b]            ;== a/true/b: true
print again mkp lit-path! reduce ['a false]              ;== 'a/false true
print again mkp path! reduce ['a block! 'b]              ;== a/block!/b true
print again load "#[path! [a #[unset!] b]]"              ;== a/unset/b true
print again mkp path! reduce ['a to-issue "a b"]         ;== a/#ab true
print again mkp path! reduce ['a :print]                 ;== a/native true
print again mkp path! reduce ['a to paren! reduce [none]] ;== a/(none) true
print again mkp path! reduce ['a 1 none]                 ;== a/1/none true
print again mkp path! reduce ['a none [b]]               ;== #[path! [a none [b]]] true
print again mkp path! reduce [none]                      ;== #[path! [none]] true
print again mkp path! reduce ['a mkp path! reduce ['b none]] ;== #[path! [a b/none]] true
print again mkp path! reduce ['a 'b "c" none]            ;== #[path! [a b "c" none]] true
; An issue may lose its delimiters in a path, not its datatype: at the head
; of a lit-path `#:a` reads back as a word of that name (which has no text
; of its own), so that path is written in construction syntax.
p: mkp lit-path! reduce [to-issue ":DR" #"W" #{}]
print mold :p                                            ;== #[lit-path! [#:DR #"W" #{}]]
print mold type? first save-load :p                      ;== issue!
print strict-equal? :p save-load :p                     ;== true
print rt :p                                              ;== #[lit-path! [#:DR #"W" #{}]] true
print again mkp lit-path! reduce [to-issue ":a" 'b]      ;== #[lit-path! [#:a b]] true
print again mkp lit-path! reduce [to-issue ": b" 'b]     ;== #[lit-path! [#:b b]] true
print again mkp lit-path! reduce ['b to-issue ":a"]      ;== 'b/#:a true
print again mkp path! reduce ['b to-issue ":a"]          ;== b/#:a true
print mold type? first load "'#:a/b"                     ;== word!
print rt load "'#:a/b"                                   ;== refused 305 invalid-arg
; A paren may hold values that plain mold writes as several others (an
; object as make object! [...]): its text is what comes back, in a path
; written as path text (`.` is read only in a path) as in one that is not.
again-flat: func [p /local r] [r: again :p reduce [replace/all first r newline "|" second r]]
print again-flat load "a/(#[object! []])/."             ;== a/(make object! [|    ])/. true
print again-flat load "a/(#[object! []])/b"             ;== a/(make object! [|    ])/b true
print again-flat mkp path! reduce ['a to paren! reduce [func [x] [x]] last load "a/."] ;== a/(func [x] [x])/. true
print again-flat mkp path! reduce ['a to paren! reduce [make hash! [1] context [c: 1]] last load "a/."] ;== a/(make hash! [1] make object! [|        c: 1|    ])/. true
print again-flat mkp path! reduce ['a reduce [context []]] ;== #[path! [a [make object! [|        ]]]] true
; Paths of paths are never flattened into one path text.
p: mkp path! reduce [mkp path! [<> <> | |] mkp path! [| |]]
print again :p                                           ;== #[path! [<>/<>/|/| |/|]] true
print [length? save-load :p  equal? :p save-load :p]    ;== 2 true
print rt :p                                              ;== #[path! [<>/<>/|/| |/|]] true

; Words whose names have no text: mold/all refuses, plain mold writes the name.
print rt to-word "a b"                                   ;== refused 305 invalid-arg
print rt to-word "1"                                     ;== refused 305 invalid-arg
print rt to-set-word "a:"                                ;== refused 305 invalid-arg
print rt to-refinement "1"                               ;== /1 true
print rt to-word "+"                                     ;== + true
print rt to-lit-word "a'b"                               ;== 'a'b true
print mold to-word "a b"                                 ;== a b
print molded-outcome [mold/all make object! reduce [to-set-word "a b" 1]] ;== [305 invalid-arg]
; A port has no construction syntax either; plain mold writes make port!.
print molded-outcome [mold/all system/ports/input]       ;== [305 invalid-arg]
print copy/part mold system/ports/input 10               ;== make port!

; Strings, chars, binary and files that were already written to read back.
print rt "a^@b^(1F)^~"                                  ;== "a^@b^_^~" true
print rt #"^@"                                           ;== #"^@" true
print rt to-file "a b:c^@"                               ;== %"a b:c^@" true
print rt to-file "a b:c"                                 ;== %a%20b%3Ac true
system/options/binary-base: 2
print rt #{0F}                                           ;== 2#{00001111} true
system/options/binary-base: 64
print rt #{0F}                                           ;== 64#{Dw==} true
system/options/binary-base: 16
print rt next "abc"                                      ;== #[string! "abc" 2] true
print rt 1.2.3.4.5.6.7.8.9.10                            ;== 1.2.3.4.5.6.7.8.9.10 true
print rt -2147483648x2147483647                          ;== -2147483648x2147483647 true

; Saved values that look like a script header stay values: save writes an
; empty header before them, which load takes instead.
b: [x Tovra [a] b] new-line next b true
print flat b                                             ;== [x Tovra [a] b]
print flat save-load b                                   ;== [x Tovra [a] b]
print flat save-load [Tovra [a] b]                       ;== [Tovra [a] b]
print flat save-load/all [Tovra [a] #[none]]             ;== [Tovra [a] #[none]]
print flat save-load [a b]                               ;== [a b]
bin: copy #{} save bin b print mold to string! bin       ;== "Tovra []^/x^/Tovra [a] b"
bin: copy #{} save bin [x Tovra [a]] print mold to string! bin ;== "x Tovra [a]"
