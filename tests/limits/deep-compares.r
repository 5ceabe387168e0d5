Tovra [Title: "Comparing, parsing and evaluating data a million levels deep"]
;; skip-torture
;; timeout: 300

; The walks of deep-builds.r that compare, parse and evaluate.  Each line
; runs one operation inside `try` and states its outcome: the datatype of
; the result, or the id of the error raised.  A walk that keeps
; its own work list finishes at any depth; one that recurses on the machine
; stack ends in stack-overflow, never in a crash.  At a million levels every
; recursive walk overflows in any build: the stack allows under 50 bytes a
; level.
do %data/deep-setup.r   ; outcome, nest
; The collector is held off while the data is built: collections of a heap
; this size would take most of the run under the sanitizers.
recycle/off
deep: nest 1000000
deep2: nest 1000000
recycle/on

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
recycle/off
dp: to paren! [1]
loop 1000000 [dp: to paren! reduce [dp]]
recycle/on
print outcome [do dp]                                   ;== stack-overflow
print outcome [reduce dp]                               ;== paren!
print outcome [do reduce [:dp]]                         ;== stack-overflow

deep: deep2: dp: p: none
recycle

; ---- long runs that are no nesting ------------------------------------------------------
; A million set-words in a row all take the value after them.
b: head insert/dup make block! 1000001 to set-word! 'a 1000000
append b 1
print mold third construct b                            ;== [a: 1]

print "still running"                                   ;== still running
