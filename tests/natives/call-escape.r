Tovra [Title: "call: an escape while waiting stops the child and all it started, and answers its exit code"]
;; Works in the test's private home.
change-dir dirize to-tovra-file get-env "HOME"
; The child starts a grandchild, notes its process group, then interrupts
; us (as Ctrl+C would) and waits: the wait ends at once with the exit code
; of the child as the escape stopped it (128 + SIGTERM), what it had
; written is delivered, no process of its group is left, and the script
; goes on.  What the child writes to a stream it shares with us comes out
; here before the answer.
child: {sleep 41 & echo $$ > group.txt; echo started; kill -INT $PPID; wait; echo "not reached"}
; Whether a live process of the child's group is left (a zombie, ended and
; waiting for whoever adopted it to take its status, is not).
group-left?: func [/local group stat f] [
    group: trim read %group.txt
    foreach d read %/proc/ [
        if all [
            attempt [to integer! trim/with to string! d "/"]
            stat: attempt [read join %/proc/ [d %stat]]
        ] [
            f: parse next find/last stat ")" none   ; state, parent, group...
            if all [f/3 = group f/1 <> "Z"] [return true]
        ]
    ]
    false
]
out: copy ""
foreach [form run] reduce [
    "call/wait" [call/wait child]
    "call/wait/input" [call/wait/input child ""]
    "call/wait/output" [call/wait/output child out]
    "call/info/wait" [get in call/info/wait child 'exit-code]
    "call/console" [call/console child]
] [
    if exists? %group.txt [delete %group.txt]
    code: do run
    ; A killed process goes once the system has run it: a moment on a
    ; loaded machine.
    loop 100 [if not group-left? [break] wait 0.05]
    print [form code group-left?]
]
;== started
;== call/wait 143 false
;== started
;== call/wait/input 143 false
;== call/wait/output 143 false
;== started
;== call/info/wait 143 false
;== started
;== call/console 143 false
show out                                                ;== "started^/"
print "after"                                           ;== after
