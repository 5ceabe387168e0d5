;-- Requesters ------------------------------------------------------------------

; Shows a layout as a modal popup, centred on the window that asked, with
; its first field (else its default button, or the given face) taking the
; keyboard, and waits until one of its buttons, Escape or the window's
; close ends it; answers what the buttons left in `req-answer`.  The
; keyboard then goes back where it was.
req-answer: none
run-requester: func [
    lay [object!] title [string!] xy [pair! none!] time [time! number! none!]
    /focus-on start [object!]
    /local saved
] [
    set 'req-answer none
    saved: reduce [
        system/view/focal-face system/view/caret system/view/highlight-start system/view/highlight-end
    ]
    lay/text: copy title
    either xy [lay/offset: xy] [center-on-asker lay]
    either focus-on [focus start] [focus-first/button lay]
    show-popup lay
    either time [
        wait time
        if find system/view/pop-list lay [hide-popup/timeout]
    ] [wait []]
    restore-focus saved
    req-answer
]

; The window a requester belongs to: the top requester, else the window
; of the focal face, else the newest window.
asking-window: func [/local f panes] [
    panes: system/view/screen-face/pane
    any [
        all [not empty? system/view/pop-list last system/view/pop-list]
        all [object? f: system/view/focal-face viewed? f find-window f]
        all [not empty? panes last panes]
    ]
]

; Centred even when wider than the window that asked, but kept on the screen.
center-on-asker: func [lay [object!] /local window] [
    either object? window: asking-window [
        lay/offset: (screen-offset? window) + (window/size - lay/size / 2)
    ] [center-face lay]
    lay/offset: max 0x0 min lay/offset system/view/screen-face/size - lay/size
]

restore-focus: func [saved [block!] /local face] [
    face: first saved
    if not all [object? face viewed? face] [unfocus exit]
    focus face
    if all [text-face? face string? saved/2 same? head saved/2 head face/text] [
        system/view/caret: saved/2
        system/view/highlight-start: saved/3
        system/view/highlight-end: saved/4
        show face
    ]
]

; A button's action that ends the requester with a value.
req-button: func [value] [func [face v] compose/only [set 'req-answer (value) hide-popup]]

request: func [
    "Asks a question; answers true (yes), false (no) or none (cancel)."
    str [string! block!]
    /offset xy [pair!]
    /ok "Only an OK button"
    /only "OK and Cancel"
    /confirm "Yes and No"
    /type icon [word!] "alert, help, info or stop"
    /timeout time
    /local buttons labels
] [
    ; A block of strings is the message and then the labels of up to three
    ; buttons, answering true, false and none.
    if all [block? str 2 <= length? str parse str [some string!]] [
        buttons: copy []
        labels: copy/part next str 3
        repeat i length? labels [
            append buttons reduce [
                case [i = 1 ['btn-enter] i = length? labels ['btn-cancel] true ['btn]]
                pick labels i req-button pick reduce [true false none] i
            ]
        ]
        str: first str
    ]
    if none? buttons [buttons: case [
        ok [reduce ['btn-enter 60 "OK" req-button true]]
        only [reduce ['btn-enter 60 "OK" req-button true 'btn-cancel 60 "Cancel" req-button none]]
        confirm [reduce ['btn-enter 60 "Yes" req-button true 'btn-cancel 60 "No" req-button false]]
        true [reduce [
            'btn-enter 60 "Yes" req-button true 'btn 60 "No" req-button false
            'btn-cancel 60 "Cancel" req-button none
        ]]
    ]]
    run-requester
        layout compose [
            across text (either block? str [form str] [str]) 300x-1 wrap return (buttons)
        ]
        any [select [alert "Warning" info "Information" help "Help" stop "Stop"] icon "Request"] xy time
]

alert: func ["Shows a warning and waits for OK." str [string! block!]] [
    request/ok/type str 'alert
]

notify: func ["Shows a message and waits for OK." str [string! block!]] [
    request/ok/type str 'info
]

confirm: func [
    "Asks a yes-or-no question; answers true or false."
    question [series!]
    /with choices [string! block!] "Texts of the two buttons"
    /local yes no
] [
    yes: "Yes" no: "No"
    if with [
        either string? choices [yes: choices] [yes: first choices no: any [second choices no]]
    ]
    true = run-requester layout compose [
        across text (form question) 300x-1 wrap return
        btn-enter 60 (yes) (req-button true) btn-cancel 60 (no) (req-button false)
    ] "Confirm" none none
]

flash: func [
    "Shows a message in a window without buttons; answers the window face."
    val [string! block! object!] /with face [object!] /offset xy [pair!]
    /timeout time "Closes it again after the time"
    /local lay
] [
    lay: either object? val [val] [
        layout compose [text (either block? val [form val] [val]) 300x-1 wrap]
    ]
    lay/text: copy "Message"
    either offset [lay/offset: xy] [center-face lay]
    either with [
        append face/pane lay
        show face
    ] [
        view/new lay
    ]
    if timeout [wait time unview/only lay]
    lay
]

request-text: func [
    "Asks for a line of text; answers it or none."
    /title title-text [string!] /default str [string!] /offset xy [pair!]
    /local lay fld
] [
    lay: layout compose [
        text (any [title-text "Enter text:"])
        fld: field (copy any [str ""]) 300
        across
        btn-enter 60 "OK" [set 'req-answer copy fld/text hide-popup]
        btn-cancel 60 "Cancel" (req-button none)
    ]
    run-requester lay "Text" xy none
]

request-pass: func [
    "Asks for a user name and password; answers [user pass], or the password with /only, or none."
    /offset xy [pair!] /user username [string!] /only "Only the password" /title title-text [string!]
    /local lay u p
] [
    lay: layout compose [
        across
        text (any [title-text "Enter your name and password:"]) return
        (either only [[]] [compose [lab "User" u: field (any [username copy ""]) return]])
        lab "Password" p: field "" with [flags: [field tabbed hide]]
        return
        btn-enter 60 "OK" [
            set 'req-answer either only [copy p/text] [reduce [copy u/text copy p/text]]
            hide-popup
        ]
        btn-cancel 60 "Cancel" (req-button none)
    ]
    run-requester lay "Password" xy none
]

request-list: func [
    "Asks for one item of a list; answers it or none."
    titl [string!] alist [block!] /offset xy [pair!] /local lay lst
] [
    lay: layout compose/only [
        text (titl)
        lst: text-list 240x160 data (alist) with [flags: [tabbed] feel: request-list-feel]
        across
        btn-enter 60 "OK" [set 'req-answer all [not empty? lst/picked first lst/picked] hide-popup]
        btn-cancel 60 "Cancel" (req-button none)
    ]
    if not empty? lst/texts [append lst/picked first lst/texts]
    run-requester/focus-on lay "List" xy none lst
]

; The list of request-list: a double-click answers its line; Up and Down
; choose the line above or below; while it has the keyboard its chosen line
; is drawn highlighted.
request-list-feel: make list-feel [
    list-engage: get in list-feel 'engage
    list-redraw: get in list-feel 'redraw
    redraw: func [face act pos /local at n] [
        if function? :list-redraw [list-redraw face act pos]
        if all [
            same? face system/view/focal-face
            string? face/text
            block? face/picked not empty? face/picked
            n: find face/texts first face/picked
        ] [
            at: face/text
            loop (index? n) - 1 [at: next any [find at newline tail at]]
            system/view/highlight-start: at
            system/view/highlight-end: any [find at newline tail at]
        ]
    ]
    engage: func [face action event] [
        either action = 'key [list-key face event/key] [
            list-engage face action event
            if all [action = 'down event/double-click block? face/picked not empty? face/picked] [
                set 'req-answer first face/picked
                hide-popup
            ]
        ]
    ]
]

list-key: func [face [object!] key /local n i at] [
    n: length? face/texts
    if any [n = 0 not find [up down] key] [exit]
    i: either all [block? face/picked not empty? face/picked at: find face/texts first face/picked] [index? at] [0]
    i: max 1 min n i + either key = 'up [-1] [1]
    face/picked: reduce [pick face/texts i]
    show face
]

request-date: func [
    "Asks for a date; answers it or none."
    /date day [date!] /offset xy [pair!] /local lay fld
] [
    lay: layout compose [
        across
        text "Date (for example 13-Dec-2026):" return
        fld: field (form any [day now/date]) 200 return
        btn-enter 60 "OK" [set 'req-answer attempt [to-date fld/text] hide-popup]
        btn-cancel 60 "Cancel" (req-button none)
    ]
    run-requester lay "Date" xy none
]

request-color: func [
    "Asks for a colour; answers it or none."
    /color clr [tuple!] /offset xy [pair!] /local lay r g b swatch update
] [
    clr: any [clr 128.128.128]
    update: does [
        swatch/color: to-tuple reduce [
            to-integer 255 * r/data to-integer 255 * g/data to-integer 255 * b/data
        ]
        show swatch
    ]
    lay: layout compose [
        across
        swatch: box 280x40 (clr) return
        lab "Red" r: slider 200x16 data (clr/1 / 255) [update] return
        lab "Green" g: slider 200x16 data (clr/2 / 255) [update] return
        lab "Blue" b: slider 200x16 data (clr/3 / 255) [update] return
        btn-enter 60 "OK" [set 'req-answer swatch/color hide-popup]
        btn-cancel 60 "Cancel" (req-button none)
    ]
    run-requester lay "Colour" xy none
]

request-file: func [
    {Asks for a file or files; answers a block of files (one file with
    /only), or none when cancelled.}
    /title title-line [string!] "Window title" button-text [string!] "Button text"
    /file name [file! string! block!] "Folder to start in, or file(s) to propose"
    /filter filt [string! block!] "Pattern(s) of the files shown"
    /keep "Keeps the folder and filter of the last call"
    /only "Only one file"
    /path "Answers the folder and the names apart: [folder [names]]"
    /save "For saving"
    /local parms picked names patterns files
] [
    parms: either all [keep block? last-file-request] [last-file-request] [
        reduce ["" "" what-dir copy [] copy [] copy [] false false]
    ]
    parms/1: either title [title-line] [either save ["Save a file"] ["Open a file"]]
    parms/2: either title [button-text] [either save ["Save"] ["Open"]]
    picked: copy []
    if file [
        foreach f compose [(name)] [
            f: to-file f
            either dir? f [parms/3: f] [
                f: split-path f
                if f/1 <> %./ [parms/3: f/1]
                append picked f/2
            ]
        ]
    ]
    parms/4: picked
    if any [filter empty? parms/5] [
        names: copy [] patterns: copy []
        foreach f either filter [compose [(filt)]] [["*"]] [
            append names form f
            append/only patterns reduce [form f]
        ]
        parms/5: names
        parms/6: patterns
    ]
    parms/7: to-logic only
    parms/8: to-logic save
    set 'last-file-request parms
    if not local-request-file parms [return none]
    files: parms/4
    case [
        path [reduce [parms/3 copy files]]
        only [all [not empty? files join parms/3 first files]]
        true [collect-files parms/3 files]
    ]
]

last-file-request: none

collect-files: func [dir [file!] names [block!] /local out] [
    out: copy []
    foreach n names [append out join dir n]
    out
]

request-dir: func [
    "Asks for a folder; answers it or none."
    /title title-line [string!] /dir where [file!] /offset xy [pair!] /local lay fld
] [
    lay: layout compose [
        across
        text (any [title-line "Folder:"]) return
        fld: field (form any [where what-dir]) 300 return
        btn-enter 60 "OK" [set 'req-answer attempt [dirize to-file fld/text] hide-popup]
        btn-cancel 60 "Cancel" (req-button none)
    ]
    run-requester lay "Folder" xy none
]
