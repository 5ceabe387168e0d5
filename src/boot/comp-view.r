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
    wake-event: none
]

view?: tovra-view?: true
view-root: what-dir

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
    if offset [view-face/offset: xy]
    if options [view-face/options: opts]
    if title [view-face/text: text]
    show scr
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

open-events

init-view-system
