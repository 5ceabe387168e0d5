Tovra [Title: "What an edition answers for what no subsystem of its table provides"]
;; edition: tovra-pro

; Each of these goes through a hook or a row that only a subsystem the pro
; edition does not carry (the codecs, the Library component, sound, the
; events, draw) would fill: absent, it raises feature-na or keeps its
; noted default.
dir: join %/tmp/tovra-absent- random 1000000
run-table "absent" reduce [
    [save/png join dir %.png make image! 2x2]       [error script/feature-na]
    [save/bmp join dir %.bmp make image! 2x2]       [error script/feature-na]
    [load/library %/nonexistent/lib.so]             [error script/feature-na]
    [make routine! [] none]                         [error script/cannot-use]
    [make struct! [a [int]] none]                   [error script/cannot-use]
    [load "#[struct! [a [int]] [1]]"]               [error syntax/invalid]
    [open sound://]                                 [error access/invalid-spec]
    [open event://]                                 [error access/invalid-spec]
    [open clipboard://]                             [error access/invalid-spec]
    [value? 'draw]                                  false
]
;== absent 10 cases
print exists? join dir %.png                        ;== false

; an image molds with the size kept in its own data
show make image! 2x1
;== make image! [2x1 #{
;== 000000000000
;== }]
