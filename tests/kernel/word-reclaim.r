Tovra [Title: "Words read at run time are given back once nothing refers to them"]

; Far more new words than the global context has room for, loaded and
; converted one at a time: each is garbage once the next is read.  Under
; collector torture (a collection at every allocation) fewer do.
torture: all [t: get-env "TOVRA_GC_TORTURE" t <> "" t <> "0"]
big: either torture [300] [100000]
half: big / 2
room: either torture [200] [40000]
print error-of [repeat i big [load join "[w" [i " 1]"]]]           ;== none
print error-of [repeat i big [to-word join "tw" i]]                ;== none
print error-of [repeat i half [to set-word! join "Sw" i]]            ;== none
print error-of [repeat i half [do join "ww" i]]                       ;== script/no-value
print error-of [load "brand-new-word"]                                 ;== none

; What a word holds, and every word in use, stays.
x: load "kept-word"
set x 42
blk: load "inside-a-block other-word"
obj: make object! [field-in-object: 7]
f: func [arg-word] [arg-word + 1]
set to-word "only-by-value" 99
recycle
repeat i room [load join "fill" i]
recycle
print get x                                                           ;== 42
print get to-word "kept-word"                                         ;== 42
print form blk                                                        ;== inside-a-block other-word
print equal? first blk load "inside-a-block"                          ;== true
print equal? second blk to-word "OTHER-WORD"                          ;== true
print obj/field-in-object                                             ;== 7
print f 1                                                             ;== 2
print get to-word "only-by-value"                                     ;== 99
print value? to-word "never-set-before"                               ;== false
; A word set, then unset again, is given back too: a new one reads unset.
set to-word "set-then-unset" 5
unset to-word "set-then-unset"
recycle
print value? to-word "set-then-unset"                                 ;== false

; Spellings that differ in case stay one word, whichever goes first.
a: load "CaseWord"
b: load "caseword"
set a 1
a: none
recycle
repeat i room [load join "g" i]
recycle
print get b                                                           ;== 1
print get to-word "CASEWORD"                                          ;== 1
print strict-equal? b load "caseword"                                 ;== true
b: none
recycle
print get to-word "CaseWord"                                          ;== 1
print form load "CaseWord caseword CASEWORD"                          ;== CaseWord caseword CASEWORD

; Words in keys of objects made from text survive their names' reuse.
objs: copy []
repeat i 100 [append objs construct reduce [to set-word! join "k" i i]]
recycle
repeat i room [load join "h" i]
recycle
print get in pick objs 99 'k99                                        ;== 99
print first first pick objs 17                                        ;== self
print mold second first pick objs 17                                  ;== k17
