Tovra [Title: "Walks that build as they go, on blocks, lists and objects that hold themselves"]
;; skip-torture
;; timeout: 300

; The result of copying or composing a block that holds itself, level by
; level, would be endless: these walks recurse until the machine-stack check
; stops them with stack-overflow, as copy/deep always has.  Each line states
; the datatype of the result or the id of the error raised.
result-kind: func [blk [block!] /local e r] [
    either error? set/any 'e try [set/any 'r do blk] [e: disarm :e e/id] [
        either value? 'r [type?/word get/any 'r] ['unset]
    ]
]
cyc: copy [x] append/only cyc cyc

print result-kind [copy cyc]                            ;== block!
print result-kind [copy/deep cyc]                       ;== stack-overflow
print result-kind [compose/deep cyc]                    ;== stack-overflow
print result-kind [compose/deep/only cyc]               ;== stack-overflow
print result-kind [compose/deep [(1) [(2)] cyc]]        ;== block!
print result-kind [compose/deep reduce [cyc]]           ;== stack-overflow
print result-kind [bind/copy cyc 'system]               ;== stack-overflow
print result-kind [make make object! [a: cyc] []]       ;== stack-overflow
print result-kind [collect-words/deep cyc]              ;== stack-overflow
print result-kind [does cyc]                            ;== stack-overflow
print result-kind [make object! reduce [to set-word! 'a cyc]] ;== object!
print result-kind [to block! cyc]                       ;== block!
print result-kind [make hash! cyc]                      ;== hash!
cl: make list! [x] append/only cl cl
print result-kind [copy/deep cl]                        ;== stack-overflow
co: make object! [o: none] co/o: co
print result-kind [copy/deep co]                        ;== object!
; The interpreter goes on normally afterwards.
print mold compose/deep [a [(1 + 1) [b (reduce ['c])]]]  ;== [a [2 [b c]]]
