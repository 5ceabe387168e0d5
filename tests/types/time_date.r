Tovra [Title: "time! and date! arithmetic, fields and limits"]


probe 0:00:01 - 0:00:00.5              ;== 0:00:00.5
probe -0:00:01 + 0:00:00.25            ;== -0:00:00.75
probe 1:00 * 3                         ;== 3:00
probe 1:00 * -2                        ;== -2:00
probe 10:00 / 2                        ;== 5:00
probe 10:00 / 3:00                     ;== 3
probe 10:00 // 3:00                    ;== 1:00
print error-of [1:00 / 0]              ;== math/zero-divide
print error-of [1:00 / 0:00]           ;== math/zero-divide
print error-of [1:00 * 1000000]        ;== math/overflow
t: 1:30:45.5
print [t/hour t/minute t/second]       ;== 1 30 45.5
t: 1:30:45
t/minute: 10
probe t                                ;== 1:10:45
t: 1:30:45
t/second: 5.25
probe t                                ;== 1:30:05.25
probe make time! [1 30]                ;== 1:30
probe make time! "abc"                 ;== none
print odd? 0:00:01                     ;== true
print odd? 0:00:01.5                   ;== false

probe 28-Feb-2000 + 1                  ;== 29-Feb-2000
probe 28-Feb-1900 + 1                  ;== 1-Mar-1900
probe 1-Jan-2011 - 1                   ;== 31-Dec-2010
d: 31-Jan-2011
d/month: 2
probe d                                ;== 3-Mar-2011
print 1-Jan-2011/23:00+1:00 = 1-Jan-2011/22:00 ;== true
print 1-Jan-2011 = 1-Jan-2011/12:00    ;== true
print 1-Jan-2011/1:00+2:00 < 1-Jan-2011/0:30 ;== true
print 1-Jan-2011 - 1-Jan-2010          ;== 365
print 1-Jan-2011/5:00+3:00 - 1-Jan-2010/1:00 ;== 365
d: 1-Jan-2011
print [d/weekday d/julian d/yearday]   ;== 6 1 1
probe 1-Jan-2011/23:00 + 2:00          ;== 2-Jan-2011/1:00
probe 2:00 + 1-Jan-2011/0:00           ;== 1-Jan-2011/2:00
probe make date! [2011 3 5]            ;== 5-Mar-2011
probe make date! [5 3 2011]            ;== 5-Mar-2011
probe make date! [31 2 2011]           ;== 3-Mar-2011
probe to date! "1-Jan-2000"            ;== 1-Jan-2000
print error-of [to date! "x"]          ;== script/invalid-arg
print error-of [difference 1-Jan-2000 1-Jan-2000 + 24856] ;== math/overflow
print error-of [1-Jan-2011 + 1:00]     ;== script/cannot-use
print date? random 1-Jan-2011/0:00     ;== true
print date? now                        ;== true

; ---- date edge cases -------------------------------------------------------------

; leap years
probe 28-Feb-2004 + 1                   ;== 29-Feb-2004

d: 31-Jan-2011 d/month: 2 probe d       ;== 3-Mar-2011

; zones and missing times compare in UTC
probe 1-Jan-2011/23:00+1:00 = 1-Jan-2011/22:00 ;== true
probe 1-Jan-2011 = 1-Jan-2011/12:00     ;== true
probe 1-Jan-2011/1:00+2:00 < 1-Jan-2011/0:30 ;== true
probe 1-Jan-2011/1:00+2:00 < 31-Dec-2010/23:30 ;== true

probe 1-Jan-2011 - 1-Jan-2010           ;== 365
probe 1-Jan-2011/10:00+5:00 - 1-Jan-2010/1:00-3:00 ;== 365

d: 1-Jan-2011 probe d/weekday           ;== 6

; differences as times stop at 24855 days
probe difference 2-Jan-2000 1-Jan-2000/12:00 ;== 12:00
probe difference 1-Jan-2000 + 24855 1-Jan-2000 ;== 596520:00
probe error-of [difference 1-Jan-2000 + 24856 1-Jan-2000] ;== math/overflow

; random of a date without a time
probe date? random 1-Jan-2000           ;== true

; ---- time edge cases -------------------------------------------------------------

t: 1:30:45 t/minute: 10 probe t         ;== 1:10:45
t: 1:30:45 t/second: 5.25 probe t       ;== 1:30:05.25

probe odd? 0:00:01                      ;== true
probe odd? 0:00:01.5                    ;== false

; the clock's precise time is whole milliseconds
t: now/precise
r: (t/time/second * 1000) // 1
probe any [r < 1e-6 r > (1 - 1e-6)]     ;== true
