Tovra [Title: "Building from data a million levels deep"]
;; skip-torture
;; timeout: 300

; Every walk over nested blocks, on data a million levels deep, in three
; files: this one builds from it, deep-walks.r binds and molds it,
; deep-compares.r compares, parses and evaluates it.  The way each line
; states its outcome is told in data/deep-setup.r.
do %data/deep-setup.r   ; outcome, nest, deep-data
deep: deep-data 1000000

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
print outcome [collect-words/deep deep]                 ;== stack-overflow

recycle
print "still running"                                   ;== still running
