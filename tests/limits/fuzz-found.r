Tovra [Title: "Inputs the fuzzers found: each ends in an error, never a crash"]

; An error raised while a text conversion scans its value (here no-memory
; from a construction) must not leave the scanner in its quiet mode: the
; next syntax error is then an unknown exception that aborts the process.
print error-of [to integer! "#[image! 100000x100000]"]    ;== script/no-memory
print error-of [load "1e400"]                             ;== math/overflow
print error-of [to decimal! "#[image! 100000x100000]"]    ;== script/no-memory
print error-of [load "[1e400"]                            ;== math/overflow
print "alive"                                            ;== alive

; Paths nested in the parens of paths, 40 and 1,400 deep: mold, mold/all
; and form read each level once (the read-back check of a path that is
; not plain once scanned and molded every nested one again at each level,
; which took a time exponential in the depth).
nested-path: func [n /local s] [s: "x" loop n [s: rejoin ["a/(" s ")/.z"]] s]
s: nested-path 40
v: load s
print equal? s mold v                                    ;== true
print equal? s mold/all v                                ;== true
print 100 < length? form v                               ;== true
s: nested-path 1400
v: load s
print equal? s mold v                                    ;== true
print equal? s mold/all v                                ;== true
; A path that cannot read back as written still falls back to its
; construction, inside a paren of a path too.
p: to path! reduce [to word! "a b" 'c]
print mold p                                             ;== #[path! [a b c]]
print mold to path! reduce ['x to paren! reduce [p] 'y]  ;== x/(#[path! [a b c]])/y
print mold to path! reduce ['x to paren! [1] to word! "."]  ;== x/(1)/.
print mold to path! reduce ['x next to paren! [1 2] to word! "a b"]  ;== #[path! [x (2) a b]]
print mold/all to path! reduce ['x next to paren! [1 2]]  ;== #[path! [x #[paren! [1 2] 2]]]
