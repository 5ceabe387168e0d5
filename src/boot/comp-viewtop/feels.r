;-- Feels of the master styles -------------------------------------------------

button-feel: make face/feel [
    redraw: func [face act pos] [
        if all [object? face/edge face/edge/effect <> 'nubs not focus-ring? face] [
            face/edge/effect: either face/state ['ibevel] ['bevel]
        ]
    ]
    engage: func [face action event] [
        switch action [
            down alt-down [face/state: true show face]
            up [if face/state [face/state: false show face do-face face face/text]]
            alt-up [if face/state [face/state: false show face do-face-alt face face/text]]
            over [if not face/state [face/state: true show face]]
            away [if face/state [face/state: false show face]]
        ]
    ]
]

toggle-feel: make button-feel [
    redraw: func [face act pos] [
        if all [object? face/edge not focus-ring? face] [face/edge/effect: either face/data ['ibevel] ['bevel]]
        ; One text serves both states.
        if all [block? face/texts not empty? face/texts] [
            face/text: either face/data [any [pick face/texts 2 first face/texts]] [first face/texts]
        ]
    ]
    engage: func [face action event] [
        if find [down alt-down] action [
            face/data: not face/data
            if face/related [deselect-related face]
            show face
            either action = 'down [do-face face face/data] [do-face-alt face face/data]
        ]
    ]
]

check-feel: make toggle-feel [
    redraw: func [face act pos] [
        face/effect: either face/data [[cross 20.20.20]] [none]
    ]
]

; A radio is a round button: a ring over what lies under the face, with a
; dot while it is chosen.
radio-feel: make check-feel [
    redraw: func [face act pos /local c r] [
        c: face/size / 2
        r: (min face/size/x face/size/y) / 2 - 1
        face/effect: compose/deep [merge draw [
            pen 120.120.120 line-width 1 fill-pen 240.240.240 circle (c) (r)
            (either face/data [compose [pen none fill-pen 20.20.20 circle (c) (max 1 r / 2)]] [[]])
        ]]
    ]
    engage: func [face action event] [
        if action = 'down [
            face/data: true
            deselect-related face
            show face
            do-face face true
        ]
    ]
]

; Radios of a group (the same `of` word, or the same pane without one) are
; mutually exclusive.
deselect-related: func [face [object!]] [
    if block? get in face/parent-face 'pane [
        foreach other face/parent-face/pane [
            if all [
                object? other
                not same? other face
                flag-face? other radio
                other/related = face/related
                other/data
            ] [other/data: false show other]
        ]
    ]
]

rotary-feel: make button-feel [
    engage: func [face action event /local n] [
        if find [down alt-down] action [
            if all [block? face/texts not empty? face/texts] [
                n: length? face/texts
                face/data: 1 + ((any [face/data 1]) - 1 + (either action = 'down [1] [n - 1]) // n)
                face/text: pick face/texts face/data
            ]
            show face
            do-face face face/text
        ]
    ]
]

; A choice or drop-down opens the list of its texts under itself: a click
; on a line, or Up and Down then Return, picks it; Escape or a click
; elsewhere leaves the choice as it was.  Space and Return open the list of
; the focal one; Up and Down while it has the keyboard, and the wheel over
; it, step through the texts without opening it.
choice-feel: make button-feel [
    engage: func [face action event] [
        switch action [
            down [face/state: true show face]
            up [if face/state [face/state: false show face open-choice face]]
            over [if not face/state [face/state: true show face]]
            away [if face/state [face/state: false show face]]
            key [if find [up down] event/key [step-choice face either event/key = 'up [-1] [1]]]
            scroll-line scroll-page [step-choice face either event/offset/y < 0 [-1] [1]]
        ]
    ]
]

choice-texts?: func [face [object!]] [all [block? face/texts not empty? face/texts]]

; Makes the i-th text the chosen one and runs the action with it.
set-choice: func [face [object!] i [integer!]] [
    face/data: i
    face/text: pick face/texts i
    show face
    do-face face face/text
]

step-choice: func [face [object!] by [integer!] /local i] [
    if not choice-texts? face [exit]
    i: max 1 min length? face/texts by + any [face/data 1]
    if i <> face/data [set-choice face i]
]

choice-pick: none   ; the line picked in an open choice list

; The list of a choice in a window of its own, just under the face (above
; it when the screen ends first), as wide as the face and at most eight
; lines high; answers when it closes.
open-choice: func [face [object!] /local texts n rows lh lay lst at window] [
    ; A face on no open window has nowhere to show its list.
    if not all [choice-texts? face viewed? face] [exit]
    texts: face/texts
    n: length? texts
    rows: min 8 n
    lh: list-line-height get-style 'text-list
    ; The list's own action does nothing: a release on a line picks it
    ; (below), where a popup without actions would close on any release.
    lay: layout compose/only [
        origin 0x0 space 0x0
        lst: text-list (as-pair max 40 face/size/x rows * lh + 6) data (texts) []
    ]
    lay/options: copy [no-title]
    at: (screen-offset? face) + as-pair 0 face/size/y
    if at/y + lay/size/y > system/view/screen-face/size/y [at/y: at/y - face/size/y - lay/size/y]
    lay/offset: max 0x0 at
    lst/pick-n: max 1 min n any [face/data 1]
    lst/picked: reduce [pick texts lst/pick-n]
    lst/sn: max 0 lst/pick-n - rows
    lst/feel: make list-feel [
        engage: func [f action event] [
            list-feel/engage f action event
            if any [action = 'up all [action = 'key event/key = #"^M"]] [
                set 'choice-pick f/pick-n
                hide-popup
            ]
        ]
    ]
    set 'choice-pick none
    show-popup/away lay
    ; The list takes the keyboard, with a window manager or without one,
    ; and the choice's window has it back once the list is gone.
    lay/changes: 'activate
    show lay
    take-keys lst
    wait []
    if viewed? face [
        window: find-window face
        window/changes: 'activate
        show window
        if not same? face system/view/focal-face [focus face]
    ]
    if all [choice-pick choice-pick <> face/data] [set-choice face choice-pick]
]

field-feel: make face/feel [
    engage: func [face action event] [
        switch action [
            down [click-text face event]
            over away [drag-text face event]
            key [edit-text face event]
        ]
    ]
]

; Images, boxes, icons and texts run their action on a click (the
; alternate action on a right click), with their data or text as the value.
; `click-action` marks the feels (and the feels made from them) whose faces
; are controls once they have an action: Tab reaches those and Space or
; Return press them, as a click would.
click-feel: make face/feel [
    click-action: true
    engage: func [face action event] [
        switch action [
            down alt-down [face/state: action]
            up [if face/state = 'down [face/state: none do-face face any [face/data face/text]]]
            alt-up [if face/state = 'alt-down [face/state: none do-face-alt face any [face/data face/text]]]
            away [face/state: none]
        ]
    ]
]

sensor-feel: make face/feel [
    click-action: true
    engage: func [face action event] [
        switch action [
            down [face/state: true]
            up [if face/state [do-face face none] face/state: false]
            away [face/state: false]
        ]
    ]
]

; A slider's knob is square, as thick as the slider, unless the slider
; has a ratio (a scroller over a longer content): then it is that share of
; the length.
knob-size: func [face [object!] /local room thick along] [
    room: face/size - edge-size? face
    either face/size/x > face/size/y [
        thick: max 1 room/y - 2
        along: either number? get in face 'ratio [to-integer room/x * max 0.0 min 1.0 face/ratio] [thick]
        as-pair min room/x max 10 along thick
    ] [
        thick: max 1 room/x - 2
        along: either number? get in face 'ratio [to-integer room/y * max 0.0 min 1.0 face/ratio] [thick]
        as-pair thick min room/y max 10 along
    ]
]

; Moves a slider's knob to a point of its inner area and runs its action.
slide-to: func [face [object!] at [pair!] /local knob room] [
    knob: first face/pane
    knob/size: knob-size face
    room: face/size - knob/size - edge-size? face
    at: at - (knob/size / 2)
    face/data: max 0.0 min 1.0 either face/size/x > face/size/y [
        either room/x > 0 [at/x / room/x] [0.0]
    ] [
        either room/y > 0 [at/y / room/y] [0.0]
    ]
    show face
    do-face face face/data
]

; Sizes a slider's knob and puts it where its data says.
place-knob: func [face [object!] /local knob room] [
    if not all [block? face/pane object? first face/pane] [exit]
    knob: first face/pane
    knob/size: knob-size face
    room: face/size - knob/size - edge-size? face
    knob/offset: either face/size/x > face/size/y [
        as-pair to-integer (max 0 room/x) * any [face/data 0] 1
    ] [
        as-pair 1 to-integer (max 0 room/y) * any [face/data 0]
    ]
]

slider-feel: make face/feel [
    redraw: func [face act pos] [place-knob face]
    engage: func [face action event] [
        if find [down over away] action [slide-to face event/offset - inner-offset? face]
        if action = 'key [slide-key face event/key]
    ]
]

; The arrow keys move a slider by a step (a scroller by its knob's share),
; Page Up and Down by five steps, Home and End to its ends.
slide-key: func [face [object!] key /local step v] [
    step: either all [number? get in face 'ratio face/ratio > 0 face/ratio < 1] [face/ratio] [0.05]
    v: any [all [number? face/data face/data] 0.0]
    v: switch/default key [
        up left [v - step] down right [v + step]
        page-up [v - (5 * step)] page-down [v + (5 * step)]
        home [0.0] end [1.0]
    ] [exit]
    face/data: max 0.0 min 1.0 v
    show face
    do-face face face/data
]

; The knob hands its events to the slider, at the slider's coordinates.
knob-feel: make face/feel [
    engage: func [face action event] [
        if find [down over away] action [slide-to face/parent-face event/offset + face/offset]
    ]
]

; A text list shows as many rows as fit, one face per row, and a scroller
; when its lines do not all fit.  `sn` counts the lines scrolled past;
; `data` (also its `texts`) is the block of lines shown, `picked` the block
; of chosen lines, control adding to it; the action gets the line clicked or reached with the arrow keys.
; A click gives the list the keyboard and the wheel.  A row hands its
; events to the list's feel, naming the line it shows in `hit`.
list-row-feel: make face/feel [
    engage: func [face action event /local lst] [
        lst: face/parent-face
        lst/hit: face/user-data + lst/sn
        lst/feel/engage lst action event
        lst/hit: none
    ]
]

list-feel: make face/feel [
    redraw: func [face act pos] [fill-list face]
    engage: func [face action event /local n] [
        n: any [face/pick-n 0]
        switch action [
            down alt-down [
                take-keys face
                if all [face/hit face/hit <= length? face/texts] [pick-line face face/hit event/control]
            ]
            key [
                if all [event/key = 'up n > 1] [pick-line face n - 1 false]
                if all [event/key = 'down n < length? face/texts] [pick-line face n + 1 false]
            ]
            scroll-line [scroll-list face event/offset/y]
            scroll-page [scroll-list face event/offset/y * face/rows]
        ]
    ]
]

take-keys: func [face [object!]] [
    if not same? face system/view/focal-face [
        unfocus
        system/view/focal-face: face
        system/view/caret: copy ""
    ]
]

scroll-list: func [face [object!] lines [integer!]] [
    face/sn: face/sn + lines
    show face
]

pick-line: func [face [object!] n [integer!] add? /local line] [
    line: pick face/texts n
    if any [not add? not block? face/picked] [face/picked: copy []]
    either all [add? find face/picked line] [remove find face/picked line] [append face/picked line]
    face/pick-n: n
    ; The chosen line is brought into view.
    if n <= face/sn [face/sn: n - 1]
    if n > (face/sn + face/rows) [face/sn: n - face/rows]
    show face
    do-face face line
]

; The height of one line of a face's font.
list-line-height: func [face [object!] /local ts] [
    ts: attempt [
        size-text make blank-face [
            text: "Xg" size: 1000x1000 font: face/font
            para: make face/para [origin: 0x0 margin: 0x0 wrap?: false scroll: 0x0]
        ]
    ]
    either all [pair? ts ts/y > 0] [ts/y] [to-integer 1.3 * any [attempt [face/font/size] 12]]
]

build-list: func [face [object!] /local inner lh fnt par sc] [
    inner: face/size - edge-size? face
    lh: list-line-height face
    face/rows: max 1 to-integer inner/y / lh
    fnt: face/font
    par: make face/para [origin: 2x0 margin: 2x0 wrap?: false scroll: 0x0]
    face/pane: copy []
    repeat i face/rows [
        append face/pane make vid-face [
            offset: as-pair 0 i - 1 * lh size: as-pair inner/x lh
            color: none edge: none text: none feel: list-row-feel user-data: i
            font: make fnt [] para: par
        ]
    ]
    sc: make-face/size 'scroller as-pair 16 inner/y
    ; The list takes the keyboard, not its own scroller.
    sc/flags: exclude any [sc/flags copy []] [tabbed]
    sc/offset: as-pair inner/x - 16 0
    sc/action: func [f v /local lst] [
        lst: f/parent-face
        lst/sn: to-integer 0.5 + (v * max 0 (length? lst/texts) - lst/rows)
        show lst
    ]
    append face/pane sc
    foreach f face/pane [f/parent-face: face]
    face/built-size: face/size
]

; A list's lines come from its texts or its data, which are then one
; block; nothing is picked yet.
list-init: func [face [object!]] [
    face/texts: any [all [block? face/texts face/texts] all [block? face/data face/data] copy []]
    face/data: face/lines: face/texts
    face/text: none
    face/picked: copy []
    fill-list face
]

fill-list: func [face [object!] /local sc total line row inner] [
    ; A script may change the lines in place or give a new block as either
    ; the data or the texts.
    case [
        all [block? face/data not same? face/data face/lines] [face/texts: face/data]
        all [block? face/texts not same? face/texts face/lines] [face/data: face/texts]
    ]
    if not block? face/texts [face/texts: copy []]
    face/data: face/lines: face/texts
    if not block? face/picked [face/picked: copy []]
    ; The rows show the lines: the list itself draws no text (nor a caret).
    face/text: none
    if any [not block? face/pane face/built-size <> face/size] [build-list face]
    total: length? face/texts
    face/sn: max 0 min face/sn total - face/rows
    inner: face/size - edge-size? face
    sc: last face/pane
    sc/show?: total > face/rows
    sc/ratio: either total > 0 [face/rows / total] [1]
    sc/data: either total > face/rows [face/sn / (total - face/rows)] [0.0]
    place-knob sc
    repeat i face/rows [
        row: pick face/pane i
        line: pick face/texts face/sn + i
        row/text: either line [form line] [none]
        row/size/x: inner/x - either sc/show? [sc/size/x] [0]
        either all [line find face/picked line] [
            row/color: 38.58.108 row/font/color: 255.255.255
        ] [
            row/color: none row/font/color: face/font/color
        ]
    ]
]

anim-feel: make face/feel [
    engage: func [face action event] [
        if all [action = 'time block? face/images not empty? face/images] [
            face/data: either face/data [1 + (face/data // length? face/images)] [1]
            face/image: pick face/images face/data
            show face
        ]
    ]
]
