Tovra [Title: "Face text: layout, drawing and the text natives"]
;; edition: tovra-view

black: func [i /local n] [n: 0 repeat k length? i [if (pick i k) = 0.0.0.0 [n: n + 1]] n]
tf: func [t] [
    make face [
        size: 100x40 text: t edge: none color: 255.255.255
        font: make font [color: 0.0.0 align: 'left valign: 'top]
    ]
]
f: tf "a"
one: size-text f
f/text: "a^/"
two: size-text f
print [one/y * 2 = two/y one/x = two/x]                         ;== true true
f/text: none
print size-text f                                               ;== 0x0
f/text: "a" f/show?: false
print size-text f                                               ;== 0x0

; bold draws more ink than plain; an unknown style word is reported once a lookup
f: tf "Hello"
plain: black to image! f
f/font/style: 'bold
print plain < black to image! f                                 ;== true
f/font/style: [bold shiny]
size-text f
;== Bad font style!
f/font/style: none

; text stays inside its face: a long text in a small child face leaves the
; parent's pixels beside it untouched
kid: make tf "WWWWWWWWWWWWWWWWWWWW" [offset: 10x10 size: 20x20 para: make para [wrap?: false]]
p: make face [size: 60x40 color: 255.0.0 edge: none pane: kid]
i: to image! p
bad: 0
repeat y 40 [repeat x 60 [
    if any [x <= 10 x > 30 y <= 10 y > 30] [if (pick i y - 1 * 60 + x) <> 255.0.0.0 [bad: bad + 1]]
]]
print [bad 0 < black i]                                         ;== 0 true

; a shadow darkens the pixels under the shifted glyphs
f: tf "Hi"
f/color: 200.200.200 f/font/color: 200.200.200
print black to image! f                                         ;== 0
f/font/shadow: 1x1
i: to image! f
n: 0 repeat k length? i [if (pick i k) = 100.100.100.0 [n: n + 1]]
print n > 0                                                     ;== true

; the caret natives agree with each other and with the layout
f: tf "Hello world"
p: caret-to-offset f at f/text 3
print [p/y index? offset-to-caret f p + 0x2]                    ;== 2 3
print [index? offset-to-caret f 0x0 index? offset-to-caret f 500x5]  ;== 1 12
q: caret-to-offset f at f/text 4
print q/x > p/x                                                 ;== true
print none? caret-to-offset f "elsewhere"                       ;== true

; wrapping: lines break at spaces; without wrap? one long line
f: tf "aaa bbb ccc ddd"
f/size: 40x100
s: size-text f
li: make system/view/line-info []
textinfo f li 1
print [s/y / li/size/y mold li/start li/num-chars]              ;== 4 "bbb ccc ddd" 3
print none? textinfo f li 9                                     ;== true
textinfo f li at f/text 9
print mold li/start                                             ;== "ccc ddd"
f/para: make f/para [wrap?: false]
s: size-text f
print s/y = li/size/y                                           ;== true
; a word wider than the face is cut where the characters stop fitting
f/para/wrap?: true
f/text: "WWWWWWWWWW"
textinfo f li 0
print [li/num-chars < 10 li/num-chars > 0]                      ;== true true

; tabs move to the next multiple of the tab width
f: tf "a^-b"
f/size: 300x40
f/para: make f/para [tabs: 40]
p: caret-to-offset f at f/text 3
print p/x                                                       ;== 42
f/para/tabs: [25 70]
p: caret-to-offset f at f/text 3
print p/x                                                       ;== 27

; long texts keep their line breaks, and lay out afresh when the face or
; the text changes
long: copy "" loop 50 [append long "word "]
f: tf long
f/size: 120x400
a: size-text f
print [block? f/line-list a = size-text f]                      ;== true true
f/size: 240x400
b: size-text f
print b/y < a/y                                                 ;== true
append f/text "more more more"
c: size-text f
print c/y >= b/y                                                ;== true
f/font/size: 24
d: size-text f
print d/y > c/y                                                 ;== true
i: to image! f
print i/size                                                    ;== 240x400

; big fonts: widths grow with the size, across the size where glyphs start
; being made as they are drawn, and never wrap; past the largest size a font
; is measured (and drawn) at that size; no size takes long
wide: func [n] [
    size-text make tf "Wg" [size: 100000x100000 font: make font [size: n] para: make para [wrap?: false]]
]
s: copy [] foreach n [100 256 257 700 1000 8192] [append s wide n]
print [s/1/x <= s/2/x s/2/x <= s/3/x s/3/x <= s/4/x s/4/x < s/5/x s/5/x < s/6/x]   ;== true true true true true
print [s/2/y <= s/3/y s/5/y < s/6/y]                            ;== true true
; 8192 against 1000: the text scales with the size (8.2 times, give or take
; what fitting the glyphs to whole pixels changes)
r: reduce [s/6/x / s/5/x s/6/y / s/5/y]
print [r/1 > 7.8 r/1 < 8.6 r/2 > 7.8 r/2 < 8.6]                 ;== true true true true
foreach n [10000 32767 70000 2147483647] [if s/6 <> wide n [print ["FAIL" n wide n]]]
; big glyphs are drawn from their ink: a 700-pixel "I" inks its face, and
; one past the largest size inks a row below the top of a face whose foot
; holds the text's baseline
f: make tf "I" [font: make font [size: 700] para: make para [wrap?: false]]
f/size: size-text f
print 0 < black to image! f                                     ;== true
f: make tf "I" [size: 2000x3000 font: make font [size: 10000 align: 'center valign: 'bottom]]
i: to image! f
n: 0 repeat x 2000 [if (pick i 10 * 2000 + x) = 0.0.0.0 [n: n + 1]]
print [0 < n n < 2000]                                          ;== true true
