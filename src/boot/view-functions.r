Tovra [Title: "View functions: window feel and popups"]

system/view/window-feel: make face/feel [
    detect: func [face event /local key-face] [
        either event/type = 'key [
            all [
                key-face: find-key-face face event/key
                get in key-face 'action
                do-face key-face event/key
            ]
            none
        ] [event]
    ]
]

; Popup feels: which events close the popup, what counts as inside it and
; what happens to events outside it.
make-popup-feel: func [closers [block!] in-window? [logic!] away? [logic!]] [
    make system/view/window-feel [
        close-events: closers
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
            func [event] [either event/type = 'resize [event] [none]]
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
            block? face/pane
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
