Tovra [Title: "Standard output that refuses output, with the console as the output port"]

; Without -w the output port is the console.  A reader that went away ends
; the run at once, as SIGPIPE ends a shell tool (141); any other failure is
; told on standard error and the run fails (1).  `timeout` turns a run that
; would go on for ever into 124.
prog: to-local-file system/options/boot
run-shell: func [line /local out err] [
    out: copy "" err: copy ""
    call/wait/output/error line out err
    reduce [trim/lines out trim/lines err]
]
many: join to-tovra-file get-env "HOME" %/many-lines.r
write many {Tovra [] repeat i 200000 [print i]}
foreach line reduce [
    rejoin ["{ timeout 20 '" prog {' -qs --do "forever [print 1]"; echo rc=$? >&2; ^} | head -1}]
    rejoin ["{ timeout 20 '" prog "' -qs '" to-local-file many "'; echo rc=$? >&2; } | head -1"]
    rejoin ["timeout 20 '" prog {' -qs --do "print 1" > /dev/full; echo rc=$?}]
    rejoin ["timeout 20 '" prog {' -qs --do "forever [print 1]" > /dev/full; echo rc=$?}]
    rejoin ["timeout 20 '" prog {' -qs --do "print 1" >&-; echo rc=$?}]
] [print mold run-shell line]
;== ["1" "rc=141"]
;== ["1" "rc=141"]
;== ["rc=1" {** Output error: standard output: No space left on device}]
;== ["rc=1" {** Output error: standard output: No space left on device}]
;== ["rc=1" {** Output error: standard output: Bad file descriptor}]
