Tovra [Title: "What an edition answers for what no subsystem of its table provides"]
;; edition: tovra-pro

; Each of these goes through a hook or a row that only a subsystem the pro
; edition does not carry (the codecs, the Library component, the desktop,
; the events, draw) would fill: absent, it raises feature-na or keeps its
; noted default.
outcome: func [blk /local e] [either error? set/any 'e try blk [e: disarm :e mold reduce [e/code e/id]] [mold get/any 'e]]

dir: join %/tmp/tovra-absent- random 1000000
foreach [blk expected] reduce [
    [save/png join dir %.png make image! 2x2]       "[328 feature-na]"
    [save/bmp join dir %.bmp make image! 2x2]       "[328 feature-na]"
    [load/library %/nonexistent/lib.so]             "[328 feature-na]"
    [make routine! [] none]                         "[312 cannot-use]"
    [make struct! [a [int]] none]                   "[312 cannot-use]"
    [load "#[struct! [a [int]] [1]]"]               "[200 invalid]"
    [create-link %/tmp/a %/tmp/b]                   "[328 feature-na]"
    [open event://]                                 "[505 invalid-spec]"
    [open clipboard://]                             "[505 invalid-spec]"
] [
    got: outcome blk
    if got <> expected [print ["for" mold blk "expected" expected "got" got]]
]
print exists? join dir %.png                        ;== false
print value? 'draw                                  ;== false

; an image molds with the size kept in its own data
print mold make image! 2x1
;== make image! [2x1 #{
;== 000000000000
;== }]
