Tovra [Title: "What an edition answers for what no subsystem of its table provides"]
;; edition: tovra-pro

; Each of these goes through a hook or a row that only a subsystem the pro
; edition does not carry (the codecs, sound, the events, draw) would fill:
; absent, it raises feature-na or keeps its noted default.  (What the
; external-library hooks answer when absent is checked on a kernel started
; without them, in the kernel's unit tests: every edition carries them.)
dir: join %/tmp/tovra-absent- random 1000000
run-table "absent" reduce [
    [save/png join dir %.png make image! 2x2]       [error script/feature-na]
    [save/bmp join dir %.bmp make image! 2x2]       [error script/feature-na]
    [open sound://]                                 [error access/invalid-spec]
    [open event://]                                 [error access/invalid-spec]
    [open clipboard://]                             [error access/invalid-spec]
    [value? 'draw]                                  false
]
;== absent 6 cases

; The pro edition carries the Library component.
run-table "library" [
    [load/library %/nonexistent/lib.so]             [error access/cannot-open]
    [make routine! [] none]                         [error script/invalid-arg]
    [second make struct! [a [int]] none]            [0]
    [second load "#[struct! [a [int]] [1]]"]        [1]
]
;== library 4 cases
print exists? join dir %.png                        ;== false

; an image molds with the size kept in its own data
show make image! 2x1
;== make image! [2x1 #{
;== 000000000000
;== }]
