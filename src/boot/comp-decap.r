Tovra [
    Title: "Decapsulation"
    Name: decap
    Version: 1.9.0
    Date: 13-Dec-2026
]

decapsulate: native [
    "Decapsulate script for execution"
]

; Home is this run's: taken when start-up runs.
view-root: none

; The packaged script runs as the last start-up entry; the stub then
; quits, so it never shows a prompt.  A stub that finds nothing to run
; says why and fails.
queue-boot "Decapsulate" 0 [
    view-root: system/options/home
    use [script body err] [
        free-boot
        err: none
        script: decapsulate
        case [
            none? script [err: "Missing encapsulated data."]
            integer? script [err: "Cannot access encapsulated data."]
            ; The file does not hold what its header describes: cut
            ; short, or rewritten (by strip, say).
            logic? script [err: "Invalid encapsulated data."]
            error? try [script: load/header script] [err: "Invalid encapsulated data."]
        ]
        unset 'decapsulate
        if err [
            print ["PROGRAM ERROR:" err]
            wait 2
            quit/return 1
        ]
        if object? first script [
            system/script/header: first script
            remove script
        ]
        body: script
        unset 'script
        do body
        quit
    ]
]
