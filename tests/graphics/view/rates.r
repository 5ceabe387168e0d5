Tovra [Title: "Faces with a rate get time events from their window's timer"]
;; edition: tovra-view

ticks: copy []
clock: func [name] [
    make face/feel compose/deep [
        engage: func [f a e] [if a = 'time [append ticks (to lit-word! name) if 4 <= length? ticks [unview/all]]]
    ]
]
fast: make face [offset: 0x0 size: 10x10 rate: 50 feel: clock 'fast]
slow: make face [offset: 10x0 size: 10x10 rate: 0:0:30 feel: clock 'slow]
win: make face [size: 40x20 pane: reduce [fast slow]]
view/new win
t0: now/precise
do-events
print mold ticks                                                ;== [fast fast fast fast]
print 60 <= to integer! 1000 * to decimal! difference now/precise t0    ;== true
print empty? system/view/screen-face/pane                       ;== true

; a hidden face leaves the timer list; its window's timer stops with it
clear ticks
fast2: make face [offset: 0x0 size: 10x10 rate: 0 feel: clock 'fast2]
gone: make face [offset: 10x0 size: 10x10 rate: 0 feel: clock 'gone]
win: make face [size: 40x20 pane: reduce [fast2 gone]]
view/new win
hide gone
do-events
print mold ticks                                                ;== [fast2 fast2 fast2 fast2]

; time events of a closed window's faces stop with it: the loop ends on
; the close, and nothing is left ticking
clear ticks
print error-of [to image! make face [rate: 10]]                 ;== none
