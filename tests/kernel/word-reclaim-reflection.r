Tovra [Title: "A global slot given back is no field of system/words"]

; Words read at run time that end up unset and unreferenced give their
; global slots back.  A freed slot waits for the next new word: until then
; reflection and mold pass over it, as they would over any non-field.
torture: all [t: get-env "TOVRA_GC_TORTURE" t <> "" t <> "0"]
many: either torture [200] [8000]

unsets: func [words [block!] /local n] [n: 0 foreach w words [if w = 'unset [n: n + 1]] n]
before: unsets first system/words
repeat i many [w: to word! join "qv" i]
repeat i many [bind [a] to word! join "qb" i]
w: none
recycle

words: first system/words
print unsets words                                          ;== 1
print equal? unsets words before                            ;== true
; The field lists agree with one another, the self-less ones one shorter.
print equal? length? words length? second system/words      ;== true
print equal? length? words 1 + length? get system/words     ;== true
print equal? length? words 1 + divide length? third system/words 2    ;== true
print found? find mold system/words "unset: unset"          ;== false
print found? find form system/words "unset: unset"          ;== false
print unsets any [query system/words []]                    ;== 1
print unsets first make make object! [z: 1] system/words    ;== 1

; A freed slot taken by a new word shows that word, once, with its value.
set to word! "taken-after-reclaim" 7
taken: 0 foreach w first system/words [if w = 'taken-after-reclaim [taken: taken + 1]]
print taken                                                 ;== 1
print select system/words to word! "taken-after-reclaim"    ;== 7

; A long run (a FastCGI responder reading request after request) shows
; only the words it keeps, however many it read on the way.
kept: length? first system/words
loop 3 [repeat i many [to word! join "round" i] recycle]
recycle   ; the last word read was still the loop's value
print equal? kept length? first system/words                ;== true
print unsets first system/words                             ;== 1
