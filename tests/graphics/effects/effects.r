Tovra [Title: "Face effects: every effect through images of faces, pixel by pixel"]
;; edition: tovra-view

; A pixel of an image by position, as r.g.b (transparency left out).
px: func [i p /local c] [c: pick i p/y * i/size/x + p/x + 1 to tuple! reduce [c/1 c/2 c/3]]
; Several pixels at once.
pxs: func [i ps /local out] [out: copy [] foreach p ps [append out px i p] out]
plain: func [spec] [make face append copy [edge: none] spec]
; An image from a size and a block of colours (and an optional block of
; transparency bytes).
img: func [size colours /clear t /local rgb] [
    rgb: copy #{} foreach c colours [append rgb to binary! c]
    either clear [make image! reduce [size rgb to binary! t]] [make image! reduce [size rgb]]
]
; The image of a face of size sz with colour and effect, over nothing.
fx: func [sz colour img effects] [
    to image! plain compose/only [size: (sz) color: (colour) image: (img) effect: (effects)]
]
; The same face laid on a parent of colour under, so what shows through
; the face can be seen.
laid: func [under sz colour img effects] [
    to image! plain compose/only [
        size: (sz) color: (under)
        pane: (plain compose/only [offset: 0x0 size: (sz) color: (colour) image: (img) effect: (effects)])
    ]
]
R: 255.0.0 G: 0.255.0 B: 0.0.255 W: 255.255.255 K: 0.0.0
four: img 2x2 reduce [R G B W]

; ---- geometry --------------------------------------------------------------------
; tile repeats the image from the face's corner, cut at the edges
print pxs fx 5x5 none four [tile] [0x0 3x2 2x3 4x4]                     ;== 255.0.0 0.255.0 0.0.255 255.0.0
; tile-view starts the copies at multiples of the image size in the window
i: to image! plain [
    size: 5x2 color: K
    pane: plain [offset: 1x0 size: 4x2 image: four effect: [tile-view]]
]
print pxs i [1x0 2x0 1x1]                                               ;== 0.255.0 255.0.0 255.255.255
; fit scales by whole pixels; aspect keeps the proportions, at the top
print pxs fx 4x4 none four [fit] [1x1 2x1 3x3]                          ;== 255.0.0 0.255.0 255.255.255
wide: img 4x2 reduce [R G B W W W W W]
print pxs fx 2x2 9.9.9 wide [aspect] [0x0 1x0 0x1]                      ;== 255.0.0 0.0.255 9.9.9
; flip: no pair mirrors; 0x1 upside down; 1x1 both
print pxs fx 2x2 none four [flip] [0x0 1x0]                             ;== 0.255.0 255.0.0
print pxs fx 2x2 none four [flip 0x1] [0x0 1x0]                         ;== 0.0.255 255.255.255
print pxs fx 2x2 none four [flip 1x1] [0x0 1x1]                         ;== 255.255.255 255.0.0
; reflect 0x-1 keeps the bottom half and mirrors it up; 1x0 the left half
print pxs fx 2x2 none four [reflect 0x-1] [0x0 1x0 0x1]                 ;== 0.0.255 255.255.255 0.0.255
print pxs fx 2x2 none four [reflect 1x0] [1x0 1x1]                      ;== 255.0.0 0.0.255
; rotate 90 clockwise, 270 counter-clockwise; other angles change nothing,
; and a rotate without its angle is dropped
pair: img 2x1 reduce [R G]
print pxs fx 1x2 none pair [rotate 90] [0x0 0x1]                        ;== 255.0.0 0.255.0
print pxs fx 1x2 none pair [rotate 270] [0x0 0x1]                       ;== 0.255.0 255.0.0
print pxs fx 2x1 none pair [rotate 45] [0x0 1x0]                        ;== 255.0.0 0.255.0
print pxs fx 2x1 none pair [rotate] [0x0 1x0]                           ;== 255.0.0 0.255.0
print pxs fx 2x1 none pair [rotate 180] [0x0 1x0]                       ;== 0.255.0 255.0.0
; crop: outside the source stays clear, so the face colour shows
print pxs fx 2x2 9.9.9 four [crop 1x1 2x2] [0x0 1x0 1x1]                ;== 255.255.255 9.9.9 9.9.9
print error-of [fx 2x2 9.9.9 four [crop 0x0 -1x2]]                      ;== script/invalid-arg
; extend repeats the middle column and row up to the face size
print pxs fx 4x4 none four [extend] [0x0 3x0 0x3 3x3]                   ;== 255.0.0 0.255.0 0.0.255 255.255.255
; clip: the face size, the face colour where the image ends
print pxs fx 2x2 9.9.9 img 1x1 [255.0.0] [clip] [0x0 1x1]                ;== 255.0.0 9.9.9

; ---- colour ------------------------------------------------------------------------
; on a face with only a colour, the colour itself changes
print px to image! plain [size: 2x2 color: 255.0.0 effect: 'grayscale] 1x1  ;== 76.76.76
print pxs fx 2x1 none pair [grayscale] [0x0 1x0]                        ;== 76.76.76 150.150.150
print px fx 1x1 10.20.30 none [luma 10] 0x0                             ;== 20.30.40
x: 20
print px fx 1x1 10.20.30 none [luma x] 0x0                              ;== 30.40.50
print error-of [fx 1x1 10.20.30 none [luma no-such-effect-word]]       ;== script/no-value
; The error is reported near the effect, or the draw command, that holds the word.
near-of: func [blk [block!] /local e] [
    either error? set/any 'e try blk [mold/only get in disarm :e 'near] ['none-raised]
]
print near-of [fx 1x1 10.20.30 none [invert luma no-such-effect-word]]  ;== luma no-such-effect-word
print near-of [fx 2x2 10.20.30 none [draw [fill-pen red line 1x1 no-such-word]]]   ;== line 1x1 no-such-word
print px fx 1x1 10.20.30 none [invert invert] 0x0                       ;== 10.20.30
print px fx 1x1 255.0.0 none [tint 0] 0x0                               ;== 254.0.0
print pxs fx 2x1 none img 2x1 [140.140.140 160.160.160] [contrast 128] [0x0 1x0]  ;== 69.69.69 231.231.231
print px fx 1x1 none img 1x1 [10.200.30] [colorize 100.100.100] 0x0    ;== 78.78.78
print px fx 1x1 10.200.30 none [colorize 100.100.100] 0x0              ;== 78.78.78
print px fx 1x1 none img 1x1 [0.255.0] [hsv 191.128.128] 0x0           ;== 0.127.255
print px fx 1x1 9.9.9 img 1x1 [255.0.0] [alphamul 255] 0x0             ;== 9.9.9
print px fx 1x1 0.0.0 img 1x1 [255.0.0] [alphamul 128] 0x0             ;== 127.0.0
print px fx 1x1 none img 1x1 [255.0.0] [multiply 128.128.128] 0x0      ;== 255.0.0
print px fx 1x1 none img 1x1 [255.255.255] [multiply 64] 0x0           ;== 127.127.127
mid: img 1x1 [128.128.128]
print px fx 1x1 none img 1x1 [90.180.250] [multiply mid] 0x0           ;== 90.180.250
print px fx 1x1 none img 1x1 [255.0.0] [difference 100.100.100] 0x0    ;== 155.100.100
ten: img 1x1 [10.10.10]
print pxs fx 2x1 none img 2x1 [255.0.0 255.0.0] [add 1x0 ten] [0x0 1x0]  ;== 255.0.0 255.10.10
veil: img/clear 1x1 [255.0.0] [51]
print px fx 1x1 none img 1x1 [255.255.255] [mix veil] 0x0              ;== 255.51.51

; ---- filters -------------------------------------------------------------------------
dot: img 3x3 reduce [K 50.0.200 K K 100.100.100 K K K K]
print px fx 3x3 none dot [blur] 1x1                                     ;== 30.20.60
print px fx 3x3 none dot [sharpen] 1x1                                  ;== 187.200.150
print px fx 3x3 none img 3x3 reduce [W W W W W W W W W] [emboss] 1x1    ;== 128.128.128
; the 3x3 window is shifted inside: a 3-wide row sees its middle only
row: img 3x1 reduce [R G B]
print pxs fx 3x1 none row [convolve [0 0 0 0 1 0 0 0 0]] [0x0 2x0]      ;== 0.255.0 0.255.0
; a kernel never carries entries over from an earlier one
fx 3x1 none row [convolve [1 1 1 1 1 1 1 1 1]]
print pxs fx 3x1 none row [convolve [0 0 0 0 1]] [0x0 2x0]              ;== 0.255.0 0.255.0
; images too small for the window
print px fx 1x1 none img 1x1 [1.2.3] [convolve [0 0 0 0 1 0 0 0 0]] 0x0  ;== 1.2.3
print px fx 2x1 none img 2x1 [1.2.3 4.5.6] [convolve [0 0 0 0 2] 2] 1x0  ;== 4.5.6
; anti-alias: a clear pixel with two opaque edge neighbours and one corner
corner: img/clear 3x3 reduce [R R K R K K K K K] [0 0 255 0 255 255 255 255 255]
print px fx 3x3 0.0.0 corner [anti-alias] 1x1                          ;== 107.0.0

; ---- drawn and generated -------------------------------------------------------------
; cross in the complement of the face colour, or the edge colour
i: fx 50x50 0.0.0 none [cross]
print pxs i [10x10 10x11 10x9 10x12]                                    ;== 255.255.255 255.255.255 255.255.255 0.0.0
i: to image! make face [size: 50x50 color: 0.0.0 effect: [cross] edge: make edge [size: 0x0 color: 0.255.0]]
print px i 10x10                                                        ;== 0.255.0
print pxs fx 10x10 0.0.0 none [oval 255.0.0] [0x0 5x5 0x5 1x5]          ;== 255.0.0 0.0.0 255.0.0 0.0.0
print pxs fx 20x20 0.0.0 none [grid] [8x5 9x5 5x16 0x0]                 ;== 255.255.255 0.0.0 255.255.255 255.255.255
print pxs fx 30x30 0.0.0 none [grid 20x20] [8x3 0x3]                    ;== 255.255.255 0.0.0
print pxs fx 30x30 0.0.0 none [grid 20x20 0x0 255.0.0] [0x3 20x3 8x3]   ;== 255.0.0 255.0.0 0.0.0
print pxs fx 4x4 none none [gradient 0x1 255.0.0 0.0.255] [0x0 0x1 0x2 0x3]  ;== 255.0.0 192.0.63 128.0.127 64.0.191
print pxs fx 4x4 none none [gradient 1x1 255.0.0 0.0.255] [0x0 1x0 3x3]  ;== 255.0.0 204.0.51 51.0.204
print px fx 1x1 none img 1x1 [255.255.255] [gradcol 64.64.64 64.64.64] 0x0  ;== 127.127.127
print pxs fx 4x2 100.100.100 none [chisel] [0x0 2x0 3x0 0x1]            ;== 37.37.37 37.37.37 163.163.163 163.163.163
; the chisel takes an edge bevel's shades: a quarter of value for a colour,
; 63 clamped for a grey; a tall face splits left and right
print pxs fx 4x2 0.0.128 none [chisel] [0x0 0x1]                        ;== 0.0.64 0.0.191
print pxs fx 2x4 0.0.128 none [chisel] [0x0 1x0]                        ;== 0.0.64 0.0.191
print pxs fx 4x2 240.240.240 none [chisel] [0x0 0x1]                    ;== 177.177.177 255.255.255
print pxs fx 4x2 20.20.20 none [chisel] [0x0 0x1]                       ;== 0.0.0 83.83.83
; a hard shadow: half-clear black under the image's copy 4 down and right
i: fx 6x6 100.100.100 img 2x2 reduce [W W W W] [shadow]
print pxs i [0x0 4x4 5x5 4x0 2x4]                                       ;== 255.255.255 50.50.50 50.50.50 100.100.100 100.100.100
i: fx 7x7 100.100.100 img 2x2 reduce [W W W W] [shadow smooth]
print pxs i [0x0 6x6]                                                   ;== 255.255.255 100.100.100
; keys: colour keys show the face colour, or what lies under the face
magenta: img 2x1 reduce [255.0.255 0.200.0]
print pxs fx 2x1 0.0.255 magenta [key 255.0.255] [0x0 1x0]              ;== 0.0.255 0.200.0
print pxs laid 7.7.7 2x1 none magenta [key 255.0.255] [0x0 1x0]           ;== 7.7.7 0.200.0
greys: img 2x1 [200.200.200 50.50.50]
print pxs laid 7.7.7 2x1 none greys [key 128] [0x0 1x0]                   ;== 200.200.200 7.7.7
; a key pending before a filter is applied first, to a copy
print pxs laid 7.7.7 2x1 none magenta [key 255.0.255 blur] [0x0 1x0]      ;== 7.7.7 0.200.0
print px magenta 0x0                                                    ;== 255.0.255
; merge lays the image over what lies under the face
half: img/clear 2x1 reduce [R R] [0 255]
print pxs laid 7.7.7 2x1 none half [merge] [0x0 1x0]                      ;== 255.0.0 7.7.7
print px laid 7.7.7 2x1 none none [merge] 1x0                             ;== 7.7.7
; round: the cut corners show what lies under, the border the complement
print pxs laid 3.3.3 10x10 200.200.200 none [round] [0x0 4x0 5x5 0x8]     ;== 3.3.3 55.55.55 200.200.200 55.55.55
print pxs laid 3.3.3 2x10 200.200.200 none [round] [0x0 1x9]              ;== 200.200.200 200.200.200
print px fx 10x10 255.255.255 none [draw [pen 255.0.0 fill-pen 255.0.0 box 2x2 7x7]] 5x5  ;== 255.0.0
print px fx 2x2 1.1.1 none [draw] 1x1                                   ;== 1.1.1

; ---- empty images and blank starts ---------------------------------------------------
empty: make image! 0x0
seen: copy []
foreach e [[tile] [tile-view] [aspect] [contrast 40] [fit] [blur] [emboss] [extend] [shadow]] [
    append seen px fx 3x3 9.9.9 empty e 1x1
]
print seen                                ;== 9.9.9 9.9.9 9.9.9 9.9.9 9.9.9 9.9.9 9.9.9 9.9.9 9.9.9
print px laid 7.7.7 3x3 none none [smooth] 1x1                            ;== 7.7.7

; ---- pipelines -------------------------------------------------------------------------
print pxs fx 4x1 none none [gradient 1x0 0.0.0 255.255.255 invert] [0x0 1x0 2x0 3x0]  ;== 255.255.255 192.192.192 128.128.128 64.64.64
print pxs fx 4x4 none four [tile flip 0x1 grayscale] [0x0 3x0 2x1 3x3]   ;== 28.28.28 255.255.255 76.76.76 150.150.150
print px four 0x0                                                       ;== 255.0.0
print px fx 1x1 10.20.30 none [invert luma 5 unknown-word 99] 0x0       ;== 250.240.230

; ---- the saved area --------------------------------------------------------------------
kid: plain [offset: 1x1 size: 2x2 color: none saved-area: true]
i: to image! plain [size: 4x4 color: 3.3.3 pane: kid]
print [image? kid/saved-area kid/saved-area/size px kid/saved-area 1x1]  ;== true 2x2 3.3.3
