Tovra [
    Title: "View Desktop"
    Name: viewtop
    Version: 1.36.0
    Date: 13-Dec-2026
]

; The desktop layer of the graphical editions, written over the face
; object and the View functions: named colours, helpers on faces, the cache
; of files fetched from the network, the layout dialect with its master
; styles, the requesters and the desktop.  Everything that draws is left to
; show and the effect pipeline; this script only makes and arranges faces.
; It spans the files of this folder, one concern each, joined in the order
; cmake/boot.cmake lists them; this first one holds the named colours, the
; style prototype and the helpers on faces the others use.

;-- Named colours ------------------------------------------------------------

black: 0.0.0  coal: 64.64.64  gray: 128.128.128  pewter: 170.170.170
silver: 192.192.192  snow: 240.240.240  white: 255.255.255  blue: 0.0.255
green: 0.255.0  cyan: 0.255.255  red: 255.0.0  yellow: 255.255.0
magenta: 255.0.255  navy: 0.0.128  leaf: 0.128.0  teal: 0.128.128
maroon: 128.0.0  olive: 128.128.0  purple: 128.0.128  orange: 255.150.10
oldrab: 72.72.16  brown: 139.69.19  coffee: 76.26.0  sienna: 160.82.45
crimson: 220.20.60  violet: 72.0.90  brick: 178.34.34  pink: 255.164.200
gold: 255.205.40  tan: 222.184.135  beige: 255.228.196  ivory: 255.255.240
linen: 250.240.230  khaki: 179.179.126  tovrolor: 142.128.110
wheat: 245.222.129  aqua: 40.100.130  forest: 0.48.0  water: 80.108.142
papaya: 255.80.37  sky: 164.200.255  mint: 100.136.116  tovblue: 38.58.108
base-color: 200.200.200  yello: 255.240.120

;-- The style prototype ------------------------------------------------------

vid-face: make face [
    state: access: style: action: alt-action: facets: related: words: none
    colors: texts: images: file: var: keycode: reset: styles: init: none
    multi: blinker: pane-size: dirty?: help: user-data: flags: doc: none
]

blank-face: make vid-face [
    edge: font: para: feel: image: color: text: effect: none
]

;-- Helpers on faces ---------------------------------------------------------

edge-size?: func ["Total size of a face's edge (both sides)." face [object!]] [
    either all [object? face/edge pair? face/edge/size] [face/edge/size * 2] [0x0]
]

; The inner corner of a face: where its pane's offsets start.
inner-offset?: func [face [object!]] [
    either all [object? face/edge pair? face/edge/size] [face/edge/size] [0x0]
]

win-offset?: func ["Offset of a face within its window." face [object!] /local xy] [
    xy: 0x0
    while [
        all [
            object? face/parent-face
            not same? face/parent-face system/view/screen-face
        ]
    ] [
        xy: xy + face/offset + inner-offset? face/parent-face
        face: face/parent-face
    ]
    xy
]

screen-offset?: func ["Offset of a face on the screen." face [object!] /local xy] [
    xy: face/offset
    while [object? face/parent-face] [
        face: face/parent-face
        xy: xy + face/offset + inner-offset? face
    ]
    xy
]

span?: func [
    "The smallest box around a pane's faces: a block of its offset and size."
    pane [block!] /local lo hi
] [
    foreach f pane [
        if object? f [
            lo: either lo [min lo f/offset] [f/offset]
            hi: either hi [max hi f/offset + f/size] [f/offset + f/size]
        ]
    ]
    either lo [reduce [lo hi - lo]] [reduce [0x0 0x0]]
]

confine: func [
    "Keeps an offset so that a box of the size stays inside an area."
    offset [pair!] size [pair!] origin [pair!] margin [pair!] "Far corner of the area"
] [
    max origin min offset margin - size
]

inside?: func ["True when p1 is at or above-left of p2 on both axes." p1 [pair!] p2 [pair!]] [
    found? all [p1/x <= p2/x p1/y <= p2/y]
]

outside?: func ["True when p1 is at or below-right of p2 on both axes." p1 [pair!] p2 [pair!]] [
    found? all [p1/x >= p2/x p1/y >= p2/y]
]

within?: func [
    "True when a point lies in the box of the offset and size."
    point [pair!] offset [pair!] size [pair!]
] [
    found? all [
        point/x >= offset/x point/y >= offset/y
        point/x < (offset/x + size/x) point/y < (offset/y + size/y)
    ]
]

brightness?: func ["Brightness of a colour, 0.0 to 1.0." color [tuple!]] [
    (0.3 * color/1 + (0.59 * color/2) + (0.11 * color/3)) / 255
]

overlap?: func ["True when the boxes of two faces overlap." f1 [object!] f2 [object!] /local a b] [
    a: f1/offset b: f2/offset
    found? all [
        a/x < (b/x + f2/size/x) b/x < (a/x + f1/size/x)
        a/y < (b/y + f2/size/y) b/y < (a/y + f1/size/y)
    ]
]

find-window: func ["The window face that holds a face." face [object!]] [
    while [
        all [
            object? face/parent-face
            not same? face/parent-face system/view/screen-face
        ]
    ] [face: face/parent-face]
    face
]

viewed?: func ["True when a face is in an open window." face [object!]] [
    found? find system/view/screen-face/pane find-window face
]

in-window?: func ["True when a face is in the given window." window [object!] face [object!]] [
    same? window find-window face
]

insert-event-func: func [
    "Adds a function run on every window event before the faces see it."
    fn [block! function!] "A function of face and event, or its body"
] [
    if block? :fn [fn: func [face event] fn]
    insert system/view/screen-face/feel/event-funcs :fn
    :fn
]

remove-event-func: func ["Removes an event function." fn [function!]] [
    remove find system/view/screen-face/feel/event-funcs :fn
]

center-face: func [
    "Centres a face on the screen or in another face."
    face [object!] /with wface [object!]
] [
    wface: any [wface system/view/screen-face]
    face/offset: max 0x0 wface/size - face/size / 2
    if with [face/offset: face/offset + screen-offset? wface]
    face
]

flag-face: func ["Sets a flag of a face." face [object!] 'flag [word!]] [
    if none? face/flags [face/flags: copy []]
    if not find face/flags flag [append face/flags flag]
]

deflag-face: func ["Clears a flag of a face." face [object!] 'flag [word!]] [
    if block? face/flags [remove find face/flags flag]
]

flag-face?: func ["True when a face has the flag." face [object!] 'flag [word!]] [
    found? all [in face 'flags block? face/flags find face/flags flag]
]

; Every face of a tree, depth first, the given face included.  A pane
; function is read, not run, until it is asked for its faces as the
; compositor asks: with the face and 1, 2, 3... until it gives no object.
foreach-face-in: func [face [object!] body [block!] /local visit] [
    visit: func [f [object!] /local p i sub] [
        do func [face] body f
        p: get in f 'pane
        if block? :p [foreach sub p [if object? sub [visit sub]]]
        if object? :p [visit p]
        if any-function? :p [
            i: 1
            while [object? sub: p f i] [visit sub i: i + 1]
        ]
    ]
    visit face
]

clear-fields: func ["Empties the text of every field of a panel." panel [object!]] [
    foreach-face-in panel [
        if all [in face 'flags flag-face? face field string? face/text] [
            clear face/text
            face/line-list: none
        ]
    ]
    show panel
]

find-key-face: func [
    "The face of a tree whose key is the given one."
    face [object!] keycode [char! word!] /local found
] [
    foreach-face-in face [
        if all [
            not found in face 'keycode
            any [keycode = face/keycode all [block? face/keycode find face/keycode keycode]]
        ] [found: face]
    ]
    found
]

do-face: func ["Runs a face's action." face [object!] value] [
    if function? get in face 'action [face/action face value]
]

do-face-alt: func ["Runs a face's alternate action." face [object!] value] [
    either function? get in face 'alt-action [face/alt-action face value] [do-face face value]
]

; The font, para and edge objects are shared between a style and its faces
; until one of them changes: these copy before setting.
set-font: func ["Sets a font field of a face." face [object!] 'word [word!] value] [
    face/font: make face/font []
    set in face/font word value
]

set-para: func ["Sets a para field of a face." face [object!] 'word [word!] value] [
    face/para: make face/para []
    set in face/para word value
]

set-edge: func ["Sets an edge field of a face." face [object!] 'word [word!] value] [
    face/edge: make face/edge []
    set in face/edge word value
]

scroll-para: func [
    "Scrolls a text face by the position of a scroller face."
    tface [object!] sface [object!]
] [
    if not string? tface/text [exit]
    tface/para: make tface/para []
    tface/para/scroll/y: negate to-integer (text-overflow tface) * any [sface/data 0]
    show tface
]

; How far a face's text reaches below the room its edge, origin and
; margin leave for it: what a scroll to its end moves it by.
text-overflow: func [face [object!] /local box] [
    box: text-box face
    max 0 (second size-text face) - (box/2/y - box/1/y)
]

dump-pane: func ["Prints the faces of a pane." face [object!] /local depth show-tree] [
    show-tree: func [f d] [
        print [head insert/dup copy "" "  " d any [f/style f/type] f/offset f/size mold f/text]
        if block? get in f 'pane [foreach sub f/pane [if object? sub [show-tree sub d + 1]]]
    ]
    show-tree face 0
]

inform: func [
    "Shows a modal panel and waits until it is closed."
    panel [object!] /offset where [pair!] /title ttl [string!] /timeout time
] [
    panel/text: copy any [ttl "Dialog"]
    panel/offset: either offset [where] [center-face panel panel/offset]
    show-popup panel
    either time [wait time hide-popup/timeout] [wait []]
]
