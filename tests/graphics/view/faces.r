Tovra [Title: "Faces: the compositor through images of faces, and windows with no display"]
;; edition: tovra-view

; A pixel of an image by position, as r.g.b (transparency left out).
px: func [i p /local c] [c: pick i p/y * i/size/x + p/x + 1 to tuple! reduce [c/1 c/2 c/3]]
plain: func [spec] [make face append copy [edge: none] spec]

; ---- the face prototype -------------------------------------------------------
print [face/size face/color face/edge/size face/show? face/face-flags]   ;== 100x100 200.200.200 2x2 true 0
print same? face system/standard/face                                   ;== true
print error-of [face: none]                                             ;== script/locked-word

; ---- images of faces ------------------------------------------------------------
i: to image! plain [size: 4x3 color: 255.0.0]
print [i/size px i 0x0 px i 3x2]                                        ;== 4x3 255.0.0 255.0.0
print none? to image! make object! [a: 1]                               ;== true
print error-of [to image! plain [size: -1x4]]                           ;== script/face-error

; edges: a grey bevel is 63 lighter at the top and left, 63 darker at the
; bottom and right; ibevel swaps them; an edge that does not fit is not drawn
bev: func [kind sz] [
    to image! make face [size: sz color: 0.0.255 edge: make edge [size: 1x1 color: 128.128.128 effect: kind]]
]
i: bev 'bevel 6x6
print [px i 0x0 px i 5x5 px i 0x5 px i 2x2]                             ;== 191.191.191 65.65.65 65.65.65 0.0.255
i: bev 'ibevel 6x6
print [px i 0x0 px i 5x5]                                               ;== 65.65.65 191.191.191
i: bev 'bevel 2x6
print [px i 0x0 px i 1x5]                                               ;== 0.0.255 0.0.255
; an edge coloured none bevels as white does: 255 light, 192 dark
i: to image! make face [size: 6x6 color: 0.0.255 edge: make edge [size: 1x1 color: none effect: 'bevel]]
print [px i 0x0 px i 5x5 px i 2x2]                                      ;== 255.255.255 192.192.192 0.0.255
i: to image! make face [size: 6x6 color: 0.0.255 edge: make edge [size: 1x1 color: none effect: 'ibevel]]
print [px i 0x0 px i 5x5]                                               ;== 192.192.192 255.255.255
; nubs: one-unit lines along the inside of the band, the rest shows under
i: to image! plain [
    size: 20x20 color: 0.0.0
    pane: make face [
        offset: 0x0 size: 20x20 color: 0.0.200
        edge: make edge [size: 4x4 color: 255.255.0 effect: 'nubs]
    ]
]
print [px i 0x0 px i 3x3 px i 5x3 px i 5x1 px i 10x10]                  ;== 255.255.0 255.255.0 255.255.0 0.0.0 0.0.200

; a face's effect draws its body through the effect pipeline
i: to image! plain [size: 10x4 effect: [gradient 1x0 255.0.0 0.0.255]]
print [px i 0x0 (px i 9x0) <> 255.0.0]                          ;== 255.0.0 true

; panes: later faces over earlier ones, offsets inside the parent's edge
t: make face [
    size: 10x10 color: 10.10.10 edge: make edge [size: 1x1 color: 0.0.0]
    pane: reduce [
        plain [offset: 0x0 size: 4x4 color: 255.0.0]
        plain [offset: 2x2 size: 4x4 color: 0.255.0]
    ]
]
i: to image! t
print [px i 0x0 px i 1x1 px i 2x2 px i 3x3 px i 5x5 px i 7x7]           ;== 0.0.0 255.0.0 255.0.0 0.255.0 0.255.0 10.10.10
; a face with no colour is not opaque: what lies under it is drawn
t/pane/2/color: none
i: to image! t
print [px i 3x3 px i 5x5]                                               ;== 255.0.0 10.10.10
; a hidden face is skipped but its old place is still recorded
t/pane/1/show?: false t/pane/1/offset: 5x5
i: to image! t
print [px i 1x1 t/pane/1/old-offset]                                    ;== 10.10.10 5x5
; pane functions give faces by index until they give something else
kid: plain [size: 2x2]
i: to image! plain [
    size: 8x4 color: 0.0.0
    pane: func [f n] [if n <= 2 [kid/offset: as-pair n - 1 * 4 0 kid/color: pick [1.2.3 4.5.6] n kid]]
]
print [px i 0x0 px i 4x0 px i 7x3]                                      ;== 1.2.3 4.5.6 0.0.0
; every face a pane function yields is drawn inside the pane's face, also
; when that face lies away from the origin: distinct faces for each index,
; and faces made afresh on every call
k1: plain [offset: 0x0 size: 4x4 color: 255.0.0]
k2: plain [offset: 6x6 size: 4x4 color: 0.255.0]
lst: plain [offset: 5x5 size: 12x12 color: 0.0.255 pane: func [f i] [pick reduce [k1 k2] i]]
i: to image! plain [size: 20x20 color: 0.0.0 pane: reduce [lst]]
print [px i 6x6 px i 12x12 px i 16x6 px i 2x2]                          ;== 255.0.0 0.255.0 0.0.255 0.0.0
lst/pane: func [f i] [if i <= 2 [plain [offset: i - 1 * 6x6 size: 4x4 color: 255.255.0]]]
i: to image! plain [size: 20x20 color: 0.0.0 pane: reduce [lst]]
print [px i 6x6 px i 12x12 px i 16x6 px i 2x2]                          ;== 255.255.0 255.255.0 0.0.255 0.0.0

; the redraw feel sees every drawn face, with the action word
log: copy []
rf: make face/feel [redraw: func [f a p] [append log reduce [f/text a p]]]
t: make face [text: "top" size: 8x8 feel: rf pane: reduce [make face [text: "kid" offset: 2x2 size: 2x2 feel: rf]]]
i: to image! t
print mold log                                                          ;== ["top" draw 0x0 "kid" draw 4x4]

; ---- a failing draw leaves no window behind -------------------------------------
bad: make face [size: 4x4 feel: make face/feel [redraw: func [f a p] [make error! "boom"]]]
print error-of [to image! bad]                                          ;== user/message
print error-of [to image! bad]                                          ;== user/message
bad/feel: face/feel
i: to image! bad
print i/size                                                            ;== 4x4
; the face can then be shown in a window: it is registered nowhere else
scr: system/view/screen-face
win: make face [offset: 10x10 size: 20x20 color: 0.0.0 edge: none pane: reduce [bad]]
append scr/pane win
print error-of [show scr]                                          ;== none
i: to image! bad
print [i/size px i 0x0]                                                 ;== 4x4 200.200.200

; ---- windows ---------------------------------------------------------------------
; a shown window: damage drives what is drawn again
log: copy []
a: make face [text: "a" offset: 0x0 size: 5x5 color: 255.0.0 edge: none feel: rf]
b: make face [text: "b" offset: 10x0 size: 5x5 color: 0.255.0 edge: none feel: rf]
w2: make face [text: "w" offset: 50x50 size: 20x10 color: 0.0.0 edge: none feel: rf pane: reduce [a b]]
append scr/pane w2
show scr
print mold log                                                          ;== ["w" show 0x0 "a" show 0x0 "b" show 0x0 "w" draw 0x0 "a" draw 0x0 "b" draw 10x0]
clear log
b/color: 0.0.255
show b
; the window face lies wholly under b there: only b is drawn again
print mold log                                                          ;== ["b" show 0x0 "b" draw 10x0]
i: to image! w2
print [i/size px i 0x0 px i 12x2 px i 7x2]                              ;== 20x10 255.0.0 0.0.255 0.0.0
i: to image! b
print [i/size px i 0x0]                                                 ;== 5x5 0.0.255

; moving an opaque face copies what stays visible and redraws only the strip
clear log
a/offset: 2x0 a/changes: 'offset
show a
print mold log                                                          ;== ["w" draw 0x0]
i: to image! w2
print [px i 0x0 px i 1x0 px i 2x0 px i 6x4 px i 7x4]                    ;== 0.0.0 0.0.0 255.0.0 255.0.0 0.0.0
clear log
a/changes: 'offset
show a
print mold log                                                          ;== []

; hide damages the face's place; hiding twice does nothing more
clear log
hide a
print mold log                                                          ;== ["a" hide 0x0 "w" draw 0x0]
i: to image! w2
print [px i 3x3 a/show?]                                                ;== 0.0.0 false
clear log
hide a
print mold log                                                          ;== []
show a
print px to image! w2 3x3                                               ;== 255.0.0

; a face may be in one pane of one window only
c: make face [text: "twice" size: 2x2]
append w2/pane c
append win/pane c
print mold outcome [show w2 show win]                         ;== [error script/face-reused]
remove find win/pane c
remove find w2/pane c

; errors of show and hide
print error-of [show make object! [a: 1]]                          ;== script/face-error
print error-of [hide make object! [a: 1]]                               ;== script/face-error
print error-of [show [1]]                                          ;== script/face-error

; window options
opt-error: func [o /local e] [
    append scr/pane e: make face [options: o]
    o: error-of [show scr]
    remove find scr/pane e
    o
]
print opt-error [parent]                                                ;== user/message
print opt-error [min-size 3]                                            ;== user/message
print opt-error [shiny]                                                 ;== user/message
print opt-error 'resize                                                 ;== none
print opt-error [min-size 30x30 no-title parent none]                   ;== none
e: disarm try [append scr/pane make face [options: [shiny]] show scr]
print mold e/arg1                                                       ;== "Bad option value"
clear scr/pane show scr
; the span never falls below the size
e: make face [span: 200x200 size: 400x300 offset: 5x5]
append scr/pane e show scr
i: to image! e
print [e/offset e/size i/size]                                          ;== 5x5 400x300 400x300
; a span twice the size draws everything at half size
clear scr/pane
e: plain [
    span: 40x40 size: 20x20 offset: 5x5 color: 0.0.0
    pane: reduce [plain [offset: 10x10 size: 10x10 color: 255.0.0]]
]
append scr/pane e show scr
i: to image! e
print [i/size px i 4x4 px i 5x5 px i 9x9 px i 10x10]                    ;== 20x20 0.0.0 255.0.0 255.0.0 0.0.0
i: to image! e/pane/1
print [i/size px i 0x0]                                                 ;== 5x5 255.0.0
print error-of [append scr/pane 7 show scr]                        ;== user/message
clear scr/pane
show scr

; a window whose pane is a function opens with view; the face walker asks
; the function for its faces (the face and 1, 2, ...) as the drawing does
sub: plain [offset: 2x2 size: 4x4 color: 0.255.0]
asked: copy []
pw: plain [size: 10x10 color: 0.0.0 pane: func [f i] [append asked i if i = 1 [sub]]]
print error-of [view/new pw]                                            ;== none
print px to image! pw 3x3                                               ;== 0.255.0
clear asked
n: 0
foreach-face-in pw [n: n + 1]
print [n mold asked]                                                    ;== 2 [1 2]
unview/all
print length? scr/pane                                                  ;== 0
