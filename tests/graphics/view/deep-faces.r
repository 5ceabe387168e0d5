Tovra [Title: "Face trees of any depth: drawn in one pass down, or stopped with stack-overflow"]
;; edition: tovra-view
;; skip-torture
;; timeout: 300

; The drawing walk finds where each face can be seen on its way down, so a
; deep tree costs the same per face at every depth; a tree deeper than the
; machine stack allows stops with stack-overflow, which a script catches
; like any error, and nothing is left behind.  (bench/ measures the cost.)
px: func [i p /local c] [c: pick i p/y * i/size/x + p/x + 1 to tuple! reduce [c/1 c/2 c/3]]
; n faces of 10x10 under a black 20x20 face: the first at 5x5, each other at
; 0x0 inside the one before; the innermost is red, the others grey.
chain: func [n /local top f g] [
    top: make face [size: 20x20 color: 0.0.0 edge: none]
    f: top
    repeat k n [g: make face [offset: either k = 1 [5x5] [0x0] size: 10x10 edge: none] f/pane: g f: g]
    f/color: 255.0.0
    top
]
depth: func [f /local n] [n: 0 while [object? f/pane] [f: f/pane n: n + 1] n]

; 15,000 levels, past where the walks once stopped counting and within the
; stack of every build: the innermost face shows all over its place
i: to image! chain 15000
print [i/size px i 2x2 px i 5x5 px i 12x12 px i 14x14 px i 16x16]   ;== 20x20 0.0.0 255.0.0 255.0.0 255.0.0 0.0.0

; 200,000 levels: drawn, or stopped with stack-overflow, never a crash
t: chain 200000
r: outcome [to image! t]
print any [image? :r r = [error internal/stack-overflow]]      ;== true
; a second try meets the same: no window record was left to copy from
print equal? mold/all :r mold/all outcome [to image! t]         ;== true
print [depth t length? system/view/screen-face/pane]            ;== 200000 0
; in a window: the error reaches the script, and the window closes
w: make face [size: 20x20 color: 0.0.0 edge: none pane: t]
r: outcome [view/new w]
print any [none? :r r = [error internal/stack-overflow]]       ;== true
unview/all
print length? system/view/screen-face/pane                      ;== 0
; windows and images work on as before
i: to image! chain 3
print [px i 7x7 px i 2x2]                                       ;== 255.0.0 0.0.0
v: make face [size: 20x20 color: 0.0.255 edge: none pane: chain 2]
view/new v
i: to image! v
print [px i 7x7 px i 2x2]                                       ;== 255.0.0 0.0.0
unview/all
