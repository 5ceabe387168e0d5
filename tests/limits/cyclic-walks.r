Tovra [Title: "Every walk over nested blocks on blocks, lists and objects that hold themselves"]
;; timeout: 300

; Each line runs one operation inside `try` and states its outcome: the
; datatype of the result, or the id of the error raised.  A walk over a
; value that holds itself either notices the cycle (mold, binding) or
; recurses until the machine-stack check stops it with stack-overflow; it
; never loops for ever or crashes.  Walks that allocate at every level
; (copy/deep, compose/deep, recursive functions) are in cyclic-builds.r:
; under collector torture they would take hours.
result-kind: func [blk [block!] /local e r] [
    either error? set/any 'e try [set/any 'r do blk] [e: disarm :e e/id] [
        either value? 'r [type?/word get/any 'r] ['unset]
    ]
]
cyc: copy [x] append/only cyc cyc
cyc2: copy [x] append/only cyc2 cyc2

; ---- text: a block met again inside itself shows as [...] -----------------------
; (text meant to load back, mold/all and save, refuses it: none would)
print mold cyc                                          ;== [x [...]]
print result-kind [mold/all cyc]                        ;== invalid-arg
print mold/only cyc                                     ;== x [...]
print form cyc                                          ;== x ...
print result-kind [to string! cyc]                      ;== string!
print result-kind [remold [cyc]]                        ;== string!
print result-kind [save #{} cyc]                        ;== invalid-arg
probe cyc                                               ;== [x [...]]
print result-kind [load mold cyc]                       ;== block!

; ---- binding: the work list visits each block once ------------------------------------
o: context [x: 1]
print result-kind [bind cyc o]                          ;== block!
print get first second cyc                              ;== 1
print result-kind [unbind/deep cyc]                     ;== block!
print mold bound? first cyc                             ;== none
print result-kind [unbind cyc]                          ;== block!

; ---- comparing: the same block is equal to itself; two cycles recurse ---------------
print result-kind [equal? cyc cyc]                      ;== logic!
print result-kind [equal? cyc cyc2]                     ;== stack-overflow
print result-kind [strict-equal? cyc cyc2]              ;== stack-overflow
print result-kind [not-equal? cyc cyc2]                 ;== stack-overflow
print result-kind [lesser? cyc cyc2]                    ;== stack-overflow
print result-kind [min cyc cyc2]                        ;== stack-overflow
print result-kind [minimum-of reduce [cyc cyc2]]        ;== stack-overflow
print result-kind [sort reduce [cyc cyc2]]              ;== stack-overflow
print result-kind [sort/all/skip reduce [cyc cyc2] 1]   ;== stack-overflow
print result-kind [find/only reduce [cyc] cyc2]         ;== stack-overflow
print result-kind [find/only reduce [cyc] cyc]          ;== block!
print result-kind [unique reduce [cyc cyc2]]            ;== stack-overflow
print result-kind [union reduce [cyc] reduce [cyc2]]    ;== stack-overflow
print result-kind [intersect reduce [cyc] reduce [cyc2]] ;== stack-overflow
print result-kind [difference reduce [cyc] reduce [cyc2]] ;== stack-overflow
print result-kind [exclude reduce [cyc] reduce [cyc2]]  ;== stack-overflow

; ---- parsing and evaluating -------------------------------------------------------------
rule: [word! into rule]
print result-kind [parse cyc rule]                      ;== limit-hit
print result-kind [parse cyc [word! into [word! into [word! block!]]]] ;== logic!
cp: to paren! [1] append/only cp cp
print result-kind [do cp]                               ;== stack-overflow
print result-kind [reduce cp]                           ;== paren!
print result-kind [compose cyc]                         ;== block!

; ---- lists and objects that hold themselves -----------------------------------------------
cl: make list! [x] append/only cl cl
cl2: make list! [x] append/only cl2 cl2
print result-kind [equal? cl cl]                        ;== logic!
print result-kind [equal? cl cl2]                       ;== stack-overflow
print result-kind [sort reduce [cl cl2]]                ;== stack-overflow
print result-kind [mold cl]                             ;== stack-overflow
co: make object! [o: none] co/o: co
co2: make object! [o: none] co2/o: co2
print result-kind [mold co]                             ;== string!
print result-kind [mold/all co]                         ;== invalid-arg
print result-kind [equal? co co]                        ;== logic!
print result-kind [equal? co co2]                       ;== logic!
print result-kind [make co []]                          ;== object!

recycle
print "still running"                                   ;== still running
