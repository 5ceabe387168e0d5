;-- The master styles -----------------------------------------------------------

set-style 'face make vid-face [
    color: none
    edge: none
    flags: copy []
]
set-style 'blank-face make blank-face [flags: copy []]

stylize/master [
    image: face with [
            size: -1x-1 color: none feel: click-feel edge: none
            init: [
                if all [image? image any [size/x < 0 size/y < 0]] [size: image/size]
                if any [size/x < 0 size/y < 0] [size: 100x100]
                if image? image [effect: any [effect [fit]]]
            ]
        ]
    backdrop: image with [
            color: base-color
            flags: [backdrop]
            init: [
                if all [image? image] [effect: any [effect [fit]]]
                if object? parent-face [offset: 0x0 size: any [parent-face/size 100x100]]
            ]
        ]
    backtile: backdrop with [effect: [tile]]
    box: image with [size: 100x100 color: none]
    bar: blank-face with [size: 200x3 color: 120.120.120 edge: make face/edge [size: 1x1 effect: 'ibevel color: 140.140.140]]
    sensor: blank-face with [size: 20x20 feel: sensor-feel]
    key: sensor with [size: 0x0 show?: false]
    base-text: face with [
            size: -1x-1 color: none feel: click-feel
            font: make face/font [align: 'left valign: 'top color: 0.0.0 shadow: none]
            para: make face/para [origin: 2x2 margin: 2x2 wrap?: false]
            flags: [text]
        ]
    ; Dark enough to read on the default grey.
    vtext: base-text with [font: make font [color: 38.58.108 style: 'bold shadow: none]]
    text: vtext with [font: make font [color: 0.0.0 style: none shadow: none]]
    body: text with [para: make para [wrap?: true] size: 300x-1]
    txt: text
    banner: vtext with [font: make font [size: 24]]
    vh1: banner with [font: make font [size: 20]]
    vh: banner with [font: make font [size: 16]]
    vh2: vh
    vh3: vh with [font: make font [size: 14]]
    vh4: vh with [font: make font [size: 12]]
    label: vtext
    vlab: label with [size: 72x-1 font: make font [align: 'right]]
    lbl: text with [font: make font [style: 'bold]]
    lab: lbl with [size: 72x-1 font: make font [align: 'right]]
    title: body with [font: make font [size: 24 style: 'bold align: 'center]]
    h1: body with [size: -1x-1 font: make font [size: 20 style: 'bold]]
    h: body with [size: -1x-1 font: make font [size: 16 style: 'bold]]
    h2: h
    h3: h with [font: make font [size: 14]]
    h4: h with [font: make font [size: 12]]
    h5: h with [font: make font [size: 11]]
    ; A monospace face that draws every bracket and brace clearly.
    tt: txt with [font: make font [name: "monospace" size: 13]]
    code: tt with [font: make font [color: 0.0.128 style: 'bold]]
    button: face with [
            size: 100x24 color: 44.80.132
            font: make face/font [color: 255.255.255 style: 'bold shadow: 1x1]
            edge: make face/edge [size: 2x2 color: 110.120.130 effect: 'bevel]
            feel: button-feel
        ]
    check: button with [
            size: 16x16 color: 240.240.240 data: false
            edge: make edge [effect: 'ibevel color: 160.160.160]
            feel: check-feel
        ]
    check-mark: sensor with [
            size: 16x16 color: 240.240.240 data: false
            edge: make face/edge [size: 2x2 effect: 'ibevel color: 160.160.160]
            feel: check-feel
        ]
    radio: check-mark with [color: none edge: none feel: radio-feel flags: [radio]]
    check-line: base-text with [
            data: false
            marks: ["[x] " "[ ] "]
            feel: make check-feel [redraw: func [face act pos] [mark-line face]]
            ; Measured with the wider mark, so neither state cuts the label.
            init: [
                if not block? texts [texts: reduce [form any [text ""]]]
                text: rejoin [first marks line-label self]
            ]
        ]
    radio-line: check-line with [
            flags: [text radio]
            marks: ["(o) " "( ) "]
            feel: make radio-feel [redraw: func [face act pos] [mark-line face]]
        ]
    led: check with [size: 12x12 colors: [0.200.0 60.60.60] feel: make check-feel [
        redraw: func [face act pos /local colors] [
            colors: any [all [block? face/colors 2 <= length? face/colors face/colors] [0.200.0 60.60.60]]
            face/color: either face/data [first colors] [second colors]
        ]
    ]]
    arrow: button with [
            size: 20x20 data: 'up
            words: [up down left right]
            init: [
                effect: copy [arrow 255.255.255]
                if find [right down left] data [
                    append effect reduce ['rotate select [right 90 down 180 left 270] data]
                ]
            ]
        ]
    toggle: button with [data: false feel: toggle-feel]
    rotary: button with [data: 1 feel: rotary-feel init: [if block? texts [text: pick texts data]]]
    choice: rotary with [feel: choice-feel]
    drop-down: text with [
            size: 200x24 color: 240.240.240
            edge: make face/edge [size: 2x2 effect: 'ibevel color: 160.160.160]
            feel: choice-feel
            init: [if all [block? texts not empty? texts] [text: first texts data: 1]]
        ]
    ; An icon's picture sits above its label, centred and shrunk to the
    ; room the label leaves; the picture's face hands its clicks to the icon.
    icon: face with [
            size: 64x64 color: none font: make face/font [valign: 'bottom] feel: click-feel
            init: [
                if image? image [
                    pane: icon-picture self image
                    image: none
                ]
            ]
        ]
    field: face with [
            size: 200x24 color: 240.240.240
            font: make face/font [color: 0.0.0 align: 'left valign: 'middle]
            para: make face/para [wrap?: false]
            edge: make face/edge [size: 2x2 effect: 'ibevel color: 160.160.160]
            feel: field-feel
            flags: [field tabbed]
            init: [if not string? text [text: either text [form text] [copy ""]]]
        ]
    ; Read only: Tab reaches it, its text is selected and copied.
    info: field with [flags: [field tabbed info] color: 210.210.210]
    area: field with [
            size: 400x150
            font: make font [valign: 'top]
            para: make para [wrap?: true]
            flags: [field tabbed return-inserts]
        ]
    slider: face with [
            size: 16x200 color: 150.150.150 data: 0.0
            edge: make face/edge [size: 2x2 effect: 'ibevel color: 120.120.120]
            feel: slider-feel
            ratio: none
            init: [
                pane: reduce [make vid-face [
                    color: 200.200.200 feel: knob-feel
                    edge: make face/edge [size: 1x1 effect: 'bevel color: 230.230.230]
                ]]
                pane/1/parent-face: self
                pane/1/size: knob-size self
            ]
        ]
    scroller: slider
    progress: image with [
            size: 200x16 color: 100.100.100 data: 0.0
            edge: make face/edge [size: 2x2 effect: 'ibevel color: 120.120.120]
            feel: make face/feel [
                redraw: func [face act pos] [
                    face/pane/size: as-pair
                        to-integer (face/size/x - 4) * max 0.0 min 1.0 any [face/data 0.0]
                        face/size/y - 4
                ]
            ]
            init: [
                pane: make vid-face [color: 40.80.140 size: 0x0 offset: 0x0]
                pane/parent-face: self
            ]
        ]
    panel: image with [
            size: -1x-1 color: none
            flags: [panel]
        ]
    list: image with [
            size: 200x200 color: 240.240.240 data: none
            font: make face/font [align: 'left valign: 'top color: 0.0.0 shadow: none]
            para: make face/para [wrap?: false]
            edge: make face/edge [size: 2x2 effect: 'ibevel color: 160.160.160]
            feel: list-feel
            sn: 0 rows: 1 picked: pick-n: hit: built-size: lines: none
            init: [list-init self]
        ]
    text-list: txt with [
            size: 200x150 color: 240.240.240 data: none
            edge: make face/edge [size: 2x2 effect: 'ibevel color: 160.160.160]
            para: make para [wrap?: false]
            feel: list-feel
            sn: 0 rows: 1 picked: pick-n: hit: built-size: lines: none
            init: [list-init self]
        ]
    anim: image with [rate: 1 feel: anim-feel init: [if all [block? images not empty? images] [image: first images size: image/size]]]
    btn: face with [
            size: -1x22 color: 220.220.220
            font: make face/font [color: 0.0.0 style: none]
            para: make face/para [origin: 6x2 margin: 6x2]
            edge: make face/edge [size: 1x1 effect: 'bevel color: 170.170.170]
            feel: button-feel
            flags: [text]
        ]
    btn-enter: btn with [keycode: #"^M" color: 190.210.240]
    btn-cancel: btn with [keycode: #"^(1B)" color: 230.200.200]
    ; A label of its own makes the help button as wide as the label.
    btn-help: btn with [text: "?" size: 22x22 init: [if text <> "?" [size/x: -1]]]
    logo-bar: image with [size: 24x300 color: 38.58.108]
    tog: btn with [data: false feel: toggle-feel]
]

icon-picture: func [face [object!] img [image!] /local room k fits pic] [
    room: face/size - edge-size? face
    if string? face/text [room/y: room/y - second text-extent make face [pane: none]]
    room: max 1x1 room
    k: min 1.0 min room/x / img/size/x room/y / img/size/y
    fits: max 1x1 as-pair to-integer img/size/x * k to-integer img/size/y * k
    pic: make vid-face [color: none edge: none font: none para: none]
    pic/offset: room - fits / 2
    pic/size: fits
    pic/image: img
    pic/effect: either fits = img/size [none] [[fit]]
    pic/parent-face: face
    pic
]

; The label of a check or radio line, without its mark.
line-label: func [face [object!]] [
    form any [all [block? face/texts pick face/texts 1] all [string? face/text face/text] ""]
]

mark-line: func [face [object!]] [
    if not block? face/texts [face/texts: reduce [line-label face]]
    face/text: rejoin [either face/data [first face/marks] [second face/marks] line-label face]
]

; The faces that press take the keyboard too: Tab reaches them, and Space
; or Return press the focal one.
use [style] [
    foreach name [
        button check check-mark radio toggle rotary choice drop-down arrow btn btn-enter btn-cancel btn-help tog
        check-line radio-line
    ] [
        if style: get-style name [style/flags: union any [style/flags copy []] [tabbed press]]
    ]
    ; Sliders, scrollers and lists take the keyboard too: the arrow keys
    ; move them.
    foreach name [slider scroller list text-list] [
        if style: get-style name [style/flags: union any [style/flags copy []] [tabbed]]
    ]
]

form-lines: func [lines [block!] /local out] [
    out: copy ""
    foreach l lines [append append out form l newline]
    if not empty? out [remove back tail out]
    out
]
