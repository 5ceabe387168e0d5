Tovra [
    Title: "View and VID"
    Name: view
    Version: 1.159.0
    Date: 13-Dec-2026
    File: %comp-view
]

init-view-system: native []

show: native [
    "Display a face or block of faces."
    face [object! block!]
]

hide: native [
    "Hides a face or block of faces."
    face [object! block!]
    /show "Refreshes the area under the face being hidden."
]

size-text: native [
    "Returns the size of the text in a face."
    face [object!]
]

textinfo: native [
    "Sets the line text information in an object for a face."
    face [object!] "The face for which the information is defined."
    line-info [object!] "The object where the information will be set."
    line [number! any-string!] "The line to get information for."
]

offset-to-caret: native [
    "Returns the offset in the face's text corresponding to the offset pair."
    face [object!] "The face containing the text."
    offset [pair!] "The XY offset relative to the face."
]

caret-to-offset: native [
    "Returns the offset position relative to the face of the character position."
    face [object!] "The face containing the text."
    offset [any-string!] "The offset in the text."
]

local-request-file: native [
    "Creates an OS-specific file requester"
    parms [block!] "Parameter block"
]

rgb-to-hsv: native [
    "Converts RGB value to HSV (hue, saturation, value)"
    rgb [tuple!]
]

hsv-to-rgb: native [
    "Converts HSV (hue, saturation, value) to RGB"
    hsv [tuple!]
]

system/view: make object! [
    screen-face: make face [
        offset: 0x0
        color: none
        edge: none
        pane: copy []
        feel: make feel [
            event-funcs: copy []
            detect: func [face event /local answer] [
                foreach f event-funcs [
                    answer: f face event
                    if not event? :answer [
                        return either :answer [event] [none]
                    ]
                ]
                event
            ]
        ]
    ]
    focal-face: caret: highlight-start: highlight-end: none
    title-size: resize-border: no-resize-border: none
    line-info: make object! [start: num-chars: offset: size: none]
    VID: event-port: debug: pop-face: none
    pop-list: copy []
    wake-event: window-feel: none
    popface-feel: popface-feel-nobtn: popface-feel-away: popface-feel-away-nobtn: none
    popface-feel-win: popface-feel-win-nobtn: popface-feel-win-away: popface-feel-win-away-nobtn: none
]

view?: tovra-view?: true
; The current directory is this run's: the start-up code sets it.
view-root: none

view: func [
    "Displays a window face."
    view-face [object!]
    /new "Creates a new window and returns immediately"
    /offset "Offset of window on screen" xy [pair!]
    /options "Window options [no-title no-border resize]" opts [block! word!]
    /title "Window bar title" text [string!]
    /local scr events?
] [
    scr: system/view/screen-face
    if find scr/pane view-face [return view-face]
    events?: false
    either any [new empty? scr/pane] [
        view-face/text: any [
            view-face/text
            all [system/script/header string? system/script/title system/script/title]
            copy ""
        ]
        events?: all [not new empty? scr/pane]
        append scr/pane view-face
    ] [
        change scr/pane view-face
    ]
    ; A layout's window takes the keys of its faces' shortcuts.
    if all [
        object? system/view/VID
        in system/view/VID 'vid-face
        same? get in view-face 'feel get in system/view/VID/vid-face 'feel
    ] [view-face/feel: system/view/window-feel]
    if offset [view-face/offset: xy]
    if options [view-face/options: opts]
    if title [view-face/text: text]
    show scr
    ; A layout's window opens with its first field taking the keyboard,
    ; unless the script gave it to one of its faces.
    if all [
        same? get in view-face 'feel system/view/window-feel
        not all [object? system/view/focal-face in-window? view-face system/view/focal-face]
    ] [focus-first view-face]
    if events? [do-events]
    view-face
]

unview: func [
    "Closes window views, except main view."
    /all "Close all views, including main view"
    /only "Close a single view" face [object!]
    /local pane
] [
    pane: system/view/screen-face/pane
    case [
        only [remove find pane face]
        all [clear pane]
        true [remove back tail pane]
    ]
    show system/view/screen-face
]

do-events: func ["Process all View events."] [wait []]

open-events: func [/local p] [
    if system/view/event-port [exit]
    p: open [scheme: 'event target: "events"]
    p/awake: func [port] [wake-event port]
    insert tail system/ports/wait-list p
    system/view/event-port: p
]

system/view/wake-event: wake-event: func [port /local event no-btn] [
    event: pick port 1
    if none? event [
        if system/view/debug [print "Event port awoke, but no event was present."]
        return false
    ]
    either system/view/pop-face [
        if in system/view/pop-face/feel 'pop-detect [
            event: system/view/pop-face/feel/pop-detect system/view/pop-face event
        ]
        do event
        found? all [
            system/view/pop-face <> pick tail system/view/pop-list -1
            (system/view/pop-face: pick tail system/view/pop-list -1 true)
        ]
    ] [
        do event
        empty? system/view/screen-face/pane
    ]
]

; A layout's window sees keys and the wheel before its faces: shortcuts,
; Tab and the default button (see window-detect of the desktop script).
system/view/window-feel: make face/feel [
    detect: func [face event] [window-detect face event]
]

; Popup feels: which events close the popup, what counts as inside it and
; what happens to events outside it.
make-popup-feel: func [closers [block!] in-window? [logic!] away? [logic!]] [
    make system/view/window-feel [
        close-events: closers
        own-window?: not in-window?
        inside?: either in-window? [
            func [face event /local at] [
                at: win-offset? face
                within? event/offset at face/size
            ]
        ] [
            func [face event] [same? face event/face]
        ]
        process-outside-event: either away? [
            func [event] [
                if not find [move time active inactive] event/type [hide-popup]
                event
            ]
        ] [
            func [event /local pop] [
                ; A modal window keeps the keyboard: another of our windows
                ; that is activated (clicked) gives it back.
                if all [
                    event/type = 'active
                    own-window?
                    object? pop: system/view/pop-face
                    not same? event/face pop
                ] [
                    pop/changes: 'activate
                    show pop
                ]
                either event/type = 'resize [event] [none]
            ]
        ]
        pop-detect: func [face event] [
            either inside? face event [
                either find close-events event/type [hide-popup none] [event]
            ] [
                process-outside-event event
            ]
        ]
    ]
]

system/view/popface-feel: make-popup-feel [close] false false
system/view/popface-feel-nobtn: make-popup-feel [close up] false false
system/view/popface-feel-away: make-popup-feel [close] false true
system/view/popface-feel-away-nobtn: make-popup-feel [close up] false true
system/view/popface-feel-win: make-popup-feel [] true false
system/view/popface-feel-win-nobtn: make-popup-feel [up] true false
system/view/popface-feel-win-away: make-popup-feel [] true true
system/view/popface-feel-win-away-nobtn: make-popup-feel [up] true true

show-popup: func [
    face [object!]
    /window window-face [object!]
    /away
    /local family no-btn
] [
    if find system/view/pop-list face [exit]
    either window [
        family: copy "popface-feel-win"
    ] [
        window-face: system/view/screen-face
        family: copy "popface-feel"
        if none? face/options [face/options: copy []]
        if not find face/options 'parent [append face/options [parent none]]
    ]
    if any [
        same? get in face 'feel get in system/standard/face 'feel
        same? get in face 'feel system/view/window-feel
    ] [
        no-btn: all [
            block? get in face 'pane
            not foreach f face/pane [if all [object? f get in f 'action] [break/return true]]
        ]
        if away [append family "-away"]
        if no-btn [append family "-nobtn"]
        face/feel: get in system/view to word! family
    ]
    append system/view/pop-list face
    system/view/pop-face: face
    append window-face/pane face
    show window-face
]

hide-popup: func [/timeout /local win-face pop] [
    pop: system/view/pop-face
    if not find system/view/pop-list pop [exit]
    win-face: any [pop/parent-face system/view/screen-face]
    remove find win-face/pane pop
    remove back tail system/view/pop-list
    if timeout [system/view/pop-face: last system/view/pop-list]
    show win-face
]

open-events

init-view-system

; Started once: a later call would open a second window system.
unset 'init-view-system
