Tovra [Title: "Building from data a million levels deep"]
;; skip-torture
;; timeout: 300

; Every walk over nested blocks, on data a million levels deep, in three
; files: this one builds from it, deep-walks.r binds and molds it,
; deep-compares.r compares, parses and evaluates it.  Each line runs one
; operation inside `try` and states its outcome: the datatype of the
; result, or the id of the error raised.  A walk that keeps its own work
; list finishes at any depth; one that recurses on the machine stack ends
; in stack-overflow, never in a crash.  At a million levels every recursive
; walk overflows in any build: the stack allows under 50 bytes a level.
do %data/deep-setup.r   ; outcome, nest
; The collector is held off while the data is built: collections of a heap
; this size would take most of the run under the sanitizers.
recycle/off
deep: nest 1000000
recycle/on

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
