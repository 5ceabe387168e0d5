Tovra [Title: "Comparing values of different datatypes: equality answers, ordering raises"]

print mold outcome [1:00 = 1]                        ;== false
print mold outcome [1:00 <> 1]                       ;== true
print mold outcome [1:00 == 1]                       ;== false
print mold outcome [1:00 !== 1]                      ;== true
print mold outcome [same? 1:00 1]                    ;== false
print mold outcome [1:00 < 1]                        ;== [error script/cannot-use]
print mold outcome [1:00 >= 1]                       ;== [error script/cannot-use]
print mold outcome [min 1:00 1]                      ;== [error script/cannot-use]
print mold outcome [max 1:00 2:00]                   ;== 2:00
print mold outcome [min 1:00 2:00]                   ;== 1:00
print mold outcome [1-Jan-2000 = 1]                  ;== false
print mold outcome [1-Jan-2000 <> "a"]               ;== true
print mold outcome [1-Jan-2000 < 1]                  ;== [error script/cannot-use]
print mold outcome [max 1-Jan-2000 2-Jan-2000]       ;== 2-Jan-2000
print mold outcome [1-Jan-2000 < 2-Jan-2000]         ;== true
print mold outcome [1.2.3 = 1.2.3.0]                 ;== true
print mold outcome [1.2.3 < 1.2.4]                   ;== true
print mold outcome [max 1.2.3 1.3]                   ;== [error script/invalid-arg]
print mold outcome [1.2.3 = 1]                       ;== false
print mold outcome [1.2.3 < 1]                       ;== [error script/invalid-arg]
print mold outcome [min 1.2.3 1.2.2]                 ;== 1.2.2
print mold outcome [#"a" = 97]                       ;== true
print mold outcome [#"a" = "a"]                      ;== false
print mold outcome [#"a" < "a"]                      ;== [error script/expect-set]
print mold outcome [[1] = 1]                         ;== false
print mold outcome [[1] < 1]                         ;== [error script/expect-set]
print mold outcome [(make image! 1x1) = 1]           ;== false
print mold outcome [(make list! []) < 1]             ;== [error script/expect-set]
print mold outcome [(charset "a") = 1]               ;== false
print mold outcome [(charset "a") < 1]               ;== [error script/expect-set]
