;-- Focus and text editing ------------------------------------------------------

; Fields and areas edit their text while focal.  The faces that press
; (buttons, checks and the like) carry the `tabbed` and `press` flags: Tab
; reaches them and Space or Return press the focal one.  Images, boxes,
; icons, texts and sensors are pressed the same way while they have an
; action, and only show something while they have none; whether they have
; one is asked each time, as a script may give or take it at any moment.
; A face that Tab reaches but that edits no text has no caret in its text:
; the caret is a string of its own (keys only reach a focal face while the
; caret is a string) and its edge shows the focus.
text-face?: func [face] [all [object? face flag-face? face field]]
acts-on-click?: func [face] [
    found? all [
        object? face
        object? get in face 'feel
        in face/feel 'click-action
        any-function? get in face 'action
    ]
]
tabbed?: func [face] [any [all [object? face flag-face? face tabbed] acts-on-click? face]]
pressable?: func [face] [any [all [object? face flag-face? face press] acts-on-click? face]]

; The focus ring is flat, dark on a light face and light on a dark one,
; so that it stands out from the face it rings.
focus-color: 0.60.170
focus-color-light: 255.220.60
focus-marked: none   ; the pressable focal face and the edge it had

focus-ring-color: func [face [object!] /local c] [
    c: ground-color? face
    either all [tuple? c 0.5 > brightness? c] [focus-color-light] [focus-color]
]

; The colour a face shows: its own, else that of what lies under it (a
; backdrop of its pane, else the pane), up to the window.
ground-color?: func [face [object!] /local pane] [
    while [object? face] [
        if tuple? get in face 'color [return face/color]
        face: get in face 'parent-face
        if all [object? face block? pane: get in face 'pane] [
            foreach f pane [
                if all [object? f flag-face? f backdrop tuple? f/color] [return f/color]
            ]
        ]
    ]
    none
]

focus-ring?: func [face [object!]] [all [block? focus-marked same? face first focus-marked]]

mark-focus: func [face [object!]] [
    set 'focus-marked reduce [face face/edge]
    face/edge: make any [face/edge make system/standard/face/edge [size: 1x1]] [
        color: focus-ring-color face
        effect: none
    ]
]

unmark-focus: func [/local face] [
    if block? focus-marked [
        face: first focus-marked
        face/edge: second focus-marked
        set 'focus-marked none
        if viewed? face [show face]
    ]
]

unselect: does [system/view/highlight-start: system/view/highlight-end: none]

; Makes a face focal; the face that had the keyboard is drawn again, so
; that only one caret shows.
take-focus: func [face [object!] /local old] [
    old: system/view/focal-face
    unmark-focus
    system/view/focal-face: face
    unselect
    if all [object? old not same? old face viewed? old] [show old]
]

focus: func ["Gives a face the keyboard, with the caret at its text's end." face [object!]] [
    take-focus face
    either all [tabbed? face not text-face? face] [
        system/view/caret: copy ""
        mark-focus face
    ] [
        if not string? face/text [face/text: either face/text [form face/text] [copy ""]]
        system/view/caret: tail face/text
        if text-face? face [scroll-to-caret face]
    ]
    show face
]

unfocus: func ["Takes the keyboard from the focal face." /local face] [
    face: system/view/focal-face
    unmark-focus
    system/view/focal-face: system/view/caret: none
    unselect
    if object? face [show face]
]

; The faces of a window that Tab visits, in layout order: none inside a
; hidden face, which shows nothing of what it holds.
tab-faces: func [window [object!] /local faces] [
    faces: copy []
    foreach-face-in window [if all [tabbed? face shown-in? window face] [append faces face]]
    faces
]

shown-in?: func [window [object!] face [object!]] [
    while [all [object? face not same? face window]] [
        if not face/show? [return false]
        face: face/parent-face
    ]
    true
]

; The next (or previous) face of the window that takes the keyboard; the
; first (or last) when the face is not one of them.
tab-face: func [face [object!] /back /local faces at] [
    faces: tab-faces find-window face
    if empty? faces [return face]
    either at: find faces face [
        either back [either head? at [last faces] [first skip at -1]] [
            either tail? next at [first faces] [first next at]
        ]
    ] [either back [last faces] [first faces]]
]

; A window (or requester) that opens gives its first field the keyboard;
; a requester without one gives it to its default button.
focus-first: func [window [object!] /button /local faces found] [
    faces: tab-faces window
    foreach f faces [if all [not found text-face? f] [found: f]]
    if all [button not found] [found: any [find-key-face window #"^M" first faces]]
    if object? found [focus found]
]

; The selection of the focal face as its two ends in order, or none.
selection?: func [/local a b] [
    a: system/view/highlight-start
    b: system/view/highlight-end
    if not all [string? a string? b same? head a head b (index? a) <> index? b] [return none]
    either (index? a) < index? b [reduce [a b]] [reduce [b a]]
]

; Removes the selected text; answers where it was (the new caret).
cut-selection: func [sel [block!]] [
    unselect
    remove/part sel/1 (index? sel/2) - index? sel/1
]

; A hidden (password) field gives nothing to the clipboard.
copy-selection: func [face [object!] sel [block!]] [
    if not flag-face? face hide [write clipboard:// copy/part sel/1 sel/2]
]

; The clipboard's text as the face takes it: one line in a field.
clipboard-text: func [face [object!] /local text] [
    text: attempt [read clipboard://]
    if not string? text [return none]
    if not flag-face? face return-inserts [text: replace/all copy text newline " "]
    text
]

; The area inside a face's edge, origin and margin, where its text lies:
; its top-left and bottom-right corners, in the face's coordinates.
text-box: func [face [object!] /local e p] [
    e: inner-offset? face
    p: face/para
    reduce [
        e + any [all [object? p pair? p/origin p/origin] 0x0]
        face/size - e - any [all [object? p pair? p/margin p/margin] 0x0]
    ]
]

line-height: func [face [object!] at [string!] /local info] [
    info: attempt [textinfo face system/view/line-info at]
    any [all [object? info pair? info/size info/size/y > 0 info/size/y] 16]
]

; Keeps a scroll within the text: a text that fits again moves back home.
clamp-scroll: func [face [object!] sc [pair!] /local box total] [
    box: text-box face
    total: size-text face
    as-pair
        min 0 max sc/x min 0 box/2/x - box/1/x - total/x - 2
        min 0 max sc/y min 0 box/2/y - box/1/y - total/y
]

; Moves the focal face's text (its para/scroll) so that the caret shows:
; a field sideways, an area up and down.
scroll-to-caret: func [face [object!] /local caret at box sc h] [
    caret: system/view/caret
    if not all [object? face/para string? caret string? face/text same? head caret head face/text] [exit]
    if none? at: caret-to-offset face caret [exit]
    sc: any [all [pair? face/para/scroll face/para/scroll] 0x0]
    box: text-box face
    either flag-face? face return-inserts [
        h: line-height face caret
        if at/y < box/1/y [sc/y: sc/y + box/1/y - at/y]
        if at/y + h > box/2/y [sc/y: sc/y - (at/y + h - box/2/y)]
    ] [
        if at/x < box/1/x [sc/x: sc/x + box/1/x - at/x]
        if at/x + 2 > box/2/x [sc/x: sc/x - (at/x + 2 - box/2/x)]
    ]
    set-scroll face clamp-scroll face sc
]

; A para may be shared with the style or other faces: the face gets its own
; before its scroll changes.
set-scroll: func [face [object!] sc [pair!]] [
    if sc <> face/para/scroll [
        face/para: make face/para []
        face/para/scroll: sc
        follow-text face
    ]
]

; The scrollers that move a face's text with scroll-para show where the
; text now is, however it was scrolled (wheel, keys, the caret).
follow-text: func [tface [object!] /local window room] [
    if not all [object? window: find-window tface block? get in window 'pane] [exit]
    room: text-overflow tface
    foreach-face-in window [
        if all [
            find [scroller slider] get in face 'style
            any-function? get in face 'action
            scrolls-text? second get in face 'action tface
        ] [
            face/data: either room > 0 [min 1.0 (negate tface/para/scroll/y) / room] [0.0]
            show face
        ]
    ]
]

; Whether an action's body calls scroll-para on the face.
scrolls-text?: func [body [block!] tface [object!] /local at] [
    at: body
    while [at: find at 'scroll-para] [
        if all [word? pick at 2 value? pick at 2 same? get pick at 2 tface] [return true]
        at: next at
    ]
    foreach v body [if all [block? v scrolls-text? v tface] [return true]]
    false
]

; The wheel (or page keys) move an area's text by lines or pages.
scroll-text: func [face [object!] action [word!] amount [integer!] /local box step sc] [
    if not all [object? face/para string? face/text] [exit]
    box: text-box face
    step: either action = 'scroll-page [box/2/y - box/1/y] [line-height face face/text]
    sc: any [all [pair? face/para/scroll face/para/scroll] 0x0]
    set-scroll face clamp-scroll face sc - as-pair 0 amount * step
    show face
]

; Where a moving key takes the caret; none for other keys.
caret-moved: func [face [object!] event caret [string!] /local key area? sel] [
    key: event/key
    area?: flag-face? face return-inserts
    ; Without Shift an arrow first leaves the selection at its end.
    if all [sel: selection? not event/shift find [left right] key] [
        return either key = 'left [sel/1] [sel/2]
    ]
    switch key [
        left [either head? caret [caret] [back caret]]
        right [either tail? caret [caret] [next caret]]
        home [either all [area? not event/control] [line-edge face caret false] [head caret]]
        end [either all [area? not event/control] [line-edge face caret true] [tail caret]]
        up down page-up page-down [caret-by-line face caret key]
    ]
]

; The start (or end, before its line feed) of the caret's line.
line-edge: func [face [object!] caret [string!] end? [logic!] /local info at] [
    info: attempt [textinfo face system/view/line-info caret]
    if not all [object? info string? info/start] [return caret]
    if not end? [return info/start]
    at: skip info/start info/num-chars
    if all [not head? at #"^/" = first back at] [at: back at]
    at
]

; The caret a line (or a page) up or down, at the same x where it can.
caret-by-line: func [face [object!] caret [string!] key [word!] /local at h box dy] [
    if none? at: caret-to-offset face caret [return caret]
    h: line-height face caret
    box: text-box face
    dy: switch key [
        up [-1]
        down [h + 1]
        page-up [1 - (box/2/y - box/1/y)]
        page-down [h + box/2/y - box/1/y]
    ]
    any [offset-to-caret face at + as-pair 0 dy caret]
]

; Return in a field runs its action, then the window's default button
; (unless the action closed the window).
enter-field: func [face [object!] /local window shown? default] [
    window: find-window face
    shown?: viewed? window
    do-face face face/text
    if all [
        any [not shown? viewed? window]
        default: find-key-face window #"^M"
        not same? default face
    ] [do-face default #"^M"]
]

; An editing key (a character) at the caret; answers the new caret, or
; none when the key did its work elsewhere.
edit-char: func [face [object!] key [char!] event caret [string!] /local sel text] [
    sel: selection?
    switch/default key [
        #"^A" [
            system/view/highlight-start: head caret
            system/view/highlight-end: caret: tail caret
        ]
        #"^C" [if sel [copy-selection face sel]]
        #"^X" [if sel [copy-selection face sel caret: cut-selection sel]]
        #"^V" [
            if text: clipboard-text face [
                if sel [caret: cut-selection sel]
                caret: insert caret text
            ]
        ]
        #"^H" [caret: case [sel [cut-selection sel] head? caret [caret] true [remove back caret]]]
        #"^~" [either sel [caret: cut-selection sel] [if not tail? caret [remove caret]]]
        #"^M" [
            if not flag-face? face return-inserts [
                system/view/caret: caret
                enter-field face
                return none
            ]
            if sel [caret: cut-selection sel]
            caret: insert caret newline
        ]
        #"^-" [
            if tabbed? face [
                system/view/caret: caret
                focus either event/shift [tab-face/back face] [tab-face face]
                return none
            ]
            if sel [caret: cut-selection sel]
            caret: insert caret tab
        ]
    ] [
        if all [key >= #" " not event/control] [
            if sel [caret: cut-selection sel]
            caret: insert caret key
        ]
    ]
    caret
]

; A key for the focal field or area: moving keys move the caret (with
; Shift, the end of the selection), the others edit.
edit-text: func [face [object!] event /local key caret moved] [
    caret: system/view/caret
    if not string? caret [exit]
    key: event/key
    if all [event/shift key = 'insert] [key: #"^V"]
    either moved: caret-moved face event caret [
        either event/shift [
            if not selection? [system/view/highlight-start: caret]
            system/view/highlight-end: moved
        ] [unselect]
        caret: moved
    ] [
        if not char? key [exit]
        ; An info face shows its text: it is selected and copied, not edited.
        if all [flag-face? face info not find [#"^A" #"^C" #"^-" #"^M"] key] [exit]
        if none? caret: edit-char face key event caret [exit]
    ]
    system/view/caret: caret
    face/line-list: none
    if in face 'dirty? [face/dirty?: true]
    scroll-to-caret face
    show face
]

; A click puts the caret where it lands (with Shift, it extends the
; selection) and starts a selection that a drag extends.  A field takes
; the point on its line whatever its height.
caret-at: func [face [object!] xy [pair!] /local top] [
    if all [
        not flag-face? face return-inserts
        top: caret-to-offset face head face/text
    ] [xy/y: top/y + 1]
    offset-to-caret face xy
]

click-text: func [face [object!] event /local caret] [
    if not string? face/text [face/text: either face/text [form face/text] [copy ""]]
    caret: any [caret-at face event/offset tail face/text]
    either all [event/shift same? face system/view/focal-face string? system/view/caret] [
        if not selection? [system/view/highlight-start: system/view/caret]
    ] [
        take-focus face
        system/view/highlight-start: caret
    ]
    system/view/highlight-end: system/view/caret: caret
    scroll-to-caret face
    show face
]

drag-text: func [face [object!] event /local caret] [
    if not all [same? face system/view/focal-face string? system/view/highlight-start] [exit]
    if caret: caret-at face event/offset [
        system/view/highlight-end: system/view/caret: caret
        scroll-to-caret face
        show face
    ]
]

;-- Keys and the wheel in a layout's window --------------------------------------

; What a layout's window does with an event before its faces see it.
pointer-at: none   ; the window and offset of the pointer's last move

window-detect: func [window [object!] event] [
    switch event/type [
        move down [set 'pointer-at reduce [window event/offset]]
        key [return window-key window event]
        scroll-line scroll-page [return window-wheel window event]
    ]
    event
]

; Keys the focal field or area uses itself: typing, the editing and moving
; keys, Return (an area's new line, a field's action); with Ctrl, its
; clipboard keys and the moves to either end.
field-keeps-key?: func [event /local key] [
    key: event/key
    found? either event/control [
        any [find [#"^A" #"^C" #"^X" #"^V"] key find [home end left right] key]
    ] [
        any [
            all [char? key any [key >= #" " find [#"^H" #"^M" #"^-"] key]]
            find [left right up down home end page-up page-down] key
            all [key = 'insert event/shift]
        ]
    ]
]

; Tab moves the focus (Shift+Tab back); Space and Return press a focal
; button or check; a key the focal field or area uses stays with it; any
; other key runs the face whose shortcut it is (the default button takes
; Return, the cancel button Escape) and is swallowed.  Escape with no such
; face closes a requester.
window-key: func [window [object!] event /local focal key target] [
    focal: system/view/focal-face
    if not all [object? focal in-window? window focal] [focal: none]
    key: event/key
    if all [key = #"^-" not event/control any [none? focal tabbed? focal]] [
        either focal [focus either event/shift [tab-face/back focal] [tab-face focal]] [
            target: tab-faces window
            if not empty? target [focus either event/shift [last target] [first target]]
        ]
        return none
    ]
    if all [pressable? focal not event/control find [#" " #"^M"] key] [
        press-face focal event
        return none
    ]
    if all [text-face? focal field-keeps-key? event] [return event]
    if all [
        target: any [
            find-key-face window key
            all [key = #"^[" find-key-face window 'escape]
            ; Ctrl with a letter arrives as a control character.
            all [event/control char? key key < #" " find-key-face window to char! 96 + to integer! key]
        ]
        get in target 'action
    ] [
        do-face target key
        return none
    ]
    if all [key = #"^[" find system/view/pop-list window] [
        hide-popup
        return none
    ]
    event
]

; Space or Return on a focal button or check does what a click does.
press-face: func [face [object!] event /local engage] [
    if not object? face/feel [exit]
    engage: get in face/feel 'engage
    if not function? :engage [exit]
    engage face 'down event
    engage face 'up event
]

; The wheel scrolls the area under the pointer, else the focal area; other
; faces get it as before.
window-wheel: func [window [object!] event /local area at] [
    at: all [block? pointer-at same? window first pointer-at second pointer-at]
    ; A choice under the pointer steps through its texts.
    if all [at area: face-at window at func [f] [same? get in f 'feel choice-feel]] [
        step-choice area either event/offset/y < 0 [-1] [1]
        return none
    ]
    area: all [at area-at window at]
    if none? area [
        area: system/view/focal-face
        if not all [object? area flag-face? area return-inserts in-window? window area] [return event]
    ]
    scroll-text area event/type event/offset/y
    none
]

; The innermost shown area of a window under a point.
area-at: func [window [object!] xy [pair!]] [
    face-at window xy func [f] [flag-face? f return-inserts]
]

; The innermost shown face of a window under a point that passes the test.
face-at: func [window [object!] xy [pair!] test [any-function!] /local found] [
    foreach-face-in window [
        if all [test face face/show? within? xy win-offset? face face/size] [found: face]
    ]
    found
]
