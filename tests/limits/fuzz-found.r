Tovra [Title: "Inputs the fuzzers found: each ends in an error, never a crash"]

outcome: func [blk [block!] /local e] [
    either error? set/any 'e try blk [e: disarm :e mold reduce [e/code e/id]] ["none-raised"]
]

; An error raised while a text conversion scans its value (here no-memory
; from a construction) must not leave the scanner in its quiet mode: the
; next syntax error is then an unknown exception that aborts the process.
print outcome [to integer! "#[image! 100000x100000]"]    ;== [316 no-memory]
print outcome [load "1e400"]                             ;== [401 overflow]
print outcome [to decimal! "#[image! 100000x100000]"]    ;== [316 no-memory]
print outcome [load "[1e400"]                            ;== [401 overflow]
print "alive"                                            ;== alive
