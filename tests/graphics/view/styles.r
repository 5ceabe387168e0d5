Tovra [Title: "Master styles: feels, knobs, lists and facet words, without a window"]
;; edition: tovra-view

; Feels are called as the event dispatch calls them, with a stand-in event.
ev: func [at [pair!] /key k] [
    make object! [offset: at control: false shift: false key: k type: 'down]
]
click: func [face [object!] at [pair!]] [
    face/feel/engage face 'down ev at
    if function? get in face/feel 'redraw [face/feel/redraw face 'show none]
    face/feel/engage face 'up ev at
]
log: copy []
act: func [face value] [append log reduce [face/style value]]

; ---- a rotary turns through its texts --------------------------------------------------
foreach style [rotary] [
    f: first get in layout reduce [style "One" "Two" "Three" :act] 'pane
    click f 5x5
    t1: f/text
    click f 5x5  click f 5x5
    f/feel/engage f 'alt-down ev 5x5
    print [style t1 f/text mold last log]
]
;== rotary Two Three "Three"

; ---- choice and drop-down step with Up, Down and the wheel, and stop at either end;
; ---- a click opens their list (on no window: nothing) -----------------------------------
foreach style [choice drop-down] [
    f: first get in layout reduce [style "One" "Two" "Three" :act] 'pane
    click f 5x5
    t1: f/text
    loop 3 [f/feel/engage f 'key ev/key 5x5 'down]
    t2: f/text
    e: ev 5x5
    e/offset: 0x-3
    f/feel/engage f 'scroll-line e
    t3: f/text
    loop 3 [f/feel/engage f 'key ev/key 5x5 'up]
    print [style t1 t2 t3 f/text mold last log]
]
;== choice One Three Two One "One"
;== drop-down One Three Two One "One"

; ---- a toggle with one text shows it in both states ----------------------------------
t: first get in layout [toggle "only" [act face value]] 'pane
click t 5x5
print [t/data t/text mold last log]                     ;== true only true
click t 5x5
print [t/data t/text]                                   ;== false only
t: first get in layout [toggle "off" "on"] 'pane
click t 5x5
print [t/data t/text]                                   ;== true on

; ---- slider and scroller knobs take the slider's size --------------------------------
lay: layout [s: slider 200x16 [act face value] sc: scroller 16x100 [act face value]]
print [s/pane/1/size sc/pane/1/size]                    ;== 10x10 10x10
s/feel/engage s 'down ev 100x8
print round/to s/data 0.01                              ;== 0.5
s/feel/engage s 'down ev 30x8
print round/to s/data 0.01                              ;== 0.12
sc/feel/engage sc 'down ev 8x97
print sc/data                                           ;== 1.0
; A press on the knob itself counts at the slider's coordinates.
s/feel/redraw s 'show none
s/pane/1/feel/engage s/pane/1 'down ev 5x5
print round/to s/data 0.01                              ;== 0.12

; ---- arrows point where they are told ------------------------------------------------
foreach way [up right down left] [
    a: first get in layout reduce ['arrow way] 'pane
    print mold a/effect
]
;== [arrow 255.255.255]
;== [arrow 255.255.255 rotate 90]
;== [arrow 255.255.255 rotate 180]
;== [arrow 255.255.255 rotate 270]

; ---- a backdrop fills the pane behind the faces named before it ----------------------
img: make image! [4x4 200.40.40]
lay: layout [button "first" backtile img]
print [lay/pane/1/style lay/pane/1/offset lay/pane/1/size lay/size - 4x4]   ;== backtile 0x0 136x60 136x60
print [lay/pane/2/offset]                               ;== 20x20

; ---- images, boxes, icons and texts run their action on a click ----------------------
clear log
foreach style [image box icon text label] [
    f: first get in layout reduce [style "x" :act] 'pane
    click f 5x5
]
print mold log                                          ;== [image "x" box "x" icon "x" text "x" label "x"]

; ---- check-line and radio-line are wide enough for the mark and the label ------------
foreach style [check-line radio-line] [
    f: first get in layout reduce [style "Large"] 'pane
    click f 5x5
    print [f/text f/size/x >= first size-text f]
]
;== [x] Large true
;== (o) Large true

; ---- btn-cancel answers Escape, which arrives as a char ------------------------------
print mold get in get-style 'btn-cancel 'keycode         ;== #"^["

; ---- style sheets and font names given as words --------------------------------------
my-styles: stylize [big: button 200x40]
lay: layout [styles my-styles big "x"]
print [lay/pane/1/style lay/pane/1/size]                ;== big 200x40
f: first get in layout [text "x" font-name font-serif] 'pane
print f/font/name = font-serif                          ;== true
lay: layout [r1: radio of 'grp]
print mold r1/related                                   ;== grp

; ---- text lists scroll, pick with the mouse and the arrow keys ------------------------
lines: ["L1" "L2" "L3" "L4" "L5" "L6" "L7" "L8"]
foreach style [text-list list] [
    clear log
    f: first get in layout reduce [style 100x80 'data lines :act] 'pane
    sc: last f/pane
    print [f/rows < 8 sc/show? (length? f/pane) = (f/rows + 1)]
    row: pick f/pane f/rows
    row/feel/engage row 'down ev 5x5
    f/feel/engage f 'scroll-line ev 0x3
    f/feel/redraw f 'show none
    row: pick f/pane f/rows
    print [f/sn row/text]
    f/feel/engage f 'scroll-line ev 0x10
    f/feel/redraw f 'show none
    row/feel/engage row 'down ev 5x5
    f/feel/engage f 'key ev/key 0x0 'up
    print [mold f/picked mold f/data mold log]
    ; The picked line is highlighted, the others not.
    f/feel/redraw f 'show none
    r1: first f/pane
    r4: pick f/pane f/rows - 1
    print [r4/text r4/color = 38.58.108 r1/color]
]
;== true true true
;== 3 L8
;== ["L7"] ["L1" "L2" "L3" "L4" "L5" "L6" "L7" "L8"] [text-list "L5" text-list "L8" text-list "L7"]
;== L7 true none
;== true true true
;== 3 L8
;== ["L7"] ["L1" "L2" "L3" "L4" "L5" "L6" "L7" "L8"] [list "L5" list "L8" list "L7"]
;== L7 true none

; ---- a list's data are its lines: appended or new lines show, none is picked ----------
row-text: func [f n] [get in pick f/pane n 'text]
f: first get in layout [text-list 100x200 data ["a" "b"]] 'pane
append f/data "c"
f/feel/redraw f 'show none
print [mold f/texts mold f/picked row-text f 3 get in pick f/pane 3 'color]      ;== ["a" "b" "c"] [] c none
f/data: ["x"]
f/feel/redraw f 'show none
print [mold f/texts row-text f 1 mold row-text f 2]                              ;== ["x"] x none
f/texts: ["p" "q"]
f/feel/redraw f 'show none
print [mold f/data row-text f 2]                                                 ;== ["p" "q"] q
f: first get in layout [text-list "one" "two"] 'pane
print [mold f/data mold f/picked]                                                ;== ["one" "two"] []

; ---- empty preferences show as empty fields --------------------------------------------
system/user/email: none
lay: layout [name: field email: field smtp: field pop: field proxy: field]
prefs-to-face lay
print mold email/text                                   ;== ""

; ---- the view system starts once -------------------------------------------------------
print value? 'init-view-system                          ;== false

; ---- no master style raises an error, whatever reaches its feel -------------------------
all-styles: [
    image backdrop backtile box bar sensor key base-text vtext text body txt banner
    vh1 vh2 vh3 vh4 label vlab lbl lab title h1 h2 h3 h4 h5 tt code button check
    check-mark radio check-line radio-line led arrow toggle rotary choice drop-down
    icon field info area slider scroller progress panel list text-list anim btn
    btn-enter btn-cancel btn-help logo-bar tog
]
any-event: make object! [
    offset: 3x3 control: false shift: false key: 'down type: 'down double-click: false face: none time: 0
]
broken: copy []
foreach name all-styles [
    foreach spec reduce [reduce [name] compose [(name) with [texts: copy [] colors: none]]] [
        if error? try [
            f: first get in layout spec 'pane
            foreach action [down over away up alt-down alt-up key scroll-line scroll-page time] [
                any-event/key: either action = 'key [#"a"] ['down]
                foreach part reduce [f first any [all [block? f/pane f/pane] reduce [f]]] [
                    if not object? part/feel [break]
                    if function? get in part/feel 'engage [part/feel/engage part action any-event]
                    if function? get in part/feel 'redraw [part/feel/redraw part 'show none]
                ]
            ]
        ] [append broken name]
    ]
]
print mold unique broken                                ;== []

; ---- Tab reaches sliders, scrollers and lists, not a list's own scroller ----------------
lay: layout [button slider 100x16 scroller 16x100 text-list 100x40 data ["a" "b" "c" "d" "e" "f"] field]
out: copy [] foreach f tab-faces lay [append out f/style]
print mold out                                                  ;== [button slider scroller text-list field]
s: second lay/pane
s/data: 0.5
s/feel/engage s 'key make object! [key: 'right]
print s/data                                                    ;== 0.55
s/feel/engage s 'key make object! [key: 'home]
print s/data                                                    ;== 0.0

; ---- headings follow their text; a help button is as wide as its own label --------------
w: func [spec] [get in first get in layout spec 'pane 'size]
foreach h [h1 h2 h3 h4 h5] [
    a: w reduce [h "Hi"] b: w reduce [h "Hello there, world"]
    if not all [a/x < b/x b/x < 300] [print ["heading width" h a b]]
]
a: w [btn-help] b: w [btn-help "help"]
print [a/x b/x > 22]                                            ;== 22 true

; ---- a toggle is as wide as the widest of its texts ----------------------------------
t: first get in layout [tog "Off" "On"] 'pane
print [t/size/x >= (first size-text make t [text: "On"]) t/size/x >= (first size-text make t [text: "Off"])]
;== true true

; ---- text in its style's colour stays readable on a dark backdrop ----------------------
lay: layout [backdrop 40.40.40 la: label "a" tx: text "b" own: text "c" 255.0.0 b: button "d"]
print [la/font/color tx/font/color own/font/color b/font/color]  ;== 201.206.219 192.192.192 255.0.0 255.255.255
lay: layout [la: label "a" tx: text "b"]
print [la/font/color tx/font/color]                             ;== 38.58.108 0.0.0
print (contrast? 201.206.219 40.40.40) > 4.5                    ;== true

; ---- the focus ring is flat, light on a dark face and dark on a light one -------------
lay: layout [b1: button "Blue" b2: btn "Grey"]
focus b1
print [b1/edge/color b1/edge/effect (contrast? b1/edge/color b1/color) > 3]  ;== 255.220.60 none true
b1/feel/redraw b1 'draw none
print b1/edge/effect                                            ;== none
focus b2
print [b2/edge/color (contrast? b2/edge/color b2/color) > 3 b1/edge/effect]  ;== 0.60.170 true bevel
unfocus

; ---- a radio is round: its corners show what lies under it ----------------------------
px: func [i p /local c] [c: pick i p/y * i/size/x + p/x + 1 to tuple! reduce [c/1 c/2 c/3]]
lay: layout [backdrop 90.40.40 r: radio with [data: true]]
r/feel/redraw r 'draw none
i: to image! lay
o: r/offset + inner-offset? lay
print [px i o px i o + 15x15 px i o + 8x8]                      ;== 90.40.40 90.40.40 20.20.20

; ---- an icon's picture lies above its label, centred ----------------------------------
pic: make image! [64x64 200.0.0]
ic: first get in layout [icon "icon" 64x64 pic] 'pane
p: ic/pane
print [none? ic/image 1 >= abs (p/offset/x * 2 + p/size/x - 64) p/size/y + (second size-text ic) <= 64]
;== true true true

; ---- an edge facet gives an edgeless face an edge --------------------------------------
bx: first get in layout [box 12x12 edge [size: 2x2 color: none effect: 'bevel]] 'pane
print [bx/edge/size bx/edge/color bx/edge/effect]               ;== 2x2 none bevel
