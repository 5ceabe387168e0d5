Tovra [Title: "now, trace, recycle and the seeded generator"]

; ---- now -------------------------------------------------------------------
print date? now                                 ;== true
print integer? now/year                         ;== true
print to-logic all [now/month >= 1 now/month <= 12]                  ;== true
print to-logic all [now/weekday >= 1 now/weekday <= 7]               ;== true
print to-logic all [now/yearday >= 1 now/yearday <= 366]             ;== true
print time? now/time                            ;== true
print time? now/zone                            ;== true
d: now/date
print none? d/time                              ;== true
print d/zone                                    ;== 0:00
t: now/time
print t/second = to-integer t/second            ;== true
print error-of [now/year/month]                 ;== script/too-many-refines
print error-of [now/time/date]                  ;== script/too-many-refines
print time? now/time/precise                    ;== true

; ---- trace -------------------------------------------------------------------
trace/net true print net-watch                  ;== true
trace/net false print net-watch                 ;== false

; ---- recycle -------------------------------------------------------------------
print unset? recycle                            ;== true
recycle/off
blk: copy [] loop 2000 [append blk copy "some text"]
print length? blk                               ;== 2000
recycle/on
print unset? recycle                            ;== true

; ---- the seeded generator (sequences computed with python3) ----------------------
random/seed 42
print [random 10 random 10 random 10]           ;== 6 2 6
random/seed 42
print [random -7 random -7 random -7]           ;== -4 -3 -4
random/seed 42
print [random/secure 10 random/secure 10 random/secure 10]          ;== 1 1 10
random/seed false a: reduce [random 1000 random 1000]
random/seed false b: reduce [random 1000 random 1000]
print a = b                                     ;== true
print [random 1 random -1 random 0]             ;== 1 -1 0
