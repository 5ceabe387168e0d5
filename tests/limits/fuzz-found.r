Tovra [Title: "Inputs the fuzzers found: each ends in an error, never a crash"]

; An error raised while a text conversion scans its value (here no-memory
; from a construction) must not leave the scanner in its quiet mode: the
; next syntax error is then an unknown exception that aborts the process.
print error-of [to integer! "#[image! 100000x100000]"]    ;== script/no-memory
print error-of [load "1e400"]                             ;== math/overflow
print error-of [to decimal! "#[image! 100000x100000]"]    ;== script/no-memory
print error-of [load "[1e400"]                            ;== math/overflow
print "alive"                                            ;== alive
