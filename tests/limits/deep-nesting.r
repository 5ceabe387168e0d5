Tovra [Title: "100,000 levels of nesting end in an error or work, never crash"]
;; skip-torture
;; error: 902

; The error's code and id, or none-raised.
outcome: func [blk [block!] /local e] [
    either error? set/any 'e try blk [e: disarm :e mold reduce [e/code e/id]] ["none-raised"]
]
deep: func [open [string!]] [head insert/dup copy "" open 100000]

; Text nested 100,000 deep: the scanner refuses it with a syntax error.
print outcome [load deep "["]                      ;== [200 invalid]
print outcome [load deep "("]                      ;== [200 invalid]
print outcome [to block! deep "["]                 ;== [200 invalid]
print outcome [do deep "("]                        ;== [200 invalid]
print outcome [load rejoin [deep "[" "1"]]         ;== [200 invalid]
; ...while nesting within the limit still loads.
print length? load rejoin [head insert/dup copy "" "[" 100 head insert/dup copy "" "]" 100] ;== 1

; A value nested 100,000 deep, built by the script itself: every routine
; that walks it either finishes or raises an error.
b: copy []
loop 100000 [b: reduce [b]]
print outcome [mold b]                             ;== [902 stack-overflow]
print outcome [form b]                             ;== [902 stack-overflow]
print outcome [copy/deep b]                        ;== none-raised
print outcome [equal? b copy/deep b]               ;== none-raised
print outcome [same? b b]                          ;== none-raised
print outcome [bind b 'system]                     ;== none-raised
print outcome [find/only b [x]]                    ;== none-raised
print outcome [sort b]                             ;== none-raised
print outcome [checksum mold b]                    ;== [902 stack-overflow]
p: copy []
loop 100000 [p: to paren! reduce [p]]
print outcome [do p]                               ;== none-raised
print outcome [reduce [p]]                         ;== none-raised
recycle
print "still running"                              ;== still running

; Uncaught, molding the deep block ends the script with the stack error.
mold b
;== ** Internal Error: Stack overflow
;== ** Near: mold b
