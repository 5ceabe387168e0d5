Tovra [Title: "Helpers shared by the script tests"]

; The test runner has this file done (with --do) before each script test,
; so a test uses these words without defining them.  --do is cleared again
; below: tests see the command line they were written for.
;
; Errors are named by their place in the catalogue, type/id (a path such as
; script/invalid-arg), rather than by code number.

error-name: func [
    "The type/id path naming an error value."
    error [error! object!]
] [
    if error? :error [error: disarm :error]
    to path! reduce [error/type error/id]
]

error-of: func [
    "The type/id of the error the block raises; none when it raises none."
    code [block!] /local e
] [
    either error? set/any 'e try code [error-name :e] [none]
]

outcome: func [
    "What the block gives: its value, or [error type/id] when it raises an error."
    code [block!] /local e
] [
    either error? set/any 'e try code [reduce ['error error-name :e]] [:e]
]

err-of: func [
    "The message of the error the block raises (its first argument); 'ok when it raises none."
    blk [block!] /local e
] [
    either error? set/any 'e try blk [e: disarm e e/arg1] ['ok]
]

; Time bounds in tests are multiplied by this: the collector run at every
; allocation makes a script many times slower.
slowdown: either find ["" "0"] any [get-env "TOVRA_GC_TORTURE" ""] [1] [30]

; Servers a test starts listen on port 0 and say which port they got (a
; listen port's port-id, a line in a file, see port-after), so no other
; test can take the port in between.  Only servers that cannot do so are
; given a number chosen beforehand, by serve-on-ports, which starts them
; again on fresh ones when they lost the race.
harness-dir: system/script/path

free-port: func [
    "A port number free on this machine a moment ago; only for serve-on-ports."
    /udp "A UDP port"
    /local l n
] [
    l: open either udp [udp://:0] [tcp://:0] n: l/port-id close l n
]

serve-on-ports: func [
    {Calls START with a block of N fresh port numbers, to start a server on them in the background and write its process id to DIR/PID-FILE; gives the ports once that process listens on them all.  Started again on fresh ones when another process took one first.}
    dir [file!] n [integer!] pid-file [string!] start [any-function!]
    /udp "UDP ports"
    /local d ports r
] [
    d: to-local-file dir
    loop 10 [
        ports: copy []
        loop n [append ports either udp [free-port/udp] [free-port]]
        attempt [delete join dir pid-file]
        start ports
        r: call/wait rejoin ["/usr/bin/python3 " to-local-file harness-dir/held_ports.py
            either udp [" --udp"] [""] " --seconds " 20 * slowdown " " d "/" pid-file " " form ports]
        if r = 0 [return ports]
        call/wait/shell rejoin ["cd " d " && kill $(cat " pid-file ") 2>/dev/null; true"]
        if r <> 2 [break]
    ]
    make error! rejoin ["The server of " pid-file " did not listen on ports " form ports]
]

port-after: func [
    {The port number after MARK (none: at the start) in FILE, which a server started in the background writes once it listens; waited for up to 20 s.}
    file [file!] mark [string! none!]
    /local digits rule text n
] [
    digits: charset "0123456789"
    ; Something after the digits: the number is written whole.
    rule: compose [(either mark [reduce ['thru mark]] [[]]) copy n some digits skip to end]
    loop 400 * slowdown [
        if all [
            text: attempt [read file]
            parse/all text rule
        ] [return to-integer n]
        wait 0.05
    ]
    make error! rejoin ["No port after " mold mark " in " file]
]

refusing-port: func [
    {A connection whose own (local-port) number nothing listens on, and nothing can until it is closed: a port that refuses connections.}
    /local l c
] [
    l: open tcp://:0
    c: open rejoin [tcp://127.0.0.1: l/port-id]
    ; Closing the far end leaves this one holding its port until closed.
    close first l
    close l
    c
]

run-table: func [
    "Runs each code block of the table and prints the rows whose outcome differs from the value beside it, then the count."
    name [string!] table [block!] /local n r
] [
    n: 0
    foreach [code expected] table [
        n: n + 1
        r: outcome code
        if not equal? mold :r mold :expected [
            print ["FAIL" name mold code "gave" mold :r "expected" mold :expected]
        ]
    ]
    print [name n "cases"]
]

; The view editions have a native `show` that shows faces, which their
; View functions call: there it is left as it is, and tests print with
; print mold.
if not value? 'show [
    show: func ["Prints the value molded." value] [print mold :value]
]

show-flat: func ["Prints the value molded on one line: line breaks as \n." value] [
    print replace/all mold :value "^/" "\n"
]

first-difference: func [
    "The first line (cut to 160 characters) on which two texts differ, or none."
    a [string!] b [string!] /local la lb
] [
    la: parse/all a "^/"
    lb: parse/all b "^/"
    forall la [
        if not equal? first la pick lb index? la [return copy/part first la 160]
    ]
    if (length? la) <> length? lb [return "(one is longer)"]
    none
]

system/options/do-arg: none
