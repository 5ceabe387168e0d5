Tovra [Title: "A full global context is an error wherever words are bound, never a crash"]

; Loading binds new words into the global context until it has no room for
; the words in use (the loaded blocks are kept, so every word stays live).
kept: make block! 40000
print error-of [repeat i 40000 [append kept load join "fill-" i]]   ;== internal/globals-full
print error-of [load "brand-new-word"]                         ;== internal/globals-full
; Construction syntax binds its words while a single value is scanned, as
; the text conversions do (the scanner fuzzer met this once the context
; had filled up).
print error-of [to integer! "#[block! [another-new-word]]"]    ;== internal/globals-full
print error-of [to block! "#[block! [yet-another]]"]           ;== internal/globals-full
print error-of [load "#[object! [zz: 1]]"]                     ;== internal/globals-full
; Words the context already holds still load.
print error-of [load "fill-1 outcome"]                         ;== none
print "alive"                                                 ;== alive
