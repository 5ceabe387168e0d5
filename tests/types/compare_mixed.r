Tovra [Title: "Comparing values of different datatypes: equality answers, ordering raises"]

outcome: func [blk /local e] [either error? set/any 'e try blk [e: disarm :e mold reduce [e/code e/id]] [mold :e]]

print outcome [1:00 = 1]                        ;== false
print outcome [1:00 <> 1]                       ;== true
print outcome [1:00 == 1]                       ;== false
print outcome [1:00 !== 1]                      ;== true
print outcome [same? 1:00 1]                    ;== false
print outcome [1:00 < 1]                        ;== [312 cannot-use]
print outcome [1:00 >= 1]                       ;== [312 cannot-use]
print outcome [min 1:00 1]                      ;== [312 cannot-use]
print outcome [max 1:00 2:00]                   ;== 2:00
print outcome [min 1:00 2:00]                   ;== 1:00
print outcome [1-Jan-2000 = 1]                  ;== false
print outcome [1-Jan-2000 <> "a"]               ;== true
print outcome [1-Jan-2000 < 1]                  ;== [312 cannot-use]
print outcome [max 1-Jan-2000 2-Jan-2000]       ;== 2-Jan-2000
print outcome [1-Jan-2000 < 2-Jan-2000]         ;== true
print outcome [1.2.3 = 1.2.3.0]                 ;== true
print outcome [1.2.3 < 1.2.4]                   ;== true
print outcome [max 1.2.3 1.3]                   ;== [305 invalid-arg]
print outcome [1.2.3 = 1]                       ;== false
print outcome [1.2.3 < 1]                       ;== [305 invalid-arg]
print outcome [min 1.2.3 1.2.2]                 ;== 1.2.2
print outcome [#"a" = 97]                       ;== true
print outcome [#"a" = "a"]                      ;== false
print outcome [#"a" < "a"]                      ;== [304 expect-set]
print outcome [[1] = 1]                         ;== false
print outcome [[1] < 1]                         ;== [304 expect-set]
print outcome [(make image! 1x1) = 1]           ;== false
print outcome [(make list! []) < 1]             ;== [304 expect-set]
print outcome [(charset "a") = 1]               ;== false
print outcome [(charset "a") < 1]               ;== [304 expect-set]
