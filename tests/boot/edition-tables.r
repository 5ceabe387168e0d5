Tovra [Title: "Start-up: the edition's C tables come from the registration alone"]
;; timeout: 300

; Before the heap exists, start-up registers every C table the edition
; fills (native routines, schemes, datatype rows, wait ready tests, host
; message handlers, hooks); boot then takes its routine indexes from there
; and registers nothing more.  So the tables printed right after the
; registration and those printed after the edition's part of start-up must
; be the same text, for every edition found beside this one (a process that
; restores a saved heap runs the registration alone).
exe-dir: first split-path system/options/boot

tables-of: func [exe [file!] stage [string!] /local out] [
    out: copy ""
    call/wait/output compose [
        "/usr/bin/env" "-u" "DISPLAY" (join "TOVRA_EDITION_TABLES=" stage) (to-local-file exe) "-qw" "--do" "quit"
    ] out
    out
]

count-of: func [text [string!] kind [string!] /local n] [
    n: 0
    foreach line parse/all text "^/" [if find/match line kind [n: n + 1]]
    n
]

foreach name [tovra-command tovra-pro tovra-view tovra-view-lite tovra-view-full] [
    exe: join exe-dir name
    either not exists? exe [print [name "missing"]] [
        registered: tables-of exe "registered"
        booted: tables-of exe "booted"
        ; Tables too short to mean anything are a failure too: every edition
        ; has over a hundred natives and the core's schemes.
        natives: count-of registered "native "
        schemes: count-of registered "scheme "
        print [name either all [natives > 100 schemes > 3 none? first-difference registered booted] ['same] [
            any [first-difference registered booted reform ["short:" natives "natives" schemes "schemes"]]
        ]]
    ]
]
;== tovra-command same
;== tovra-pro same
;== tovra-view same
;== tovra-view-lite same
;== tovra-view-full same

