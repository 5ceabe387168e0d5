Tovra [Title: "The layout dialect and the master styles"]
;; edition: tovra-view

; Layouts are made without opening a window: only faces and their offsets,
; sizes and facets are checked here.
geometry: func [lay [object!] /local out] [
    out: copy []
    foreach f lay/pane [repend out [f/style f/offset f/size]]
    out
]

; ---- one style word and a string: one face with that text, at the origin ----
lay: layout [text "Hello"]
print [length? lay/pane lay/pane/1/style lay/pane/1/offset mold lay/pane/1/text]   ;== 1 text 20x20 "Hello"
lay: layout/tight [button "x"]
print lay/pane/1/offset                                                          ;== 0x0
lay: layout/origin [button] 5x7
print lay/pane/1/offset                                                          ;== 5x7

; ---- directions, returns and spacing ----------------------------------------
print mold geometry layout/tight [across button button return button]
;== [button 0x0 100x24 button 108x0 100x24 button 0x32 100x24]
print mold geometry layout/tight [button button]
;== [button 0x0 100x24 button 0x32 100x24]
print mold geometry layout/tight [space 2x3 button 50x10 button 50x10]
;== [button 0x0 50x10 button 0x13 50x10]
print mold geometry layout/tight [across space 0 button 10x10 pad 5 button 10x10]
;== [button 0x0 10x10 button 15x0 10x10]
print mold geometry layout/tight [button 10x10 return button 10x10]
;== [button 0x0 10x10 button 18x0 10x10]
print mold geometry layout/tight [at 30x40 button 10x10]
;== [button 30x40 10x10]
print mold geometry layout/tight [across tab button 10x10]
;== [button 100x0 10x10]
lay: layout/tight [across button 10x10 button 10x10]
print lay/size                                                                    ;== 28x10
lay: layout/size [button] 300x200
print lay/size                                                                    ;== 300x200

; ---- facets by datatype -------------------------------------------------------
b: none
lay: layout [b: button "One" "Two" 120 red [print ["pressed" value]] [print "alt"]]
print [b/text mold b/texts b/size b/color b/var]          ;== One ["One" "Two"] 120x24 255.0.0 b
b/action b 7                                              ;== pressed 7
b/alt-action b 7                                          ;== alt
t: first get in layout [text "x" blue] 'pane
print t/font/color                                        ;== 0.0.255
t2: first get in layout [text "x"] 'pane
print t2/font/color                                       ;== 0.0.0
f: first get in layout [field "abc" bold italic right] 'pane
print [mold f/text mold f/font/style f/font/align]        ;== "abc" [bold italic] right
s: first get in layout [slider 200x16 data 0.5] 'pane
print [s/data length? s/pane]                             ;== 0.5 1
p: first get in layout [panel [button "in" button "in2"]] 'pane
print [length? p/pane p/size same? p p/pane/1/parent-face] ;== 2 100x56 true
tl: first get in layout [text-list data ["a" "b"]] 'pane
print mold tl/texts                                       ;== ["a" "b"]
k: first get in layout [button "k" #"q"] 'pane
print mold k/keycode                                      ;== #"q"

; ---- facets stay per face ---------------------------------------------------------
lay: layout [button "a" bold button "b"]
print [mold lay/pane/1/font/style mold lay/pane/2/font/style]    ;== bold bold
lay: layout [button "a" font-size 20 button "b"]
print [lay/pane/1/font/size lay/pane/2/font/size]               ;== 20 12

; ---- local styles, stylize and the master sheet -------------------------------------
lay: layout [style big button 200x40 navy big "x" big "y"]
print mold geometry lay
;== [big 20x20 200x40 big 20x68 200x40]
print lay/pane/1/color                                           ;== 0.0.128
sheet: stylize [red-btn: button red]
st: get-style/styles 'red-btn sheet
print st/color                                                   ;== 255.0.0
print none? get-style 'red-btn                                   ;== true
lay: layout/styles [red-btn "z"] sheet
print lay/pane/1/color                                           ;== 255.0.0
stylize/master [wide-btn: button 300x20]
lay: layout [wide-btn]
print lay/pane/1/size                                            ;== 300x20
mf: make-face/size 'button 40x40
print [mf/style mf/size]                                          ;== button 40x40

; ---- every master style makes a face --------------------------------------------------
foreach name [
    image backdrop backtile box bar sensor key base-text vtext text body txt banner
    vh1 vh2 vh3 vh4 label vlab lbl lab title h1 h2 h3 h4 h5 tt code button check
    check-mark radio check-line radio-line led arrow toggle rotary choice drop-down
    icon field info area slider scroller progress panel list text-list anim btn
    btn-enter btn-cancel btn-help logo-bar tog
] [
    f: first get in layout reduce [name] 'pane
    if any [f/style <> name not pair? f/size] [print ["bad style" name]]
]
print "styles made"                                                ;== styles made

; ---- errors are reported and skipped ---------------------------------------------------
lay: layout [button "a" no-such-style button "b"]                 ;== Unknown word or style: no-such-style
print length? lay/pane                                            ;== 2
lay: layout [at "x" button]                                        ;== Expected position or size: "x"
print length? lay/pane                                            ;== 1

; ---- helpers on faces --------------------------------------------------------------------
print within? 5x5 0x0 10x10                                       ;== true
print within? 10x5 0x0 10x10                                      ;== false
print brightness? 255.255.255                                     ;== 1.0
a: make face [offset: 0x0 size: 10x10]
c: make face [offset: 5x5 size: 10x10]
d: make face [offset: 10x0 size: 10x10]
print [overlap? a c overlap? a d]                                 ;== true false
print edge-size? make face []                                     ;== 4x4
win: make face [size: 200x100]
w: make-face/size 'box 50x50
center-face/with w win
print w/offset                                                    ;== 75x25
flag-face w busy
print [flag-face? w busy flag-face? w other]                      ;== true false
deflag-face w busy
print flag-face? w busy                                           ;== false
lay: layout [f1: field "x" k1: button "k" #"k"]
print same? k1 find-key-face lay #"k"                             ;== true
clear-fields lay
print mold f1/text                                                ;== ""
print mold span? reduce [a c]                                     ;== [0x0 15x15]

; ---- the network cache stays inside its folder --------------------------------------------
view-root: %/cache/
foreach [url file] [
    http://h.com/a/b.r                %/cache/public/h.com/a/b.r
    http://h.com/../../etc/passwd     %/cache/public/h.com/etc/passwd
    http://h.com/a/../../x            %/cache/public/h.com/x
    http://h.com:81/                  %/cache/public/h.com-81/index
    http://h.com/./a//b.r             %/cache/public/h.com/a/b.r
    http://h.com/%2e%2e/%2e%2e/x      %/cache/public/h.com/x
    %local.r                          %local.r
] [
    if file <> path-thru url [print ["wrong cache file for" url mold path-thru url]]
]
print "cache paths"                                                ;== cache paths
print none? path-thru http://h.com/a\..\b                         ;== true
print none? path-thru http://../x                                  ;== true

; ---- keys: a char or a keycode word; left and right stay alignment on text ----------------
foreach spec [[key f1] [key up] [key home] [key page-down] [key left] [key right]
    [key keycode left] [button "b" keycode right] [key #"a"]] [
    print [mold spec mold get in first get in layout spec 'pane 'keycode]
]
;== [key f1] f1
;== [key up] up
;== [key home] home
;== [key page-down] page-down
;== [key left] left
;== [key right] right
;== [key keycode left] left
;== [button "b" keycode right] right
;== [key #"a"] #"a"
t: first get in layout [text "a" right] 'pane
print [t/font/align mold t/keycode]                               ;== right none
t: first get in layout [key top wrap bold] 'pane
print mold t/keycode                                              ;== none

; ---- a word after a style that is no facet is reported, even when it names a function ------
lay: layout [field hide button "after"]                          ;== Unknown word or style: hide
print [length? lay/pane lay/pane/2/style mold get in lay/pane/1 'action]   ;== 2 button none
lay: layout [field secure]                                       ;== Unknown word or style: secure
pw: first get in layout [field with [flags: [field tabbed hide]]] 'pane
print flag-face? pw hide                                         ;== true
; Layouts are not evaluated: a paren is no facet.
lay: layout [check-line "x" (false) text "t"]                    ;== Misplaced item: (false)
print [length? lay/pane mold lay/pane/1/data]                   ;== 2 false

; ---- an image file that is not there is an error naming it, not a face without an image ------
e: disarm try [layout [image %no-such-image.png]]
print [e/type e/id found? find/match reverse form e/arg1 reverse "/no-such-image.png"]   ;== access cannot-open true
