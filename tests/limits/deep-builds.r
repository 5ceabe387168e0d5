Tovra [Title: "Building from data a million levels deep"]
;; skip-torture
;; timeout: 300

; Every walk over nested blocks, on data a million levels deep, in three
; files: this one builds from it, deep-walks.r binds and molds it,
; deep-compares.r compares, parses and evaluates it.  The way each line
; states its outcome is told in data/deep-setup.r.
do %data/deep-setup.r   ; result-kind, nest, deep-data
deep: deep-data 1000000

; ---- building from it ----------------------------------------------------------
print result-kind [copy deep]                           ;== block!
print result-kind [copy/deep deep]                      ;== stack-overflow
print result-kind [compose deep]                        ;== block!
print result-kind [compose/deep deep]                   ;== stack-overflow
print result-kind [compose/deep/only deep]              ;== stack-overflow
print result-kind [bind/copy deep 'system]              ;== stack-overflow
print result-kind [make make object! [a: deep] []]      ;== stack-overflow
print result-kind [func [] deep]                        ;== stack-overflow
print result-kind [context [a: deep]]                   ;== object!
print result-kind [to block! deep]                      ;== block!
print result-kind [to paren! deep]                      ;== paren!
print result-kind [make hash! deep]                     ;== hash!
print result-kind [make list! deep]                     ;== list!
print result-kind [collect-words/deep deep]             ;== stack-overflow

recycle
print "still running"                                   ;== still running
