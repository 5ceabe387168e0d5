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
