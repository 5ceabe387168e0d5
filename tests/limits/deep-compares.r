Tovra [Title: "Comparing, parsing and evaluating data a million levels deep"]
;; skip-torture
;; timeout: 300

; The walks of deep-builds.r that compare, parse and evaluate.  The way
; each line states its outcome is told in data/deep-setup.r.
do %data/deep-setup.r   ; outcome, nest, deep-data
deep: deep-data 1000000
deep2: deep-data 1000000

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
