Tovra [Title: "Memory statistics and the collector"]

print integer? stats                          ;== true
print length? stats/pools                     ;== 23
print first first stats/pools                 ;== 16
print first pick stats/pools 21               ;== 24
print length? stats/types                     ;== 108
print length? stats/series                    ;== 7
print length? stats/frames                    ;== 5
print length? stats/recycle                   ;== 6
print integer? stats/clear                    ;== true
before: first stats/recycle
recycle
print (first stats/recycle) > before          ;== true


; With the collector off, heavy allocation never collects; on again, it does.
recycle/off
runs: first stats/recycle
loop 2000 [make string! 10000]
print runs = first stats/recycle              ;== true
recycle/on
print runs < first stats/recycle              ;== true

; A function an error ends lets go of its arguments and locals, so what it
; was working on is freed once nothing else holds it; one that returns
; keeps its last values readable, as before.  (Collector torture keeps
; what it frees counted, poisoned, so there the count says nothing.)
torture: all [t: get-env "TOVRA_GC_TORTURE" t <> "" t <> "0"]
held: func [s /local t] [t: s 1 / 0]
recycle base: stats
b: make string! 20000000
print error? try [held b]                     ;== true
print mold reduce bind [s t] first second :held   ;== [none none]
b: none recycle
print any [torture (stats - base) < 10000000]   ;== true
deeper: func [n x] [either n = 0 [1 / 0] [deeper n - 1 x]]
b: make string! 20000000
print error? try [deeper 5 b]                 ;== true
b: none recycle
print any [torture (stats - base) < 10000000]   ;== true
kept: func [s] [s]
kept "abc"
print get first second :kept                  ;== abc
