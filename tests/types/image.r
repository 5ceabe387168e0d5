Tovra [Title: "Image datatype"]

; every pixel of an image from its index, as tuples
size-of: func [img] [img/size]
pixels: func [img /local out] [out: copy [] repeat i length? img [append out pick img i] mold out]

; ---- make ---------------------------------------------------------------------------
i: make image! 2x2
print [i/size length? i pick i 1 pixels i]        ;== 2x2 4 0.0.0.0 [0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0]
print [mold make image! 0x0 length? make image! -3x2 size-of (make image! 3x-1)]   ;== make image! [0x0 #{
;== }] 0 3x0
i: make image! [2x1 #{FF000000FF00}]
print pixels i                                    ;== [255.0.0.0 0.255.0.0]
i: make image! [2x1 #{FF000000FF00} #{0080}]
print pixels i                                    ;== [255.0.0.0 0.255.0.128]
i: make image! [3x1 1.2.3 9]
print pixels i                                    ;== [1.2.3.9 1.2.3.9 1.2.3.9]
i: make image! [2x1 [1.2.3 4.5.6.7]]
print pixels i                                    ;== [1.2.3.0 4.5.6.7]
; data beyond the pixels is ignored; short data, bad values and extra values are refused
print pixels make image! [1x1 #{010203040506}]    ;== [1.2.3.0]
print [error-of [make image! [2x1 #{FF0000}]] error-of [make image! [2x1 #{FF000000FF00} #{00}]] error-of [make image! [2x1 [1.2.3]]]]
;== script/invalid-arg script/invalid-arg script/invalid-arg
print [error-of [make image! [1x1 [7]]] error-of [make image! [1x1 1.2.3 4 5]] error-of [make image! [red]] error-of [make image! "x"]]
;== script/invalid-arg script/invalid-arg script/invalid-arg script/invalid-arg
print [error-of [make image! [1x1 1.2.3 256]] error-of [make image! 100000x100000] error-of [make image! 70000x70000]]
;== script/invalid-arg script/no-memory script/no-memory
; an image spec copies it; an image with none or an empty block copies the image
i: make image! [2x1 [1.1.1 2.2.2]]
print [pixels make image! next i pixels make i none pixels make i [] same? i make i none]
;== [2.2.2.0] [1.1.1.0 2.2.2.0] [1.1.1.0 2.2.2.0] false
print error-of [make image! make object! [size: 1x1]]  ;== script/invalid-arg

; ---- to and from binary, in memory order blue green red transparency -----------------------------
i: make image! [2x1 [10.20.30.40 1.2.3.4]]
print mold to binary! i                           ;== #{1E140A2803020104}
print mold to binary! next i                      ;== #{03020104}
j: to image! #{1E140A2803020104}
print [j/size pixels j j = i]                     ;== 2x1 [10.20.30.40 1.2.3.4] true
print [size-of (to image! head insert/dup copy #{} #{00000000} 100) size-of (to image! head insert/dup copy #{} #{01020304} 9999)]
;== 100x1 100x100
print [size-of (to image! head insert/dup copy #{} #{00000000} 10000) size-of (to image! #{01020304}) size-of (to image! #{0102})]
;== 500x20 1x1 1x0
; the part of the last row the data does not reach is clear
j: to image! head insert/dup copy #{} #{FFFFFFFF} 101
print [j/size last j]                             ;== 100x2 0.0.0.0
print [error-of [to image! 1x1] error-of [to image! "abc"]] ;== script/invalid-arg script/invalid-arg

; ---- positions, pick and poke -------------------------------------------------------------------
i: make image! [2x2 [1.1.1 2.2.2 3.3.3 4.4.4]]
print [index? tail i index?/xy tail i index?/xy next i index?/xy skip i 3 length? skip i 3]
;== 5 0x2 1x0 1x1 1
print [pick i 4 pick i 5 pick i 0 pick skip i 2 -1 pick i 1x1 pick i 0x1 pick next i 1x0 pick i 2x0]
;== 4.4.4.0 none none 2.2.2.0 4.4.4.0 3.3.3.0 3.3.3.0 none
print [first i fourth i last i error-of [fifth i] error-of [first tail i] error-of [last tail i]]
;== 1.1.1.0 4.4.4.0 4.4.4.0 script/past-end script/past-end script/past-end
print [index? at i 3 index? at i 0 index? skip i 9 index? skip tail i -9 head? i tail? tail i]
;== 3 1 5 1 true true
; poke of 255 makes a pixel fully transparent and keeps its colour; a
; 3-component tuple keeps the transparency; a 4-component one sets it
poke i 1 255
poke i 2 9.9.9
poke i 2 #"^(10)"
poke i 3 5.6.7.8
poke i 1x1 6.6.6
print pixels i                                    ;== [1.1.1.255 9.9.9.16 5.6.7.8 6.6.6.0]
print [error-of [poke i 5 1.1.1] error-of [poke i 1 256] error-of [poke i 1 "x"] error-of [poke i 0 1]]
;== script/out-of-range script/invalid-arg script/invalid-arg script/out-of-range
i/2: 0.0.0
print [i/2 i/1x1 i/5]                             ;== 0.0.0.16 6.6.6.0 none

; ---- size, rgb and alpha ------------------------------------------------------------------------------------------
i: make image! [2x2 [1.2.3 4.5.6 7.8.9 10.11.12]]
i/size: 4x1
print [i/size pixels i]                           ;== 4x1 [1.2.3.0 4.5.6.0 7.8.9.0 10.11.12.0]
i/size: 1x9
print i/size                                      ;== 1x4
print [error-of [i/size: 0x2] error-of [i/size: -1x2] error-of [i/size: 3]] ;== script/invalid-arg script/invalid-arg script/invalid-arg
i/size: 2x2
j: next i
print [mold i/rgb mold j/alpha]            ;== #{0102030405060708090A0B0C} #{000000}
j: next i
j/alpha: 7
j/rgb: 200
print pixels i                                    ;== [1.2.3.0 200.200.200.7 200.200.200.7 200.200.200.7]
j/rgb: #{010101020202}
j/alpha: #{09}
print pixels i                                    ;== [1.2.3.0 1.1.1.9 2.2.2.7 200.200.200.7]
j/rgb: 5.5.5.1
print pixels i                                    ;== [1.2.3.0 5.5.5.9 5.5.5.7 5.5.5.7]
print [error-of [i/rgb: 300] error-of [i/alpha: -1] error-of [i/rgb: "x"] error-of [i/alpha: 1.2.3] error-of [i/nothing] error-of [i/nothing: 1]]
;== script/out-of-range script/out-of-range script/invalid-arg script/invalid-arg script/invalid-path script/invalid-path

; ---- find --------------------------------------------------------------------------------------------------------
i: make image! [3x1 [1.2.3 4.5.6.255 1.2.3.9]]
print [index? find i 255 index? find i 4.5.6 index? find i 1.2.3.9 index? find/only i 1.2.3.9 none? find i 7.7.7]
;== 2 2 3 1 true
print [index? find/tail i 255 none? find/match i 255 index? find/match i 1.2.3 none? find i #{00} none? find i i none? find tail i 255]
;== 3 true 2 true true true
print [error-of [find/case i 1] error-of [find/last i 1] error-of [find/skip i 1 2] error-of [find i 256] error-of [find i "x"]]
;== script/cannot-use script/cannot-use script/cannot-use script/out-of-range script/invalid-arg

; ---- copy -------------------------------------------------------------------------------------------------------------------
i: make image! [3x3 [1.1.1 2.2.2 3.3.3 4.4.4 5.5.5 6.6.6 7.7.7 8.8.8 9.9.9]]
c: copy/part skip i 4 1x1
print [c/size pixels c]                           ;== 1x1 [5.5.5.0]
c: copy/part skip i 4 5x5
print [c/size pixels c]                           ;== 2x2 [5.5.5.0 6.6.6.0 8.8.8.0 9.9.9.0]
c: copy/part next i 4
print [c/size pixels c]                           ;== 3x1 [2.2.2.0 3.3.3.0 4.4.4.0]
c: copy/part i 2
print [c/size size-of (copy/part i skip i 7) size-of (copy next i) size-of (copy/part i -2x1) size-of (copy/part i 0)]
;== 2x1 3x2 3x2 0x1 0x0
print [error-of [copy/part i make image! 1x1] error-of [copy/part i "x"]] ;== script/invalid-arg script/invalid-arg

; ---- insert, change, remove, clear ------------------------------------------------------------------------------------------
i: make image! [2x2 [1.1.1 2.2.2 3.3.3 4.4.4]]
insert/dup i 9.9.9 2x1
print [i/size pixels i]                           ;== 2x3 [9.9.9.0 9.9.9.0 1.1.1.0 2.2.2.0 3.3.3.0 4.4.4.0]
i: make image! [2x2 [1.1.1 2.2.2 3.3.3 4.4.4]]
insert/dup next i 7.7.7.7 2
print [i/size length? i pixels i]                 ;== 2x3 6 [1.1.1.0 7.7.7.7 7.7.7.7 2.2.2.0 3.3.3.0 4.4.4.0]
i: make image! [2x1 [1.1.1 2.2.2]]
insert tail i #{0A0B0C0D}
print [i/size pixels i]                           ;== 2x1 [1.1.1.0 2.2.2.0 12.11.10.13]
insert/dup i 5 3
print [i/size pixels i]                           ;== 2x3 [0.0.0.5 0.0.0.5 0.0.0.5 1.1.1.0 2.2.2.0 12.11.10.13]
i: make image! [2x2 [1.1.1.1 2.2.2.2 3.3.3.3 4.4.4.4]]
change i 8.8.8
change/only skip i 2 9.9.9.9
change/dup skip i 1 100 1
print pixels i                                    ;== [8.8.8.1 2.2.2.100 9.9.9.3 4.4.4.4]
change/dup i 0.0.0.0 1x2
print pixels i                                    ;== [0.0.0.0 2.2.2.100 0.0.0.0 4.4.4.4]
change/dup skip i 3 1.1.1 5
print [i/size pixels i]                           ;== 2x2 [0.0.0.0 2.2.2.100 0.0.0.0 1.1.1.4]
change i #{0102030405060708}
print pixels i                                    ;== [3.2.1.4 7.6.5.8 0.0.0.0 1.1.1.4]
; an image value is drawn at the index's column and row
i: make image! 3x3
change next i make image! [2x2 [1.1.1 2.2.2 3.3.3 4.4.4]]
print pixels i
;== [0.0.0.0 1.1.1.0 2.2.2.0 0.0.0.0 3.3.3.0 4.4.4.0 0.0.0.0 0.0.0.0 0.0.0.0]
i: make image! 2x1
insert i make image! [2x2 [1.1.1 2.2.2 3.3.3 4.4.4]]
print [i/size pixels i]                           ;== 2x3 [1.1.1.0 2.2.2.0 3.3.3.0 4.4.4.0 0.0.0.0 0.0.0.0]
i: make image! 2x1
insert/part i make image! [2x2 [1.1.1 2.2.2 3.3.3 4.4.4]] 1x1
print [i/size pixels i]                           ;== 2x2 [1.1.1.0 0.0.0.0 0.0.0.0 0.0.0.0]
print [error-of [insert i "x"] error-of [insert/dup i 1.1.1 "x"] error-of [change/part i 1.1.1 2] error-of [insert i 300]]
;== script/invalid-arg script/expect-arg script/invalid-arg script/invalid-arg
print size-of (insert/dup make image! 2x2 1.1.1 0)   ;== 2x2
print size-of (insert make image! 0x0 1.1.1)         ;== 0x0
i: make image! [2x2 [1.1.1 2.2.2 3.3.3 4.4.4]]
remove next i
print [i/size pixels i]                           ;== 2x1 [1.1.1.0 3.3.3.0 4.4.4.0]
remove/part i skip i 2
print [i/size pixels i]                           ;== 2x0 [4.4.4.0]
i: make image! [2x2 [1.1.1 2.2.2 3.3.3 4.4.4]]
clear skip i 2
print [i/size pixels i]                           ;== 2x1 [1.1.1.0 2.2.2.0]
print error-of [remove/part i "x"]                ;== script/invalid-arg

; ---- comparison, bitwise and complement ---------------------------------------------------------------------------------------
a: make image! [2x1 [1.1.1 2.2.2]]
b: make image! [2x1 [1.1.1 2.2.2]]
print [a = b same? a b same? a a a = make image! [1x2 [1.1.1 2.2.2]] (next a) = next b a <> b a = 1 a <> 1]
;== true false true false true false false true
print [error-of [a < b] error-of [a < 1] error-of [a and 1]] ;== script/cannot-use script/expect-set script/cannot-use
x: xor make image! [2x1 [1.1.1 1.1.1]] make image! [1x2 [3.3.3 3.3.3]]
print [x/size pixels x]                           ;== 2x2 [2.2.2.0 1.1.1.0 3.3.3.0 0.0.0.0]
print [pixels and a make image! [1x1 3.3.3] pixels or a make image! [1x1 4.4.4]]   ;== [1.1.1.0 2.2.2.0] [5.5.5.0 2.2.2.0]
print pixels complement make image! [2x1 [1.2.3.4 255.255.255.255]]   ;== [254.253.252.251 0.0.0.0]
c: complement next make image! [2x1 [1.2.3.4 255.255.255.255]]
print [c/size pixels c]                           ;== 2x1 [0.0.0.0 0.0.0.0]

; ---- mold and load ------------------------------------------------------------------------------------------------------------------
i: make image! [2x1 [1.2.3 4.5.6.7]]
print [(load mold/all i) = i (do mold i) = i]     ;== true true
; an image not at its head is written whole with its position, and reads back there
foreach i reduce [next make image! 2x1  at make image! [3x2 #{0102030405060708090A0B0C0D0E0F101112} #{00FF00000000}] 4  tail make image! 1x1] [
    j: load mold/all i
    print [index? j j = i (head j) = head i j/size]
]
;== 2 true true 2x1
;== 4 true true 3x2
;== 2 true true 1x1
i: skip make image! [2x1 [1.2.3 4.5.6.7]] 1
f: join dirize to-tovra-file get-env "HOME" %image.r save/all f i j: load f delete f
print [index? j j = i]                            ;== 2 true
print error-of [load "#[image! 1x1 #{000000} 3]"]  ;== script/invalid-arg
print index? load "#[image! 1x1 #{000000} 1]"     ;== 1
print error-of [next make list! reduce [i]]       ;== none

; sizes are computed in 64 bits: huge repeats are refused, never wrapped
i: make image! 2x2
print [error-of [insert/dup i 1.1.1 2000000000] error-of [insert/dup i 1.1.1 2x2000000000] error-of [insert/dup i #{00000000} 1500000000]]
;== script/no-memory script/no-memory script/no-memory
print [i/size length? i]                          ;== 2x2 4
; an image repeated by a count is drawn once per copy, each below the last
i: make image! 2x1
insert/dup i make image! [1x1 [5.5.5]] 2
print [i/size pixels i]                           ;== 2x3 [5.5.5.0 0.0.0.0 5.5.5.0 0.0.0.0 0.0.0.0 0.0.0.0]
print error-of [insert/dup make image! 2x1 make image! 1x70000 70000]  ;== script/no-memory

; ---- image edge cases ------------------------------------------------------------

i: make image! 2x2
probe i/size                            ;== 2x2
probe pick i 1                          ;== 0.0.0.0
probe length? i                         ;== 4
probe index?/xy tail i                  ;== 0x2

; 255 in a pixel is full transparency, the colour stays; 3 components keep T
poke i 1 10.20.30.0
poke i 1 255
probe pick i 1                          ;== 10.20.30.255
poke i 2 1.2.3.4
poke i 2 5.6.7
probe pick i 2                          ;== 5.6.7.4

; a pair offset moves like skip; copy/part with a pair copies a rectangle
i: make image! [2x2 #{000000 010101 020202 030303}]
probe index? at i 1x1                   ;== 4
probe index? skip i 1x0                 ;== 2
c: copy/part at i 1x1 1x1
print [c/size pick c 1]                 ;== 1x1 3.3.3.0
c: copy/part i 2x1
print [c/size pick c 2]                 ;== 2x1 1.1.1.0

; size keeps the pixels
j: make image! [2x2 #{000000 010101 020202 030303}]
j/size: 4x1
print [j/size pick j 4]                 ;== 4x1 3.3.3.0

; image size from binary length
foreach n [400 39996 40000 4] [b: head insert/dup copy #{} #{01} n i: to image! b print i/size] ;== 100x1
;== 100x100
;== 500x20
;== 1x1

probe error-of [find/case make image! 2x2 1.1.1] ;== script/cannot-use
i: make image! 3x1 poke i 2 255 poke i 3 255
probe index? find i 255                 ;== 2

; xor of different shapes covers both
a: make image! [2x1 #{FFFFFF FFFFFF}]
b: make image! [1x2 #{FFFFFF FFFFFF}]
c: a xor b
print [c/size pick c 1 pick c 1x1 pick c 2 pick c 3] ;== 2x2 0.0.0.0 0.0.0.0 255.255.255.0 255.255.255.0

; /dup with a pair adds a row
i: make image! 2x2
insert/dup i 1.2.3 2x1
print [i/size pick i 1 pick i 2 pick i 3] ;== 2x3 1.2.3.0 1.2.3.0 0.0.0.0
