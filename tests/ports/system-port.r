Tovra [Title: "The system port: message queue, watched close requests, tray list"]
;; exit: 143

p: system/ports/system
print p/scheme                                          ;== system
show pick p 1                                           ;== none
show get-modes p [system-modes]                         ;== [system-modes: [window winmsg tray endian]]
show get-modes p [endian tray winmsg]                   ;== [endian: little tray: none winmsg: []]
print integer? get-modes p 'window                      ;== true

; ---- watched messages ---------------------------------------------------------------
set-modes p [winmsg: [16 16 5]]
show get-modes p 'winmsg                                ;== [16 5]
set-modes p [winmsg: 7]
show get-modes p 'winmsg                                ;== [16 5 7]
set-modes p [winmsg: none]
show get-modes p 'winmsg                                ;== []
run-table "bad modes" [
    [set-modes p [winmsg: "16"]] [error script/invalid-arg]
    [set-modes p [winmsg: [16 x]]] [error script/invalid-arg]
    [set-modes p [window: 1]] [error script/invalid-arg]
    [set-modes p [endian: 'big]] [error script/invalid-arg]
    [get-modes p 'colour] [error script/invalid-arg]
    [set-modes p [tray: 1]] [error script/invalid-arg]
    [set-modes p [tray: [add]]] [error script/invalid-arg]
    [set-modes p [tray: [add t]]] [error script/invalid-arg]
    [set-modes p [tray: [add t "spec"]]] [error script/invalid-arg]
    [set-modes p [tray: [add t [help: 1]]]] [error script/invalid-arg]
    [set-modes p [tray: [add t [menu: [a "A" b]]]]] [error script/invalid-arg]
    [set-modes p [tray: [move t]]] [error script/invalid-arg]
    [set-modes p [tray: [remove]]] [error script/invalid-arg]
    [set-modes p [prompt: true] 1] 1
]
;== bad modes 14 cases
show get-modes p 'winmsg                                ;== []

; ---- tray icons: without a tray, adding one succeeds and nothing shows -------------------
set-modes p [tray: [add t [help: "Tovra" menu: [open: "Open" bar quit: "Quit"]]]]
set-modes p [tray: [add t [help: "Changed"] add u []]]
set-modes p [tray: [remove t remove nothing]]
show pick p 1                                           ;== none
print error-of [insert p "x"]                           ;== script/bad-port-action

; ---- a close request (SIGTERM) is queued while message 16 is watched ----------------
set-modes p [winmsg: 16]
call/wait "kill -TERM $PPID"
show same? p wait [p 5]                                 ;== true
show pick p 1                                           ;== [winmsg 16 0 0]
show pick p 1                                           ;== none
; cleared messages are gone
call/wait "kill -TERM $PPID"
wait [p 5]
clear p
show pick p 1                                           ;== none
; no longer watched: SIGTERM quits as usual (exit code 143)
set-modes p [winmsg: none]
call/wait "kill -TERM $PPID"
wait 5
print "not reached"
