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

init-view-system
