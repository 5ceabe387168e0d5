Tovra [Title: "100,000 levels of nesting end in an error or work, never crash"]
;; skip-torture
;; error: internal/stack-overflow

deep: func [open [string!]] [head insert/dup copy "" open 100000]
; Whether a walk this deep fits the machine stack depends on the build's
; frame sizes: finishing and the stack-overflow error are both right.
finishes-or-overflows: func [blk [block!]] [
    found? find ["none" "internal/stack-overflow"] mold error-of blk
]

; Text nested 100,000 deep: the scanner refuses it with a syntax error.
print error-of [load deep "["]                      ;== syntax/invalid
print error-of [load deep "("]                      ;== syntax/invalid
print error-of [to block! deep "["]                 ;== syntax/invalid
print error-of [do deep "("]                        ;== syntax/invalid
print error-of [load rejoin [deep "[" "1"]]         ;== syntax/invalid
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
