Tovra [Title: "Standard output closed under a running script"]

; A reader that goes away (`head`) must end the writer with a failure code,
; not an abort, and nothing more may be printed on its standard error.
prog: to-local-file system/options/boot
run-piped: func [args /local out err] [
    out: copy "" err: copy ""
    call/wait/output/error rejoin [
        "{ '" prog "' " args "; echo rc=$? >&2; } | head -1"
    ] out err
    reduce [trim/all out trim/all err]
]
print mold run-piped {-qws --do "repeat i 100000 [print i]"}  ;== ["1" "rc=1"]
many: join to-tovra-file get-env "HOME" %/many.r
write many {Tovra [] repeat i 100000 [print i]}
print mold run-piped join "-qws " to-local-file many          ;== ["1" "rc=1"]
