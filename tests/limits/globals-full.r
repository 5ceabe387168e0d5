Tovra [Title: "A full global context is an error wherever words are bound, never a crash"]

outcome: func [blk [block!] /local e] [
    either error? set/any 'e try blk [e: disarm :e mold reduce [e/code e/id]] ["none-raised"]
]

; Loading binds new words into the global context until it has no room.
print outcome [repeat i 40000 [load join "fill-" i]]         ;== [903 globals-full]
print outcome [load "brand-new-word"]                         ;== [903 globals-full]
; Construction syntax binds its words while a single value is scanned, as
; the text conversions do (the scanner fuzzer met this once the context
; had filled up).
print outcome [to integer! "#[block! [another-new-word]]"]    ;== [903 globals-full]
print outcome [to block! "#[block! [yet-another]]"]           ;== [903 globals-full]
print outcome [load "#[object! [zz: 1]]"]                     ;== [903 globals-full]
; Words the context already holds still load.
print outcome [load "fill-1 outcome"]                         ;== none-raised
print "alive"                                                 ;== alive
