Tovra [Title: "Every walk over nested blocks on data a million levels deep"]
;; skip-torture

; Each line runs one operation inside `try` and states its outcome: the
; datatype of the result, or the id of the error raised.  A walk that keeps
; its own work list finishes at any depth; one that recurses on the machine
; stack ends in stack-overflow, never in a crash.  At a million levels every
; recursive walk overflows in any build: the stack allows under 50 bytes a
; level.
outcome: func [blk [block!] /local e r] [
    either error? set/any 'e try [set/any 'r do blk] [e: disarm :e e/id] [
        either value? 'r [type?/word get/any 'r] ['unset]
    ]
]
deep: copy [x] loop 1000000 [deep: reduce [deep]]
deep2: copy [x] loop 1000000 [deep2: reduce [deep2]]
innermost: func [b] [while [block? first b] [b: first b] b]

; ---- building from it ----------------------------------------------------------
print outcome [copy deep]                               ;== block!
print outcome [copy/deep deep]                          ;== stack-overflow
print outcome [compose deep]                            ;== block!
print outcome [compose/deep deep]                       ;== stack-overflow
print outcome [compose/deep/only deep]                  ;== stack-overflow
print outcome [bind/copy deep 'system]                  ;== stack-overflow
print outcome [make make object! [a: deep] []]          ;== stack-overflow
print outcome [func [] deep]                            ;== stack-overflow
print outcome [context [a: deep]]                       ;== object!
print outcome [to block! deep]                          ;== block!
print outcome [to paren! deep]                          ;== paren!
print outcome [make hash! deep]                         ;== hash!
print outcome [make list! deep]                         ;== list!

; ---- binding: a work list, so any depth is bound and unbound -----------------------
o: context [x: 1]
print outcome [bind deep o]                             ;== block!
print get first innermost deep                          ;== 1
print outcome [unbind deep]                             ;== block!
print get first innermost deep                          ;== 1
print outcome [unbind/deep deep]                        ;== block!
print mold bound? first innermost deep                  ;== none
print outcome [collect-words/deep deep]                 ;== stack-overflow

; ---- text ----------------------------------------------------------------------
print outcome [mold deep]                               ;== stack-overflow
print outcome [mold/all deep]                           ;== stack-overflow
print outcome [mold/flat deep]                          ;== stack-overflow
print outcome [form deep]                               ;== stack-overflow
print outcome [to string! deep]                         ;== stack-overflow
print outcome [remold [deep]]                           ;== stack-overflow
print outcome [reform [deep]]                           ;== stack-overflow
print outcome [save #{} deep]                           ;== stack-overflow
print outcome [probe deep]                              ;== stack-overflow
print outcome [print deep]                              ;== stack-overflow
print outcome [? deep]                                  ;== stack-overflow
print outcome [?? deep]                                 ;== stack-overflow

; ---- comparing ---------------------------------------------------------------------
print outcome [equal? deep deep]                        ;== logic!
print outcome [equal? deep deep2]                       ;== stack-overflow
print outcome [strict-equal? deep deep2]                ;== stack-overflow
print outcome [not-equal? deep deep2]                   ;== stack-overflow
print outcome [lesser? deep deep2]                      ;== stack-overflow
print outcome [same? deep deep2]                        ;== logic!
print outcome [max deep deep2]                          ;== stack-overflow
print outcome [maximum-of reduce [deep deep2]]          ;== stack-overflow
print outcome [sort reduce [deep deep2]]                ;== stack-overflow
print outcome [find/only reduce [deep] deep2]           ;== stack-overflow
print outcome [select/only reduce [deep 1] deep2]       ;== stack-overflow
print outcome [find deep [x]]                           ;== none!
print outcome [unique reduce [deep deep2]]              ;== stack-overflow
print outcome [union reduce [deep] reduce [deep2]]      ;== stack-overflow
print outcome [intersect reduce [deep] reduce [deep2]]  ;== stack-overflow
print outcome [difference reduce [deep] reduce [deep2]] ;== stack-overflow
print outcome [exclude reduce [deep] reduce [deep2]]    ;== stack-overflow

; ---- parsing and evaluating -----------------------------------------------------------
rule: [into rule | word!]
print outcome [parse deep rule]                         ;== limit-hit
print outcome [parse deep [into [into [into [skip]]]]]  ;== logic!
dp: to paren! [1]
loop 1000000 [p: make paren! 1 append/only p dp dp: p]
print outcome [do dp]                                   ;== stack-overflow
print outcome [reduce dp]                               ;== paren!
print outcome [do reduce [:dp]]                         ;== stack-overflow

; ---- long runs that are no nesting ------------------------------------------------------
; A million set-words in a row all take the value after them.
b: make block! 1000001
loop 1000000 [append b to set-word! 'a]
append b 1
print mold third construct b                            ;== [a: 1]
print outcome [new-line/all deep true]                  ;== block!

recycle
print "still running"                                   ;== still running
