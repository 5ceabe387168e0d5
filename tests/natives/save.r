Tovra [Title: "save, and load of files and binaries"]

home: dirize to-file get-env "HOME"
text-of: func [b [binary!]] [to-string b]

; ---- save into a binary: the exact text ----------------------------------------
foreach [value text] [
    [1 "a b" c]     {1 "a b" c}
    [[1 2]]         {[[1 2]]}
    [x]             {[x]}
    []              {[]}
    "s"             {"s"}
    12              {12}
] [
    b: copy #{}
    save b value
    if text <> text-of b [print ["save of" mold value "gave" mold text-of b]]
]
b: copy #{}
save b next [1 2 3]
print text-of b                                         ;== 2 3
b: copy #{}
print unset? save b 1                                   ;== true
b: copy #{}
save/all b reduce [true none]
print text-of b                                         ;== #[true] #[none]
b: copy #{}
save/header b [x y] [Title: "T"]
print text-of b
;== Tovra [Title: "T"]
;== x y
b: copy #{AB}
save b 1
print mold b                                            ;== #{AB31}

; ---- save/header with the object of a header: a first line "Tovra [" --------------
h: first load/header "Tovra [Title: {Hello} Version: 1.2.3] body"
b: copy #{}
save/header b [1 2] h
print copy/part text-of b 7                             ;== Tovra [
r: load/header to-string b
print [r/1/title r/1/version r/2 r/3]                   ;== Hello 1.2.3 1 2

; ---- round trips through files ---------------------------------------------------
f: home/saved.r
foreach value reduce [
    [1 "two" three 4.5 [6 (7)] #"c" %f http://u 1x2 1.2.3 $4.00 <t>]
    [single]
    "just a string"
    [a: 1 b: [c d]]
] [
    save f value
    if value <> load f [print ["round trip lost" mold value]]
    save/header f value [Title: "R"]
    r: load/header f
    if any [r/1/title <> "R" value <> either all [block? value 1 < length? value] [next r] [r/2]] [
        print ["header round trip lost" mold value]
    ]
]
; /all keeps values that mold alone would turn into words
save/all f reduce [none true 'word]
r: load/all f
print mold reduce [type? r/1 type? r/2 type? r/3]       ;== [none! logic! word!]
save f reduce [none true]
r: load f
print mold reduce [type? r/1 type? r/2]                 ;== [word! word!]
; an existing file is replaced whole
save f [a b c d e f g h]
save f [z]
print mold load f                                       ;== [z]
; a relative file is taken from the running script's directory
save home/child.r [Tovra [] save %rel.r [relative 1]]
do home/child.r
print [relative 1] = load home/rel.r                    ;== true
print error-of [save %/nonexistent-dir/x.r 1]           ;== access/cannot-open
print error-of [save home 1]                            ;== access/cannot-open

; ---- load of files ------------------------------------------------------------------
print error-of [load %no-such-file.r]                   ;== access/cannot-open
print mold load/next "a b"                              ;== [a " b"]
print mold load/markup "<p>Hi</p> there"               ;== [<p> "Hi" </p> " there"]
save f "<b>x"
print mold load/markup f                                ;== [{"} <b> {x"}]

; ---- binaries: only complete signatures count as media ------------------------------
foreach data [
    #{424D}                         ; "BM" alone
    #{424D41424344}                 ; "BMABCD"
    #{4749}                         ; "GI"
    #{474946383761}                 ; "GIF87a" with no screen descriptor
    #{FFD8}                         ; half a JPEG marker
    #{89504E470D0A1A0A}             ; a PNG signature with no IHDR
    #{52494646000000005741}         ; "RIFF" and a cut "WAVE"
] [if data <> load data [print ["not returned as is:" mold data]]]
; text files that start like media are loaded as text
save f [BM is not a bitmap]
print (load f) = [BM is not a bitmap]                   ;== true
save f [GIF is not a picture]
print mold first load f                                 ;== GIF
; a file that starts with a signature and is as long as the header is that image:
; a damaged header is bad-image
foreach data [
    #{89504E470D0A1A0A0000000D49484458000000020000000208020000000000000000}   ; PNG, IHDR misnamed
    #{424D1E000000000000001A000000FFFFFFFF0200020001001800}                   ; BMP, an info header of no known size
] [write/binary f data print error-of [load f]]
;== access/bad-image
;== access/bad-image

; ---- a value that holds itself has no text that loads back: nothing is written ----
cyc: copy [1] append/only cyc cyc
save f "kept"
print error-of [save f cyc]                             ;== script/invalid-arg
print error-of [save/all f cyc]                         ;== script/invalid-arg
print load f                                            ;== kept
obj: make object! [me: none] obj/me: obj
print error-of [save f obj]                             ;== script/invalid-arg
print error-of [save/header f 1 reduce ['Title cyc]]    ;== script/invalid-arg
b: copy #{}
print error-of [save b reduce [cyc]]                    ;== script/invalid-arg
print empty? b                                          ;== true
shared: [1 2]
save f reduce [shared shared]
print (load f) = reduce [shared shared]                 ;== true

; ---- wrong values ------------------------------------------------------------------
foreach [code blk] [
    script/expect-arg [save 1 2]
    script/expect-arg [save/header f 1 "x"]
    access/invalid-path [save %"x^@y" 1]
    script/invalid-arg [save/bmp f 1]
    script/invalid-arg [save/png f [1]]
    script/expect-arg [load 1]
    script/expect-set [load/library "x.so"]
    script/expect-arg [script? 1]
] [if code <> error-of blk [print ["wrong error for" mold blk error-of blk]]]
