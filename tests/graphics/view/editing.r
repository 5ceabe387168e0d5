Tovra [Title: "Editing in fields and areas, focus and keys, without a window"]
;; edition: tovra-view

; The keys go the way a layout's window sends them: first through its
; window-key (Tab, pressing, shortcuts), then, when it passes them on, to
; the focal face's engage.  Events are stood in for by objects with the
; fields the feels read.
log: copy []
lay: layout [
    f1: field 100 [append log "f1"]
    f2: field 100
    a: area 100x46
    b: button "B" [append log "b"]
    c: check [append log "c"]
    ok: btn-enter "OK" [append log "ok"]
    no: btn-cancel "No" [append log "no"]
    key #"k" [append log "k"]
    key keycode f1 [append log "f1-key"]
]

ev: func [k /shift /ctrl /local e] [
    e: make object! [type: 'key key: none shift: control: double-click: false offset: 0x0 face: none]
    e/key: k e/shift: to-logic shift e/control: to-logic ctrl
    e
]
send: func [e /local f] [
    if e: window-key lay e [
        f: system/view/focal-face
        f/feel/engage f 'key e
    ]
]
hit: func [k] [send ev k]
typed: func [text [string!]] [foreach ch text [hit ch]]
focal: does [all [object? system/view/focal-face system/view/focal-face/var]]
caret: does [index? system/view/caret]
chosen: has [s] [all [s: selection? reduce [index? s/1 index? s/2]]]

; ---- the first field takes the keyboard; shortcuts leave it its keys ----
focus-first lay
print focal                                             ;== f1
typed "kick"
print [mold f1/text caret mold log]                     ;== "kick" 5 []
hit #"^M"
print mold log                                          ;== ["f1" "ok"]
clear log
send ev/ctrl #"^K"
send ev 'f1
hit #"^["
print mold log                                          ;== ["k" "f1-key" "no"]

; ---- which keys a focal field keeps ----
run-table "kept keys" [
    [field-keeps-key? ev #"a"]          true
    [field-keeps-key? ev #" "]          true
    [field-keeps-key? ev #"^M"]         true
    [field-keeps-key? ev #"^H"]         true
    [field-keeps-key? ev #"^~"]         true
    [field-keeps-key? ev 'left]         true
    [field-keeps-key? ev 'end]          true
    [field-keeps-key? ev/shift 'insert] true
    [field-keeps-key? ev 'insert]       false
    [field-keeps-key? ev #"^["]         false
    [field-keeps-key? ev 'f1]           false
    [field-keeps-key? ev/ctrl #"^K"]    false
    [field-keeps-key? ev/ctrl #"^C"]    true
    [field-keeps-key? ev/ctrl 'home]    true
]
;== kept keys 14 cases

; ---- Tab visits fields, the area and what presses; Shift+Tab goes back ----
order: copy []
loop 7 [hit #"^-" append order focal]
print form order                                        ;== f2 a b c ok no f1
order: copy []
loop 3 [send ev/shift #"^-" append order focal]
print form order                                        ;== no ok c
print [no/edge/color = focus-color c/edge/color = focus-color]  ;== false true

; ---- Space and Return press the focal button or check ----
clear log
hit #" "
send ev/shift #"^-"
hit #"^M"
hit #" "
print [mold log c/data]                                 ;== ["c" "b" "b"] true

; ---- selection by keys; typing over it replaces it ----
focus f1
clear f1/text
typed "hello world"
loop 5 [send ev/shift 'left]
print [chosen caret]                                    ;== 7 12 7
typed "X"
print [mold f1/text caret none? chosen]                 ;== "hello X" 8 true
hit 'home
send ev/shift 'right
send ev/shift 'right
print chosen                                            ;== 1 3
hit 'right
print [caret none? chosen]                              ;== 3 true
send ev/shift 'end
hit #"^H"
print mold f1/text                                      ;== "he"

; ---- copy, cut and paste through the clipboard port ----
send ev/ctrl #"^A"
print chosen                                            ;== 1 3
send ev/ctrl #"^C"
print mold read clipboard://                            ;== "he"
hit 'end
send ev/ctrl #"^V"
print [mold f1/text caret]                              ;== "hehe" 5
send ev/shift 'left
send ev/ctrl #"^X"
print [mold read clipboard:// mold f1/text]             ;== "e" "heh"
write clipboard:// "two^/lines"
send ev/shift 'insert
print mold f1/text                                      ;== "hehtwo lines"

; ---- a field scrolls sideways to its caret, and back ----
typed " and more and more text"
print [f1/para/scroll/x < 0 f1/para/scroll/y]           ;== true 0
p: caret-to-offset f1 system/view/caret
print all [p/x > 0 p/x <= f1/size/x]                    ;== true
hit 'home
print f1/para/scroll                                    ;== 0x0

; ---- an area: new lines, moves by line, scrolling down to the caret ----
focus a
typed "ab"
hit #"^M"
typed "cdef"
hit #"^M"
typed "gh"
print [replace/all copy a/text newline "|" caret]        ;== ab|cdef|gh 11
hit 'up
print caret                                             ;== 6
hit 'home
hit 'end
print caret                                             ;== 8
send ev/ctrl 'home
print caret                                             ;== 1
send ev/ctrl 'end
hit #"^M"
typed "ij"
hit #"^M"
typed "kl"
print a/para/scroll/y < 0                               ;== true
p: caret-to-offset a system/view/caret
print p/y + (line-height a system/view/caret) <= a/size/y  ;== true
send ev/ctrl 'home
print a/para/scroll                                     ;== 0x0

; ---- the wheel scrolls an area within its text ----
scroll-text a 'scroll-line 10
low: a/para/scroll/y
scroll-text a 'scroll-line 10
print [low < 0 low = a/para/scroll/y]                   ;== true true
scroll-text a 'scroll-line -100
print a/para/scroll                                     ;== 0x0

; ---- focus moves: no selection or caret is left behind ----
focus f2
print [focal same? system/view/caret tail f2/text none? chosen]  ;== f2 true true
unfocus
print none? system/view/focal-face                      ;== true

; ---- a hidden (password) field shows stars and gives nothing to the clipboard ----
pw: layout [h: field "secret" with [flags: [field tabbed hide]] s: field "******" t: field "secret"]
print [(size-text h) = size-text s (size-text h) = size-text t]  ;== true false
write clipboard:// "before"
focus h
edit-text h ev/ctrl #"^A"
edit-text h ev/ctrl #"^C"
print [mold read clipboard:// chosen]                   ;== "before" 1 7

; ---- scrolling one face leaves the faces sharing its para alone ----
shared: make face/para [scroll: 0x0 wrap?: false]
p1: make face [size: 60x24 text: copy "" para: shared feel: field-feel flags: [field]]
p2: make face [size: 60x24 text: copy "" para: shared feel: field-feel flags: [field]]
focus p1
foreach ch "a text too long for sixty units" [edit-text p1 ev ch]
print [p1/para/scroll/x < 0 p2/para/scroll shared/scroll]  ;== true 0x0 0x0

; ---- faces that act on a click take the keyboard while they have an action ----
; Tab and Shift+Tab visit them in window order, with the buttons; faces
; that only show something, hidden ones and those inside a hidden face
; stay out.  Space and Return press the focal one.
clear log
acts: func [name] [func [face value] compose [append log (name)]]
lay: layout compose/deep [
    bd: backdrop 40.40.40 (acts "bd")
    across
    im: image 20x20 (acts "im")
    bx: box 20x20 (acts "bx")
    ic: icon "icon" 40x40 (acts "ic")
    se: sensor (acts "se")
    return
    tx: text "text" (acts "tx")
    la: label "label" (acts "la")
    cd: code "code" (acts "cd")
    lg: logo-bar 10x20 (acts "lg")
    bn: button "B"
    return
    text "shown" box 20x20 image 20x20 icon "icon" bar sensor anim progress label "label"
    key #"z" (acts "key")
    hb: box 10x10 (acts "hb") with [show?: false]
    pa: panel [pi: box 10x10 (acts "pi")]
    hp: panel [box 10x10 (acts "in hidden")]
]
hp/show?: false
unfocus
order: copy []
loop 12 [hit #"^-" append order focal]
print form order                                        ;== bd im bx ic se tx la cd lg bn pi bd
order: copy []
loop 4 [send ev/shift #"^-" append order focal]
print form order                                        ;== pi bn lg cd
foreach [f k] reduce [bd #" " im #"^M" bx #" " ic #"^M" se #" " tx #"^M" la #" " cd #"^M" lg #" " pi #"^M"] [
    focus f
    hit k
]
print mold log
;== ["bd" "im" "bx" "ic" "se" "tx" "la" "cd" "lg" "pi"]

; ---- the focus mark rings such a face, and goes with the focus ----
; On the dark backdrop the ring is light; on the default grey, dark.
focus tx
print [tx/edge/size tx/edge/color (contrast? tx/edge/color 40.40.40) > 3]  ;== 1x1 255.220.60 true
focus im
print [none? tx/edge im/edge/color]                     ;== true 255.220.60
unfocus
print none? im/edge                                     ;== true
grey: layout compose [gt: text "on grey" (acts "gt")]
focus gt
print gt/edge/color = focus-color                       ;== true
unfocus

; ---- an action given or taken later puts a face in the Tab order or out of it ----
lay: layout [n1: box 10x10 n2: text "t" n3: button "b"]
n1/action: acts "n1"
order: copy [] foreach f tab-faces lay [append order f/var]
print form order                                        ;== n1 n3
n1/action: none
order: copy [] foreach f tab-faces lay [append order f/var]
print form order                                        ;== n3

; ---- Tab leaves a panel given facets with `with` for the faces after it ----
lay: layout [p1: button "a" pp: panel [p2: button "b"] with [color: 1.2.3] p3: button "c"]
focus p2
hit #"^-"
print [focal same? p2/parent-face pp]                   ;== p3 true
