Tovra [Title: "Every walk over nested blocks on blocks, lists and objects that hold themselves"]
;; timeout: 300

; Each line runs one operation inside `try` and states its outcome: the
; datatype of the result, or the id of the error raised.  A walk over a
; value that holds itself either notices the cycle (mold, binding) or
; recurses until the machine-stack check stops it with stack-overflow; it
; never loops for ever or crashes.  Walks that allocate at every level
; (copy/deep, compose/deep, recursive functions) are in cyclic-builds.r:
; under collector torture they would take hours.
outcome: func [blk [block!] /local e r] [
    either error? set/any 'e try [set/any 'r do blk] [e: disarm :e e/id] [
        either value? 'r [type?/word get/any 'r] ['unset]
    ]
]
cyc: copy [x] append/only cyc cyc
cyc2: copy [x] append/only cyc2 cyc2

; ---- text: a block met again inside itself shows as [...] -----------------------
print mold cyc                                          ;== [x [...]]
print mold/all cyc                                      ;== [x [...]]
print mold/only cyc                                     ;== x [...]
print form cyc                                          ;== x ...
print outcome [to string! cyc]                          ;== string!
print outcome [remold [cyc]]                            ;== string!
print outcome [save #{} cyc]                            ;== unset
probe cyc                                               ;== [x [...]]
print outcome [load mold cyc]                           ;== block!

; ---- binding: the work list visits each block once ------------------------------------
o: context [x: 1]
print outcome [bind cyc o]                              ;== block!
print get first second cyc                              ;== 1
print outcome [unbind/deep cyc]                         ;== block!
print mold bound? first cyc                             ;== none
print outcome [unbind cyc]                              ;== block!

; ---- comparing: the same block is equal to itself; two cycles recurse ---------------
print outcome [equal? cyc cyc]                          ;== logic!
print outcome [equal? cyc cyc2]                         ;== stack-overflow
print outcome [strict-equal? cyc cyc2]                  ;== stack-overflow
print outcome [not-equal? cyc cyc2]                     ;== stack-overflow
print outcome [lesser? cyc cyc2]                        ;== stack-overflow
print outcome [min cyc cyc2]                            ;== stack-overflow
print outcome [minimum-of reduce [cyc cyc2]]            ;== stack-overflow
print outcome [sort reduce [cyc cyc2]]                  ;== stack-overflow
print outcome [sort/all/skip reduce [cyc cyc2] 1]       ;== stack-overflow
print outcome [find/only reduce [cyc] cyc2]             ;== stack-overflow
print outcome [find/only reduce [cyc] cyc]              ;== block!
print outcome [unique reduce [cyc cyc2]]                ;== stack-overflow
print outcome [union reduce [cyc] reduce [cyc2]]        ;== stack-overflow
print outcome [intersect reduce [cyc] reduce [cyc2]]    ;== stack-overflow
print outcome [difference reduce [cyc] reduce [cyc2]]   ;== stack-overflow
print outcome [exclude reduce [cyc] reduce [cyc2]]      ;== stack-overflow

; ---- parsing and evaluating -------------------------------------------------------------
rule: [word! into rule]
print outcome [parse cyc rule]                          ;== limit-hit
print outcome [parse cyc [word! into [word! into [word! block!]]]]  ;== logic!
cp: to paren! [1] append/only cp cp
print outcome [do cp]                                   ;== stack-overflow
print outcome [reduce cp]                               ;== paren!
print outcome [compose cyc]                             ;== block!

; ---- lists and objects that hold themselves -----------------------------------------------
cl: make list! [x] append/only cl cl
cl2: make list! [x] append/only cl2 cl2
print outcome [equal? cl cl]                            ;== logic!
print outcome [equal? cl cl2]                           ;== stack-overflow
print outcome [sort reduce [cl cl2]]                    ;== stack-overflow
print outcome [mold cl]                                 ;== stack-overflow
co: make object! [o: none] co/o: co
co2: make object! [o: none] co2/o: co2
print outcome [mold co]                                 ;== string!
print outcome [mold/all co]                             ;== string!
print outcome [equal? co co]                            ;== logic!
print outcome [equal? co co2]                           ;== logic!
print outcome [make co []]                              ;== object!

recycle
print "still running"                                   ;== still running
