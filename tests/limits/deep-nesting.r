Tovra [Title: "100,000 levels of nesting end in an error or work, never crash"]
;; skip-torture
;; error: internal/stack-overflow

deep: func [open [string!]] [head insert/dup copy "" open 100000]
; Whether a walk this deep fits the machine stack depends on the build's
; frame sizes: finishing and the stack-overflow error are both right.
finishes-or-overflows: func [blk [block!]] [
    found? find ["none" "internal/stack-overflow"] mold error-of blk
]

; Text nested 100,000 deep: the scanner refuses it, saying the nesting
; is too deep, with a near that shows only the start of the line.
print error-of [load deep "["]                      ;== script/limit-hit
print error-of [load deep "("]                      ;== script/limit-hit
print error-of [to block! deep "["]                 ;== script/limit-hit
print error-of [do deep "("]                        ;== script/limit-hit
print error-of [load rejoin [deep "[" "1"]]         ;== script/limit-hit
print error-of [load rejoin ["a/(b " deep "("]]     ;== script/limit-hit
print err-of [load deep "["]                        ;== nesting too deep
e: disarm try [load rejoin ["1 2^/  3 " deep "["]]
print e/near                                        ;== (line 2) 3 [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[...
print 60 > length? e/near                           ;== true
; Other syntax errors keep the text of their line.
e: disarm try [load rejoin ["x " head insert/dup copy "" "a " 100 " #["]]
print 200 < length? e/near                          ;== true
; ...while nesting within the limit still loads.
print length? load rejoin [head insert/dup copy "" "[" 100 head insert/dup copy "" "]" 100] ;== 1

; A value nested 100,000 deep, built by the script itself: every routine
; that walks it either finishes or raises an error.
b: copy []
loop 100000 [b: reduce [b]]
print finishes-or-overflows [mold b]               ;== true
print finishes-or-overflows [form b]               ;== true
print finishes-or-overflows [copy/deep b]          ;== true
print finishes-or-overflows [equal? b copy/deep b] ;== true
print error-of [same? b b]                          ;== none
print error-of [bind b 'system]                     ;== none
print error-of [find/only b [x]]                    ;== none
print error-of [sort b]                             ;== none
print finishes-or-overflows [checksum mold b]      ;== true
p: copy []
loop 100000 [p: to paren! reduce [p]]
print finishes-or-overflows [do p]                 ;== true
print finishes-or-overflows [reduce [p]]           ;== true
recycle
print "still running"                              ;== still running

; Uncaught, molding a block nested a million deep ends the script with
; the stack error in any build.
loop 900000 [b: reduce [b]]
mold b
;== ** Internal Error: Stack overflow
;== ** Near: mold b
