Tovra [Title: "Comparing, parsing and evaluating data a million levels deep"]
;; skip-torture
;; timeout: 300

; The walks of deep-builds.r that compare, parse and evaluate.  The way
; each line states its outcome is told in data/deep-setup.r.
do %data/deep-setup.r   ; result-kind, nest, deep-data
deep: deep-data 1000000
deep2: deep-data 1000000

; ---- comparing ---------------------------------------------------------------------
print result-kind [equal? deep deep]                    ;== logic!
print result-kind [equal? deep deep2]                   ;== stack-overflow
print result-kind [strict-equal? deep deep2]            ;== stack-overflow
print result-kind [not-equal? deep deep2]               ;== stack-overflow
print result-kind [lesser? deep deep2]                  ;== stack-overflow
print result-kind [same? deep deep2]                    ;== logic!
print result-kind [max deep deep2]                      ;== stack-overflow
print result-kind [maximum-of reduce [deep deep2]]      ;== stack-overflow
print result-kind [sort reduce [deep deep2]]            ;== stack-overflow
print result-kind [find/only reduce [deep] deep2]       ;== stack-overflow
print result-kind [select/only reduce [deep 1] deep2]   ;== stack-overflow
print result-kind [find deep [x]]                       ;== none!
print result-kind [unique reduce [deep deep2]]          ;== stack-overflow
print result-kind [union reduce [deep] reduce [deep2]]  ;== stack-overflow
print result-kind [intersect reduce [deep] reduce [deep2]] ;== stack-overflow
print result-kind [difference reduce [deep] reduce [deep2]] ;== stack-overflow
print result-kind [exclude reduce [deep] reduce [deep2]] ;== stack-overflow

; ---- parsing and evaluating -----------------------------------------------------------
rule: [into rule | word!]
print result-kind [parse deep rule]                     ;== limit-hit
print result-kind [parse deep [into [into [into [skip]]]]] ;== logic!
recycle/off
dp: to paren! [1]
loop 1000000 [dp: to paren! reduce [dp]]
recycle/on
print result-kind [do dp]                               ;== stack-overflow
print result-kind [reduce dp]                           ;== paren!
print result-kind [do reduce [:dp]]                     ;== stack-overflow

deep: deep2: dp: p: none
recycle

; ---- long runs that are no nesting ------------------------------------------------------
; A million set-words in a row all take the value after them.
b: head insert/dup make block! 1000001 to set-word! 'a 1000000
append b 1
print mold third construct b                            ;== [a: 1]

print "still running"                                   ;== still running
