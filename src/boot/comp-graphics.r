Tovra [
    Title: "Graphics"
    Name: graphics
    Version: 1.3.0
    Date: 13-Dec-2026
    File: %comp-graphics
]

; Font families by platform (system/version/4).
set [font-serif font-sans-serif font-fixed] switch/default system/version/4 [
    1 [["CGTimes" "CGTriumvirate" "LetterGothic"]]
    2 [["times" "arial" "courier new"]]
    3 [["times" "arial" "courier new"]]
    5 [["baskerville" "zurich" "courier10 bt"]]
] [["times" "helvetica" "courier"]]

; The face prototype.  The compositor reads its fields by position, so the
; order below is part of the interface: new fields go at the end only.
face: system/standard/face: make object! [
    type: 'face
    offset: 0x0
    size: 100x100
    span: pane: text: none
    color: 200.200.200
    image: effect: data: none
    edge: make object! [
        color: 200.200.200
        image: effect: none
        size: 2x2
    ]
    font: make object! [
        name: font-sans-serif
        style: none
        size: 12
        color: 0.0.0
        offset: 2x2
        space: 0x0
        align: 'center
        valign: 'center
        shadow: none
    ]
    para: make object! [
        origin: 2x2
        margin: 2x2
        indent: 0x0
        tabs: 40
        wrap?: true
        scroll: 0x0
    ]
    feel: make object! [
        redraw: detect: over: engage: none
    ]
    saved-area: rate: none
    show?: true
    options: parent-face: old-offset: old-size: line-list: changes: none
    face-flags: 0
    action: none
]
protect 'face
