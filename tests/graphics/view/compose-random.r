Tovra [Title: "The compositor's partial redraws match a full redraw over many random changes"]
;; edition: tovra-view

; A window of overlapping faces with every kind of edge is changed at
; random: moved (with and without the offset shortcut), resized, hidden,
; shown, raised to the top.  After each change the window's image must be
; the one a full redraw of the window gives.
scr: system/view/screen-face

; First by hand: an edged face moved with the offset shortcut out from
; under a later sibling, then back under it.
under: make face [offset: 2x2 size: 12x8 color: 0.0.255 text: none edge: make face/edge [size: 2x2 color: 255.255.0 effect: none]]
over: make face [offset: 6x0 size: 10x6 color: 255.0.0 text: none edge: none]
w: make face [offset: 0x0 size: 30x20 color: 0.0.0 edge: none text: none pane: reduce [under over]]
append scr/pane w
show scr
redrawn?: func [/local partial] [partial: to image! w show w equal? partial to image! w]
under/offset: 2x10 under/changes: [offset] show under
print redrawn?                                                   ;== true
under/offset: 4x1 under/changes: [offset] show under
print redrawn?                                                   ;== true
; shown again after a hide, a face moved with the shortcut is drawn whole
hide under
under/offset: 10x10 under/changes: [offset] show under
print [under/show? redrawn?]                                     ;== true true
; an edge too big for its face keeps the pane inside the face
under/pane: reduce [make face [offset: 0x0 size: 8x8 color: 0.255.0 text: none edge: none]]
under/pane/1/parent-face: under
under/size: 12x2 show under
i: to image! w
print [redrawn? pick i 12 * 30 + 14]                           ;== true 0.0.0.0
clear scr/pane
show scr

; Then at random.
random/seed 59
edge-kinds: [bevel ibevel bezel ibezel nubs none]
edge-sizes: [0x0 1x1 2x2 3x1 1x4]
any-colour: does [random 255.255.255]
new-face: func [/local e] [
    e: make face/edge [
        size: pick edge-sizes random length? edge-sizes
        color: either 1 = random 5 [none] [any-colour]
        effect: pick edge-kinds random length? edge-kinds
    ]
    make face [
        offset: -10x-10 + random 80x60
        size: 4x4 + random 30x30
        color: either 1 = random 6 [none] [any-colour]
        edge: e
        text: none
    ]
]
inner: new-face
inner/size: 40x30
inner/color: 20.40.60
inner/pane: reduce [new-face new-face new-face]
foreach f inner/pane [f/parent-face: inner]
w: make face [offset: 0x0 size: 90x70 color: 0.0.0 edge: none text: none]
w/pane: reduce [new-face new-face inner new-face new-face new-face new-face]
append scr/pane w
show scr

moving: func [f] [either f/parent-face = inner [inner/pane] [w/pane]]
wrong: 0
steps: 1200
repeat step steps [
    all-faces: append copy w/pane inner/pane
    f: pick all-faces random length? all-faces
    switch random 6 [
        1 [f/offset: -10x-10 + random 80x60 f/changes: [offset] show f]
        2 [f/offset: f/offset + -3x-3 + random 5x5 f/changes: [offset] show f]
        3 [f/offset: -10x-10 + random 80x60 show f]
        4 [f/size: 2x2 + random 35x35 show f]
        5 [either f/show? [hide f] [show f]]
        6 [
            p: moving f
            remove find p f
            append p f
            show f
        ]
    ]
    partial: to image! w
    show w
    if partial <> to image! w [wrong: wrong + 1]
]
print [steps wrong]                                              ;== 1200 0
clear scr/pane
show scr
