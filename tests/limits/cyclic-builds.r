Tovra [Title: "Walks that build as they go, on blocks, lists and objects that hold themselves"]
;; skip-torture
;; timeout: 300

; The result of copying or composing a block that holds itself, level by
; level, would be endless: these walks recurse until the machine-stack check
; stops them with stack-overflow, as copy/deep always has.  Each line states
; the datatype of the result or the id of the error raised.
outcome: func [blk [block!] /local e r] [
    either error? set/any 'e try [set/any 'r do blk] [e: disarm :e e/id] [
        either value? 'r [type?/word get/any 'r] ['unset]
    ]
]
cyc: copy [x] append/only cyc cyc

print outcome [copy cyc]                                ;== block!
print outcome [copy/deep cyc]                           ;== stack-overflow
print outcome [compose/deep cyc]                        ;== stack-overflow
print outcome [compose/deep/only cyc]                   ;== stack-overflow
print outcome [compose/deep [(1) [(2)] cyc]]            ;== block!
print outcome [compose/deep reduce [cyc]]               ;== stack-overflow
print outcome [bind/copy cyc 'system]                   ;== stack-overflow
print outcome [make make object! [a: cyc] []]           ;== stack-overflow
print outcome [collect-words/deep cyc]                  ;== stack-overflow
print outcome [does cyc]                                ;== stack-overflow
print outcome [make object! reduce [to set-word! 'a cyc]]  ;== object!
print outcome [to block! cyc]                           ;== block!
print outcome [make hash! cyc]                          ;== hash!
cl: make list! [x] append/only cl cl
print outcome [copy/deep cl]                            ;== stack-overflow
co: make object! [o: none] co/o: co
print outcome [copy/deep co]                            ;== object!
; The interpreter goes on normally afterwards.
print mold compose/deep [a [(1 + 1) [b (reduce ['c])]]]  ;== [a [2 [b c]]]
